// First-run starter content: written once, in the user's language, as one transaction.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/schedule_presets.hpp"
#include "storage/entity_savers.hpp"
#include "storage/prefs_store.hpp"
#include "storage/snapshot.hpp"
#include "storage/starter_content.hpp"
#include "storage/store/store_fixture.hpp"

namespace velto {
namespace {

using testing::exec;
using testing::query;
using testing::single;

// Fixed clock reading in Unix milliseconds. The goal's sort order and the first item's creation
// time must equal it exactly, and the seeded dates come from its day in the UTC zone that the
// fixture pins.
constexpr int64_t kDec15Noon = 1'734'264'000'000;  // 2024-12-15 12:00 UTC

// A fresh store with the clock and the time zone both fixed, so every date and timestamp the
// seeder writes can be predicted.
class StarterContentTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Set after the base setup, so the pinned time is in place before any test body seeds.
    clock_.set(kDec15Noon);
  }
  // Runs the seeder and reports its error text if it fails, then reads the whole store back. A
  // failed load gives an empty snapshot, so the size assertions that follow fail instead of
  // touching missing records.
  LocalSnapshot seed_and_load() {
    auto seeded = seed_demo_data(store());
    EXPECT_TRUE(seeded.has_value()) << (seeded ? "" : seeded.error().full_text());
    auto snap = load_snapshot(store());
    EXPECT_TRUE(snap.has_value());
    return snap ? *snap : LocalSnapshot{};
  }
  // Every entity row with its version and timestamp, plus every meta_kv pair, in a fixed order.
  // Two calls compare equal only if nothing at all was written, the seeded mark included.
  std::vector<std::vector<std::string>> all_rows() {
    auto rows = query(store(), "SELECT entity_type, entity_id, payload_json, version, updated_at FROM entities "
                               "ORDER BY entity_type, entity_id");
    for (auto& r : query(store(), "SELECT key, value FROM meta_kv ORDER BY key")) rows.push_back(r);
    return rows;
  }

  // Holds the local zone at UTC for each test, so the seeder's "today" and "tomorrow" are the UTC
  // days of the pinned clock.
  ScopedTimeZone tz_{"UTC"};
};

// Collects each record's title in list order, so a whole list can be compared as one vector.
template <class T>
std::vector<std::string> titles(const std::vector<T>& list) {
  std::vector<std::string> out;
  for (const T& r : list) out.push_back(r.title);
  return out;
}

