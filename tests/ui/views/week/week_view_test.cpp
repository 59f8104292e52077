// The week page and the busy days dialog mounted in a test window, pressed by id.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "storage/prefs_store.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/week/week_fixture.hpp"

namespace velto::test {
namespace {

// The suite adds nothing to the fixture. The tests below read as if today is Saturday 2025-12-06
// and the week runs from that Saturday to Friday 2025-12-12, which is what the anchors and day ids
// they check imply.
class WeekViewTest : public WeekViewFixture {};

// Each arrow moves the anchor by whole weeks. 2025-12-06 goes to 2025-12-13 and back. The title
// reads "This Week" only while the anchor falls in today's week.
TEST_F(WeekViewTest, NavigationStepsWholeWeeksAcrossTheYear) {
  open();
  EXPECT_EQ(text_of("wk-title"), "This Week");
  press("wk-next");
  EXPECT_EQ(app().week_anchor, "2025-12-13");
  EXPECT_EQ(text_of("wk-title"), "Week Plan");
  press("wk-today");
  EXPECT_EQ(app().week_anchor, "2025-12-06");
  EXPECT_EQ(text_of("wk-title"), "This Week");

  // From 2024-01-13, two steps back of seven days each reach 2023-12-30. That week's cards run
  // from 2023-12-30 to 2024-01-05, across the turn of the year.
  change([](ui::VeltoApp& app) { app.week_anchor = "2024-01-13"; });
  press("wk-prev");
  press("wk-prev");
  EXPECT_EQ(app().week_anchor, "2023-12-30");
  EXPECT_TRUE(shows("day-2023-12-30"));
  EXPECT_TRUE(shows("day-2024-01-05"));
  // Any date of the current week reads "This Week".
  change([](ui::VeltoApp& app) { app.week_anchor = "2025-12-12"; });
  EXPECT_EQ(text_of("wk-title"), "This Week");
}

// The greeting "Hi <name>" stands before the range only once a display name is set. With the
// fixture's default name the subtitle has no greeting.
TEST_F(WeekViewTest, SubtitleIsTheRangeWithoutAName) {
  open();
  EXPECT_EQ(text_of("wk-subtitle").find("Hi "), std::string::npos);
  change([](ui::VeltoApp& app) { app.prefs.guest_display_name = "Mina"; });
  // An rfind from position 0 that returns 0 means the text starts with the greeting line.
  EXPECT_EQ(text_of("wk-subtitle").rfind("Hi Mina\n · ", 0), 0u) << text_of("wk-subtitle");
}

// A display name of a megabyte is cut to the greeting's one line, in both languages and window
// sizes: the subtitle keeps its height, the header at most puts its buttons on a line of their
// own (as it does for any title too wide beside them), and the week's range after the name still
// shows whole inside the header.
TEST_F(WeekViewTest, AHugeDisplayNameIsCutToTheGreetingsLine) {
  // The name is the four letters repeated 250,000 times, so it holds 1,000,000 bytes.
  std::string huge;
  while (huge.size() < 1'000'000) huge += "Sara";
  open();
  // The same checks run for all four pairs of language and window size.
  for (const Locale locale : {Locale::En, Locale::Fa}) {
    for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(size.width)) + (locale == Locale::Fa ? " Persian" : " English"));
      window_->resize(size);
      // A short name first gives the subtitle height and the capture card position that the huge
      // name is measured against, for this language and size.
      change([&](ui::VeltoApp& app) {
        app.prefs.locale = locale;
        app.prefs.guest_display_name = "Mina";
      });
      const ui::Bounds short_subtitle = bounds("wk-subtitle");
      const ui::Bounds short_capture = bounds("quick-capture-card");
      change([&](ui::VeltoApp& app) { app.prefs.guest_display_name = huge; });
      const ui::Bounds subtitle = bounds("wk-subtitle");
      // The same height shows that the huge name still takes a single line.
      EXPECT_FLOAT_EQ(subtitle.height, short_subtitle.height);
      // The card below may move down by at most one navigation row plus 12.5 px. That is the room
      // needed when the header puts its buttons on a line of their own.
      EXPECT_LE(bounds("quick-capture-card").y, short_capture.y + bounds("wk-nav").height + 12.5f);
      const ui::Bounds header = bounds("wk-header");
      // The subtitle stays inside the header on both sides.
      EXPECT_LE(subtitle.right(), header.right());
      EXPECT_GE(subtitle.x, header.x);
      // The name is cut, not shortened: all of it is in the greeting.
      const std::string shown = text_of("wk-subtitle");
      // The text is longer than the name, so the whole name plus the range was handed to the box.
      // It is cut when drawn, not shortened in the text.
      EXPECT_GT(shown.size(), huge.size());
      // The range is everything after the greeting's line break. If it stays under 80 bytes, none
      // of the name spilled past that line.
      const std::string range = shown.substr(shown.find('\n') + 1);
      EXPECT_LT(range.size(), 80u) << range.substr(0, 80);
    }
  }
}

