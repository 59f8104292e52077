#pragma once
// One sync run: push the outbox in batches, pull the account's changes since the stored
// cursor, send the schedule this device owes the account (schedule_send.hpp), and for a full
// sync take the account's daily schedule unless a schedule is still owed (the send was refused).
//
// Guards of a run:
// - the push starts another round only when an operation of the batch left the outbox,
//   and stops after kMaxPushRounds; an answer that names no operation of the batch (or
//   whose acknowledgements all fail) ends the push with the outbox as it is;
// - each pulled page is applied, with its cursor, in one store transaction: a store error
//   rolls the page back and ends the run before that cursor is stored, so the page is
//   pulled again next time;
// - every store write of the run, and the session-file write after a refresh, happens
//   only while the session generation the run started under is current.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/api_client.hpp"
#include "api/session_generation.hpp"
#include "records/account_records.hpp"
#include "records/sync_records.hpp"
#include "storage/outbox.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

inline constexpr std::size_t kSyncPushBatch = 100;
inline constexpr uint64_t kSyncPullLimit = 200;
inline constexpr int kSyncMaxPullPages = 50;
inline constexpr int kSyncMaxPushRounds = 1000;
inline constexpr std::string_view kSyncFallbackDeviceId = "win-desktop";

// Error codes of failures that come from this side rather than from the service (their
// status is 0).
inline constexpr std::string_view kSyncStoreErrorCode = "local_store_error";
inline constexpr std::string_view kSyncSessionChangedCode = "session_changed";

struct SyncCounts {
  uint64_t accepted = 0;   // accepted entries that matched an operation of the batch sent
  uint64_t pulled = 0;     // pulled changes handed to apply_remote_change
  uint64_t conflicts = 0;  // conflict entries that matched an operation of the batch sent
  int64_t cursor = 0;      // the pull cursor at the end of the run

  bool operator==(const SyncCounts&) const = default;
};

struct SyncOutcome {
  SyncCounts counts;
  // Present only when the run refreshed the session.
  std::optional<StoredCredentials> credentials;
};

struct SyncFailure {
  ApiError error;
  // The refreshed session when the run failed after refreshing: the caller applies it
  // before it shows the failure.
  std::optional<StoredCredentials> credentials;
  // Whether the run wrote what the service answered into the store before it failed (an
  // acknowledgement, a conflict's copy, a pulled change): the plan shown is older than the store's.
  bool stored_changes = false;
};

using SyncResult = std::expected<SyncOutcome, SyncFailure>;

// Writes the refreshed session when `still_wanted()` holds under the file's lock. The
// default writes the session file of the data folder.
using SessionFileWriter =
    std::function<Result<bool>(const StoredCredentials&, const std::function<bool()>& still_wanted)>;

// The three requests of a cycle.
JsonValue sync_push_body(std::string_view device_id, const std::vector<OutboxOp>& ops);
ApiResult<SyncPushResponse> sync_push(const ApiClient& api, std::string_view access_token,
                                      std::string_view device_id, const std::vector<OutboxOp>& ops);
// The cursor goes out as max(cursor, 0); the limit is clamped to 1..200.
ApiResult<SyncPullResponse> sync_pull(const ApiClient& api, std::string_view access_token, int64_t cursor,
                                      uint64_t limit);
ApiResult<ScheduleResponse> fetch_daily_schedule(const ApiClient& api, std::string_view access_token);

// The sync run's failure for a store error: "session_changed" when the session changed under
// it, else "local_store_error".
ApiError sync_store_failure(const Error& error);

// One cycle with one access token: push, pull, the owed schedule, and the account's schedule
// for a full sync. A schedule owed (a change of the daily blocks the account has not heard of)
// goes out after the pull as the blocks then stand; so does one sent before the pull, beside the
// run, when the pull changed the blocks (owed_schedule.hpp). An answer refusing it ends the cycle there,
// as a success (the cycle is what its push and pull did), and the account's schedule is not
// read; a send that fails on the connection, or meets a refused session, fails the cycle. The
// account's schedule replaces the blocks only where no schedule is owed when it is written
// (take_account_schedule).
ApiResult<SyncCounts> run_sync_cycle(const ApiClient& api, const LocalStore& store,
                                     std::string_view access_token, bool full, const SessionGuard& guard);

// The run: a cycle, and when the service answers a push or pull with 401, one session
// refresh (shared with any refresh of the same token in flight) and the cycle again.
// `guard` holds the session-generation counter and the generation the run started under.
SyncResult sync_with_refresh(const ApiClient& api, const LocalStore& store,
                             const StoredCredentials& credentials, bool full, const SessionGuard& guard,
                             const SessionFileWriter& write_session = {});

}  // namespace velto
