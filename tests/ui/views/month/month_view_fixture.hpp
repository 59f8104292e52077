#pragma once
// A VeltoApp on a temporary store with one view or dialog mounted in a test window, the way the
// root render mounts it: a relative root in the language's font, the palette of the preferences.

#include <functional>
#include <string>
#include <vector>

#include "ui/app/app_fixture.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/theme/palette.hpp"
#include "ui/theme/widgets.hpp"

namespace velto::test {

using ui::ColorSwatch;
using ui::Hsla;

using ViewRender =
    std::function<ui::Element(const ui::VeltoApp&, const ui::Palette&, const ui::WeakEntity<ui::VeltoApp>&)>;

inline ui::Element mounted_root(const ui::VeltoApp& app, const ViewRender& render,
                                const ui::WeakEntity<ui::VeltoApp>& self) {
  const ui::Palette palette = ui::build_palette(app.prefs);
  return ui::div()
      .id("root")
      .relative()
      .size_full()
      .font_family(app.prefs.locale == Locale::En ? "Inter" : "Vazirmatn")
      .text_align(ui::reading_start(app.prefs.locale))
      .bg(palette.app_bg)
      .padding(ui::rem(1))
      .child(render(app, palette, self));
}

class MountedViewFixture : public PlanOpsFixture {
 protected:
  // Builds the app with these preferences (stored first, as if chosen earlier; no starter
  // content) and mounts the view in a window of `size`.
  void mount(ViewRender render, std::function<void(AppPreferences&)> prefs, ui::Size size = {1240, 800}) {
    change_prefs([&](AppPreferences& p) {
      p.onboarding_completed = false;
      prefs(p);
    });
    build();
    window_ = &harness_.open_window(size);
    window_->set_root_view(entity_,
                           [render = std::move(render)](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
                             return mounted_root(app, render, cx.weak_entity());
                           });
    window_->draw();
  }

  // Changes the app as an operation would, then draws the next frame.
  void change(const std::function<void(ui::VeltoApp&, ui::AppContext&)>& f) {
    entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) { f(a, cx); });
    window_->draw();
  }
  // Puts these records into the plan as the next reload would.
  void plan(std::vector<PlannerItem> items, std::vector<BusyDay> busy = {}) {
    change([&](ui::VeltoApp& a, ui::AppContext&) {
      a.items = std::move(items);
      a.busy_days = std::move(busy);
      ui::plan_lists_edited(a);
    });
  }
  // A press by id, then what the press started, then the next frame.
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
  ui::Palette palette() const { return ui::build_palette(app().prefs); }

  ui::Window* window_ = nullptr;
};

// The text with every zero-width non-joiner taken out.
inline std::string without_zwnj(std::string s) {
  for (auto at = s.find("\u200C"); at != std::string::npos; at = s.find("\u200C")) s.erase(at, 3);
  return s;
}

inline PlannerItem item_on(std::string id, std::string date, int32_t minutes,
                           ItemStatus status = ItemStatus::Todo) {
  PlannerItem item;
  item.id = std::move(id);
  item.title = "Task " + item.id;
  item.scheduled_date = std::move(date);
  item.duration_minutes = minutes;
  item.status = status;
  return item;
}

inline BusyDay busy_on(std::string date, BusyLevel level, int32_t minutes) {
  BusyDay day;
  day.id = "busy-" + date;
  day.date = std::move(date);
  day.level = level;
  day.available_minutes = minutes;
  return day;
}

}  // namespace velto::test