// The Jalali calendar is put in the stored preferences before the page opens, so the first frame
// already uses it.
TEST_F(WeekViewTest, CalendarSwitchIsStored) {
  change_prefs([](AppPreferences& p) { p.calendar_system = CalendarSystem::Jalali; });
  open();
  EXPECT_EQ(text_of("wk-cal-toggle"), "Jalali");
  const std::string jalali_range = text_of("wk-subtitle");
  press("wk-cal-toggle");
  EXPECT_EQ(app().prefs.calendar_system, CalendarSystem::Gregorian);
  // The new calendar is read back from the store, so the press both saved it and changed the app's
  // state in memory.
  EXPECT_EQ(load_prefs(*store_)->calendar_system, CalendarSystem::Gregorian);
  EXPECT_EQ(text_of("wk-cal-toggle"), "Gregorian");
  EXPECT_NE(text_of("wk-subtitle"), jalali_range);
}

// Only three of the five records count. 2025-12-10 is at the Normal level, and 2025-12-20 lies
// outside the week of 12-06 to 12-12.
TEST_F(WeekViewTest, BusyDaysButtonCountsTheWeeksBusyDays) {
  put(BusyDay{"1", "2025-12-07", BusyLevel::Reduced, 120, {}});
  put(BusyDay{"2", "2025-12-08", BusyLevel::Busy, 60, {}});
  put(BusyDay{"3", "2025-12-09", BusyLevel::Unavailable, 0, {}});
  put(BusyDay{"4", "2025-12-10", BusyLevel::Normal, 240, {}});
  put(BusyDay{"5", "2025-12-20", BusyLevel::Busy, 60, {}});
  open();
  EXPECT_EQ(text_of("wk-busy-days"), "Busy Days (3)");
  change([](ui::VeltoApp& app) {
    app.prefs.locale = Locale::Fa;
    app.prefs.numeral_system = NumeralSystem::Persian;
  });
  // In Persian, the count takes Persian digits.
  EXPECT_EQ(text_of("wk-busy-days"), "روزهای شلوغ (۳)");
  change([](ui::VeltoApp& app) { app.prefs.numeral_system = NumeralSystem::Latin; });
  // The digits follow the numeral system alone, not the language.
  EXPECT_EQ(text_of("wk-busy-days"), "روزهای شلوغ (3)");
}

// The block takes 540 to 1020 minutes, that is 09:00 to 17:00. The free windows are named by their
// start and end minutes.
TEST_F(WeekViewTest, FreeWindowsOpenTheEditorAtTheirStart) {
  put(block_of("w", 540, 1020, true));
  open();
  EXPECT_EQ(text_of("dayblk-w"), "Work\n09:00 – 17:00\n🔒 Taken");
  ASSERT_TRUE(shows("freewin-480-540"));
  ASSERT_TRUE(shows("freewin-1020-1320"));
  // A free window of 300 minutes (1020 to 1320) opens the editor at its start with 120 minutes.
  // The 60-minute window at 480 gets all 60.
  press("freewin-1020-1320");
  ASSERT_TRUE(app().item_editor);
  EXPECT_EQ(app().item_editor->item.scheduled_date, "2025-12-06");
  EXPECT_EQ(app().item_editor->item.start_minute, 1020);
  EXPECT_EQ(app().item_editor->item.duration_minutes, 120);
  change([](ui::VeltoApp& app) { app.item_editor.reset(); });
  press("freewin-480-540");
  EXPECT_EQ(app().item_editor->item.start_minute, 480);
  EXPECT_EQ(app().item_editor->item.duration_minutes, 60);
}

