/*
 * Tests the day-planning helpers. merge_minute_intervals cleans up lists of minute ranges.
 * compute_day_capacity takes the enabled blocks of one weekday and works out fixed and flexible
 * minutes, remaining capacity, minutes free for goals and free windows. parse_hhmm reads typed
 * times into minutes of the day. The block helper builds minimal DailyTimeBlock values, and ids
 * lists blocks by id so their order can be compared.
 */
#include "calendar/time_blocks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto {
namespace {

using Intervals = std::vector<MinuteInterval>;

// Builds a block on weekday 1 by default. The id defaults to "start-end", and the kind follows the
// fixed flag.
DailyTimeBlock block(int32_t start, int32_t end, bool fixed, std::vector<uint8_t> weekdays = {1},
                     bool enabled = true, int64_t sort_order = 0, std::string id = "") {
  DailyTimeBlock b;
  b.id = id.empty() ? std::to_string(start) + "-" + std::to_string(end) : id;
  b.is_fixed = fixed;
  b.kind = fixed ? BlockKind::FixedWork : BlockKind::Study;
  b.weekdays = std::move(weekdays);
  b.start_minute = start;
  b.end_minute = end;
  b.is_enabled = enabled;
  b.sort_order = sort_order;
  return b;
}

std::vector<std::string> ids(const std::vector<DailyTimeBlock>& blocks) {
  std::vector<std::string> out;
  for (const auto& b : blocks) out.push_back(b.id);
  return out;
}

// Intervals are clamped to 0..1440, empty or inverted ones are dropped, and the rest are sorted
// and merged when they overlap or touch. For example, {540,600} and {600,660} join as {540,660},
// and {-30,30} clamps to {0,30}.
TEST(MergeMinuteIntervals, ClampsDropsSortsAndMerges) {
  const struct {
    Intervals in;
    Intervals out;
  } cases[] = {
      {{{600, 660}, {540, 600}, {-30, 30}, {1400, 1500}, {700, 700}},
       {{0, 30}, {540, 660}, {1400, 1440}}},
      {{}, {}},
      {{{700, 700}, {900, 800}, {-50, -10}, {1500, 1600}}, {}},
      {{{540, 600}, {600, 660}}, {{540, 660}}},      // touching
      {{{540, 600}, {601, 660}}, {{540, 600}, {601, 660}}},
      {{{500, 900}, {600, 700}, {550, 950}}, {{500, 950}}},  // nested and overlapping
      {{{600, 700}, {600, 650}}, {{600, 700}}},      // equal starts: the larger end wins
      {{{INT32_MIN, INT32_MAX}}, {{0, 1440}}},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_minute_intervals(c.in), c.out);
}

// The planning window is 480 to 1320, or 840 minutes. Capacity is 840 minus fixed minutes, not
// below 0. free_for_goals is capacity minus flexible minutes minus the plan, also not below 0: 360
// fixed gives 480, and subtracting 120 flexible and 120 planned leaves 240. Free windows are
// uncovered gaps of at least 30 minutes inside the window. Minutes are counted over the whole
// clamped day.
TEST(DayCapacity, BudgetsAndFreeWindows) {
  const struct {
    const char* name;
    std::vector<DailyTimeBlock> blocks;
    int32_t planned;
    int32_t fixed;
    int32_t flexible;
    int32_t capacity;
    int32_t free_for_goals;
    Intervals windows;
  } cases[] = {
      {"no blocks", {}, 100, 0, 0, 840, 740, {{480, 1320}}},
      {"no blocks, overbooked", {}, 900, 0, 0, 840, 0, {{480, 1320}}},
      {"other weekday and disabled blocks count for nothing",
       {block(540, 1020, true, {2, 3}), block(600, 700, false, {1}, false), block(600, 700, false, {})},
       0, 0, 0, 840, 840, {{480, 1320}}},
      {"fixed work day", {block(540, 1020, true)}, 0, 480, 0, 360, 360, {{480, 540}, {1020, 1320}}},
      {"a gap under 30 minutes is no window",
       {block(480, 500, false), block(515, 600, false)}, 0, 0, 105, 840, 735, {{600, 1320}}},
      {"a gap of exactly 30 minutes is one",
       {block(480, 500, false), block(530, 600, false)}, 0, 0, 90, 840, 750, {{500, 530}, {600, 1320}}},
      {"block over the day's end", {block(1300, 1380, false)}, 0, 0, 80, 840, 760, {{480, 1300}}},
      {"late block after an evening block",
       {block(900, 1200, false), block(1330, 1400, false)}, 0, 0, 370, 840, 470,
       {{480, 900}, {1200, 1320}}},
      {"block before the day starts", {block(420, 510, false)}, 0, 0, 90, 840, 750, {{510, 1320}}},
      {"school and study, 120 planned", {block(480, 840, true), block(960, 1080, false)}, 120, 360,
       120, 480, 240, {{840, 960}, {1080, 1320}}},
      {"school and study, 500 planned", {block(480, 840, true), block(960, 1080, false)}, 500, 360,
       120, 480, 0, {{840, 960}, {1080, 1320}}},
      {"negative plan counts as none", {block(480, 840, true)}, -300, 360, 0, 480, 480,
       {{840, 1320}}},
      {"flexible over fixed counts in both",
       {block(540, 1020, true), block(900, 1100, false)}, 0, 480, 200, 360, 160,
       {{480, 540}, {1100, 1320}}},
      {"fixed time outside the window counts, capacity floors at 0",
       {block(0, 1440, true)}, 0, 1440, 0, 0, 0, {}},
      {"minutes outside the day are clamped", {block(-100, 2000, false)}, 0, 0, 1440, 840, 0, {}},
      {"inverted block covers nothing", {block(900, 600, true)}, 0, 0, 0, 840, 840, {{480, 1320}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case is evaluated for weekday 1.
    const DayCapacity cap = compute_day_capacity(c.blocks, 1, c.planned);
    EXPECT_EQ(cap.fixed_minutes, c.fixed);
    EXPECT_EQ(cap.flexible_minutes, c.flexible);
    EXPECT_EQ(cap.capacity_minutes, c.capacity);
    EXPECT_EQ(cap.free_for_goals_minutes, c.free_for_goals);
    EXPECT_EQ(cap.free_windows, c.windows);
  }
}

// Day blocks are ordered by start minute, then by sort_order, keeping input order on ties. They
// are then split into fixed and flexible lists in that same order, and the input vector is not
// reordered.
TEST(DayCapacity, DayOrderSplitsAndLeavesTheInputAlone) {
  const std::vector<DailyTimeBlock> blocks = {
      block(900, 960, false, {3}, true, 2, "late"),
      block(600, 700, false, {3}, true, 5, "mid-b"),
      block(600, 650, true, {3}, true, 1, "mid-a"),
      block(600, 620, false, {3}, true, 5, "mid-c"),  // equal to mid-b in both keys: input order
      block(480, 500, true, {1, 3}, true, 9, "early"),
      block(480, 500, true, {4}, true, 0, "other-day"),
  };
  const auto before = blocks;
  const DayCapacity cap = compute_day_capacity(blocks, 3, 0);
  EXPECT_EQ(ids(cap.day_blocks), (std::vector<std::string>{"early", "mid-a", "mid-b", "mid-c", "late"}));
  EXPECT_EQ(ids(cap.fixed_blocks), (std::vector<std::string>{"early", "mid-a"}));
  EXPECT_EQ(ids(cap.flexible_blocks), (std::vector<std::string>{"mid-b", "mid-c", "late"}));
  EXPECT_EQ(blocks, before);
  // Fixed is 20 + 50 = 70 and flexible is 100 + 20 + 60 = 160. The free windows are the gaps
  // between 480-500, 600-700 and 900-960.
  EXPECT_EQ(cap.fixed_minutes, 70);
  EXPECT_EQ(cap.flexible_minutes, 160);
  EXPECT_EQ(cap.free_windows, (Intervals{{500, 600}, {700, 900}, {960, 1320}}));
}

// Hours run 0 to 24 and minutes 0 to 59, with any 24:xx read as 1440. Surrounding white space is
// trimmed, and text after a second colon is ignored. Each part takes an optional sign and ASCII,
// Persian or Arabic-Indic digits, so "-0:5" gives 5. Inner spaces, other scripts or a missing part
// give the default.
TEST(ParseHhmm, ReadsTypedTimes) {
  constexpr int32_t kDefault = -7;
  const struct {
    const char* text;
    int32_t minute;
  } cases[] = {
      {"9:30", 570},       {"09:05", 545},       {"  7:5 ", 425},       {"\t7:5\u00a0", 425},
      {"24:00", 1440},     {"24:30", 1440},      {"0:00", 0},           {"23:59", 1439},
      {"10:30:45", 630},   {"+9:+5", 545},       {"10:30:xx", 630},     {"۰۹:۳۰", 570},
      {"٠٩:٣٠", 570},      {"-0:5", 5},
      {"25:00", kDefault}, {"12:60", kDefault},  {"12", kDefault},      {":30", kDefault},
      {"12:", kDefault},   {"-1:30", kDefault},  {"ab:cd", kDefault},   {"9.30", kDefault},
      {"", kDefault},      {"9 :30", kDefault},  {"9: 30", kDefault},   {"+:30", kDefault},
      {"99999999999:00", kDefault},            {"12:-1", kDefault},   {"\u0967:30", kDefault},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_hhmm(c.text, kDefault), c.minute) << c.text;
}

}  // namespace
}  // namespace velto
