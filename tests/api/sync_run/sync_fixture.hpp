/*
 * SyncTest's SetUp builds an API client aimed at the fake service's base URL and registers one
 * account with the fake sync service. It then copies that account's tokens, session id and user id
 * into credentials_, which every run sends. Runs go through sync_with_refresh with a session-file
 * writer that appends to written_sessions_ in memory.
 */
#pragma once
// A sync test's world: the loopback fake service (scripted and functional), a client with
// short time-outs, and temporary stores.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "api/client/api_client.hpp"
#include "api/sync/sync_run.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/store/store_fixture.hpp"
#include "support/fake_service.hpp"
#include "support/fake_sync_service.hpp"

namespace velto::testing {

using test::FakeAnswer;
using test::FakeService;
using test::FakeSyncService;

// Every field except id and title is fixed, so items differ only where a test looks.
inline PlannerItem sample_item(std::string id, std::string title) {
  PlannerItem item;
  item.id = std::move(id);
  item.title = std::move(title);
  item.scheduled_date = "2026-12-14";
  item.duration_minutes = 30;
  item.created_at = 1;
  item.updated_at = 1;
  return item;
}

class SyncTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ApiClientOptions options;
    // The total time-out is kept above the connect time-out and short, so a slow answer fails a
    // run quickly.
    options.total_timeout = std::chrono::milliseconds(1500);
    options.connect_timeout = std::chrono::milliseconds(1000);
    auto built = api_client_build(fake_.base_url(), options);
    ASSERT_TRUE(built.has_value()) << built.error().full_text();
    api_ = *built;
    session_ = sync_.add_account("sara@example.com");
    credentials_.access_token = session_.access_token;
    credentials_.refresh_token = session_.refresh_token;
    credentials_.session_id = session_.session_id;
    credentials_.user.id = session_.user_id;
  }

  // Queues `n` new items ("item-0" ..) for sync.
  void queue_items(const LocalStore& store, int n, const std::string& prefix = "item-") {
    for (int i = 0; i < n; ++i) {
      tick();
      ASSERT_TRUE(save_planner_item(store, prefix + std::to_string(i),
                                    sample_item(prefix + std::to_string(i), "t" + std::to_string(i)), 1,
                                    true));
    }
  }
  int64_t pending(const LocalStore& store) { return count_outbox(store).value(); }

  // Session-file writes of the run, kept here instead of the data folder.
  SessionFileWriter recording_writer() {
    return [this](const StoredCredentials& c, const std::function<bool()>& still_wanted) -> Result<bool> {
      // The writer asks still_wanted first; when it says no, nothing is recorded and false is
      // returned, so a refresh answered after a generation change leaves written_sessions_ empty.
      if (!still_wanted()) return false;
      written_sessions_.push_back(c);
      return true;
    };
  }

  // A default SessionGuard reports itself current, so a run without a guard is never refused.
  SyncResult run(bool full = false, const SessionGuard& guard = {}) {
    return sync_with_refresh(api_, store(), credentials_, full, guard, recording_writer());
  }
  // Runs against a store other than the fixture's, with the same account, as a second device
  // would.
  SyncResult run_on(const LocalStore& store, bool full = false) {
    return sync_with_refresh(api_, store, credentials_, full, SessionGuard(), recording_writer());
  }

  FakeService fake_;
  // Declared after fake_, so it is built on an already constructed fake service.
  FakeSyncService sync_{fake_};
  ApiClient api_;
  FakeSyncService::Session session_;
  StoredCredentials credentials_;
  std::vector<StoredCredentials> written_sessions_;
};

// Gives "ok" on success so it can follow any assertion on a result.
inline std::string error_text(const SyncResult& r) {
  if (r) return "ok";
  return api_error_display_text(r.error().error, false);
}

}  // namespace velto::testing
