// Starting sync runs and applying their outcome, against the fake service's functional mode.

#include "ui/app/sync_control.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/owed_schedule.hpp"
#include "storage/prefs_store.hpp"
#include "storage/session_file.hpp"
#include "support/fake_sync_service.hpp"
#include "ui/app/app_fixture.hpp"
#include "ui/app/plan_saves.hpp"

namespace velto::test {
namespace {

using ui::SyncStatus;

class StartSync : public AppFixture {
 protected:
  StartSync() : sync_(fake_) {
    account_ = sync_.add_account("sara@example.com");
    // Another device's item, waiting on the service.
    sync_.put_record(account_.user_id, "planner_items", "item-remote",
                     FakeSyncService::task_payload("item-remote", "From the phone", "2025-12-06"));
  }

  StoredCredentials credentials_now() const {
    const auto s = sync_.session_of(account_.user_id);
    StoredCredentials c = session_of(account_.user_id, "Sara");
    c.access_token = s.access_token;
    c.refresh_token = s.refresh_token;
    c.session_id = s.session_id;
    return c;
  }
  void signed_in() {
    store_session(credentials_now());
    build();
  }
  void start(bool full) {
    entity_.update([full](ui::VeltoApp& a, ui::AppContext& cx) { ui::start_sync(a, cx, full); });
  }
  // Pull answers wait until release().
  void hold_pulls() {
    fake_.on("GET", "/v1/sync/pull", [this](const RecordedRequest& r) {
      FakeAnswer a = *sync_.answer(r);
      a.hold = true;
      return a;
    });
  }
  bool wait_for_pull() {
    for (int i = 0; i < 1000; ++i) {
      if (!fake_.requests_to("GET", "/v1/sync/pull").empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  bool has_item(const std::string& id) const {
    return std::any_of(app().items.begin(), app().items.end(),
                       [&](const PlannerItem& i) { return i.id == id; });
  }
  std::optional<StoredCredentials> session_file() const {
    auto stored = load_credentials(data_dir(), *protection_);
    return stored ? *stored : std::nullopt;
  }

  FakeSyncService sync_;
  FakeSyncService::Session account_;
};

TEST_F(StartSync, WithoutSessionMarksSignedOutAndSendsNothing) {
  build();
  entity_.update([](ui::VeltoApp& a, ui::AppContext&) { a.sync_status = SyncStatus::failed("old"); });
  count_redraws();
  start(false);
  EXPECT_EQ(app().sync_status, SyncStatus::signed_out());
  EXPECT_EQ(redraws(), 1);
  ASSERT_TRUE(harness_.run_until_parked());
  // Only the assistant's status is asked for, at start.
  EXPECT_EQ(fake_.request_count(), fake_.requests_to("GET", "/v1/ai/assistant/status").size());
}

TEST_F(StartSync, LocalGuestIsLocalOnly) {
  store_session(session_of(std::string(ui::kGuestUserId)));
  build();
  start(true);
  EXPECT_EQ(app().sync_status, SyncStatus::local_only());
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_TRUE(fake_.requests_to("GET", "/v1/sync/pull").empty());
  EXPECT_TRUE(fake_.requests_to("POST", "/v1/sync/push").empty());
}

TEST_F(StartSync, SuccessReloadsCopiesPulledSettingsAndStampsTheTime) {
  signed_in();
  ASSERT_TRUE(harness_.run_until_parked());  // the profile load of the start
  const auto before = *app().credentials;
  // What a pulled settings change writes, and one thing it never touches.
  auto stored = *load_prefs(*store_);
  stored.calendar_system = CalendarSystem::Gregorian;
  stored.daily_capacity_minutes = 300;
  stored.week_start_day = 1;
  stored.locale = Locale::En;
  ASSERT_TRUE(save_prefs(*store_, stored).has_value());

  start(false);
  EXPECT_EQ(app().sync_status, SyncStatus::syncing());
  EXPECT_TRUE(app().sync_in_flight);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().sync_status, SyncStatus::synced());
  EXPECT_EQ(app().last_sync_time, "05:46");
  EXPECT_FALSE(app().sync_in_flight);
  EXPECT_TRUE(has_item("item-remote"));
  EXPECT_EQ(*app().credentials, before);
  EXPECT_EQ(app().prefs.calendar_system, CalendarSystem::Gregorian);
  EXPECT_EQ(app().prefs.daily_capacity_minutes, 300);
  EXPECT_EQ(app().prefs.week_start_day, 1);
  EXPECT_EQ(app().prefs.locale, Locale::Fa);
  EXPECT_TRUE(fake_.requests_to("GET", "/v1/auth/me/schedule").empty());
}

// The account's settings record, which this computer never sends, pulled again by every full
// sync (Settings → Sync) at the version already taken, never puts the calendar and the daily
// capacity back over what the person chose here since; a newer one is taken.
TEST_F(StartSync, TheAccountsSettingsPulledAgainNeverUndoWhatWasChosenHere) {
  using Payload = FakeSyncService::Json;
  sync_.put_record(account_.user_id, "user_settings", "settings",
                   Payload{{"calendarSystem", "gregorian"}, {"defaultDailyCapacityMinutes", 240}});
  signed_in();
  start(true);
  ASSERT_TRUE(harness_.run_until_parked());
  ASSERT_EQ(app().prefs.calendar_system, CalendarSystem::Gregorian);

  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.prefs.calendar_system = CalendarSystem::Jalali;
    a.prefs.daily_capacity_minutes = 360;
    ui::save_preferences(a, cx);
  });
  start(true);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().sync_status, SyncStatus::synced());
  for (const AppPreferences& prefs : {app().prefs, *load_prefs(*store_)}) {
    EXPECT_EQ(prefs.calendar_system, CalendarSystem::Jalali);
    EXPECT_EQ(prefs.daily_capacity_minutes, 360);
  }

