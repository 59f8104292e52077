#include "api/jobs/sync_job.hpp"

#include <utility>

namespace velto {

SyncJob sync_job(ApiClient client, LocalStore store, StoredCredentials credentials, bool full,
                 SessionGuard guard, SessionFileWriter write_session, bool send_schedule) {
  return SyncJob(
      "sync_job", [client = std::move(client), store = std::move(store), credentials = std::move(credentials),
                   full, guard = std::move(guard), write_session = std::move(write_session), send_schedule] {
        return sync_with_refresh(client, store, credentials, full, guard, write_session, send_schedule);
      });
}

}  // namespace velto
