#pragma once
// The schedule this device owes the account: a change of its daily blocks made for a plan that
// belongs to an account marks the schedule owed in the same transaction, and the mark stays
// (across restarts and Sign Out) until a profile update carrying the blocks as they stood with
// that mark was answered with success. While it stands, the account's schedule never replaces
// the blocks: it is older than what the person left here.
//
// The mark is a number stored under kMetaScheduleOwed (sqlite_store.hpp); each new change raises it, so an
// update that carried the blocks of an earlier mark does not clear a change made while it was on its way.
//
// A sync run sends the schedule after its pull, so it carries the blocks as they stand with
// another device's changes pulled in. A profile update sent beside a run (a Daily Hours save's
// own) may go out before the run's pull: its clear leaves a note (kMetaScheduleSentBeforePull),
// and a pull that then changes the blocks makes the schedule owed again, for the run's send after
// it. The run's send clears the note. A push whose conflict takes the service's copy of a block
// over this device's own change owes the schedule whatever was sent: a send may have listed the
// change that did not stand.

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

// Where a send of the schedule stands against a sync run's pull.
enum class ScheduleSend : uint8_t {
  AfterPull,  // a sync run's own, after its push and pull
  BesideRun,  // any other profile update's: a pull may still change the blocks it carried
};

// An update carrying the blocks of `mark` was taken: the mark goes, unless a change made since
// raised it. Returns whether it went. A send beside a run leaves the note that a pull may still
// change what it carried; a send after the pull drops it. One transaction.
Result<bool> clear_schedule_owed(const LocalStore& store, int64_t mark, ScheduleSend send);

// A sync run's pull is done and the run found nothing owed: the account holds the blocks as they
// stand, and the note of a send before the pull goes.
Status schedule_sent_after_pull(const LocalStore& store);

// What in the service's answer changed the daily blocks.
enum class BlocksChangedBy : uint8_t {
  Pull,          // a pulled page: another device's change
  PushConflict,  // a push answer: the service's copy (or deletion) taken over this device's change
};

// The service's answer changed the daily blocks. After a push conflict the schedule is owed,
// with a new mark, whatever was sent before. After a pull, a schedule on its way, or sent before
// the pull (the note), no longer lists them as they stand: it is owed again; otherwise nothing
// changes: the device that made the change sends its own schedule. The run's send after its pull
// carries what is owed. Joins the caller's transaction.
Status owe_schedule_after_answer(const LocalStore& store, BlocksChangedBy by);

// Drops the mark whatever it is (the plan it was for is gone).
Status forget_schedule_owed(const LocalStore& store);

}  // namespace velto
