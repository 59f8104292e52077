// An account on the (loopback) service: a phone sign-in whose full sync brings the account's
// plan in place of the guest's, an edit that reaches the service, the account's devices on the
// settings page, and a sign-out while a sync is still waiting for its answer: the late answer
// changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "end_to_end/support/e2e_store.hpp"
#include "end_to_end/support/phone_account.hpp"
#include "end_to_end/support/scenario_kit.hpp"
#include "storage/session_file.hpp"

namespace velto::test::e2e {
namespace {

using namespace std::chrono_literals;
using Json = FakeSyncService::Json;

constexpr const char* kAccountItem = "0190b000-0000-7000-8000-0000000000a1";
constexpr const char* kLateItem = "0190b000-0000-7000-8000-0000000000a2";

Json item_payload(const std::string& id, const std::string& title, const std::string& date) {
  return Json{{"id", id},
              {"title", title},
              {"kind", "task"},
              {"status", "todo"},
              {"scheduledDate", date},
              {"durationMinutes", 50},
              {"isPinned", false},
              {"priority", 0},
              {"sortOrder", 1},
              {"createdAt", 1765000000000},
              {"updatedAt", 1765000000000},
              {"version", 1}};
}

// Holds the service's sync pages while closed: a pull that arrives waits for `open`.
class PullGate {
 public:
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      closed_ = false;
    }
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !closed_; });
  }
  void note_answered() {
    std::lock_guard lock(mutex_);
    ++answered_;
  }
  int answered() {
    std::lock_guard lock(mutex_);
    return answered_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  int answered_ = 0;
};

struct AccountWords {
  std::string this_device, android, idle_sync;
};

AccountWords account_words(const Language& lang) {
  if (lang.persian()) return {"این دستگاه", "اپلیکیشن اندروید", "↻"};
  return {"This device", "Android App", "↻"};
}

class AccountSync : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "needs an X display with XTEST";
    store_start_preferences(home_, GetParam().locale);
    sync_.put_record(account_.user_id(), "planner_items", kAccountItem,
                     item_payload(kAccountItem, account_title(), today_));
    // Every pull goes through the gate, then gets the functional answer.
    service_.on("GET", "/v1/sync/pull", [this, gate = gate_](const RecordedRequest& request) {
      gate->pass();
      auto answer = sync_.answer(request);
      gate->note_answered();
      return answer ? *answer : FakeAnswer::json(404, R"({"error":"not_found"})");
    });
  }
  void TearDown() override { gate_->open(); }

  std::string account_title() const { return GetParam().persian() ? "جلسه با تیم" : "Team meeting"; }
  std::size_t pulls() const { return service_.requests_to("GET", "/v1/sync/pull").size(); }

  std::shared_ptr<PullGate> gate_ = std::make_shared<PullGate>();
  FakeService service_;
  FakeSyncService sync_{service_};
  PhoneAccount account_{service_, sync_};
  ProgramHome home_;
  const std::string today_ = today_text();
};

TEST_P(AccountSync, SignInSyncsPushesShowsDevicesAndALateSyncAfterSignOutChangesNothing) {
  const Language lang = GetParam();
  const AccountWords w = account_words(lang);
  const std::string user = account_.user_id();
  {
    Program p(home_, main_stage(service_.base_url()));
    ASSERT_TRUE(p.running());
    sign_in_with_phone(p, lang);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(std::filesystem::exists(home_.data_dir / kSessionFileName));
    // The verification named this device, in ASCII digits whatever was typed.
    ASSERT_TRUE(account_.device_id());
    const auto verify = service_.requests_to("POST", "/v1/auth/otp/verify");
    ASSERT_EQ(verify.size(), 1u);
    EXPECT_NE(verify[0].body.find("\"phone\":\"09123456789\""), std::string::npos) << verify[0].body;

    // The account's devices (at the foot of the page), this one marked, the other one revocable.
    EXPECT_TRUE(eventually([&] {
      return p.bounds(std::string("rev-") + std::string(PhoneAccount::kOtherSession)).has_value();
    }));
    EXPECT_TRUE(p.wait_text("settings-page", w.this_device));
    EXPECT_TRUE(p.wait_text("settings-page", w.android));
    EXPECT_TRUE(p.wait_text("settings-page", PhoneAccount::kEmail));
    p.screenshot(std::string("settings-signed-in-") + lang.name);

    // The full sync brought the account's plan; the guest's starter plan gave way to it.
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for(std::string("row-") + kAccountItem, 60s));
    EXPECT_TRUE(p.wait_text("day-" + today_, account_title()));
    EXPECT_EQ(record_ids(p, "row-").size(), 1u);

    // An edit goes to the service: the account's item done.
    ASSERT_TRUE(p.wait_text("sb-sync-btn", w.idle_sync));
    p.click(std::string("chk-") + kAccountItem);
    EXPECT_TRUE(eventually(
        [&] {
          const auto record = sync_.record(user, "planner_items", kAccountItem);
          return record && record->version == 2 && record->payload.value("status", "") == "done";
        },
        60s))
        << "the edit never reached the service";
    ASSERT_TRUE(p.wait_text("sb-sync-btn", w.idle_sync, 60s));

    // A sync whose page is held while the person signs out.
    sync_.put_record(user, "planner_items", kLateItem, item_payload(kLateItem, "late", today_));
    gate_->close();
    const std::size_t pulls_before = pulls();
    const int answered_before = gate_->answered();
    p.click("sb-sync-btn");
    ASSERT_TRUE(eventually([&] { return pulls() > pulls_before; }, 60s)) << "no sync started";
    p.click("nav-Settings");
    ASSERT_TRUE(p.wait_for("st-signout"));
    p.click("st-signout");
    ASSERT_TRUE(p.wait_for("sb-signin-btn"));
    gate_->open();
    ASSERT_TRUE(eventually([&] { return gate_->answered() > answered_before; }, 60s));
    // The answer travels back and its completion runs on the window's thread.
    std::this_thread::sleep_for(1500ms);
    p.settle();
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("week-view"));
    EXPECT_FALSE(p.exists(std::string("row-") + kLateItem));
    EXPECT_TRUE(p.exists(std::string("row-") + kAccountItem));  // sign-out keeps the data
    EXPECT_TRUE(p.exists("sb-signin-btn"));
    EXPECT_FALSE(p.exists("tb-conn-pill"));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }

  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->pending_outbox, 0);
  EXPECT_TRUE(std::none_of(kept->items.begin(), kept->items.end(),
                           [](const PlannerItem& i) { return i.id == kLateItem; }));
  const auto mine = std::find_if(kept->items.begin(), kept->items.end(),
                                 [](const PlannerItem& i) { return i.id == kAccountItem; });
  ASSERT_NE(mine, kept->items.end());
  EXPECT_EQ(mine->status, ItemStatus::Done);
  // The cursor stayed where the last sync of the session left it.
  EXPECT_LT(kept->sync_cursor, sync_.sequence());
  // Signed out: no session is kept; the guest's plan from before the sign-in was backed up.
  EXPECT_FALSE(std::filesystem::exists(home_.data_dir / kSessionFileName));
  EXPECT_TRUE(std::filesystem::exists(home_.data_dir / ("velto-backup-" + today_ + "-before-sign-in.json")));
}

INSTANTIATE_TEST_SUITE_P(Languages, AccountSync, ::testing::Values(kEnglish, kPersian), language_name);

}  // namespace
}  // namespace velto::test::e2e
