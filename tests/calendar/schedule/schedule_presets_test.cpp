/*
 * Checks the preset schedules. preset_time_blocks builds the DailyTimeBlock list for a UseCase in
 * English or Persian, and new_time_block_from_template builds one block from given fields.
 * localize_preset_blocks switches untouched preset blocks between the two languages. Expected rows
 * list both titles and both weekday lists, and a FixedClock pins the creation time the blocks
 * take. The localizing test compares blocks made in one language with those made in the other,
 * then changes single fields to show which blocks are left alone.
 */
#include "calendar/schedule_presets.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/clock.hpp"

namespace velto {
namespace {

using Days = std::vector<uint8_t>;

// Weekdays are numbers 1 to 7 with 1 as Monday, so the English lists run Monday to Friday and
// Monday to Saturday.
const Days kFiveEn{1, 2, 3, 4, 5};
const Days kSixEn{1, 2, 3, 4, 5, 6};
// Saturday to Wednesday (Thursday), kept ascending as every block keeps its weekdays.
const Days kFiveFa{1, 2, 3, 6, 7};
// The six-day Persian list adds Thursday, 4, to the five-day one.
const Days kSixFa{1, 2, 3, 4, 6, 7};
// Every day, used in both languages for the GeneralGoals routine.
const Days kEvery{1, 2, 3, 4, 5, 6, 7};

// Removes every U+200C, so two titles compare equal whether or not a non-joiner was written
// between word parts. The search restarts from the beginning after each erase.
std::string without_non_joiners(std::string s) {
  const std::string zwnj = "\u200c";
  for (auto p = s.find(zwnj); p != std::string::npos; p = s.find(zwnj)) s.erase(p, zwnj.size());
  return s;
}

// One expected block: both titles, kind, fixed flag, the weekday list for each language, start and
// end as minutes of the day (540 is 9:00), and the colour token.
struct Row {
  const char* english;
  const char* persian;
  bool persian_exact;  // the title's non-joiners are part of the expectation
  BlockKind kind;
  bool fixed;
  const Days* days_en;
  const Days* days_fa;
  int32_t start;
  int32_t end;
  const char* color;
};

TEST(SchedulePresets, EveryRowInBothLanguages) {
  const struct {
    UseCase use_case;
    std::vector<Row> rows;
  } sets[] = {
      {UseCase::Work,
       {{"Work Shift", "ساعت کاری ثابت", false, BlockKind::FixedWork, true, &kFiveEn, &kFiveFa, 540,
         1020, "mango"},
        {"Side Project & Goal Sprint", "زمان پروژه و هدف شخصی", false, BlockKind::Goal, false,
         &kSixEn, &kSixFa, 1140, 1230, "violet"}}},
      {UseCase::Study,
       {{"School / University", "مدرسه / دانشگاه", false, BlockKind::FixedSchool, true, &kFiveEn,
         &kFiveFa, 480, 840, "mango"},
        {"Daily Study Session", "مطالعه روزانه", false, BlockKind::Study, false, &kSixEn, &kSixFa,
         960, 1080, "mint"},
        {"Goal Project Time", "زمان هدف و تمرین", false, BlockKind::Goal, false, &kFiveEn, &kFiveFa,
         1170, 1260, "violet"}}},
      {UseCase::Both,
       {{"Work / School (Fixed)", "کار / دانشگاه (زمان ثابت)", false, BlockKind::FixedSchool, true,
         &kFiveEn, &kFiveFa, 480, 840, "mango"},
        {"Daily Study Block", "بازه مطالعه روزانه", false, BlockKind::Study, false, &kSixEn,
         &kSixFa, 960, 1080, "mint"},
        {"Remaining Project Goal", "پروژه\u200cها و اهداف باقی\u200cمانده", true, BlockKind::Goal,
         false, &kFiveEn, &kFiveFa, 1140, 1230, "violet"}}},
      {UseCase::GeneralGoals,
       {{"Morning Planning Routine", "روتین صبحگاهی و برنامه\u200cریزی", true, BlockKind::Routine,
         false, &kEvery, &kEvery, 540, 600, "sun"},
        {"Personal Goal Focus", "زمان تمرکز روی اهداف", false, BlockKind::Goal, false, &kSixEn,
         &kSixFa, 1020, 1140, "rose"}}},
  };
  // The fixed clock makes created_at and updated_at of each preset block equal this value.
  FixedClock fixed(1'773'144'000'000);
  ScopedClock use(fixed);
  // Ids are collected across all use cases and both languages, so a repeated id anywhere fails the
  // test.
  std::set<std::string> all_ids;
  for (const auto& set : sets) {
    for (const bool english : {true, false}) {
      SCOPED_TRACE(std::string(spelling(set.use_case)) + (english ? " en" : " fa"));
      const auto blocks = preset_time_blocks(set.use_case, english);
      ASSERT_EQ(blocks.size(), set.rows.size());
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Row& r = set.rows[i];
        const DailyTimeBlock& b = blocks[i];
        SCOPED_TRACE(r.english);
        // English titles compare exactly. Persian titles compare with non-joiners removed, unless
        // the row is marked persian_exact.
        if (english) {
          EXPECT_EQ(b.title, r.english);
        } else if (r.persian_exact) {
          EXPECT_EQ(b.title, r.persian);
        } else {
          EXPECT_EQ(without_non_joiners(b.title), without_non_joiners(r.persian));
        }
        EXPECT_EQ(b.kind, r.kind);
        EXPECT_EQ(b.is_fixed, r.fixed);
        EXPECT_EQ(b.weekdays, english ? *r.days_en : *r.days_fa);
        EXPECT_EQ(b.start_minute, r.start);
        EXPECT_EQ(b.end_minute, r.end);
        EXPECT_EQ(b.color_token, r.color);
        // Blocks come in table order, and sort_order is the block's index in the list.
        EXPECT_EQ(b.sort_order, static_cast<int64_t>(i));
        EXPECT_EQ(b.created_at, 1'773'144'000'000);
        EXPECT_EQ(b.updated_at, 1'773'144'000'000);
        EXPECT_EQ(b.version, 1);
        EXPECT_TRUE(b.is_enabled);
        EXPECT_FALSE(b.goal_id.has_value());
        // The id is 36 characters with '7' at index 14, the place of the version digit in the
        // standard UUID text form.
        EXPECT_EQ(b.id.size(), 36u);
        EXPECT_EQ(b.id[14], '7');
        EXPECT_TRUE(all_ids.insert(b.id).second) << "repeated id " << b.id;
      }
    }
  }
}

TEST(SchedulePresets, NewBlockFromTemplate) {
  // The arguments are created time 42, title, kind, fixed flag, weekdays, start 1200, end 600,
  // colour and sort order -4. A start after the end and a negative sort order are both kept as
  // given.
  const DailyTimeBlock b = new_time_block_from_template(
      42, "Deep work", BlockKind::Focus, false, {3, 3, 9}, 1200, 600, "rose", -4);
  EXPECT_EQ(b.id.size(), 36u);
  EXPECT_EQ(b.title, "Deep work");
  EXPECT_EQ(b.kind, BlockKind::Focus);
  EXPECT_FALSE(b.is_fixed);
  EXPECT_EQ(b.weekdays, (Days{3, 9}));  // taken over ascending, each once
  EXPECT_EQ(b.start_minute, 1200);
  EXPECT_EQ(b.end_minute, 600);
  EXPECT_EQ(b.color_token, "rose");
  EXPECT_EQ(b.sort_order, -4);
  EXPECT_EQ(b.created_at, 42);
  EXPECT_EQ(b.updated_at, 42);
  EXPECT_EQ(b.version, 1);
  EXPECT_TRUE(b.is_enabled);
  EXPECT_FALSE(b.goal_id.has_value());
  // Two blocks made at the same time still get different ids.
  EXPECT_NE(b.id, new_time_block_from_template(42, "", BlockKind::Goal, false, {}, 0, 0, "", 0).id);
}

// Untouched preset blocks take the other language's titles and weekday lists (the ones
// preset_time_blocks makes in it), in both directions and for every use case; their ids and
// everything else stay. Blocks anyone named or changed keep theirs.
TEST(SchedulePresets, LocalizingChangesOnlyUntouchedPresetBlocks) {
  // Blocks made in the other language are localized, then must match the blocks made in the target
  // language in title and weekdays, with every other field unchanged.
  for (const UseCase use_case : {UseCase::Work, UseCase::Study, UseCase::Both, UseCase::GeneralGoals}) {
    for (const bool to_english : {true, false}) {
      SCOPED_TRACE(std::string(spelling(use_case)) + (to_english ? " to en" : " to fa"));
      const auto made = preset_time_blocks(use_case, !to_english);
      const auto wanted = preset_time_blocks(use_case, to_english);
      auto blocks = made;
      // The return value is the number of blocks changed, here all of them.
      EXPECT_EQ(localize_preset_blocks(blocks, to_english), made.size());
      ASSERT_EQ(blocks.size(), made.size());
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].title, wanted[i].title);
        EXPECT_EQ(blocks[i].weekdays, wanted[i].weekdays);
        // Restoring the old title and weekdays must give back the original block, which proves no
        // other field moved.
        DailyTimeBlock rest = blocks[i];
        rest.title = made[i].title;
        rest.weekdays = made[i].weekdays;
        EXPECT_EQ(rest, made[i]);
      }
      // Already in that language: nothing to do; and back again.
      EXPECT_EQ(localize_preset_blocks(blocks, to_english), 0u);
      EXPECT_EQ(localize_preset_blocks(blocks, !to_english), made.size());
      EXPECT_EQ(blocks, made);