  sync_.put_record(account_.user_id, "user_settings", "settings",
                   Payload{{"calendarSystem", "gregorian"}, {"defaultDailyCapacityMinutes", 300}});
  start(true);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().prefs.calendar_system, CalendarSystem::Gregorian);
  EXPECT_EQ(app().prefs.daily_capacity_minutes, 300);
}

TEST_F(StartSync, FailureShowsTheServiceTextAndChangesNothingElse) {
  // Before the start, so that the start's own sync meets the failing service too.
  fake_.on("GET", "/v1/sync/pull", [](const RecordedRequest&) { return FakeAnswer::json(500, ""); });
  signed_in();
  start(false);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().sync_status, SyncStatus::failed("Sync pull failed (500)"));
  EXPECT_FALSE(app().last_sync_time.has_value());
  EXPECT_FALSE(has_item("item-remote"));
  EXPECT_FALSE(app().notice.has_value());  // only an ended session has a notice
  // The next start runs again.
  start(false);
  EXPECT_EQ(app().sync_status, SyncStatus::syncing());
  ASSERT_TRUE(harness_.run_until_parked());
}

// A run whose owed schedule (a Daily Hours save the account has not heard of) the service does
// not take still shows what it pulled: another device's task is in the window after it. A
// refusal (400, or 413 for a schedule too large) is no failed sync, and the schedule stays
// owed: a full sync (Settings -> Sync) does not read the account's older schedule over it. An
// answer with a 2xx status that does not read as a profile took the blocks: the mark goes. A
// connection lost between the pull and the send fails the run, which still shows what it pulled.
struct OwedScheduleCase {
  const char* name;
  FakeSyncService::ProfileUpdates answer;
  int status;  // of a refusal
  bool fails;
  bool taken;
};
void PrintTo(const OwedScheduleCase& c, std::ostream* out) { *out << c.name; }

class OwedScheduleAnswer : public StartSync, public ::testing::WithParamInterface<OwedScheduleCase> {};

TEST_P(OwedScheduleAnswer, TheRunShowsWhatItPulled) {
  const OwedScheduleCase& c = GetParam();
  const DailyTimeBlock mine = new_daily_block(BlockKind::Focus, "Mine", {2}, 600, 660, 0);
  ASSERT_TRUE(replace_daily_blocks(*store_, {mine}, true).has_value());
  sync_.set_schedule(account_.user_id,
                     daily_blocks_to_value({new_daily_block(BlockKind::Study, "Older", {1}, 60, 120, 0)}));
  sync_.set_profile_updates(c.answer, c.status);
  // The start's own sync: push, pull, the owed schedule.
  signed_in();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_TRUE(has_item("item-remote"));
  EXPECT_EQ(app().sync_status.failure() != nullptr, c.fails);
  if (!c.fails) {
    EXPECT_EQ(app().sync_status, SyncStatus::synced());
  }
  EXPECT_EQ(schedule_owed_mark(*store_).value().has_value(), !c.taken);

  // Settings -> Sync with the service still answering so.
  sync_.put_record(account_.user_id, "planner_items", "item-later",
                   FakeSyncService::task_payload("item-later", "Later", "2025-12-06"));
  start(true);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_TRUE(has_item("item-later"));
  EXPECT_EQ(fake_.requests_to("GET", "/v1/auth/me/schedule").size(), c.taken ? 1u : 0u);
  ASSERT_EQ(app().daily_blocks.size(), 1u);
  EXPECT_EQ(app().daily_blocks[0].id, mine.id);
}

