/*
 * Wraps either a whole sync run or a profile update that carries the owed schedule into a run-once
 * job. The job owns its client, store, credentials and session guard by value, so the run needs
 * nothing from the thread that started it.
 */
#include "api/jobs/sync_job.hpp"

#include <utility>

namespace velto {

SyncJob sync_job(ApiClient client, LocalStore store, StoredCredentials credentials, bool full,
                 SessionGuard guard, SessionFileWriter write_session) {
  return SyncJob("sync_job",
                 [client = std::move(client), store = std::move(store), credentials = std::move(credentials),
                  full, guard = std::move(guard), write_session = std::move(write_session)] {
                   return sync_with_refresh(client, store, credentials, full, guard, write_session);
                 });
}

OwedScheduleJob push_owed_schedule_job(ApiClient client, LocalStore store, std::string access_token,
                                       std::string device_id, std::optional<UseCase> use_case,
                                       SessionGuard guard) {
  return OwedScheduleJob(
      "push_owed_schedule_job",
      [client = std::move(client), store = std::move(store), access_token = std::move(access_token),
       device_id = std::move(device_id), use_case, guard = std::move(guard)] {
        // Only the use case is put in the changes; the other ProfileChanges fields stay at their
        // defaults.
        ProfileChanges changes;
        changes.use_case = use_case;
        // `turn` is held to the end of the lambda, so whatever take_schedule_turn returns lives
        // until send_profile_with_owed_schedule has returned.
        const auto turn = take_schedule_turn();
        return send_profile_with_owed_schedule(client, store, access_token, device_id, guard,
                                               ScheduleSend::BesideRun, changes);
      });
}

}  // namespace velto
