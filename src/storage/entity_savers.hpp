#pragma once
// One saver per record of the plan (record -> JSON object -> entity row, stamped with
// the change's time, see change_time.hpp), the list loads that read them back, and the
// replacement of the whole set of daily time blocks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "records/plan_records.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// Each saver stores `record` under `id` with `version` (see upsert_entity); with
// `enqueue`, the change is queued for sync.
Status save_planner_item(const LocalStore& store, std::string_view id, const PlannerItem& record,
                         int64_t version, bool enqueue);
Status save_item_subtask(const LocalStore& store, std::string_view id, const ItemSubtask& record,
                         int64_t version, bool enqueue);
Status save_daily_block(const LocalStore& store, std::string_view id, const DailyTimeBlock& record,
                        int64_t version, bool enqueue);
Status save_goal(const LocalStore& store, std::string_view id, const Goal& record, int64_t version,
                 bool enqueue);
Status save_goal_step(const LocalStore& store, std::string_view id, const GoalStep& record, int64_t version,
                      bool enqueue);
Status save_board(const LocalStore& store, std::string_view id, const Board& record, int64_t version,
                  bool enqueue);
Status save_board_column(const LocalStore& store, std::string_view id, const BoardColumn& record,
                         int64_t version, bool enqueue);
Status save_busy_day(const LocalStore& store, std::string_view id, const BusyDay& record, int64_t version,
                     bool enqueue);
Status save_wrap_up(const LocalStore& store, std::string_view id, const WrapUp& record, int64_t version,
                    bool enqueue);

// Every readable stored record of one type, oldest-saved first, not sorted. Rows that do
// not read as the record are skipped.
Result<std::vector<PlannerItem>> load_planner_items(const LocalStore& store);
Result<std::vector<ItemSubtask>> load_item_subtasks(const LocalStore& store);
Result<std::vector<DailyTimeBlock>> load_daily_blocks(const LocalStore& store);
Result<std::vector<Goal>> load_goals(const LocalStore& store);
Result<std::vector<GoalStep>> load_goal_steps(const LocalStore& store);
Result<std::vector<Board>> load_boards(const LocalStore& store);
Result<std::vector<BoardColumn>> load_board_columns(const LocalStore& store);
Result<std::vector<BusyDay>> load_busy_days(const LocalStore& store);
Result<std::vector<WrapUp>> load_wrap_ups(const LocalStore& store);

// What a change of the daily blocks did to a list: the ids of the blocks it removed, and the
// blocks it added or whose settings it changed (anything the person can set: everything but when
// a block was made and last changed, and its version). A block's place is its `sortOrder`,
// compared like its other fields; the order of the list is none of what the person set.
struct DailyBlockChange {
  std::vector<std::string> removed;
  std::vector<DailyTimeBlock> saved;
  bool empty() const { return removed.empty() && saved.empty(); }
};
DailyBlockChange daily_block_change(const std::vector<DailyTimeBlock>& before,
                                    const std::vector<DailyTimeBlock>& after);
// Whether two copies of a block hold the same of what the person can set.
bool same_block_settings(const DailyTimeBlock& a, const DailyTimeBlock& b);

// Stores a change of the daily blocks: each block it removed that the store holds is deleted,
// each block it saved is written, and every other stored block keeps its row as it is (another
// device's change of it, pulled meanwhile, stands). With `enqueue` (a change the account is to
// hear of) the deletions and writes are queued and, when there was any, the account's schedule is
// marked owed (owed_schedule.hpp). A stored row that does not read as a block is left alone unless
// a saved block has its id. One transaction.
Status save_daily_block_change(const LocalStore& store, const DailyBlockChange& change, bool enqueue);

// Makes the stored daily blocks equal to `blocks`. Without `enqueue`, readable stored blocks
// whose id is not among them are deleted and every block is saved with its own version. With
// `enqueue` (a change the account is to hear of), it stores what `blocks` changed of the stored
// list (daily_block_change, save_daily_block_change): a block equal to its stored copy keeps its
// row and queues nothing, so the account's other devices' changes of it are not met by a newer
// copy that changed nothing. The order in which the rows stand in the store (oldest-saved first,
// moved by every write and pull) is none of what the person set: whatever shows the blocks sorts
// them as `shown_before` does (snapshot.hpp). One transaction.
Status replace_daily_blocks(const LocalStore& store, const std::vector<DailyTimeBlock>& blocks, bool enqueue);

}  // namespace velto
