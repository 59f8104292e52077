#pragma once
// The whole plan loaded at once: every stored record list in its display order, the sync
// cursor, the number of queued outbox operations, the device id and the preferences.

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "records/plan_records.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

struct LocalSnapshot {
  std::vector<PlannerItem> items;
  std::vector<ItemSubtask> subtasks;
  std::vector<Goal> goals;
  std::vector<GoalStep> goal_steps;
  std::vector<Board> boards;
  std::vector<BoardColumn> board_columns;
  std::vector<BusyDay> busy_days;
  std::vector<DailyTimeBlock> daily_blocks;
  std::vector<WrapUp> wrap_ups;
  int64_t sync_cursor = 0;
  int64_t pending_outbox = 0;
  std::string device_id;
  AppPreferences prefs;

  bool operator==(const LocalSnapshot&) const = default;
};

// Loads the snapshot in one transaction, so every list reflects the same moment. Rows that
// do not read as their record (not text, not UTF-8, not the record's JSON) are skipped.
// Creates and stores the device id when none is stored. Parsed records are reused from
// earlier loads of the same database while their stored text is unchanged; the result is
// the same as a fresh parse.
Result<LocalSnapshot> load_snapshot(const LocalStore& store);

// The same load, parsing every row afresh (no reuse of earlier loads).
Result<LocalSnapshot> load_snapshot_uncached(const LocalStore& store);

// Puts every list of `snapshot` in display order (stable: equal keys keep their order):
//   items          start minute ascending (none counts as 9999), then sort order ascending
//   subtasks       sort order, then updatedAt, ascending
//   goals          sort order descending
//   goal steps, boards, board columns   sort order ascending
//   busy days      as loaded
//   daily blocks   sort order, then start minute, ascending
//   wrap-ups       period start date text descending (byte order)
void order_for_display(LocalSnapshot& snapshot);

}  // namespace velto
