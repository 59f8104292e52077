/*
 * Turns each plan record into a JSON value and writes it through upsert_entity, stamped with
 * change_time(), and reads each type back through load_entity_list with that type's text reader.
 * The daily blocks can also be changed as a whole list. daily_block_change compares two lists by
 * id and by settings. store_block_change then applies the result against the blocks read from the
 * store, inside the transaction that save_daily_block_change or replace_daily_blocks opens, so the
 * read and the writes share one transaction.
 */
#include "storage/entity_savers.hpp"

#include <algorithm>
#include <string>

#include "storage/entity_rows.hpp"
#include "storage/owed_schedule.hpp"

namespace velto {
namespace {

// The time is taken once per call, and `version` goes to upsert_entity unchanged, which keeps the
// larger of it and the confirmed version.
Status save_value(const LocalStore& store, std::string_view type, std::string_view id, const JsonValue& value,
                  int64_t version, bool enqueue) {
  return upsert_entity(store, type, id, value, version, change_time(), enqueue);
}

}  // namespace

Status save_planner_item(const LocalStore& store, std::string_view id, const PlannerItem& record,
                         int64_t version, bool enqueue) {
  return save_value(store, entity_type::kPlannerItems, id, planner_item_to_value(record), version, enqueue);
}

Status save_item_subtask(const LocalStore& store, std::string_view id, const ItemSubtask& record,
                         int64_t version, bool enqueue) {
  return save_value(store, entity_type::kItemSubtasks, id, item_subtask_to_value(record), version, enqueue);
}

Status save_daily_block(const LocalStore& store, std::string_view id, const DailyTimeBlock& record,
                        int64_t version, bool enqueue) {
  return save_value(store, entity_type::kDailyBlocks, id, daily_block_to_value(record), version, enqueue);
}

Status save_goal(const LocalStore& store, std::string_view id, const Goal& record, int64_t version,
                 bool enqueue) {
  return save_value(store, entity_type::kGoals, id, goal_to_value(record), version, enqueue);
}

Status save_goal_step(const LocalStore& store, std::string_view id, const GoalStep& record, int64_t version,
                      bool enqueue) {
  return save_value(store, entity_type::kGoalSteps, id, goal_step_to_value(record), version, enqueue);
}

Status save_board(const LocalStore& store, std::string_view id, const Board& record, int64_t version,
                  bool enqueue) {
  return save_value(store, entity_type::kBoards, id, board_to_value(record), version, enqueue);
}

Status save_board_column(const LocalStore& store, std::string_view id, const BoardColumn& record,
                         int64_t version, bool enqueue) {
  return save_value(store, entity_type::kBoardColumns, id, board_column_to_value(record), version, enqueue);
}

Status save_busy_day(const LocalStore& store, std::string_view id, const BusyDay& record, int64_t version,
                     bool enqueue) {
  return save_value(store, entity_type::kBusyDays, id, busy_day_to_value(record), version, enqueue);
}

Status save_wrap_up(const LocalStore& store, std::string_view id, const WrapUp& record, int64_t version,
                    bool enqueue) {
  return save_value(store, entity_type::kWrapUps, id, wrap_up_to_value(record), version, enqueue);
}

Result<std::vector<PlannerItem>> load_planner_items(const LocalStore& store) {
  // A row the reader rejects is dropped without an error, so the list can be shorter than the
  // stored rows.
  return load_entity_list<PlannerItem>(store, entity_type::kPlannerItems, planner_item_from_text);
}

Result<std::vector<ItemSubtask>> load_item_subtasks(const LocalStore& store) {
  return load_entity_list<ItemSubtask>(store, entity_type::kItemSubtasks, item_subtask_from_text);
}

Result<std::vector<DailyTimeBlock>> load_daily_blocks(const LocalStore& store) {
  return load_entity_list<DailyTimeBlock>(store, entity_type::kDailyBlocks, daily_block_from_text);
}

Result<std::vector<Goal>> load_goals(const LocalStore& store) {
  return load_entity_list<Goal>(store, entity_type::kGoals, goal_from_text);
}

Result<std::vector<GoalStep>> load_goal_steps(const LocalStore& store) {
  return load_entity_list<GoalStep>(store, entity_type::kGoalSteps, goal_step_from_text);
}

Result<std::vector<Board>> load_boards(const LocalStore& store) {
  return load_entity_list<Board>(store, entity_type::kBoards, board_from_text);
}

Result<std::vector<BoardColumn>> load_board_columns(const LocalStore& store) {
  return load_entity_list<BoardColumn>(store, entity_type::kBoardColumns, board_column_from_text);
}

Result<std::vector<BusyDay>> load_busy_days(const LocalStore& store) {
  return load_entity_list<BusyDay>(store, entity_type::kBusyDays, busy_day_from_text);
}

Result<std::vector<WrapUp>> load_wrap_ups(const LocalStore& store) {
  return load_entity_list<WrapUp>(store, entity_type::kWrapUps, wrap_up_from_text);
}

namespace {

// A linear scan that answers the first block with the id, or null when none has it. Callers
// compare lists with it, so a comparison costs the product of the two sizes.
const DailyTimeBlock* find_block(const std::vector<DailyTimeBlock>& blocks, std::string_view id) {
  const auto at =
      std::find_if(blocks.begin(), blocks.end(), [&](const DailyTimeBlock& b) { return b.id == id; });
  return at == blocks.end() ? nullptr : &*at;
}

// Stores `change` against the readable blocks `stored` holds (see save_daily_block_change).
Status store_block_change(const LocalStore& store, const DailyBlockChange& change,
                          const std::vector<DailyTimeBlock>& stored, bool enqueue) {
  bool wrote = false;
  // Deletions pass no server version, so the record's confirmed version row stays as it was.
  for (const std::string& id : change.removed) {
    // Gone already (a deletion pulled meanwhile): nothing is left to remove.
    if (find_block(stored, id) == nullptr) continue;
    if (auto d =
            delete_entity(store, entity_type::kDailyBlocks, id, deletion_marker(id), enqueue, std::nullopt);
        !d)
      return d;
    wrote = true;
  }
  // Saved blocks are written whether or not the store held them, each with its own `version`.
  for (const DailyTimeBlock& b : change.saved) {
    if (auto s = save_daily_block(store, b.id, b, b.version, enqueue); !s) return s;
    wrote = true;
  }
  // The account's schedule must hear of the device's own change.
  return wrote && enqueue ? mark_schedule_owed(store) : Status{};
}

}  // namespace

DailyBlockChange daily_block_change(const std::vector<DailyTimeBlock>& before,
                                    const std::vector<DailyTimeBlock>& after) {
  DailyBlockChange change;
  // Example: before {A, B}, after {B', C}, where B' differs from B only in updated_at. Then
  // removed is {A}, and saved is {C} alone, because same_block_settings ignores updated_at.
  for (const DailyTimeBlock& old : before) {
    if (find_block(after, old.id) == nullptr) change.removed.push_back(old.id);
  }
  for (const DailyTimeBlock& b : after) {
    const DailyTimeBlock* old = find_block(before, b.id);
    if (old == nullptr || !same_block_settings(*old, b)) change.saved.push_back(b);
  }
  return change;
}

// Everything but when it was made and last changed, and its version.
bool same_block_settings(const DailyTimeBlock& a, const DailyTimeBlock& b) {
  // Copying b and giving it a's three ignored fields lets the type's own == compare everything
  // else.
  DailyTimeBlock settings = b;
  settings.created_at = a.created_at;
  settings.updated_at = a.updated_at;
  settings.version = a.version;
  return settings == a;
}

Status save_daily_block_change(const LocalStore& store, const DailyBlockChange& change, bool enqueue) {
  // An empty change succeeds at once, without opening a transaction or reading the store.
  if (change.empty()) return {};
  return store.transaction([&]() -> Status {
    // A failed read ends the transaction with that error before anything is written.
    auto stored = load_daily_blocks(store);
    if (!stored) return std::unexpected(stored.error());
    return store_block_change(store, change, *stored, enqueue);
  });
}

Status replace_daily_blocks(const LocalStore& store, const std::vector<DailyTimeBlock>& blocks,
                            bool enqueue) {
  return store.transaction([&]() -> Status {
    auto stored = load_daily_blocks(store);
    if (!stored) return std::unexpected(stored.error());
    // Example: stored {A, B} and blocks {A} with A unchanged give removed {B} and saved {}. With
    // enqueue, only B is deleted and queued.
    DailyBlockChange change = daily_block_change(*stored, blocks);
    // Unqueued, every block is written again with its own version: the account's schedule taken
    // as it is, and the blocks of a plan that belongs to no account.
    if (!enqueue) change.saved = blocks;
    return store_block_change(store, change, *stored, enqueue);
  });
}

}  // namespace velto
