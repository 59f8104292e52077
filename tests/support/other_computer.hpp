#pragma once
// Another computer signed in to an account of the fake sync service, seen at its store: a store
// of its own in a temporary folder and a session of the account, synced by the program's own
// sync run (full, as its sign-in does, or incremental, as its start and its edits do).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/client/api_client.hpp"
#include "api/sync/sync_run.hpp"
#include "records/daily_time_block.hpp"
#include "storage/entity_savers.hpp"
#include "storage/snapshot.hpp"
#include "storage/sqlite_store.hpp"
#include "support/fake_sync_service.hpp"
#include "support/temp_dir.hpp"

namespace velto::test {

class OtherComputer {
 public:
  // Opens its store and a new session of the account; nothing is synced yet.
  OtherComputer(FakeSyncService& sync, const std::string& user_id, const std::string& base_url) {
    auto client = api_client_build(base_url);
    EXPECT_TRUE(client.has_value());
    if (client) api_ = *client;
    auto opened = open_store(dir_.path() / "velto.db");
    EXPECT_TRUE(opened.has_value());
    if (opened) store_.emplace(std::move(*opened));
    const auto session = sync.add_session(user_id);
    credentials_.access_token = session.access_token;
    credentials_.refresh_token = session.refresh_token;
    credentials_.session_id = session.session_id;
    credentials_.user.id = session.user_id;
  }

  // One sync run; fails the test when it fails.
  void sync(bool full) {
    ASSERT_TRUE(api_ && store_);
    auto run = sync_with_refresh(*api_, *store_, credentials_, full, SessionGuard());
    EXPECT_TRUE(run.has_value()) << (run ? "" : api_error_display_text(run.error().error, false));
  }

  // Stores its daily blocks as a Daily Hours save does (queued, the schedule owed to the
  // account) and syncs, online: the records and the schedule reach the service.
  void save_daily_blocks(const std::vector<DailyTimeBlock>& blocks) {
    store_daily_blocks(blocks);
    sync(false);
  }
  // The same save made while it is cut off: stored and queued, nothing sent.
  void store_daily_blocks(const std::vector<DailyTimeBlock>& blocks) {
    ASSERT_TRUE(store_);
    ASSERT_TRUE(replace_daily_blocks(*store_, blocks, true).has_value());
  }

  // Its session, which the service can cut off (FakeSyncService::set_session_reachable).
  std::string session_id() const { return credentials_.session_id.value_or(""); }

  // Its daily blocks as its window lists them, and as its Daily Hours dialog hands them back.
  std::vector<DailyTimeBlock> daily_blocks() const {
    if (!store_) return {};
    auto blocks = load_daily_blocks(*store_);
    EXPECT_TRUE(blocks.has_value());
    if (!blocks) return {};
    sort_as_shown(*blocks);
    return *blocks;
  }

 private:
  TempDir dir_{"velto-other-computer"};
  std::optional<ApiClient> api_;
  std::optional<LocalStore> store_;
  StoredCredentials credentials_;
};

}  // namespace velto::test
