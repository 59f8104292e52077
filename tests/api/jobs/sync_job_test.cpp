// The sync job on the framework's background executor: it hands back refreshed credentials on
// success and on failure, and a run that began before sign-in or sign-out writes nothing.

#include "api/jobs/sync_job.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "api/sync_run/sync_fixture.hpp"
#include "ui/framework/testing.hpp"

namespace velto::testing {
namespace {

struct SyncHolder {
  std::optional<SyncResult> result;
};

class SyncJobTest : public SyncTest {
 protected:
  // Starts the job from an entity, as the controller does, and waits for its result.
  std::optional<SyncResult> run_job(SessionGuard guard = {}) {
    auto holder = t_.app().new_entity(SyncHolder{});
    holder.update([&](SyncHolder&, ui::Context<SyncHolder>& cx) {
      cx.spawn_background(
          sync_job(api_, store(), credentials_, false, std::move(guard), recording_writer()),
          [](SyncHolder& h, SyncResult result, ui::Context<SyncHolder>&) { h.result = std::move(result); });
    });
    EXPECT_TRUE(t_.run_until_parked(std::chrono::seconds(20)));
    return holder.read().result;
  }

  ui::TestApp t_;
};

TEST_F(SyncJobTest, RefreshedCredentialsComeBackWithTheOutcome) {
  queue_items(store(), 2);
  sync_.expire_access_token(session_.user_id);
  auto result = run_job();
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->has_value()) << error_text(*result);
  EXPECT_EQ((*result)->counts.accepted, 2u);
  ASSERT_TRUE((*result)->credentials.has_value());
  EXPECT_EQ((*result)->credentials->access_token, sync_.session_of(session_.user_id).access_token);
  EXPECT_EQ(pending(store()), 0);
  EXPECT_EQ(sync_.live_records(session_.user_id).size(), 2u);
}

// A run that fails after refreshing still carries the new session, so the old tokens, now
// spent, are not kept.
TEST_F(SyncJobTest, FailureAfterARefreshStillCarriesTheNewSession) {
  queue_items(store(), 1);
  sync_.expire_access_token(session_.user_id);
  fake_.script("GET", "/v1/sync/pull", FakeAnswer::json(500, R"({"error":"server_error","message":"down"})"));
  auto result = run_job();
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error().error.status(), 500);
  ASSERT_TRUE(result->error().credentials.has_value());
  EXPECT_EQ(result->error().credentials->access_token, sync_.session_of(session_.user_id).access_token);
}

// Sign-in or sign-out began a new session generation while the job waited to run.
TEST_F(SyncJobTest, RunFromAnOlderSessionWritesNothing) {
  queue_items(store(), 2);
  auto generations = std::make_shared<SessionGeneration>();
  SessionGuard guard = SessionGuard::starting_now(generations);
  generations->bump();
  auto result = run_job(guard);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(pending(store()), 2) << "no acknowledgement was written";
  EXPECT_EQ(get_sync_cursor(store()).value(), 0);
  EXPECT_TRUE(written_sessions_.empty());
}

}  // namespace
}  // namespace velto::testing
