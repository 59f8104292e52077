// Day cards whose inputs did not change are taken from the window's last frame: what a window
// that kept them shows must be exactly what a window building everything afresh shows, through
// keystrokes and through every change that must build them again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/same_frame.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/week/week_fixture.hpp"

namespace velto::test {
namespace {

class WeekKeptCardsTest : public WeekViewFixture {
 protected:
  // A window that has never drawn, so that it builds everything, showing the app as it is now;
  // hovered over `hover` when one is given, and with `focus` pressed when one is given.
  ui::Window& fresh_window(std::string_view hover = {}, std::string_view focus = {}) {
    fresh_ = std::make_unique<ui::Window>(harness_.app(), harness_.text_system(), window_->viewport());
    ui::Window& w = *fresh_;
    ui::TestApp* harness = &harness_;
    w.set_root_view(entity_, [harness](ui::VeltoApp& app, ui::Window& win, ui::AppContext& cx) {
      return page_root(app, cx, harness->clock(),
                       [&win](std::string_view id) { return ui::shown_band(win, id); });
    });
    w.draw();
    if (!hover.empty()) {
      w.hover(hover);
      w.draw();
    }
    if (!focus.empty()) {
      w.press(focus);
      harness_.run_until_parked();
      w.draw();
    }
    return w;
  }

  void type(std::string_view text) {
    entity_.read().quick_capture_input.update([&](ui::TextInput& input, ui::TextInputContext& cx) {
      ui::text_input_replace_text_in_range(input, cx, std::nullopt, text);
    });
    draw();
  }

  std::unique_ptr<ui::Window> fresh_;

