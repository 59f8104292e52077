#pragma once
// The account's schedule and this device's daily blocks, both ways.
//
// Sending: the schedule this device owes the account (storage/owed_schedule.hpp), the daily
// blocks as they stand when it is sent, each at the version the service confirmed for it, goes
// to the account's profile (PATCH /v1/auth/me) as its schedule, with whatever else of the profile
// the caller changed. The mark goes once the service took it (any 2xx answer, whatever its body),
// unless a change made meanwhile raised it. An answer refusing it keeps the mark without failing
// anything: the send is silent, and tried again by the next sync run.
//
// Reading: the account's schedule stands for the blocks of which this device holds no record, and
// only while nothing is owed (checked in the transaction that would write them): otherwise it is
// older than what the person left here.
//
// The account's schedule is sent and read in turns (take_schedule_turn): a Daily Hours save's
// own profile update and a sync run's send never both send one mark (the second finds it
// cleared), and no send clears a mark while a full sync reads the account's schedule, whose
// answer must find the mark of a change made meanwhile when it would replace the blocks.

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/api_client.hpp"
#include "api/client/profile_calls.hpp"
#include "api/session_generation.hpp"
#include "records/account_records.hpp"
#include "records/daily_time_block.hpp"
#include "storage/owed_schedule.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// The program's one turn at the account's schedule, held from the store read before a request
// to the store write after its answer.
[[nodiscard]] std::unique_lock<std::mutex> take_schedule_turn();

// What became of a profile update sent with the owed schedule.
struct ProfileUpdateSent {
  enum class Answer : uint8_t {
    NotSent,  // nothing was owed, and nothing else was to be sent
    Taken,    // a 2xx answer: the schedule it carried is no longer owed
    Refused,  // any other status but 401: the schedule stays owed
  };
  Answer answer = Answer::NotSent;
  // The profile a taken update was answered with, when the answer reads as one.
  std::optional<VeltoUser> profile;
};

// Sends `changes` with the owed schedule, if any, as their daily blocks (any blocks `changes`
// held give way to it); sends nothing when nothing is owed and `changes` holds nothing else.
// `send` says whether it goes after a sync run's pull or beside a run (owed_schedule.hpp): after
// the pull, a schedule not owed is as the account holds it, and the note of a send before the
// pull goes. Fails only where a sync run fails: the connection (no answer), a refused session
// (401, for the run's one refresh), or a store error (the sync run's local store failure). The
// mark is cleared only while `guard` is current. The caller holds the schedule turn.
ApiResult<ProfileUpdateSent> send_profile_with_owed_schedule(const ApiClient& api, const LocalStore& store,
                                                             std::string_view access_token,
                                                             std::string_view device_id,
                                                             const SessionGuard& guard, ScheduleSend send,
                                                             ProfileChanges changes = {});

// What a full sync's pull saw of the daily-block records: the ids of those it pulled, live or
// deleted, and whether it reached the account's end. A full sync pulls from the start, so a pull
// that reached the end pulled every block record the account has; one that stopped at its page
// cap with more waiting has not seen them all.
struct PulledBlockRecords {
  std::set<std::string, std::less<>> ids;
  bool complete = false;
};

// The account's schedule, as a full sync reads it, is taken (without queueing) for the blocks of
// which this device holds nothing: a block it lists is written, a stored block it does not list
// is removed (an account whose blocks live only in its profile). It never undoes what the block
// records say. After a pull that reached the end, those are the records `pulled` names and any
// block with a change queued here: a deleted block is not brought back, a live one is not
// removed, and a live one is replaced only by a copy of a higher version. After a pull that
// stopped short, any trace of a block here (a row, a confirmed version, a pulled record, a queued
// change), whichever run left it, keeps the block as it is: its record may lie past the pull's
// end. The profile carries the versions it was sent with, after the push and the pull of the run
// that sent it, so where it disagrees with the records it is the older of the two: it lags while
// the service refuses profile updates, or after a send was lost. Nothing is taken while a
// schedule is owed (checked in the transaction that would write): it is older than what the
// person left here. An empty schedule changes nothing. A version the service confirmed for a
// block never goes down: the schedule may carry an older one. Writes only while `guard` is
// current. The caller holds the schedule turn.
Status take_account_schedule(const LocalStore& store, const SessionGuard& guard,
                             std::vector<DailyTimeBlock> blocks, const PulledBlockRecords& pulled);

}  // namespace velto
