#pragma once
// A VeltoApp on a temporary store (TZ pinned to UTC, today 2025-12-06, a Saturday) with the week
// page mounted in a test window, and the busy days dialog over it while it is open.

#include <string>
#include <utility>
#include <vector>

#include "storage/entity_savers.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/framework/shown_band.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/palette.hpp"
#include "ui/views/modals/busy_days_modal.hpp"
#include "ui/views/week/week_view.hpp"
#include "ui/theme/widgets.hpp"

namespace velto::test {

inline PlannerItem item_on(std::string id, std::string date, int32_t minutes = 45) {
  PlannerItem it;
  it.id = std::move(id);
  it.title = "Task " + it.id;
  it.scheduled_date = std::move(date);
  it.duration_minutes = minutes;
  return it;
}

inline DailyTimeBlock block_of(std::string id, int32_t start, int32_t end, bool fixed,
                               std::vector<uint8_t> weekdays = {1, 2, 3, 4, 5, 6, 7}) {
  DailyTimeBlock b;
  b.id = std::move(id);
  b.title = fixed ? "Work" : "Reading";
  b.is_fixed = fixed;
  b.start_minute = start;
  b.end_minute = end;
  b.weekdays = std::move(weekdays);
  return b;
}

class WeekViewFixture : public PlanOpsFixture {
 protected:
  explicit WeekViewFixture(int64_t start_ms = kMorningMs) : PlanOpsFixture(start_ms) {}

  // English with the Gregorian calendar unless a test says otherwise.
  void SetUp() override {
    change_prefs([](AppPreferences& p) {
      p.locale = Locale::En;
      p.calendar_system = CalendarSystem::Gregorian;
      p.numeral_system = NumeralSystem::Latin;
    });
  }

  // Stored before the app is built.
  void put(const PlannerItem& it) {
    ASSERT_TRUE(save_planner_item(*store_, it.id, it, 1, false).has_value());
  }
  void put(const ItemSubtask& s) { ASSERT_TRUE(save_item_subtask(*store_, s.id, s, 1, false).has_value()); }
  void put(const DailyTimeBlock& b) { ASSERT_TRUE(save_daily_block(*store_, b.id, b, 1, false).has_value()); }
  void put(const BusyDay& b) { ASSERT_TRUE(save_busy_day(*store_, b.id, b, 1, false).has_value()); }
  void put(const Goal& g) { ASSERT_TRUE(save_goal(*store_, g.id, g, 1, false).has_value()); }
  void put(const GoalStep& s) { ASSERT_TRUE(save_goal_step(*store_, s.id, s, 1, false).has_value()); }

  // A small week with something of every kind a day card shows, stored before the app is built:
  // an item with five subtasks on Saturday, a pinned timed one on Monday, a fixed block, a busy
  // Tuesday, and a goal with three steps (the first done).
  void put_sample_week() {
    put(item_on("a", "2025-12-06"));
    PlannerItem b = item_on("b", "2025-12-08", 90);
    b.start_minute = 600;
    b.is_pinned = true;
    put(b);
    for (int k = 0; k < 5; ++k) {
      put(ItemSubtask{"s" + std::to_string(k), "a", "Step " + std::to_string(k), k == 0, k, 0, 1});
    }
    put(block_of("w", 540, 1020, true));
    put(BusyDay{"busy", "2025-12-09", BusyLevel::Busy, 60, {}});
    Goal goal;
    goal.id = "g1";
    goal.title = "Thesis";
    put(goal);
    for (int k = 0; k < 3; ++k) {
      GoalStep step;
      step.id = "gs" + std::to_string(k);
      step.goal_id = "g1";
      step.title = "Chapter " + std::to_string(k);
      step.is_done = k == 0;
      put(step);
    }
  }

  // The shell's frame around the page: the sidebar's width beside the scrolling main column,
  // and the busy days dialog over everything while it is open. Today follows the clock.
  // `shown` tells a crowded day which of its rows show, as the shell's root does.
  static ui::Element page_root(ui::VeltoApp& app, ui::AppContext& cx, const Clock& clock,
                               const ui::ShownBandOf& shown = {}) {
    ui::follow_today(app, clock);
    const ui::Palette palette = ui::build_palette(app.prefs);
    ui::Element page = ui::div()
                           .id("main-scroll-viewport")
                           .flex_1()
                           .h_full()
                           .overflow_y_scroll()
                           .padding(ui::px(16))
                           .bg(palette.content_bg)
                           .child(ui::render_week_view_shown(app, palette, cx.weak_entity(), shown));
    ui::Element root_box =
        ui::div()
            .id("root")
            .relative()
            .size_full()
            .flex_row()
            .bg(palette.app_bg)
            .font_family(app.prefs.locale == Locale::Fa ? "Vazirmatn" : "Inter")
            .text_align(ui::reading_start(app.prefs.locale))
            .child(ui::div().id("sidebar").w(ui::px(218)).no_shrink().h_full().bg(palette.sidebar_bg))
            .child(std::move(page));
    if (app.busy_days_open) {
      root_box = std::move(root_box).child(ui::render_busy_days_modal(app, palette, cx.weak_entity()));
    }
    return root_box;
  }

  // Builds the app (no starter content) and shows the page in a window of `size`.
  void open(ui::Size size = {1240, 800}) {
    build();
    window_ = &harness_.open_window(size);
    ui::Entity<ui::VeltoApp> root = entity_;
    ui::TestApp* harness = &harness_;
    window_->set_root_view(root, [harness](ui::VeltoApp& app, ui::Window& w, ui::AppContext& cx) {
      return page_root(app, cx, harness->clock(),
                       [&w](std::string_view id) { return ui::shown_band(w, id); });
    });
    draw();
  }

  void draw() {
    harness_.run_until_parked();
    window_->draw();
  }
  // Presses the element and draws the next frame.
  void press(std::string_view id) {
    ASSERT_TRUE(window_->find(id) != nullptr) << id;
    window_->press(id);
    draw();
  }
  template <class F>
  void change(F&& f) {
    entity_.update([&](ui::VeltoApp& app, ui::AppContext& cx) {
      f(app);
      cx.notify();
    });
    draw();
  }
  std::string text_of(std::string_view id) const {
    auto t = window_->text_of(id);
    return t ? *t : std::string("<missing ") + std::string(id) + ">";
  }
  bool shows(std::string_view id) const { return window_->find(id) != nullptr; }
  ui::Bounds bounds(std::string_view id) const { return window_->bounds_of(id).value_or(ui::Bounds{}); }

  ui::Window* window_ = nullptr;
};

// `text` without U+200C, for texts whose joiners no rule names.
inline std::string without_zwnj(std::string text) {
  for (size_t at; (at = text.find("\u200c")) != std::string::npos;) text.erase(at, 3);
  return text;
}

}  // namespace velto::test
