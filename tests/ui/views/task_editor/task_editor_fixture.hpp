#pragma once
// A VeltoApp on a temporary store with the task editor dialog mounted in a test window the way
// the root render mounts it: a relative root over the whole window, in the language's font.

#include <functional>
#include <string>

#include "ui/app/item_editing.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/palette.hpp"
#include "ui/views/modals/task_modal.hpp"
#include "ui/theme/widgets.hpp"

namespace velto::test {

inline ui::Element task_editor_root(const ui::VeltoApp& app, const ui::WeakEntity<ui::VeltoApp>& self) {
  const ui::Palette palette = ui::build_palette(app.prefs);
  return ui::div()
      .id("root")
      .relative()
      .size_full()
      .font_family(app.prefs.locale == Locale::En ? "Inter" : "Vazirmatn")
      .text_align(ui::reading_start(app.prefs.locale))
      .bg(palette.app_bg)
      .child(ui::render_task_modal(app, palette, self));
}

class TaskEditorFixture : public PlanOpsFixture {
 protected:
  // Stores these preferences (with one item so no starter content is written), builds the app
  // and mounts the dialog in a window of `size`.
  void mount(std::function<void(AppPreferences&)> prefs, ui::Size size = {1240, 800}) {
    change_prefs([&](AppPreferences& p) {
      p.onboarding_completed = true;
      prefs(p);
    });
    PlannerItem item;
    item.id = "stored";
    item.title = "Stored task";
    item.scheduled_date = "2025-12-08";  // a Monday
    item.start_minute = 600;
    item.duration_minutes = 60;
    ASSERT_TRUE(save_planner_item(*store_, item.id, item, 1, false).has_value());
    start_.stage = "main";
    build();
    window_ = &harness_.open_window(size);
    window_->set_root_view(entity_, [](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
      return task_editor_root(app, cx.weak_entity());
    });
    window_->draw();
  }

  void change(const std::function<void(ui::VeltoApp&, ui::AppContext&)>& f) {
    entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) { f(a, cx); });
    window_->draw();
  }
  void open_new(std::string date, std::optional<int32_t> start = std::nullopt,
                std::optional<int32_t> duration = std::nullopt) {
    change(
        [&](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_new_item_editor(a, cx, date, start, duration); });
  }
  void open_stored() {
    change([](ui::VeltoApp& a, ui::AppContext& cx) {
      const PlannerItem copy = a.items.front();
      ui::open_item_editor(a, cx, copy);
    });
  }
  void type(const ui::Entity<ui::TextInput>& input, const std::string& text) {
    type_into(input, text);
    window_->draw();
  }
  void press(const std::string& id) {
    EXPECT_TRUE(window_->press(id)) << id;
    harness_.run_until_parked();
    window_->draw();
  }
  std::string text(const std::string& id) const {
    return window_->text_of(id).value_or("<missing " + id + ">");
  }
  bool shown(const std::string& id) const { return window_->find(id) != nullptr; }
  ui::Bounds box(const std::string& id) const {
    auto b = window_->bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id;
    return b.value_or(ui::Bounds{});
  }
  bool selected(const std::string& chip) const {
    const ui::Style* style = window_->style_of(chip);
    return style && style->background &&
           std::get<ui::Hsla>(*style->background) == ui::build_palette(app().prefs).accent;
  }
  const ui::ItemEditor& editor() const { return *app().item_editor; }

  ui::Window* window_ = nullptr;
};

}  // namespace velto::test
