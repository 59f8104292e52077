#pragma once
// One saver per record of the plan (record -> JSON object -> entity row, stamped with
// the change's time, see change_time.hpp), the list loads that read them back, and the
// replacement of the whole set of daily time blocks.

#include <cstdint>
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

// Makes the stored daily blocks equal to `blocks`: readable stored blocks whose id is not among
// them are deleted (queued as "DELETE" with `enqueue`). Without `enqueue` every block is then
// saved with its own version. With `enqueue` (a change the account is to hear of) only what
// changed is saved and queued: a block that is new, or differs from its stored copy (the same
// id) in anything the person can set; a block equal to its stored copy keeps its row and queues
// nothing, so the account's other devices' changes of it are not met by a newer copy that
// changed nothing. A block's place is its `sortOrder`, compared like its other fields: the
// order in which the rows stand in the store (oldest-saved first, moved by every write and
// pull) is none of what the person set, and whatever shows the blocks sorts them as
// `shown_before` does (snapshot.hpp). When anything was deleted or saved, the account's
// schedule is marked owed (owed_schedule.hpp). A stored row that does not read as a block is
// left alone unless a new block has its id. One transaction.
Status replace_daily_blocks(const LocalStore& store, const std::vector<DailyTimeBlock>& blocks, bool enqueue);

}  // namespace velto