// The two blocks leave three gaps: 480 to 540, 1020 to 1080 and 1140 to 1320. Only the first two
// are offered.
TEST_F(WeekViewTest, OnlyTwoFreeWindowsAndPersianDigitsKeepLatinIds) {
  put(block_of("w", 540, 1020, true));
  put(block_of("r", 1080, 1140, false));
  change_prefs([](AppPreferences& p) {
    p.locale = Locale::Fa;
    p.numeral_system = NumeralSystem::Persian;
  });
  open();
  EXPECT_TRUE(shows("freewin-480-540"));
  EXPECT_TRUE(shows("freewin-1020-1080"));
  EXPECT_FALSE(shows("freewin-1140-1320"));
  // The ids keep Latin digits while the shown times use Persian ones.
  EXPECT_NE(text_of("dayblk-w").find("۰۹:۰۰ – ۱۷:۰۰"), std::string::npos);
}

// Emptying the daily blocks swaps the chips for the hint.
TEST_F(WeekViewTest, NoBlocksShowsTheHint) {
  open();
  change([](ui::VeltoApp& app) {
    app.daily_blocks.clear();
    ui::plan_lists_edited(app);
  });
  EXPECT_TRUE(shows("wk-blocks-hint"));
  EXPECT_FALSE(shows("wk-block-chips"));
}

// The four subtasks are ordered by sort_order 1 to 4. Collapsed, the list shows three and counts
// the rest as "+1 more". The row's tally, 0/4, still covers all four.
TEST_F(WeekViewTest, ChecklistShowsThreeThenExpandsAndCollapses) {
  put(item_on("i", "2025-12-08"));
  for (int n = 1; n <= 4; ++n) {
    ItemSubtask s;
    s.id = "s" + std::to_string(n);
    s.item_id = "i";
    s.title = "Step " + std::to_string(n);
    s.sort_order = n;
    put(s);
  }
  open();
  EXPECT_TRUE(shows("sub-s3"));
  EXPECT_FALSE(shows("sub-s4"));
  EXPECT_EQ(text_of("sub-more-i"), "+1 more");
  EXPECT_NE(text_of("row-i").find("✓ 0/4"), std::string::npos);
  // Expanding records the item id in expanded_subtasks, and collapsing removes it again.
  press("sub-more-i");
  EXPECT_TRUE(app().expanded_subtasks.contains("i"));
  EXPECT_TRUE(shows("sub-s4"));
  EXPECT_EQ(text_of("sub-less-i"), "Show less");
  press("sub-less-i");
  EXPECT_FALSE(app().expanded_subtasks.contains("i"));
  EXPECT_FALSE(shows("sub-s4"));
  // The checklist stands between the title line and the meta line.
  EXPECT_LT(bounds("edit-i").y, bounds("subs-i").y);
  // The 1 px allows for rounding where the checklist's bottom meets the meta line's top.
  EXPECT_LT(bounds("subs-i").bottom(), bounds("pin-i").y + 1);
}

// With neither item pinned, rows follow start time, so b (540) stands above a (600). Pinning a
// lifts it above b.
TEST_F(WeekViewTest, RowsAndTheirControls) {
  PlannerItem a = item_on("a", "2025-12-06");
  a.start_minute = 600;
  PlannerItem b = item_on("b", "2025-12-06");
  b.start_minute = 540;
  put(a);
  put(b);
  open();
  EXPECT_LT(bounds("row-b").y, bounds("row-a").y);
  press("pin-a");
  for (const PlannerItem& it : app().items) EXPECT_EQ(it.is_pinned, it.id == "a") << it.id;
  EXPECT_LT(bounds("row-a").y, bounds("row-b").y);
  press("chk-b");
  for (const PlannerItem& it : app().items) {
    EXPECT_EQ(it.status, it.id == "b" ? ItemStatus::Done : ItemStatus::Todo) << it.id;
  }
  press("edit-a");
  ASSERT_TRUE(app().item_editor);
  EXPECT_EQ(app().item_editor->item.id, "a");
  change([](ui::VeltoApp& app) { app.item_editor.reset(); });
  press("add-day-2025-12-09");
  ASSERT_TRUE(app().item_editor);
  EXPECT_TRUE(app().item_editor->is_new);
  EXPECT_EQ(app().item_editor->item.scheduled_date, "2025-12-09");
  // The id "empty" is checked to read as a dash.
  EXPECT_EQ(text_of("empty"), "—");
}