INSTANTIATE_TEST_SUITE_P(
    ProfileUpdates, OwedScheduleAnswer,
    ::testing::Values(
        OwedScheduleCase{"Refused", FakeSyncService::ProfileUpdates::Refused, 400, false, false},
        OwedScheduleCase{"TooLarge", FakeSyncService::ProfileUpdates::Refused, 413, false, false},
        OwedScheduleCase{"UnreadableAnswer", FakeSyncService::ProfileUpdates::Garbled, 0, false, true},
        OwedScheduleCase{"ConnectionLostAfterThePull", FakeSyncService::ProfileUpdates::Dropped, 0, true,
                         false}),
    [](const ::testing::TestParamInfo<OwedScheduleCase>& p) { return std::string(p.param.name); });

TEST_F(StartSync, SessionEndedOnAnotherDeviceEndsItHereAndKeepsThePlanAndTheQueue) {
  struct Case {
    Locale locale;
    std::string notice;
  };
  const Case cases[] = {
      {Locale::En, "Your session expired. Please sign in again."},
      {Locale::Fa, "نشست شما منقضی شده است. لطفاً دوباره وارد شوید."},
  };
  signed_in();
  ASSERT_TRUE(harness_.run_until_parked());
  start(false);
  ASSERT_TRUE(harness_.run_until_parked());
  ASSERT_TRUE(has_item("item-remote"));
  // A change made here waits in the outbox; then the account signs this device out.
  PlannerItem mine;
  mine.id = "item-mine";
  mine.title = "Written here";
  ASSERT_TRUE(save_planner_item(*store_, mine.id, mine, 1, true).has_value());
  ASSERT_TRUE(sync_.revoke_session(account_.session_id));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.prefs.locale = c.locale;
      a.notice.reset();
      a.session_ended = false;
      ui::show_auth_message(a, "Signed in ✓", ui::MessageTone::Plain);
      ui::reload_plan(a, cx);
    });
    const auto session = *app().credentials;
    start(false);
    ASSERT_TRUE(harness_.run_until_parked());
    // The push was refused, and so was the refresh that followed: the session is over here.
    EXPECT_EQ(app().notice, c.notice);
    EXPECT_EQ(app().notice_kind, ui::NoticeKind::SessionEnded);
    EXPECT_TRUE(app().session_ended);
    EXPECT_FALSE(ui::acts_signed_in(app()));
    EXPECT_FALSE(app().auth_message);                        // the sign-in's own message no longer holds
    EXPECT_TRUE(ui::is_signed_in(app()));                    // the plan is still the account's
    EXPECT_EQ(app().sync_status, SyncStatus::signed_out());  // no failed run left to retry
    EXPECT_EQ(*app().credentials, session);
    EXPECT_TRUE(has_item("item-remote"));
    EXPECT_TRUE(has_item("item-mine"));
    EXPECT_EQ(app().pending_outbox, 1);
    auto queued = list_outbox(*store_, -1);
    ASSERT_TRUE(queued.has_value());
    ASSERT_EQ(queued->size(), 1u);
    EXPECT_EQ(queued->front().entity_id, "item-mine");
  }
  // Nothing more goes out: a retry could only be refused.
  fake_.clear_log();
  start(false);
  start(true);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(fake_.request_count(), 0u);
  EXPECT_EQ(app().sync_status, SyncStatus::signed_out());
  EXPECT_FALSE(app().sync_in_flight);
  EXPECT_TRUE(sync_.record(account_.user_id, "planner_items", "item-mine") == std::nullopt);
}

// The profile load at start refreshes a refused token; when the service refuses the refresh
// too, the session has ended as it has after a refused sync.
TEST_F(StartSync, ProfileLoadRefusedEvenAfterRefreshEndsTheSession) {
  store_session(credentials_now());
  ASSERT_TRUE(sync_.revoke_session(account_.session_id));
  // Before the start, so that only the profile load meets the service.
  fake_.on("POST", "/v1/sync/push", [](const RecordedRequest&) { return FakeAnswer::json(500, ""); });
  fake_.on("GET", "/v1/sync/pull", [](const RecordedRequest&) { return FakeAnswer::json(500, ""); });
  build();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_TRUE(app().session_ended);
  EXPECT_EQ(app().notice, "نشست شما منقضی شده است. لطفاً دوباره وارد شوید.");
  EXPECT_EQ(app().sync_status, SyncStatus::signed_out());
  EXPECT_EQ(app().user.id, account_.user_id);
}

