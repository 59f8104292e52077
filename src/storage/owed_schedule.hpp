#pragma once
// The schedule this device owes the account: a change of its daily blocks made for a plan that
// belongs to an account marks the schedule owed in the same transaction, and the mark stays
// (across restarts and Sign Out) until a profile update carrying the blocks as they stood with
// that mark was answered with success. While it stands, the account's schedule never replaces
// the blocks: it is older than what the person left here.
//
// The mark is a number stored under kMetaScheduleOwed (sqlite_store.hpp); each new change raises it, so an
// update that carried the blocks of an earlier mark does not clear a change made while it was on its way.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/error.hpp"
#include "records/daily_time_block.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// The blocks owed, as the store holds them, and the mark they answer.
struct OwedSchedule {
  int64_t mark = 0;
  std::vector<DailyTimeBlock> blocks;
};

// Marks the schedule owed with a new number (joins the caller's transaction).
Status mark_schedule_owed(const LocalStore& store);

// The mark, or none when nothing is owed. A stored text that is not a positive number still
// means owed: it reads as mark 0.
Result<std::optional<int64_t>> schedule_owed_mark(const LocalStore& store);

// The mark and the daily blocks as they stand, in the order they are shown, read in one
// transaction; none when nothing is owed.
Result<std::optional<OwedSchedule>> read_owed_schedule(const LocalStore& store);

// An update carrying the blocks of `mark` was taken: the mark goes, unless a change made since
// raised it. Returns whether it went. One transaction.
Result<bool> clear_schedule_owed(const LocalStore& store, int64_t mark);

// Drops the mark whatever it is (the plan it was for is gone).
Status forget_schedule_owed(const LocalStore& store);

}  // namespace velto