// The built rows of the last frame that show in the window, top to bottom, as (id, bounds).
std::vector<std::pair<std::string, ui::Bounds>> rows_in_view(const ui::Window& w) {
  std::vector<std::pair<std::string, ui::Bounds>> out;
  for (const auto& n : w.layout().nodes) {
    const std::string& id = n.element->element_id();
    if (id.starts_with("row-") && !n.visible().empty()) out.emplace_back(id, n.visible());
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second.y < b.second.y; });
  return out;
}

// This counts every row node that was laid out, whether it shows or not.
size_t rows_built(const ui::Window& w) {
  return static_cast<size_t>(
      std::count_if(w.layout().nodes.begin(), w.layout().nodes.end(),
                    [](const auto& n) { return n.element->element_id().starts_with("row-"); }));
}

// Every pixel of the list that shows is covered by a built row or the gap between two.
void expect_no_hole(const ui::Window& w, const ui::Bounds& shown_list) {
  const auto rows = rows_in_view(w);
  ASSERT_FALSE(rows.empty());
  EXPECT_LE(rows.front().second.y, shown_list.y + 8);
  EXPECT_GE(rows.back().second.y + rows.back().second.height, shown_list.y + shown_list.height - 8);
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_LE(rows[i].second.y - (rows[i - 1].second.y + rows[i - 1].second.height), 8.5f) << rows[i].first;
  }
}

// Each item's start_minute is its index, so rows run in creation order from c1000 to c1599.
TEST_F(WeekViewTest, ACrowdedDayBuildsTheRowsThatShowAndScrollsThroughAll) {
  constexpr int kCrowd = 600;
  for (int i = 0; i < kCrowd; ++i) {
    PlannerItem it = item_on("c" + std::to_string(1000 + i), "2025-12-08");
    it.start_minute = i;  // row order = creation order
    put(it);
  }
  open();
  const ui::Bounds viewport = *window_->bounds_of("main-scroll-viewport");
  // A day far longer than the window builds a window's worth of rows, not all 600.
  EXPECT_TRUE(shows("row-c1000"));
  EXPECT_FALSE(shows("row-c1599"));
  // Building fewer than 60 rows shows the rows are built per window, not all 600.
  EXPECT_LT(rows_built(*window_), 60u);
  // The stand-ins keep the day about as long as all its rows: the page scrolls through them.
  const ui::Bounds list = bounds("day-rows-2025-12-08");
  // The list is over 30,000 px tall, so each of the 600 rows keeps more than 50 px of height.
  EXPECT_GT(list.height, kCrowd * 50.0f);

  const std::string page = window_->id_path(*window_->find("main-scroll-viewport"));
  for (const float at : {0.4f, 0.8f, 1.0f}) {
    SCOPED_TRACE(at);
    // The list's top in page coordinates is its screen top plus the current scroll offset. This
    // keeps the target the same whatever the earlier scroll was.
    const float list_top = bounds("day-rows-2025-12-08").y + window_->scroll_offset(page).y;
    // The fraction `at` of the list's height is brought to the viewport's top. For example, 0.4
    // scrolls 40% of the way down the list.
    window_->set_scroll_offset(page, {0, list_top - viewport.y + at * list.height});
    draw();
    EXPECT_LT(rows_built(*window_), 60u);
    const ui::Bounds shown = bounds("day-rows-2025-12-08").intersect(viewport);
    expect_no_hole(*window_, shown);
  }
  // At the end, the last row shows and nothing stands in after it.
  EXPECT_TRUE(shows("row-c1599"));
  EXPECT_FALSE(shows("rows-after"));
  EXPECT_FALSE(rows_in_view(*window_).empty());

  // A row in the middle works like any other.
  const float list_top = bounds("day-rows-2025-12-08").y + window_->scroll_offset(page).y;
  window_->set_scroll_offset(page, {0, list_top - viewport.y + 0.5f * list.height});
  draw();
  const auto in_view = rows_in_view(*window_);
  ASSERT_GE(in_view.size(), 3u);
  // The second row in view is taken, and substr(4) drops the "row-" prefix to leave the item id.
  const std::string id = in_view[1].first.substr(4);
  press("chk-" + id);
  const auto pressed = std::find_if(app().items.begin(), app().items.end(),
                                    [&](const PlannerItem& it) { return it.id == id; });
  ASSERT_NE(pressed, app().items.end()) << id;
  EXPECT_EQ(pressed->status, ItemStatus::Done);
}