TEST_F(StartSync, RefreshedSessionIsAppliedAndWrittenOnSuccess) {
  signed_in();
  ASSERT_TRUE(harness_.run_until_parked());  // the profile load of the start ends first
  sync_.expire_access_token(account_.user_id);
  start(false);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().sync_status, SyncStatus::synced());
  const auto now = sync_.session_of(account_.user_id);
  ASSERT_TRUE(app().credentials.has_value());
  EXPECT_EQ(app().credentials->access_token, now.access_token);
  EXPECT_NE(app().credentials->access_token, account_.access_token);
  EXPECT_EQ(app().user, app().credentials->user);
  ASSERT_TRUE(session_file().has_value());
  EXPECT_EQ(session_file()->access_token, now.access_token);
}

TEST_F(StartSync, RefreshedSessionIsAppliedAlsoWhenTheRunFails) {
  signed_in();
  ASSERT_TRUE(harness_.run_until_parked());  // what the start sends ends before the service changes
  sync_.expire_access_token(account_.user_id);
  sync_.set_rotate_refresh_tokens(true);
  fake_.on("GET", "/v1/sync/pull", [](const RecordedRequest&) { return FakeAnswer::json(500, ""); });
  start(false);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().sync_status, SyncStatus::failed("Sync pull failed (500)"));
  const auto now = sync_.session_of(account_.user_id);
  ASSERT_TRUE(app().credentials.has_value());
  EXPECT_EQ(app().credentials->access_token, now.access_token);
  EXPECT_EQ(app().credentials->refresh_token, now.refresh_token);
  ASSERT_TRUE(session_file().has_value());
  EXPECT_EQ(session_file()->refresh_token, now.refresh_token);
}

TEST_F(StartSync, WhileInFlightIncrementalDoesNothingAndFullRunsAfter) {
  signed_in();
  hold_pulls();
  start(false);
  ASSERT_TRUE(wait_for_pull());
  count_redraws();
  start(false);
  EXPECT_EQ(redraws(), 0);
  EXPECT_EQ(app().sync_status, SyncStatus::syncing());
  start(true);
  EXPECT_EQ(redraws(), 0);
  EXPECT_EQ(fake_.requests_to("GET", "/v1/sync/pull").size(), 1u);
  fake_.release();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().sync_status, SyncStatus::synced());
  EXPECT_EQ(fake_.requests_to("GET", "/v1/sync/pull").size(), 2u);
  EXPECT_EQ(fake_.requests_to("GET", "/v1/auth/me/schedule").size(), 1u);
  EXPECT_FALSE(app().full_sync_waiting);
}

TEST_F(StartSync, CompletionAfterAGenerationBumpChangesNothing) {
  signed_in();
  sync_.expire_access_token(account_.user_id);
  hold_pulls();
  start(false);
  ASSERT_TRUE(wait_for_pull());
  const auto before = *app().credentials;
  entity_.update([](ui::VeltoApp& a, ui::AppContext&) {
    a.session_generation->bump();
    a.sync_status = SyncStatus::ready();
  });
  fake_.release();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_FALSE(app().sync_in_flight);
  EXPECT_EQ(app().sync_status, SyncStatus::ready());
  EXPECT_EQ(*app().credentials, before);
  EXPECT_EQ(session_file()->access_token, before.access_token);
  EXPECT_FALSE(app().last_sync_time.has_value());
  EXPECT_FALSE(has_item("item-remote"));
}

TEST_F(StartSync, FullSyncAskedDuringAnOldRunStartsWhenItEnds) {
  signed_in();
  hold_pulls();
  start(false);
  ASSERT_TRUE(wait_for_pull());
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.session_generation->bump();
    a.sync_status = SyncStatus::ready();
    ui::start_sync(a, cx, true);
  });
  EXPECT_TRUE(app().full_sync_waiting);
  fake_.release();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().sync_status, SyncStatus::synced());
  EXPECT_TRUE(has_item("item-remote"));
  EXPECT_EQ(fake_.requests_to("GET", "/v1/auth/me/schedule").size(), 1u);
}

}  // namespace
}  // namespace velto::test
