#pragma once
// A VeltoApp for the plan operations: the local guest or a signed-in account of the fake sync
// service, a store whose writes to the records can be made to fail, and what the operations
// leave in the outbox or send to the service.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "storage/outbox.hpp"
#include "storage/prefs_store.hpp"
#include "storage/sqlite_db.hpp"
#include "support/fake_sync_service.hpp"
#include "ui/app/app_fixture.hpp"
#include "ui/app/store_lane.hpp"

namespace velto::test {

// A queued outbox operation as (entity type, operation).
using Op = std::pair<std::string, std::string>;

// The day the app tests take as today.
inline constexpr const char* kToday = "2025-12-06";

// Test names of the cases run in each language.
inline std::string language_name(const ::testing::TestParamInfo<Locale>& param) {
  return param.param == Locale::En ? "English" : "Persian";
}

class PlanOpsFixture : public AppFixture {
 protected:
  explicit PlanOpsFixture(int64_t start_ms = kMorningMs) : AppFixture(start_ms), sync_(fake_) {}

  // The local guest on the main stage, with the starter content.
  void build_guest() {
    start_.stage = "main";
    build();
  }
  // A signed-in account on the main stage; the store holds no plan yet.
  void build_signed_in() {
    store_account_session();
    start_.stage = "main";
    build();
  }
  // An account of the fake service whose session is stored for the next start; gives the
  // session.
  FakeSyncService::Session store_account_session() {
    account_ = sync_.add_account("sara@example.com");
    const auto s = sync_.session_of(account_.user_id);
    StoredCredentials c = session_of(account_.user_id, "Sara");
    c.access_token = s.access_token;
    c.refresh_token = s.refresh_token;
    c.session_id = s.session_id;
    store_session(c);
    return s;
  }

  // Lets the requests made by construction (the assistant's status, the profile) finish and
  // forgets them, so a test sees only the requests of what it does itself.
  void settle_start() {
    ASSERT_TRUE(harness_.run_until_parked());
    fake_.clear_log();
  }

  // Stored before building, as if chosen in an earlier run.
  template <class F>
  void change_prefs(F&& change) {
    auto prefs = load_prefs(*store_);
    ASSERT_TRUE(prefs.has_value());
    change(*prefs);
    ASSERT_TRUE(save_prefs(*store_, *prefs).has_value());
  }

  // From now on every insert, update and delete of a record row is refused.
  void fail_record_writes() {
    const Status made = store_->with_connection([](sqlite::Database& db) -> Status {
      return db.execute_batch(
          "CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON entities BEGIN SELECT RAISE(ABORT, 'disk "
          "full'); END;"
          "CREATE TEMP TRIGGER refuse_update BEFORE UPDATE ON entities BEGIN SELECT RAISE(ABORT, 'disk "
          "full'); END;"
          "CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON entities BEGIN SELECT RAISE(ABORT, 'disk "
          "full'); END;");
    });
    ASSERT_TRUE(made.has_value());
  }

  // Record rows are written again (the refusals fail_record_writes made end).
  void allow_record_writes() {
    const Status dropped = store_->with_connection([](sqlite::Database& db) -> Status {
      return db.execute_batch(
          "DROP TRIGGER IF EXISTS temp.refuse_insert; DROP TRIGGER IF EXISTS temp.refuse_update;"
          "DROP TRIGGER IF EXISTS temp.refuse_delete;");
    });
    ASSERT_TRUE(dropped.has_value());
  }