// With no saved preferences the seeder writes the Persian texts. Each record is linked to its
// parents, every row is at version 1, the mark is "1" and nothing is queued for sync.
TEST_F(StarterContentTest, FreshStoreGetsThePersianExampleLinkedTogetherAndNothingQueued) {
  LocalSnapshot s = seed_and_load();
  ASSERT_EQ(s.goals.size(), 1u);
  ASSERT_EQ(s.goal_steps.size(), 3u);
  ASSERT_EQ(s.items.size(), 3u);
  ASSERT_EQ(s.subtasks.size(), 3u);
  ASSERT_EQ(s.boards.size(), 1u);
  ASSERT_EQ(s.board_columns.size(), 3u);
  EXPECT_EQ(s.pending_outbox, 0);
  EXPECT_EQ(single(store(), "SELECT value FROM meta_kv WHERE key = 'seeded_v1'"), "1");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities WHERE version <> 1"), "0");

  const Goal& goal = s.goals[0];
  EXPECT_EQ(goal.title, "\u0631\u0627\u0647\u200c\u0627\u0646\u062f\u0627\u0632\u06cc \u0646\u0638\u0645 "
                        "\u0647\u0641\u062a\u06af\u06cc \u0628\u0627 \u0648\u0644\u062a\u0648");
  EXPECT_EQ(goal.description, "برنامه\u200cریزی واقع\u200cبینانه بر اساس ساعات آزاد روزانه");
  // The target is thirty days after the clock's day; the month-crossing test shows the same
  // distance.
  EXPECT_EQ(goal.target_date, "2025-01-14");
  EXPECT_EQ(goal.color_token, "mint");
  // The goal's sort order is the clock reading itself.
  EXPECT_EQ(goal.sort_order, kDec15Noon);
  EXPECT_TRUE(goal.is_pinned_to_week);
  EXPECT_EQ(goal.owner_id, std::nullopt);

  EXPECT_EQ(titles(s.goal_steps), (std::vector<std::string>{"تنظیم ساعات کاری / تحصیلی ثابت",
                                                            "ثبت کارهای کلیدی این هفته",
                                                            "جمع\u200cبندی پایان هفته در ولتو"}));
  // Only the first step starts done.
  EXPECT_TRUE(s.goal_steps[0].is_done);
  EXPECT_FALSE(s.goal_steps[1].is_done || s.goal_steps[2].is_done);
  for (const GoalStep& step : s.goal_steps) EXPECT_EQ(step.goal_id, goal.id);

  // Display order: 16:00 today, 19:00 tomorrow, then the one without a time.
  const PlannerItem& first = s.items[0];
  const PlannerItem& second = s.items[1];
  const PlannerItem& third = s.items[2];
  EXPECT_EQ(first.title, "مرور اولویت\u200cهای امروز و زمان تمرکز");
  EXPECT_EQ(first.notes, "روی کارهای پین\u200cشده قبل از ظهر تمرکز کن");
  EXPECT_EQ(first.scheduled_date, "2024-12-15");
  // 960 = 16 × 60, so the item starts at 16:00 and runs one hour; the next item's 1140 = 19 × 60
  // is 19:00 on the following day.
  EXPECT_EQ(first.start_minute, 960);
  EXPECT_EQ(first.duration_minutes, 60);
  EXPECT_TRUE(first.is_pinned);
  EXPECT_EQ(first.priority, 2);
  EXPECT_EQ(first.goal_id, goal.id);
  EXPECT_EQ(first.created_at, kDec15Noon);
  EXPECT_EQ(second.title, "کار عمیق روی پروژه اصلی");
  EXPECT_EQ(second.scheduled_date, "2024-12-16");
  EXPECT_EQ(second.start_minute, 1140);
  EXPECT_EQ(second.notes, std::nullopt);
  EXPECT_EQ(second.goal_id, goal.id);
  EXPECT_EQ(third.title, "اتصال حساب ابری ولتو برای همگام\u200cسازی موبایل");
  // The third item has no date and no start time. It sits in the board's first column and belongs
  // to no goal.
  EXPECT_EQ(third.scheduled_date, std::nullopt);
  EXPECT_EQ(third.start_minute, std::nullopt);
  EXPECT_EQ(third.duration_minutes, 30);
  EXPECT_EQ(third.board_id, s.boards[0].id);
  EXPECT_EQ(third.board_column_id, s.board_columns[0].id);
  EXPECT_EQ(third.goal_id, std::nullopt);

  EXPECT_EQ(titles(s.subtasks), (std::vector<std::string>{"بررسی نقشه ساعات روزانه", "انتخاب \u06f2 کار مهم امروز",
                                                          "شروع اولین بازه تمرکز"}));
  // All three subtasks hang on the first item.
  for (const ItemSubtask& t : s.subtasks) EXPECT_EQ(t.item_id, first.id);

  EXPECT_EQ(s.boards[0].title, "بورد پروژه\u200cها");
  EXPECT_EQ(s.boards[0].color_token, "violet");
  EXPECT_EQ(titles(s.board_columns), (std::vector<std::string>{"برای انجام", "در حال انجام", "انجام\u200cشده"}));
  for (const BoardColumn& c : s.board_columns) EXPECT_EQ(c.board_id, s.boards[0].id);

  // With no saved preferences the blocks match the preset for UseCase::Both called with false,
  // title for title and weekdays for weekdays, in order. The English test pairs its stored use
  // case with true.
  const auto preset = preset_time_blocks(UseCase::Both, false);
  ASSERT_EQ(s.daily_blocks.size(), preset.size());
  for (std::size_t i = 0; i < preset.size(); ++i) {
    EXPECT_EQ(s.daily_blocks[i].title, preset[i].title);
    EXPECT_EQ(s.daily_blocks[i].weekdays, preset[i].weekdays);
  }
}

// Preferences saved before seeding choose both the text language and the use case whose preset
// blocks are written.
TEST_F(StarterContentTest, EnglishLocaleUsesEnglishTextsAndTheStoredUseCase) {
  AppPreferences prefs;
  prefs.locale = Locale::En;
  prefs.use_case = UseCase::Study;
  ASSERT_TRUE(save_prefs(store(), prefs));
  LocalSnapshot s = seed_and_load();
  ASSERT_EQ(s.goals.size(), 1u);
  EXPECT_EQ(s.goals[0].title, "Build a calm weekly rhythm");
  EXPECT_EQ(titles(s.items), (std::vector<std::string>{"Review today's top priorities", "Deep work sprint on main project",
                                                       "Connect Velto cloud account for mobile sync"}));
  EXPECT_EQ(titles(s.board_columns), (std::vector<std::string>{"To Do", "In Progress", "Done"}));
  EXPECT_EQ(s.subtasks[1].title, "Pick 2 key tasks for today");
  const auto preset = preset_time_blocks(UseCase::Study, true);
  EXPECT_EQ(titles(s.daily_blocks), titles(preset));
}

