#pragma once
// Sending the schedule this device owes the account (storage/owed_schedule.hpp): the daily
// blocks as they stand when it is sent, each at the version the service confirmed for it, go to
// the account's profile (PATCH /v1/auth/me) as its schedule. The mark goes once the service took
// them, unless a change made meanwhile raised it.
//
// One send at a time in the program: a Daily Hours save's own profile update and a sync run's
// send take turns, so the one that comes second finds the mark the first one cleared and sends
// the blocks no second time.

#include <optional>
#include <string_view>

#include "api/client/api_client.hpp"
#include "api/client/profile_calls.hpp"
#include "api/session_generation.hpp"
#include "records/account_records.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// Sends `changes` with the owed schedule, if any, as their daily blocks (any blocks `changes`
// held give way to it). Sends nothing when nothing is owed and `changes` holds nothing else.
// Gives the profile the service answered, or none when nothing was sent. A store error gives the
// sync run's local store failure; the mark is cleared only while `guard` is current.
ApiResult<std::optional<VeltoUser>> send_owed_schedule(const ApiClient& api, const LocalStore& store,
                                                       std::string_view access_token,
                                                       std::string_view device_id, const SessionGuard& guard,
                                                       ProfileChanges changes = {});

}  // namespace velto