// With sync healthy, the card opens daily hours. After a failure the same press retries the sync
// instead, so daily_hours stays empty.
TEST_F(WeekViewTest, FocusCardRetriesAFailedSyncElseOpensDailyHours) {
  open();
  EXPECT_EQ(text_of("kpi-focus-card").rfind("Open Focus Today", 0), 0u);
  press("kpi-focus-card");
  EXPECT_TRUE(app().daily_hours);
  change([](ui::VeltoApp& app) {
    app.daily_hours.reset();
    app.sync_status = ui::SyncStatus::failed("offline");
  });
  EXPECT_EQ(text_of("kpi-focus-card"), "Sync Status\nConnection lost · Retry ↻");
  // The failure reads in the danger colours.
  const ui::Palette palette = ui::build_palette(app().prefs);
  // std::get throws unless the background holds a plain Hsla colour.
  EXPECT_EQ(std::get<ui::Hsla>(*window_->style_of("kpi-focus-card")->background), palette.danger_soft);
  EXPECT_EQ(window_->text_style_of("kpi-focus-card")->color, palette.danger);
  press("kpi-focus-card");
  EXPECT_FALSE(app().daily_hours);
}

// The line's words are parsed by quick capture. The preview shows the pin, and after submitting
// the item lands on 2025-12-07, the day after today, pinned.
TEST_F(WeekViewTest, CaptureButtonStoresTheLine) {
  open();
  entity_.read().quick_capture_input.update([](ui::TextInput& input, ui::TextInputContext& cx) {
    ui::text_input_set_text(input, cx, "tomorrow 2h design !");
  });
  draw();
  EXPECT_NE(text_of("quick-capture-preview").find("★ Pinned"), std::string::npos);
  press("quick-capture-submit");
  ASSERT_EQ(app().items.size(), 1u);
  EXPECT_EQ(app().items[0].scheduled_date, "2025-12-07");
  EXPECT_TRUE(app().items[0].is_pinned);
  EXPECT_FALSE(shows("quick-capture-preview"));
  // Blank text does nothing.
  entity_.read().quick_capture_input.update(
      [](ui::TextInput& input, ui::TextInputContext& cx) { ui::text_input_set_text(input, cx, "   "); });
  // Whitespace alone gives no preview, and submitting it adds no item.
  draw();
  EXPECT_FALSE(shows("quick-capture-preview"));
  press("quick-capture-submit");
  EXPECT_EQ(app().items.size(), 1u);
}

// g2 is paused and g3 is not pinned to the week, so only g1 and g4 get cards.
TEST_F(WeekViewTest, PinnedGoalCards) {
  Goal g1;
  g1.id = "g1";
  g1.title = "Thesis";
  Goal paused = g1;
  paused.id = "g2";
  paused.status = GoalStatus::Paused;
  Goal unpinned = g1;
  unpinned.id = "g3";
  unpinned.is_pinned_to_week = false;
  Goal g4 = g1;
  g4.id = "g4";
  for (const Goal& g : {g1, paused, unpinned, g4}) put(g);
  // g1 has eight steps and only the first is done. 1/8 is 12.5%, which shows as 13%. g4 has no
  // steps and shows 0%.
  for (int n = 0; n < 8; ++n) put(GoalStep{"s" + std::to_string(n), "g1", "x", n == 0, {}, n});
  open();
  EXPECT_TRUE(shows("wk-goal-g1"));
  EXPECT_FALSE(shows("wk-goal-g2"));
  EXPECT_FALSE(shows("wk-goal-g3"));
  EXPECT_EQ(text_of("wk-goal-g1"), "Thesis\n13%");
  EXPECT_EQ(text_of("wk-goal-g4"), "Thesis\n0%");
  change([](ui::VeltoApp& app) {
    app.prefs.locale = Locale::Fa;
    app.prefs.numeral_system = NumeralSystem::Persian;
  });
  EXPECT_EQ(text_of("wk-goal-g1"), "Thesis\n۱۳%");
  // Pressing a goal card switches the main view to Goals.
  press("wk-goal-g4");
  EXPECT_EQ(app().view, ui::MainView::Goals);
}

