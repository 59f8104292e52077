#pragma once
// Writing one change from the service into the local store, never queueing it again.
//
// Each entity type is read from its payload with the lenient rules of lenient_json.hpp and
// saved with the service's version as the confirmed one; "user_settings" merges three
// preferences. A change that cannot be used (an unknown type, a missing required value) is
// skipped with success. A record that still has a queued operation is left alone: that
// operation goes out with the next push and the service decides.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "records/plan_records.hpp"
#include "records/sync_records.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// The records of one change, read from its payload. `id` is the change's entity id.
Goal goal_from_json(std::string_view id, const JsonValue& payload, int64_t version);
Board board_from_json(std::string_view id, const JsonValue& payload, int64_t version);
WrapUp wrap_up_from_json(std::string_view id, const JsonValue& payload);
std::optional<BusyDay> busy_day_from_json(std::string_view id, const JsonValue& payload);
GoalStep goal_step_from_json(std::string_view id, const JsonValue& payload);
std::optional<DailyTimeBlock> daily_block_from_json(std::string_view id, const JsonValue& payload,
                                                    int64_t version, int64_t updated_at);
PlannerItem planner_item_from_json(std::string_view id, const JsonValue& payload, int64_t version,
                                   int64_t updated_at);
std::optional<ItemSubtask> item_subtask_from_json(std::string_view id, const JsonValue& payload,
                                                  int64_t version, int64_t updated_at);
BoardColumn board_column_from_json(std::string_view id, const JsonValue& payload);

// The minutes a busy day at `level` holds when the service sends none: 240, 120, 60, 0.
int32_t pulled_busy_level_minutes(BusyLevel level);

// Writes `change` into the store in one transaction (joining the caller's, if any).
// Returns the store error of the read, write or delete that failed; everything else
// succeeds, a skipped change included.
Status apply_remote_change(const LocalStore& store, const SyncChangeItem& change);

// A change pulled from the account: written as apply_remote_change writes it, unless it is a
// record (not a deletion) at a version not above the one this device already applied or had
// confirmed for it. A full sync pulls every record again from the start: a copy this device
// already has must not come back over what was chosen here since (the account's settings
// record, which this device never sends, would put the calendar back at every full sync).
// Daily blocks are written as before: their confirmed versions also come from the account's
// schedule, which a service that keeps the blocks only there numbers apart from the records it
// makes of them later (a block's first record is version 1 whatever the schedule said).
Status apply_pulled_change(const LocalStore& store, const SyncChangeItem& change);

// The change that writes the service's side of a push conflict: its payload and version,
// stamped `now_ms`. None for a null payload: the service has no copy to give, and the run
// settles the record by the conflict's version (see settle_conflict_without_copy).
std::optional<SyncChangeItem> change_from_conflict(const SyncConflictOp& conflict, int64_t now_ms);

}  // namespace velto
