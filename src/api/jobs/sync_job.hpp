#pragma once
// The sync job: one whole sync run (push, pull, the schedules) on its pool
// thread, however many exchanges that takes; and the profile update that carries the schedule
// the device owes.

#include "api/client/api_client.hpp"
#include "api/jobs/api_job.hpp"
#include "api/session_generation.hpp"
#include "api/sync/schedule_send.hpp"
#include "api/sync/sync_run.hpp"
#include "records/account_records.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// Success or failure, the result carries the refreshed session when the run refreshed it.
using SyncJob = ApiJob<SyncResult>;

// `guard` is the session generation the run starts under: once sign-in or sign-out has begun a
// new one, the run writes nothing more to the store or the session file.
SyncJob sync_job(ApiClient client, LocalStore store, StoredCredentials credentials, bool full,
                 SessionGuard guard, SessionFileWriter write_session = {});

// What became of the update (schedule_send.hpp).
using OwedScheduleJob = ApiJob<ApiResult<ProfileUpdateSent>>;

// A Daily Hours save's profile update: the use case, with the schedule the device owes the
// account as it stands when the job runs (see schedule_send.hpp). The session is never refreshed
// here: a refused one leaves the schedule owed for the next sync run, which refreshes it.
OwedScheduleJob push_owed_schedule_job(ApiClient client, LocalStore store, std::string access_token,
                                       std::string device_id, std::optional<UseCase> use_case,
                                       SessionGuard guard);

}  // namespace velto