TEST_F(WeekViewTest, NoPinnedGoalsStillLeadToGoals) {
  open();
  EXPECT_TRUE(shows("wk-goals-empty"));
  press("wk-all-goals");
  EXPECT_EQ(app().view, ui::MainView::Goals);
}

// In Persian the title moves to the right of the navigation. Previous stays left of next, and
// their arrows swap.
TEST_F(WeekViewTest, PersianMirrorsTheHeaderButNotTheNavigation) {
  change_prefs([](AppPreferences& p) {
    p.locale = Locale::Fa;
    p.numeral_system = NumeralSystem::Persian;
  });
  open();
  EXPECT_GT(bounds("wk-title").x, bounds("wk-nav").x);
  EXPECT_LT(bounds("wk-prev").x, bounds("wk-next").x);
  EXPECT_EQ(text_of("wk-prev"), "→");
  EXPECT_EQ(text_of("wk-next"), "←");
  // The week's first day stands at the right.
  EXPECT_GT(bounds("day-2025-12-06").x, bounds("day-2025-12-12").x);
  // without_zwnj removes the zero-width non-joiner before comparing. The next line checks that the
  // raw text still carries it.
  EXPECT_EQ(without_zwnj(text_of("kpi-done")), "انجامشده\n۰ / ۰");
  EXPECT_EQ(text_of("kpi-done").substr(0, std::string("انجام‌شده").size()), "انجام‌شده");
}

// Text in the summary cards and the celebration starts at the reading edge: in Persian it
// stands next to the owl and the card's right border, not across the card from them.
TEST_F(WeekViewTest, CardTextStartsAtTheReadingEdge) {
  // For each language, the celebration is turned on so that its text exists, then all five boxes
  // are checked.
  open();
  for (const auto& [locale, edge] :
       {std::pair{Locale::En, ui::TextAlign::Left}, {Locale::Fa, ui::TextAlign::Right}}) {
    change([&](ui::VeltoApp& app) {
      app.prefs.locale = locale;
      app.celebrate_today = true;
    });
    for (const char* id : {"kpi-time", "kpi-done", "kpi-due", "kpi-focus-card", "wk-celebration-text"}) {
      const auto style = window_->text_style_of(id);
      ASSERT_TRUE(style.has_value()) << id;
      EXPECT_EQ(style->align, edge) << id;
    }
  }
}

// 2025-12-08 has no record, so it reads as Normal with 4h. The first press creates a record at
// Reduced, and two more presses reach Unavailable.
TEST_F(WeekViewTest, BusyDialogCyclesRowsAndClosesOnTheVeil) {
  open();
  press("wk-busy-days");
  ASSERT_TRUE(app().busy_days_open);
  EXPECT_EQ(text_of("busy-row-2025-12-08"), "Monday 8\nNormal (4h)") << text_of("busy-row-2025-12-08");
  press("busy-row-2025-12-08");
  EXPECT_EQ(app().busy_days.size(), 1u);
  EXPECT_EQ(app().busy_days[0].level, BusyLevel::Reduced);
  const ui::Palette palette = ui::build_palette(app().prefs);
  EXPECT_EQ(std::get<ui::Hsla>(*window_->style_of("busy-row-2025-12-08")->background), palette.warning_soft);
  press("busy-row-2025-12-08");
  press("busy-row-2025-12-08");
  EXPECT_EQ(app().busy_days.back().level, BusyLevel::Unavailable);
  EXPECT_EQ(std::get<ui::Hsla>(*window_->style_of("busy-row-2025-12-08")->background), palette.danger_soft);
  EXPECT_TRUE(shows("busy-tag-2025-12-08"));
  const ui::Bounds card = bounds("busy-modal-card");
  // A click inside the card, 8 px in and 30 px down, leaves the dialog open. A click at (4, 4)
  // lands on the veil and closes it.
  window_->pointer_down({card.x + 8, card.y + 30}, ui::MouseButton::Left);
  window_->pointer_up({card.x + 8, card.y + 30}, ui::MouseButton::Left);
  draw();
  EXPECT_TRUE(app().busy_days_open);
  window_->pointer_down({4, 4}, ui::MouseButton::Left);
  window_->pointer_up({4, 4}, ui::MouseButton::Left);
  draw();
  EXPECT_FALSE(app().busy_days_open);
  // The day's busy tag reopens the dialog.
  press("busy-tag-2025-12-08");
  EXPECT_TRUE(app().busy_days_open);
  press("close-busy");
  EXPECT_FALSE(app().busy_days_open);
}