  // From now on the store refuses to note which account the plan belongs to.
  void refuse_plan_account_notes() {
    const Status made = store_->with_connection([](sqlite::Database& db) -> Status {
      return db.execute_batch(
          "CREATE TEMP TRIGGER refuse_plan_account BEFORE INSERT ON meta_kv WHEN NEW.key = 'plan_account' "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    });
    ASSERT_TRUE(made.has_value());
  }

  // A second connection to the store's file that holds its write lock until released, as
  // another program would.
  void hold_store_elsewhere() {
    auto db = sqlite::Database::open((dir_.path() / "velto.db").string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(db.has_value());
    holder_.emplace(std::move(*db));
    ASSERT_TRUE(holder_->execute_batch("BEGIN EXCLUSIVE").has_value());
  }
  void release_store() { ASSERT_TRUE(holder_->execute_batch("ROLLBACK").has_value()); }
  bool store_held_elsewhere() const { return holder_ && holder_->in_transaction(); }
  // Lets the file go after `after`, from another thread, as another program would.
  std::thread release_store_after(std::chrono::milliseconds after) {
    return std::thread([this, after] {
      std::this_thread::sleep_for(after);
      (void)holder_->execute_batch("ROLLBACK");
    });
  }

  // The store gives up on a held file sooner than its usual wait, so a refusal comes quickly.
  void give_up_quickly() {
    ASSERT_TRUE(store_
                    ->with_connection([](sqlite::Database& db) -> Status {
                      sqlite3_busy_timeout(db.handle(), 20);
                      return {};
                    })
                    .has_value());
  }

  // Runs what the UI thread has been handed until `done` holds (the lane goes on meanwhile).
  bool run_foreground_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      harness_.app().foreground().run_pending();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Holds the writer lane until the returned promise is kept: saves queue up behind it.
  std::promise<void> hold_lane() {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      if (!a.store_lane) a.store_lane = std::make_shared<ui::StoreLane>();
      a.store_lane->queue(cx.app().background(), [opened](ui::StoreLane::Turn&) { opened.wait(); });
    });
    return gate;
  }

  std::vector<OutboxOp> outbox() const {
    auto ops = list_outbox(*store_, -1);
    EXPECT_TRUE(ops.has_value());
    return ops ? *ops : std::vector<OutboxOp>{};
  }

  // (entity type, operation) of every operation the sync runs pushed, in order. A record the
  // fake service has no copy of (one the test stored here as synced) is sent again as new in
  // the next round of its run: that second send is the same change and is not counted again.
  std::vector<std::pair<std::string, std::string>> pushed() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::set<std::pair<std::string, std::string>> sent_before;  // (entity type, entity id)
    for (const auto& request : fake_.requests_to("POST", "/v1/sync/push")) {
      const auto body = nlohmann::json::parse(request.body);
      for (const auto& op : body.at("ops")) {
        std::pair<std::string, std::string> record{op.at("entityType").get<std::string>(),
                                                   op.at("entityId").get<std::string>()};
        const bool again = op.at("baseVersion").get<int64_t>() == 0 && sent_before.contains(record);
        sent_before.insert(record);
        if (!again) out.emplace_back(record.first, op.at("operation").get<std::string>());
      }
    }
    return out;
  }
  std::optional<sqlite::Database> holder_;

  std::size_t sync_runs() const { return fake_.requests_to("GET", "/v1/sync/pull").size(); }

  void run(void (*op)(ui::VeltoApp&, ui::AppContext&)) {
    entity_.update([op](ui::VeltoApp& a, ui::AppContext& cx) { op(a, cx); });
  }
  // Lets the saves made so far reach the store and their answers come back (with whatever
  // else runs in the background).
  void settle() { ASSERT_TRUE(harness_.run_until_parked()); }
  // Lets the saves made so far reach the store, leaving their answers (and the syncs those
  // start) waiting on the UI thread.
  void store_saves() { ASSERT_TRUE(harness_.app().background().wait_idle(std::chrono::seconds(30))); }
  template <class F>
  void with_app(F&& f) {
    entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) { f(a, cx); });
  }

  void type_into(const ui::Entity<ui::TextInput>& input, const std::string& text) {
    input.update([&](ui::TextInput& t, ui::TextInputContext& cx) { ui::text_input_set_text(t, cx, text); });
  }
  static std::string text_of(const ui::Entity<ui::TextInput>& input) {
    return ui::text_input_text(input.read());
  }

  FakeSyncService sync_;
  FakeSyncService::Session account_;
};

}  // namespace velto::test