// The seeded_v1 key makes seeding run once. A second call changes no row, not even a timestamp.
// Even after the entities are deleted and the value is set to '0', the key's presence alone still
// stops seeding.
TEST_F(StarterContentTest, SecondCallAndAnyExistingMarkWriteNothing) {
  seed_and_load();
  const auto before = all_rows();
  // Moving the clock on means any rewrite would show up as a changed updated_at.
  tick(5000);
  ASSERT_TRUE(seed_demo_data(store()));
  EXPECT_EQ(all_rows(), before);

  exec(store(), "DELETE FROM entities; UPDATE meta_kv SET value = '0' WHERE key = 'seeded_v1'");
  const auto emptied = all_rows();
  ASSERT_TRUE(seed_demo_data(store()));
  EXPECT_EQ(all_rows(), emptied) << "any stored mark counts as seeded";
}

// A store that already holds the user's own item gets the mark but no starter content, so its
// single row stays the only one.
TEST_F(StarterContentTest, StoreThatAlreadyHasItemsOnlyGetsTheMark) {
  PlannerItem mine;
  mine.id = "mine";
  mine.title = "Mine";
  ASSERT_TRUE(save_planner_item(store(), mine.id, mine, 1, false));
  ASSERT_TRUE(seed_demo_data(store()));
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "1");
  EXPECT_EQ(single(store(), "SELECT value FROM meta_kv WHERE key = 'seeded_v1'"), "1");
}

// Only rows that read as items make a plan non-empty, wherever they stand among the others.
TEST_F(StarterContentTest, RowsThatDoNotReadAsItemsLeaveThePlanEmpty) {
  // A planner_items row whose payload does not read as an item does not count as existing content,
  // so the starter content is written anyway.
  exec(store(),
       "INSERT INTO entities (entity_type, entity_id, payload_json, version, updated_at) VALUES "
       "('planner_items', 'broken', '{\"id\": 5}', 1, 1)");
  ASSERT_TRUE(seed_demo_data(store()));
  EXPECT_GT(std::stoi(single(store(), "SELECT COUNT(*) FROM entities")), 1) << "starter content written";

  // An unreadable row before a readable item.
  exec(store(), "DELETE FROM entities; DELETE FROM meta_kv WHERE key = 'seeded_v1'");
  exec(store(),
       "INSERT INTO entities (entity_type, entity_id, payload_json, version, updated_at) VALUES "
       "('planner_items', 'broken', '{\"id\": 5}', 1, 1)");
  PlannerItem mine;
  mine.id = "mine";
  mine.title = "Mine";
  ASSERT_TRUE(save_planner_item(store(), mine.id, mine, 1, false));
  ASSERT_TRUE(seed_demo_data(store()));
  // The broken row and the user's item are all that remain; seeding only added the mark.
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "2");
  EXPECT_EQ(single(store(), "SELECT value FROM meta_kv WHERE key = 'seeded_v1'"), "1");
}

// On the last day of a month, "tomorrow" rolls into the next month and the target is again thirty
// days on.
TEST_F(StarterContentTest, TomorrowCrossesIntoTheNextMonth) {
  clock_.set(1'738'324'800'000);  // 2025-01-31 12:00 UTC
  LocalSnapshot s = seed_and_load();
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(s.items[0].scheduled_date, "2025-01-31");
  EXPECT_EQ(s.items[1].scheduled_date, "2025-02-01");
  EXPECT_EQ(s.goals[0].target_date, "2025-03-02");
}

// A trigger refuses board_columns rows partway through seeding. The seeder reports failure, and
// every row written before the refusal is rolled back along with the mark.
TEST_F(StarterContentTest, AFailureHalfwayLeavesNothingBehind) {
  exec(store(),
       "CREATE TRIGGER refuse_columns BEFORE INSERT ON entities WHEN NEW.entity_type = 'board_columns' "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const auto before = all_rows();
  auto seeded = seed_demo_data(store());
  ASSERT_FALSE(seeded.has_value());
  EXPECT_EQ(all_rows(), before);

  exec(store(), "DROP TRIGGER refuse_columns");
  // Because the mark was never written, a retry seeds in full; three items show that the whole run
  // completed.
  ASSERT_TRUE(seed_demo_data(store()));
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities WHERE entity_type = 'planner_items'"), "3");
}

}  // namespace
}  // namespace velto
