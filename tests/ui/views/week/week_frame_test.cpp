// The figures the week page works out every frame, as tables of cases.
#include "ui/views/week/week_frame.hpp"

#include <gtest/gtest.h>

#include "ui/views/week/week_fixture.hpp"

namespace velto::test {
namespace {

using ui::WeekFrame;

class WeekFrameTest : public WeekViewFixture {
 protected:
  WeekFrame frame(std::string_view capture = "") { return ui::build_week_frame(app(), capture); }
  // Changes the lists in memory only: the figures read nothing else.
  template <class F>
  void edit(F&& f) {
    entity_.update([&](ui::VeltoApp& app, ui::AppContext&) { f(app); });
  }
};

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
  put(item_on("off-week", "2025-12-13"));
  put(item_on("odd-text", "2025-12-8"));
  build();
  const WeekFrame f = frame();
  ASSERT_EQ(f.days.size(), 7u);
  EXPECT_EQ(f.days[0].date, "2025-12-06");
  std::vector<std::string> ids;
  for (const PlannerItem* it : f.figures[2].items) ids.push_back(it->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "b", "f", "a", "d"}));
  EXPECT_EQ(f.figures[2].planned_minutes, 5 * 45);  // done counts, cancelled does not
  EXPECT_EQ(f.item_count, 5);
  EXPECT_EQ(f.done_count, 1);
}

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
      app.busy_days.clear();
      if (c.busy_minutes)
        app.busy_days.push_back(BusyDay{"b", "2025-12-09", BusyLevel::Busy, *c.busy_minutes, {}});
      app.items.clear();
      if (c.planned > 0) app.items.push_back(item_on("i", "2025-12-09", c.planned));
    });
    const WeekFrame f = frame();
    const ui::WeekDayFigures& day = f.figures[3];
    EXPECT_EQ(day.capacity, c.capacity);
    EXPECT_FLOAT_EQ(day.load, c.load);
    EXPECT_EQ(day.overloaded, c.overloaded);
  }
}

TEST_F(WeekFrameTest, LaterBusyRecordOfADateWins) {
  build();
  edit([](ui::VeltoApp& app) {
    app.busy_days = {BusyDay{"1", "2025-12-07", BusyLevel::Busy, 60, {}},
                     BusyDay{"2", "2025-12-07", BusyLevel::Reduced, 120, {}},
                     BusyDay{"3", "2025-12-08", BusyLevel::Unavailable, 0, {}},
                     BusyDay{"4", "2025-12-09", BusyLevel::Normal, 240, {}},
                     BusyDay{"5", "2025-12-20", BusyLevel::Busy, 60, {}}};
  });
  const WeekFrame f = frame();
  ASSERT_NE(f.figures[1].busy, nullptr);
  EXPECT_EQ(f.figures[1].busy->id, "2");
  EXPECT_EQ(f.figures[1].base_capacity, 120);
  EXPECT_EQ(f.busy_day_count, 2);  // a normal record and one outside the week do not count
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
  for (const Case& c : {Case{240, 1512, true, 168}, Case{240, 1495, false, 185}, Case{240, 0, false, 1680},
                        Case{0, 0, true, 0}, Case{240, 2000, true, 0}}) {
    SCOPED_TRACE(c.scheduled);
    edit([&](ui::VeltoApp& app) {
      app.prefs.daily_capacity_minutes = c.daily;
      app.items.clear();
      if (c.scheduled > 0) app.items.push_back(item_on("i", "2025-12-10", c.scheduled));
    });
    const WeekFrame f = frame();
    EXPECT_EQ(f.load_high, c.high);
    EXPECT_EQ(f.free_minutes, c.free);
  }
}

TEST_F(WeekFrameTest, DueSoonCountsOpenItemsOfThreeDays) {
  build();
  edit([](ui::VeltoApp& app) {
    PlannerItem done = item_on("done", "2025-12-06");
    done.status = ItemStatus::Done;
    PlannerItem going = item_on("going", "2025-12-07");
    going.status = ItemStatus::InProgress;
    PlannerItem undated = item_on("undated", "");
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
    const WeekFrame f = frame();
    ASSERT_EQ(f.days.size(), 7u) << w.anchor;
    EXPECT_EQ(f.days.front().date, w.first);
    EXPECT_EQ(f.today_planned_minutes, 30) << w.anchor;
    EXPECT_EQ(f.due_soon_count, 2) << w.anchor;
    EXPECT_EQ(f.item_count, 2) << w.anchor;
    EXPECT_EQ(f.figures.front().items.size(), 1u) << w.anchor;
    EXPECT_EQ(f.figures.back().items.size(), 1u) << w.anchor;
  }
}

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
    const WeekFrame f = frame();
    EXPECT_FLOAT_EQ(f.share_fixed, c.fixed);
    EXPECT_FLOAT_EQ(f.share_blocks, c.blocks_share);
    EXPECT_NEAR(f.share_free, c.free, 1e-6);
  }
}

TEST_F(WeekFrameTest, PreviewOnlyForTextWithTheParserOn) {
  build();
  EXPECT_FALSE(frame("   ").preview);
  EXPECT_FALSE(frame("").preview);
  const auto p = frame("tomorrow 2h design !").preview;
  ASSERT_TRUE(p);
  EXPECT_EQ(p->date, "2025-12-07");
  EXPECT_EQ(p->duration_minutes, 120);
  EXPECT_TRUE(p->important);
  edit([](ui::VeltoApp& app) { app.prefs.offline_smart_parser = false; });
  EXPECT_FALSE(frame("tomorrow 2h design !").preview);
}

}  // namespace
}  // namespace velto::test
