#pragma once
// Sending the schedule this device owes the account (storage/owed_schedule.hpp): the daily
// blocks as they stand when it is sent, each at the version the service confirmed for it, go to
// the account's profile (PATCH /v1/auth/me) as its schedule. The mark goes once the service took
// them, unless a change made meanwhile raised it.
//
// The account's schedule is sent and read in turns (take_schedule_turn): a Daily Hours save's
// own profile update and a sync run's send never both send one mark (the second finds it
// cleared), and no send clears a mark while a full sync reads the account's schedule, whose
// answer must find the mark of a change made meanwhile when it would replace the blocks.

#include <mutex>
#include <optional>
#include <string_view>

#include "api/client/api_client.hpp"
#include "api/client/profile_calls.hpp"
#include "api/session_generation.hpp"
#include "records/account_records.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// The program's one turn at the account's schedule, held from the store read before a request
// to the store write after its answer.
[[nodiscard]] std::unique_lock<std::mutex> take_schedule_turn();

// Sends `changes` with the owed schedule, if any, as their daily blocks (any blocks `changes`
// held give way to it). Sends nothing when nothing is owed and `changes` holds nothing else.
// Gives the profile the service answered, or none when nothing was sent. A store error gives the
// sync run's local store failure; the mark is cleared only while `guard` is current. The caller
// holds the schedule turn.
ApiResult<std::optional<VeltoUser>> send_owed_schedule(const ApiClient& api, const LocalStore& store,
                                                       std::string_view access_token,
                                                       std::string_view device_id, const SessionGuard& guard,
                                                       ProfileChanges changes = {});

}  // namespace velto