      // A block an earlier version retitled kept the days of the other language: it takes
      // those of the language asked for too.
      auto half_done = made;
      std::size_t other_days = 0;
      for (std::size_t i = 0; i < half_done.size(); ++i) {
        half_done[i].title = wanted[i].title;
        if (made[i].weekdays != wanted[i].weekdays) ++other_days;
      }
      EXPECT_EQ(localize_preset_blocks(half_done, to_english), other_days);
      for (std::size_t i = 0; i < half_done.size(); ++i) EXPECT_EQ(half_done[i].weekdays, wanted[i].weekdays);
    }
  }

  // An untouched Persian preset block that an earlier version stored with its weekdays Saturday
  // first is still the preset: it takes the English title and days, and the Persian days again
  // ascending.
  DailyTimeBlock saturday_first = preset_time_blocks(UseCase::Work, false).front();
  // These are the same days as kFiveFa in another order. The block still counts as untouched, and
  // either direction writes its ascending list.
  saturday_first.weekdays = {6, 7, 1, 2, 3};
  for (const bool to_english : {true, false}) {
    std::vector<DailyTimeBlock> stored{saturday_first};
    EXPECT_EQ(localize_preset_blocks(stored, to_english), 1u);
    EXPECT_EQ(stored.front().weekdays, to_english ? kFiveEn : kFiveFa);
  }

  // Each change below makes the preset count as touched. Localizing to English must then return 0
  // and leave the block exactly as it was.
  const DailyTimeBlock preset = preset_time_blocks(UseCase::Both, false).front();
  struct Kept {
    const char* what;
    void (*change)(DailyTimeBlock&);
  };
  const Kept kept[] = {
      {"renamed", [](DailyTimeBlock& b) { b.title = "Office"; }},
      {"edited later", [](DailyTimeBlock& b) { b.updated_at += 1; }},
      {"a later version", [](DailyTimeBlock& b) { b.version = 2; }},
      {"other hours", [](DailyTimeBlock& b) { b.end_minute += 15; }},
      {"other days", [](DailyTimeBlock& b) { b.weekdays = {1, 2}; }},
      {"other colour", [](DailyTimeBlock& b) { b.color_token = "rose"; }},
      {"tied to a goal", [](DailyTimeBlock& b) { b.goal_id = "goal-1"; }},
      {"switched off", [](DailyTimeBlock& b) { b.is_enabled = false; }},
  };
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.what);
    std::vector<DailyTimeBlock> blocks{preset};
    k.change(blocks.front());
    const DailyTimeBlock before = blocks.front();
    EXPECT_EQ(localize_preset_blocks(blocks, true), 0u);
    EXPECT_EQ(blocks.front(), before);
  }
}

}  // namespace
}  // namespace velto