  // The element a node of the kept window's last frame shows.
  const ui::Element* element_of(std::string_view id) const {
    const ui::LayoutNode* n = window_->find(id);
    return n == nullptr ? nullptr : n->element;
  }
};

TEST_F(WeekKeptCardsTest, KeptCardsShowWhatAFreshBuildShows) {
  put_sample_week();
  open();
  expect_same_frame(*window_, fresh_window(), "first frame");

  // Keystrokes in quick capture change no card nor section around the line: each is the one
  // the last frame had.
  const std::vector<std::string> kept_ids = {"row-a",          "wk-goal-g1", "wk-title",      "wk-budget",
                                             "wk-block-chips", "kpi-time",   "kpi-focus-card"};
  std::vector<const ui::Element*> kept;
  for (const std::string& id : kept_ids) {
    kept.push_back(element_of(id));
    ASSERT_NE(kept.back(), nullptr) << id;
  }
  for (std::string_view key : {"t", "o", " ", "2h"}) {
    type(key);
    for (size_t i = 0; i < kept_ids.size(); ++i) {
      EXPECT_EQ(element_of(kept_ids[i]), kept[i])
          << kept_ids[i] << " was built again after \"" << key << "\"";
    }
    expect_same_frame(*window_, fresh_window(), "typed " + std::string(key));
  }

  struct Step {
    const char* name;
    std::function<void(ui::VeltoApp&)> change;
  };
  const std::vector<Step> steps = {
      {"next week", [](ui::VeltoApp& app) { app.week_anchor = "2025-12-13"; }},
      {"back to this week", [](ui::VeltoApp& app) { app.week_anchor = "2025-12-06"; }},
      {"Persian",
       [](ui::VeltoApp& app) {
         app.prefs.locale = Locale::Fa;
         app.prefs.numeral_system = NumeralSystem::Persian;
       }},
      {"Jalali", [](ui::VeltoApp& app) { app.prefs.calendar_system = CalendarSystem::Jalali; }},
      {"dark theme", [](ui::VeltoApp& app) { app.prefs.theme_mode = ThemeMode::Dark; }},
      {"English again",
       [](ui::VeltoApp& app) {
         app.prefs.locale = Locale::En;
         app.prefs.numeral_system = NumeralSystem::Latin;
         app.prefs.calendar_system = CalendarSystem::Gregorian;
       }},
      {"renamed item",
       [](ui::VeltoApp& app) {
         app.items[0].title = "A much longer title that wraps in its card";
         ui::plan_lists_edited(app);
       }},
      {"subtask done",
       [](ui::VeltoApp& app) {
         app.subtasks[1].is_done = true;
         ui::plan_lists_edited(app);
       }},
      {"subtasks expanded", [](ui::VeltoApp& app) { app.expanded_subtasks.insert("a"); }},
      {"completed hidden", [](ui::VeltoApp& app) { app.prefs.show_completed_tasks = false; }},
      {"goal step done",
       [](ui::VeltoApp& app) {
         app.goal_steps[1].is_done = true;
         ui::plan_lists_edited(app);
       }},
      {"goal renamed",
       [](ui::VeltoApp& app) {
         app.goals[0].title = "Thesis, second draft";
         ui::plan_lists_edited(app);
       }},
      {"second goal pinned",
       [](ui::VeltoApp& app) {
         Goal more = app.goals[0];
         more.id = "g2";
         app.goals.push_back(more);
         ui::plan_lists_edited(app);
       }},
      {"greeting name", [](ui::VeltoApp& app) { app.prefs.guest_display_name = "Sara"; }},
      {"use case", [](ui::VeltoApp& app) { app.prefs.use_case = UseCase::Study; }},
      {"block of today",
       [](ui::VeltoApp& app) {
         app.daily_blocks.push_back(block_of("r", 1140, 1230, false));
         ui::plan_lists_edited(app);
       }},
      {"block moved",
       [](ui::VeltoApp& app) {
         app.daily_blocks.back().start_minute = 1080;
         ui::plan_lists_edited(app);
       }},
      {"item done today",
       [](ui::VeltoApp& app) {
         app.items[0].status = ItemStatus::Done;
         ui::plan_lists_edited(app);
       }},
      {"busy day cleared",
       [](ui::VeltoApp& app) {
         app.busy_days.clear();
         ui::plan_lists_edited(app);
       }},
      {"load bar hidden", [](ui::VeltoApp& app) { app.prefs.show_week_progress_bar = false; }},
      {"sync failed", [](ui::VeltoApp& app) { app.sync_status = ui::SyncStatus::failed("offline"); }},
      {"classic style", [](ui::VeltoApp& app) { app.prefs.theme_style = ThemeStyle::Classic; }},
  };
  for (const Step& step : steps) {
    change(step.change);
    expect_same_frame(*window_, fresh_window(), step.name);
    type("x");
    expect_same_frame(*window_, fresh_window(), std::string(step.name) + ", then a key");
  }

  // Another size lays the kept cards out again.
  window_->resize({1000, 700});
  draw();
  expect_same_frame(*window_, fresh_window(), "smaller window");
  window_->resize({1240, 800});
  draw();
  expect_same_frame(*window_, fresh_window(), "window size back");

  // The pointer over a card's button restyles it, and leaving it restyles it back.
  const std::string add = "add-day-2025-12-08";
  ASSERT_TRUE(window_->hover(add));
  draw();
  EXPECT_TRUE(window_->find(add)->hovered);
  expect_same_frame(*window_, fresh_window(add), "hovered");
  type("y");
  expect_same_frame(*window_, fresh_window(add), "hovered, then a key");
  window_->pointer_leave();
  draw();
  expect_same_frame(*window_, fresh_window(), "pointer gone");

  // With the focus on the capture line (pressed at the same place in both windows).
  press("quick-capture-field");
  type("z");
  ui::Window& focused = fresh_window({}, "quick-capture-field");
  draw();
  expect_same_frame(*window_, focused, "capture line focused");
}

TEST_F(WeekKeptCardsTest, ListenersOfKeptCardsReachTheApp) {
  put(item_on("a", "2025-12-06"));
  put(item_on("b", "2025-12-07"));
  open();
  const ui::Element* row = element_of("row-a");
  type("k");
  ASSERT_EQ(element_of("row-a"), row);
  // The check box and the star of a card taken from the last frame act on their item.
  auto item = [this](std::string_view id) {
    for (const PlannerItem& it : app().items) {
      if (it.id == id) return it;
    }
    return PlannerItem{};
  };
  const ui::Element* other_day = element_of("row-b");
  press("chk-a");
  EXPECT_EQ(item("a").status, ItemStatus::Done);
  // The reload after the change works the figures out again; the other day's card is kept.
  EXPECT_EQ(element_of("row-b"), other_day);
  expect_same_frame(*window_, fresh_window(), "checked");
  type("l");
  press("pin-b");
  EXPECT_TRUE(item("b").is_pinned);
  expect_same_frame(*window_, fresh_window(), "pinned");
  type("m");
  press("add-day-2025-12-07");
  ASSERT_TRUE(app().item_editor.has_value());
}

}  // namespace
}  // namespace velto::test
