#pragma once
// One of the planning screens (goals, boards, wrap-up) mounted in a test window over a real
// VeltoApp on a temporary store, pressed by element id.

#include <gtest/gtest.h>

#include <string>

#include "storage/entity_savers.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/palette.hpp"
#include "ui/views/boards/boards_view.hpp"
#include "ui/views/goals/goals_view.hpp"
#include "ui/views/wrapup/wrapup_view.hpp"

namespace velto::test {

enum class Screen { Goals, Boards, WrapUp };

class PlanningViewFixture : public PlanOpsFixture {
 protected:
  using PlanOpsFixture::PlanOpsFixture;

  // The local guest without the starter content, in `locale`.
  void build_plain(Locale locale) {
    ASSERT_TRUE(meta_set(*store_, kMetaSeeded, "1").has_value());
    change_prefs([&](AppPreferences& p) {
      p.locale = locale;
      p.onboarding_completed = true;
    });
    build_guest();
  }

  // Shows the screen in a window of `viewport`, inside a scrolling content column as the
  // main shell shows it.
  void mount(Screen screen, ui::Size viewport = {1240, 800}) {
    window_ = &harness_.open_window(viewport);
    window_->set_root([this, screen](ui::Window&) {
      const ui::VeltoApp& a = entity_.read();
      const ui::Palette palette = ui::build_palette(a.prefs);
      const ui::WeakEntity<ui::VeltoApp> self = entity_.downgrade();
      ui::Element content = screen == Screen::Goals    ? ui::render_goals_view(a, palette, self)
                            : screen == Screen::Boards ? ui::render_boards_view(a, palette, self)
                                                       : ui::render_weekly_wrapup(a, palette, self);
      return ui::div()
          .id("content")
          .size_full()
          .padding(ui::rem(1.25f))
          .flex_col()
          .overflow_y_scroll()
          .child(std::move(content));
    });
    window_->draw();
  }
  ui::Window& window() { return *window_; }
  void draw() { window_->draw(); }

  // A press on the element, its saves answered, then the next frame.
  void press(const std::string& id) {
    ASSERT_TRUE(window_->find(id) != nullptr) << "no element " << id;
    EXPECT_TRUE(window_->press(id)) << id;
    ASSERT_TRUE(harness_.run_until_parked());
    draw();
  }
  bool has(const std::string& id) const { return window_->find(id) != nullptr; }
  std::string text(const std::string& id) const { return window_->text_of(id).value_or("<none>"); }
  ui::Bounds bounds(const std::string& id) const {
    const auto b = window_->bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id;
    return b.value_or(ui::Bounds{});
  }
  void submit(const ui::Entity<ui::TextInput>& input) {
    input.update([](ui::TextInput& t, ui::TextInputContext& cx) { ui::on_text_input_submit(t, cx); });
    draw();
  }

  ui::Window* window_ = nullptr;
};

}  // namespace velto::test
