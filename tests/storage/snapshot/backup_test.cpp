// The JSON backup: layout, member order and the records' own JSON forms.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "storage/backup.hpp"
#include "storage/entity_savers.hpp"
#include "storage/store/store_fixture.hpp"

namespace velto {
namespace {

using testing::read_file_bytes;

// Replaces the (random) device id by a fixed text.
std::string normalise_device_id(std::string text, const std::string& device_id) {
  // Searches again from the start after each replacement, so every occurrence of the id in the
  // export is masked.
  for (auto at = text.find(device_id); at != std::string::npos; at = text.find(device_id)) {
    text.replace(at, device_id.size(), "win-<device-id>");
  }
  return text;
}

class BackupTest : public testing::StoreTest {};

TEST_F(BackupTest, EmptyStoreGivesEmptyArraysTheCursorTheDeviceIdAndDefaultPreferences) {
  auto text = export_snapshot_json(store());
  ASSERT_TRUE(text.has_value()) << text.error().full_text();
  const std::string device = testing::single(store(), "SELECT value FROM meta_kv WHERE key = 'device_id'");
  // An rfind starting at 0 can only match at position 0, so this checks the text begins with this
  // prefix. The prefix holds the nine record arrays in order, the cursor and outbox count at 0,
  // the stored device id and the first preference.
  EXPECT_EQ(text->rfind("{\n  \"items\": [],\n  \"subtasks\": [],\n  \"goals\": [],\n  \"goalSteps\": [],\n"
                        "  \"boards\": [],\n  \"boardColumns\": [],\n  \"busyDays\": [],\n  \"dailyBlocks\": [],\n"
                        "  \"wrapUps\": [],\n  \"syncCursor\": 0,\n  \"pendingOutbox\": 0,\n  \"deviceId\": \"" +
                            device + "\",\n  \"prefs\": {\n    \"locale\": \"fa\",\n",
                        0),
            0u)
      << *text;
  EXPECT_EQ(text->back(), '}');
  // The last six characters are a newline, two spaces, the brace closing prefs, a newline and the
  // final brace. So prefs is the last member and no newline follows the final brace.
  EXPECT_EQ(text->substr(text->size() - 6), "\n  }\n}") << "no line end after the final brace";
}

TEST_F(BackupTest, KnownStoreMatchesTheGoldenFile) {
  // Fixes the time zone so the export comes out the same on every machine.
  ScopedTimeZone tz("UTC");
  PlannerItem plain;
  plain.id = "item-plain";
  plain.title = "Plain item";
  plain.scheduled_date = "2025-03-10";
  // Fixed millisecond timestamps keep this item's times stable in the golden file.
  plain.created_at = plain.updated_at = 1'741'600'000'000;
  ASSERT_TRUE(save_planner_item(store(), plain.id, plain, 1, false));
  tick();
  PlannerItem persian;
  persian.id = "item-fa";
  // A non-ASCII title with a zero-width non-joiner, and notes with a newline and quotes, exercise
  // the JSON escaping.
  persian.title = "مرور اولویت\u200cهای امروز";
  persian.notes = "line one\nline \"two\"";
  persian.kind = ItemKind::Event;
  persian.start_minute = 540;
  persian.sort_order = 3;
  persian.is_pinned = true;
  ASSERT_TRUE(save_planner_item(store(), persian.id, persian, 2, true));
  tick();
  ASSERT_TRUE(save_item_subtask(store(), "sub-1", ItemSubtask{"sub-1", "item-fa", "Step", true, 0, 5, 1}, 1, false));
  Goal goal;
  goal.id = "goal-1";
  goal.title = "Goal";
  goal.target_date = "2025-04-01";
  ASSERT_TRUE(save_goal(store(), goal.id, goal, 1, false));
  ASSERT_TRUE(save_goal_step(store(), "step-1", GoalStep{"step-1", "goal-1", "First", false, "item-fa", 0}, 1, false));
  Board board;
  board.id = "board-1";
  board.title = "بورد";
  ASSERT_TRUE(save_board(store(), board.id, board, 1, false));
  ASSERT_TRUE(save_board_column(store(), "col-1", BoardColumn{"col-1", "board-1", "To Do", 3, 0}, 1, false));
  ASSERT_TRUE(save_busy_day(store(), "busy-1",
                            BusyDay{"busy-1", "2025-03-11", BusyLevel::Reduced, 120, std::nullopt}, 1, false));
  DailyTimeBlock block;
  block.id = "block-1";
  block.title = "Work";
  block.kind = BlockKind::FixedWork;
  block.is_fixed = true;
  block.weekdays = {1, 2, 3};
  block.start_minute = 540;
  block.end_minute = 1020;
  ASSERT_TRUE(save_daily_block(store(), block.id, block, 1, false));
  WrapUp wrap;
  wrap.id = "wrap-1";
  wrap.period_start_date = "2025-03-08";
  wrap.period_end_date = "2025-03-14";
  wrap.mood_score = 4;
  ASSERT_TRUE(save_wrap_up(store(), wrap.id, wrap, 1, false));
  // A nonzero cursor is distinguishable from the empty-store value of 0.
  ASSERT_TRUE(set_sync_cursor(store(), 42));

  auto text = export_snapshot_json(store());
  ASSERT_TRUE(text.has_value()) << text.error().full_text();
  const std::string device = testing::single(store(), "SELECT value FROM meta_kv WHERE key = 'device_id'");
  // Masking the random device id makes the text comparable byte for byte.
  const std::string got = normalise_device_id(*text, device);
  const std::string golden_path = std::string(VELTO_TEST_DATA_DIR) + "/backup_golden.json";
  // When VELTO_UPDATE_GOLDEN is set, the golden file is first rewritten from this run, so the
  // comparison then matches. Without it the file is only read.
  if (std::getenv("VELTO_UPDATE_GOLDEN") != nullptr) std::ofstream(golden_path, std::ios::binary) << got;
  EXPECT_EQ(got, read_file_bytes(golden_path));
}

}  // namespace
}  // namespace velto
