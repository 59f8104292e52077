// The figures the week page works out, as tables of cases.
#include "ui/views/week/week_frame.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "ui/app/plan_saves.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/week/week_fixture.hpp"

namespace velto::test {
namespace {

using WeekFrame = ui::WeekFigures;

// Builds week frames straight from the app, with no window drawn; `edit` changes the lists in
// memory and `frame` reads the figures that result, so each case edits first and then calls
// `frame`.
class WeekFrameTest : public WeekViewFixture {
 protected:
  // The figures of the next frame, held until the next call.
  const WeekFrame& frame() {
    // The figures come back as a shared pointer that `held_` keeps alive. A reference from an
    // earlier call should not be used after a later one, because this assignment drops the
    // fixture's hold on the earlier figures.
    held_ = ui::build_week_frame(app(), "").figures;
    return *held_;
  }
  std::optional<QuickParse> preview(std::string_view capture) {
    // Builds a whole frame only to read its preview; the figures built alongside it are thrown
    // away.
    return ui::build_week_frame(app(), capture).preview;
  }
  // Changes the lists in memory only: the figures read nothing else.
  template <class F>
  void edit(F&& f) {
    entity_.update([&](ui::VeltoApp& app, ui::AppContext&) {
      f(app);
      // The lists are edited in memory, as in the last test's "an item edited in memory" step,
      // which relies on this call for the change to show in the next frame's figures.
      ui::plan_lists_edited(app);
    });
  }
  // Empty until the first `frame()` call.
  std::shared_ptr<const WeekFrame> held_;
};

// `figures[2]` is Monday 12-08 (06, 07, 08). Open items come first: pinned `c`, then timed `b` at
// 540, then untimed `f` (sort_order -1) ahead of `a`. Done `d` sorts last even though it is
// pinned. Cancelled `e` is left out of the rows.
TEST_F(WeekFrameTest, RowsOpenFirstThenPinnedThenByTime) {
  // The week of 2025-12-06 with the default Saturday start: 12-06 .. 12-12.
  PlannerItem untimed = item_on("a", "2025-12-08");
  PlannerItem nine = item_on("b", "2025-12-08");
  nine.start_minute = 540;
  PlannerItem ten_pinned = item_on("c", "2025-12-08");
  ten_pinned.start_minute = 600;
  ten_pinned.is_pinned = true;
  PlannerItem done_pinned = item_on("d", "2025-12-08");
  done_pinned.status = ItemStatus::Done;
  done_pinned.is_pinned = true;
  PlannerItem cancelled = item_on("e", "2025-12-08", 500);
  cancelled.status = ItemStatus::Cancelled;
  PlannerItem late_order = item_on("f", "2025-12-08");
  late_order.sort_order = -1;
  for (const auto& it : {untimed, nine, ten_pinned, done_pinned, cancelled, late_order}) put(it);
  // Neither the day after the week nor the unpadded text "2025-12-8" matches a day of the week, so
  // neither raises `item_count` above the five rows of 12-08.
  put(item_on("off-week", "2025-12-13"));
  put(item_on("odd-text", "2025-12-8"));
  build();
  const WeekFrame& f = frame();
  ASSERT_EQ(f.days.size(), 7u);
  EXPECT_EQ(f.days[0].date, "2025-12-06");
  std::vector<std::string> ids;
  for (const PlannerItem* it : f.figures[2].items) ids.push_back(it->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "b", "f", "a", "d"}));
  EXPECT_EQ(f.figures[2].planned_minutes, 5 * 45);  // done counts, cancelled does not
  EXPECT_EQ(f.item_count, 5);
  EXPECT_EQ(f.done_count, 1);
}