// Two records share 2025-12-03. After sorting by id, "2" (Reduced) comes last and is the one
// shown. With week_start_day 1, the week runs Monday 2025-12-01 to Sunday 2025-12-07.
TEST_F(WeekViewTest, BusyDialogTakesTheLaterRecordAndTheWeekStart) {
  put(BusyDay{"1", "2025-12-03", BusyLevel::Busy, 60, {}});
  put(BusyDay{"2", "2025-12-03", BusyLevel::Reduced, 120, {}});
  change_prefs([](AppPreferences& p) { p.week_start_day = 1; });
  open();
  change([](ui::VeltoApp& app) {
    std::sort(app.busy_days.begin(), app.busy_days.end(), [](auto& a, auto& b) { return a.id < b.id; });
    ui::plan_lists_edited(app);
    app.busy_days_open = true;
  });
  EXPECT_NE(text_of("busy-row-2025-12-03").find("Reduced"), std::string::npos)
      << text_of("busy-row-2025-12-03");
  EXPECT_NE(text_of("busy-tag-2025-12-03").find("Reduced"), std::string::npos);
  EXPECT_LT(bounds("busy-row-2025-12-01").y, bounds("busy-row-2025-12-07").y);
}

// A window left open past midnight moves today's mark to the new day.
TEST_F(WeekViewTest, TodayFollowsTheClockPastMidnight) {
  open();
  const ui::Palette palette = ui::build_palette(app().prefs);
  EXPECT_EQ(window_->style_of("day-2025-12-06")->border_color, palette.accent);
  // The clock moves on 24 hours. The empty change only makes the page build again, which picks up
  // the new today.
  harness_.clock().advance_ms(24LL * 3600 * 1000);
  change([](ui::VeltoApp&) {});
  EXPECT_EQ(app().today, "2025-12-07");
  EXPECT_EQ(window_->style_of("day-2025-12-07")->border_color, palette.accent);
  EXPECT_EQ(window_->style_of("day-2025-12-06")->border_color, palette.border_strong);
}

// Narrower than seven cards, the grid scrolls sideways; in Persian it starts at its right end.
class NarrowGridTest : public WeekViewFixture, public ::testing::WithParamInterface<Locale> {};

// Seven cards of 124 px with six 8 px gaps need 916 px, which is wider than the grid at 960 px.
TEST_P(NarrowGridTest, EveryDayScrollsIntoViewFirstDayFirst) {
  const Locale locale = GetParam();
  change_prefs([&](AppPreferences& p) { p.locale = locale; });
  open({960, 640});
  // Bring the grid's top into the window first.
  window_->scroll({600, 300}, 0, bounds("wk-grid-scroll").y - 100);
  draw();
  const ui::Bounds grid = bounds("wk-grid-scroll");
  ASSERT_LT(grid.y + 40, 640);
  EXPECT_LT(grid.width, 7 * 124 + 6 * 8);
  for (int d = 6; d <= 12; ++d) {
    const std::string id = "day-2025-12-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
    // The grid starts at its right end in Persian, so there the wheel moves left.
    const float step = locale == Locale::Fa ? -24.0f : 24.0f;
    // Each day gets up to 60 steps of 24 px, 1440 px in all, until it lies inside the grid with
    // 0.5 px of slack.
    for (int i = 0; i < 60; ++i) {
      const ui::Bounds b = bounds(id);
      if (b.x >= grid.x - 0.5f && b.right() <= grid.right() + 0.5f) break;
      window_->scroll({grid.center().x, grid.y + 40}, step, 0);
      draw();
    }
    SCOPED_TRACE(id);
    EXPECT_GE(bounds(id).x, grid.x - 0.5f);
    EXPECT_LE(bounds(id).right(), grid.right() + 0.5f);
    // The first day must fit without any scroll, so the offset is still 0.
    if (d == 6) {
      // Shown first, before any scrolling.
      EXPECT_EQ(window_->scroll_offset(window_->id_path(*window_->find("wk-grid-scroll"))).x, 0);
    }
  }
}

// The suite runs once in English and once in Persian.
INSTANTIATE_TEST_SUITE_P(BothLanguages, NarrowGridTest, ::testing::Values(Locale::En, Locale::Fa));

}  // namespace
}  // namespace velto::test
