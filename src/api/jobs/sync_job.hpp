#pragma once
// The sync job: one whole sync run (push, pull, and for a full sync the schedule) on its pool
// thread, however many exchanges that takes.

#include "api/client/api_client.hpp"
#include "api/jobs/api_job.hpp"
#include "api/session_generation.hpp"
#include "api/sync/sync_run.hpp"
#include "records/account_records.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// Success or failure, the result carries the refreshed session when the run refreshed it.
using SyncJob = ApiJob<SyncResult>;

// `guard` is the session generation the run starts under: once sign-in or sign-out has begun a
// new one, the run writes nothing more to the store or the session file.
SyncJob sync_job(ApiClient client, LocalStore store, StoredCredentials credentials, bool full,
                 SessionGuard guard, SessionFileWriter write_session = {}, bool send_schedule = false);

}  // namespace velto