// Capacity is measured on `figures[3]`, Tuesday 12-09, against the 840-minute day. A fixed block
// of 700 leaves 140, and one of 900 leaves 0, not a negative number. Flexible blocks leave the 240
// default as it is. Load is capped at 1: 90 planned over 60 gives 1. A day counts as overloaded
// only when planned exceeds capacity, so 140 of 140 is not overloaded. A busy record of 0 minutes
// makes an off day.
TEST_F(WeekFrameTest, DayCapacityFollowsBusyRecordsAndFixedBlocks) {
  build();
  struct Case {
    const char* name;
    std::vector<DailyTimeBlock> blocks;
    std::optional<int32_t> busy_minutes;
    int32_t planned;
    int32_t capacity;
    float load;
    bool overloaded;
  };
  const Case cases[] = {
      {"no blocks", {}, std::nullopt, 60, 240, 0.25f, false},
      {"flexible blocks fill the day", {block_of("x", 480, 1320, false)}, std::nullopt, 0, 240, 0, false},
      {"700 fixed", {block_of("x", 480, 1180, true)}, std::nullopt, 140, 140, 1, false},
      {"900 fixed", {block_of("x", 480, 1380, true)}, std::nullopt, 0, 0, 0, false},
      {"off day with 30 planned", {}, 0, 30, 0, 1, true},
      {"busy day over its hour", {}, 60, 90, 60, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit([&](ui::VeltoApp& app) {
      app.daily_blocks = c.blocks;
      // Busy days and items are cleared on every case, so a record from the case before cannot
      // carry over into this one.
      app.busy_days.clear();
      if (c.busy_minutes)
        app.busy_days.push_back(BusyDay{"b", "2025-12-09", BusyLevel::Busy, *c.busy_minutes, {}});
      app.items.clear();
      // No item is pushed when `planned` is 0, so those cases measure an empty day.
      if (c.planned > 0) app.items.push_back(item_on("i", "2025-12-09", c.planned));
    });
    const WeekFrame& f = frame();
    const ui::WeekDayFigures& day = f.figures[3];
    EXPECT_EQ(day.capacity, c.capacity);
    EXPECT_FLOAT_EQ(day.load, c.load);
    EXPECT_EQ(day.overloaded, c.overloaded);
  }
}

// Records 1 and 2 both name 12-07; record 2 comes later in the list and is the one the day takes.
TEST_F(WeekFrameTest, LaterBusyRecordOfADateWins) {
  build();
  edit([](ui::VeltoApp& app) {
    app.busy_days = {BusyDay{"1", "2025-12-07", BusyLevel::Busy, 60, {}},
                     BusyDay{"2", "2025-12-07", BusyLevel::Reduced, 120, {}},
                     BusyDay{"3", "2025-12-08", BusyLevel::Unavailable, 0, {}},
                     BusyDay{"4", "2025-12-09", BusyLevel::Normal, 240, {}},
                     BusyDay{"5", "2025-12-20", BusyLevel::Busy, 60, {}}};
  });
  const WeekFrame& f = frame();
  ASSERT_NE(f.figures[1].busy, nullptr);
  EXPECT_EQ(f.figures[1].busy->id, "2");
  EXPECT_EQ(f.figures[1].base_capacity, 120);
  EXPECT_EQ(f.busy_day_count, 2);  // a normal record and one outside the week do not count
  // That is 1320: four plain days at the 240 default, 12-07 at 120, the unavailable 12-08 at 0,
  // and 12-09, whose normal record still gives 240.
  EXPECT_EQ(f.week_capacity, 240 * 4 + 120 + 0 + 240);
}

// The bar turns red at 90 % of the week's capacity, compared in whole numbers.
TEST_F(WeekFrameTest, WeekLoadThreshold) {
  build();
  struct Case {
    int32_t daily;
    int32_t scheduled;
    bool high;
    int32_t free;
  };
  // Seven days at 240 give 1680, and 90 % of that is 1512. So 1512 is high with 168 free, and 1495
  // is not high with 185 free. Zero capacity with nothing scheduled still counts as high. 2000
  // scheduled leaves free at 0 rather than a negative number.
  for (const Case& c : {Case{240, 1512, true, 168}, Case{240, 1495, false, 185}, Case{240, 0, false, 1680},
                        Case{0, 0, true, 0}, Case{240, 2000, true, 0}}) {
    SCOPED_TRACE(c.scheduled);
    edit([&](ui::VeltoApp& app) {
      app.prefs.daily_capacity_minutes = c.daily;
      app.items.clear();
      if (c.scheduled > 0) app.items.push_back(item_on("i", "2025-12-10", c.scheduled));
    });
    const WeekFrame& f = frame();
    EXPECT_EQ(f.load_high, c.high);
    EXPECT_EQ(f.free_minutes, c.free);
  }
}

// Today is 12-06, so the three days are 12-06 to 12-08. `going` (in progress), `today` and
// `after-tomorrow` count. Done, yesterday, 12-09 and undated items do not.
TEST_F(WeekFrameTest, DueSoonCountsOpenItemsOfThreeDays) {
  build();
  edit([](ui::VeltoApp& app) {
    PlannerItem done = item_on("done", "2025-12-06");
    done.status = ItemStatus::Done;
    PlannerItem going = item_on("going", "2025-12-07");
    going.status = ItemStatus::InProgress;
    PlannerItem undated = item_on("undated", "");
    // `scheduled_date` is optional; resetting it gives an item with no date at all, unlike the
    // empty text that `item_on` stored.
    undated.scheduled_date.reset();
    app.items = {done,
                 going,
                 item_on("yesterday", "2025-12-05"),
                 item_on("today", "2025-12-06"),
                 item_on("after-tomorrow", "2025-12-08"),
                 item_on("too-late", "2025-12-09"),
                 undated};
  });
  EXPECT_EQ(frame().due_soon_count, 3);
}

// Both anchors are Saturdays two weeks from today. `before` and `after` fall one day outside the
// shown week, so only `first` and `last` are counted in it, one on each end day. The today and
// due-soon figures still count the 12-06 and 12-08 items.
TEST_F(WeekFrameTest, TodayAndDueSoonCountWhateverWeekIsShown) {
  build();
  // Today is 2025-12-06; the shown week lies after it, then before it.
  const struct {
    const char* anchor;
    const char *first, *last, *before, *after;
  } weeks[] = {
      {"2025-12-20", "2025-12-20", "2025-12-26", "2025-12-19", "2025-12-27"},
      {"2025-11-22", "2025-11-22", "2025-11-28", "2025-11-21", "2025-11-29"},
  };
  for (const auto& w : weeks) {
    edit([&](ui::VeltoApp& app) {
      app.week_anchor = w.anchor;
      app.items = {item_on("today", "2025-12-06", 30), item_on("soon", "2025-12-08"), item_on("first", w.first),
                   item_on("last", w.last),           item_on("before", w.before), item_on("after", w.after)};
    });
    const WeekFrame& f = frame();
    ASSERT_EQ(f.days.size(), 7u) << w.anchor;
    EXPECT_EQ(f.days.front().date, w.first);
    EXPECT_EQ(f.today_planned_minutes, 30) << w.anchor;
    EXPECT_EQ(f.due_soon_count, 2) << w.anchor;
    EXPECT_EQ(f.item_count, 2) << w.anchor;
    EXPECT_EQ(f.figures.front().items.size(), 1u) << w.anchor;
    EXPECT_EQ(f.figures.back().items.size(), 1u) << w.anchor;
  }
}

// The day is 840 minutes long. Work from 540 to 1020 is 480 of them, and reading from 1080 to 1140
// is 60. A fixed block of 900 minutes is more than the whole day, and the shares stay at 1 and 0.
TEST_F(WeekFrameTest, TodaysBudgetSharesOfAFourteenHourDay) {
  build();
  struct Case {
    std::vector<DailyTimeBlock> blocks;
    float fixed, blocks_share, free;
  };
  const Case cases[] = {
      {{}, 0, 0, 1},
      {{block_of("w", 540, 1020, true)}, 480.0f / 840, 0, 1 - 480.0f / 840},
      {{block_of("w", 540, 1020, true), block_of("r", 1080, 1140, false)},
       480.0f / 840,
       60.0f / 840,
       1 - 540.0f / 840},
      {{block_of("w", 0, 900, true)}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    edit([&](ui::VeltoApp& app) { app.daily_blocks = c.blocks; });
    const WeekFrame& f = frame();
    EXPECT_FLOAT_EQ(f.share_fixed, c.fixed);
    EXPECT_FLOAT_EQ(f.share_blocks, c.blocks_share);
    // The free share is compared with a tolerance because 1 minus two float shares need not equal
    // the case's float exactly.
    EXPECT_NEAR(f.share_free, c.free, 1e-6);
  }
}

TEST_F(WeekFrameTest, PreviewOnlyForTextWithTheParserOn) {
  build();
  EXPECT_FALSE(preview("   "));
  EXPECT_FALSE(preview(""));
  // "tomorrow" resolves against today (12-06), "2h" gives 120 minutes and the trailing "!" marks
  // the item important.
  const auto p = preview("tomorrow 2h design !");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->date, "2025-12-07");
  EXPECT_EQ(p->duration_minutes, 120);
  EXPECT_TRUE(p->important);
  edit([](ui::VeltoApp& app) { app.prefs.offline_smart_parser = false; });
  EXPECT_FALSE(preview("tomorrow 2h design !"));
}

// Everything the figures hold, written out, so that kept figures can be compared with figures
// worked out afresh.
std::string described(const ui::WeekFigures& f) {
  std::ostringstream out;
  // One line per day, then the week totals. Floats go through the stream's default precision of
  // six significant digits, so smaller differences between two figures do not show in the text.
  for (size_t d = 0; d < f.days.size(); ++d) {
    const WeekDayEntry& day = f.days[d];
    const ui::WeekDayFigures& fig = f.figures[d];
    out << day.date << ' ' << day.dayLabel << ' ' << day.weekdayShort << ' ' << day.monthName
        << (day.isToday ? " today" : "") << (fig.weekend ? " weekend" : "")
        << " busy=" << (fig.busy ? fig.busy->id : "-") << " planned=" << fig.planned_minutes
        << " base=" << fig.base_capacity << " capacity=" << fig.capacity << " load=" << fig.load
        << (fig.overloaded ? " over" : "") << " blocks=" << fig.blocks.day_blocks.size() << " rows:";
    for (const PlannerItem* item : fig.items) {
      out << ' ' << item->id << '/' << static_cast<int>(item->status) << '/' << item->duration_minutes << '[';
      // When an item has no subtasks this gives null, and the item's brackets stay empty.
      if (const auto* subs = f.subtasks_of(item->id)) {
        for (const ItemSubtask* st : *subs) out << st->id << (st->is_done ? "+" : "-");
      }
      out << ']';
    }
    out << '\n';
  }
  out << "current=" << f.current_week << " capacity=" << f.week_capacity << " busy=" << f.busy_day_count
      << " scheduled=" << f.scheduled_minutes << " done=" << f.done_count << '/' << f.item_count
      << " free=" << f.free_minutes << " ratio=" << f.load_ratio << " high=" << f.load_high
      << " today=" << f.today_planned_minutes << '/' << f.today.fixed_minutes << '/'
      << f.today.flexible_minutes << '/' << f.today.free_for_goals_minutes << '/'
      << f.today.free_windows.size() << " shares=" << f.share_fixed << ',' << f.share_blocks << ','
      << f.share_free << " due=" << f.due_soon_count;
  return out.str();
}

// The figures are worked out once and kept through keystrokes and reloads that find nothing;
// a change through each way the program makes one shows in the next frame's figures, which
// then equal figures worked out afresh.
TEST_F(WeekFrameTest, KeptFiguresFollowEveryChangeOfWhatTheyAreWorkedOutFrom) {
  put(item_on("a", "2025-12-06"));
  put(item_on("b", "2025-12-08", 90));
  put(ItemSubtask{"s1", "b", "Step", false, 0, 0, 1});
  put(block_of("w", 540, 1020, true));
  open();
  // Compares the shared pointer itself: the same pointer means the figures were kept rather than
  // worked out again.
  const auto kept = [this] { return app().kept_week_figures; };
  const std::shared_ptr<const ui::WeekFigures> first = kept();
  ASSERT_NE(first, nullptr);
  // Each of these inserts text into the capture. "2h" goes in as one insertion.
  for (std::string_view key : {"t", "o", " ", "2h"}) {
    app().quick_capture_input.update([&](ui::TextInput& input, ui::TextInputContext& cx) {
      ui::text_input_replace_text_in_range(input, cx, std::nullopt, key);
    });
    draw();
    EXPECT_EQ(kept(), first) << "worked out again after \"" << key << "\"";
  }
  // The preview showing proves the keystrokes reached the capture, so the equal pointers above
  // were not met on an unchanged input.
  ASSERT_TRUE(window_->find("quick-capture-preview") != nullptr);
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
  draw();
  EXPECT_EQ(kept(), first) << "worked out again after a reload that found nothing";

  struct Step {
    const char* name;
    std::function<void()> make;
  };
  const std::vector<Step> steps = {
      {"an item checked (a store write, then a reload)", [this] { press("chk-a"); }},
      {"an item stored elsewhere, then a reload",
       [this] {
         // `put` writes to the store behind the app's back; the app sees the row only after
         // `reload_plan`.
         put(item_on("c", "2025-12-09", 30));
         with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
       }},
      {"a subtask stored elsewhere, then a reload",
       [this] {
         put(ItemSubtask{"s2", "b", "Another step", true, 1, 0, 1});
         with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
       }},
      {"an item edited in memory",
       [this] {
         change([](ui::VeltoApp& a) {
           // Every item gets 15 more minutes, so the planned totals differ from the figures held
           // before.
           for (PlannerItem& item : a.items) item.duration_minutes += 15;
           ui::plan_lists_edited(a);
         });
       }},
      {"a daily block removed in onboarding's way",
       [this] { with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::remove_daily_block(a, cx, "w"); }); }},
      {"the daily capacity",
       [this] { change([](ui::VeltoApp& a) { a.prefs.daily_capacity_minutes = 300; }); }},
      {"weekends not highlighted",
       [this] { change([](ui::VeltoApp& a) { a.prefs.highlight_weekends = false; }); }},
      {"the week start", [this] { change([](ui::VeltoApp& a) { a.prefs.week_start_day = 1; }); }},
      {"the calendar switched", [this] { press("wk-cal-toggle"); }},
      {"Persian", [this] { change([](ui::VeltoApp& a) { a.prefs.locale = Locale::Fa; }); }},
      {"Persian digits",
       [this] { change([](ui::VeltoApp& a) { a.prefs.numeral_system = NumeralSystem::Persian; }); }},
      {"the next week", [this] { press("wk-next"); }},
      {"back to this week", [this] { press("wk-today"); }},
      {"a new day",
       [this] {
         harness_.clock().advance_ms(24LL * 3600 * 1000);
         // The empty change only notifies and draws; `page_root` then calls `follow_today` with
         // the advanced clock.
         change([](ui::VeltoApp&) {});
       }},
  };
  // The steps run in order on the same app: "back to this week" undoes "the next week", and "a new
  // day" comes last. Each step must change the described figures, and the kept figures must then
  // describe the same as ones computed fresh. A step that changed nothing would fail `EXPECT_NE`.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::string before = described(*kept());
    step.make();
    draw();
    ASSERT_NE(kept(), nullptr);
    const std::string after = described(*kept());
    EXPECT_NE(after, before);
    EXPECT_EQ(after, described(ui::compute_week_figures(app())));
  }
  // One 24-hour advance from 2025-12-06, followed through `follow_today`.
  EXPECT_EQ(app().today, "2025-12-07");
}

}  // namespace
}  // namespace velto::test
