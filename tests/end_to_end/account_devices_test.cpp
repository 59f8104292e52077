// One account on two computers, against the (loopback) service: a guest who registers takes
// the plan and the daily hours into the new account, and a second computer signed into it finds
// them there; a computer whose session another device ended says so, offers the sign-in, and
// signing in again to the same account sends the change it could not send, while another
// account still takes the place of the plan after a backup; a daily block removed after a
// full sync stays removed on both computers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "end_to_end/support/daily_hours_dialog.hpp"
#include "end_to_end/support/e2e_store.hpp"
#include "end_to_end/support/phone_account.hpp"
#include "end_to_end/support/scenario_kit.hpp"
#include "records/daily_time_block.hpp"
#include "storage/session_file.hpp"
#include "support/other_computer.hpp"
#include "ui/shell/shell_texts.hpp"

namespace velto::test::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kNewEmail = "new@example.com";
constexpr std::string_view kPassword = "pw-123456";

// Every record of a plan as (entity type, id).
std::set<std::pair<std::string, std::string>> record_keys(const LocalSnapshot& s) {
  std::set<std::pair<std::string, std::string>> keys;
  auto add = [&](const char* type, const auto& list) {
    for (const auto& r : list) keys.emplace(type, r.id);
  };
  add("planner_items", s.items);
  add("item_subtasks", s.subtasks);
  add("goals", s.goals);
  add("goal_steps", s.goal_steps);
  add("boards", s.boards);
  add("board_columns", s.board_columns);
  add("busy_days", s.busy_days);
  add("daily_blocks", s.daily_blocks);
  add("wrap_ups", s.wrap_ups);
  return keys;
}

// What a person sees of a daily block: its hours, days and kind.
auto block_hours(const std::vector<DailyTimeBlock>& blocks) {
  std::set<std::tuple<std::string, std::string, int32_t, int32_t, std::vector<uint8_t>>> out;
  for (const auto& b : blocks) out.emplace(b.id, b.title, b.start_minute, b.end_minute, b.weekdays);
  return out;
}

// Settings → Sync: a full sync, which reads the account's schedule; waits until it ended.
void full_sync_from_settings(Program& p, const FakeService& service) {
  const auto schedule_reads = [&] { return service.requests_to("GET", "/v1/auth/me/schedule").size(); };
  const std::size_t before = schedule_reads();
  p.click("nav-Settings");
  ASSERT_TRUE(p.wait_for("st-full-sync"));
  p.click("st-full-sync");
  ASSERT_TRUE(eventually([&] { return schedule_reads() > before; }, 60s));
  ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
}

class AccountDevices : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "needs an X display with XTEST";
  }

  // A profile with the language chosen and onboarding done for the study use case, so the
  // first start writes the starter plan with its daily hours.
  void prepare(const ProgramHome& home) {
    AppPreferences prefs;
    prefs.locale = GetParam().locale;
    prefs.calendar_system = GetParam().persian() ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
    prefs.onboarding_completed = true;
    prefs.use_case = UseCase::Study;
    store_prefs(home, prefs);
  }

  // Signs in, or registers, with the e-mail form as kNewEmail.
  void use_email_form(Program& p, bool register_account) {
    sign_in_with_email(p, kNewEmail, kPassword, register_account);
  }

  // Signs the started program in by phone and waits until its first sync ended.
  void sign_in_and_sync(Program& p) {
    ASSERT_TRUE(p.running());
    sign_in_with_phone(p, GetParam());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
  }

  // Two computers of the account, their windows open.
  struct TwoComputers {
    ProgramHome first_home;
    ProgramHome second_home;
    std::optional<Program> first;
    std::optional<Program> second;
    std::string first_session;  // to cut the first off
  };
  // Opens the first computer's window, then the second's, each signed in to the phone account and
  // through its first sync, on its week showing the element `shown`.
  void open_two_computers(const PhoneAccount& account, TwoComputers& computers, const std::string& shown) {
    store_start_preferences(computers.first_home, GetParam().locale);
    store_start_preferences(computers.second_home, GetParam().locale);
    computers.first.emplace(computers.first_home, main_stage(service_.base_url()));
    sign_in_and_sync(*computers.first);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(account.session_id());
    computers.first_session = *account.session_id();
    computers.second.emplace(computers.second_home, main_stage(service_.base_url()));
    sign_in_and_sync(*computers.second);
    ASSERT_FALSE(HasFatalFailure());
    for (Program* p : {&*computers.first, &*computers.second}) {
      p->click("nav-Week");
      ASSERT_TRUE(p->wait_for(shown, 60s));
    }
  }

  // The first computer, back from being cut off, runs Sync (its connection pill), then Settings →
  // Sync; then the second runs Sync, then Settings → Sync.
  void sync_both_after_cut_off(Program& first, Program& second) {
    first.click("tb-conn-pill");
    ASSERT_TRUE(first.wait_text("sb-sync-btn", "↻", 60s));
    full_sync_from_settings(first, service_);
    ASSERT_FALSE(HasFatalFailure());
    second.click("sb-sync-btn");
    ASSERT_TRUE(second.wait_text("sb-sync-btn", "↻", 60s));
    full_sync_from_settings(second, service_);
  }

  // The account's daily blocks, as `seen` gives what a person reads of them, are `expected` in the
  // stores of `homes` (with nothing left to send), in the account's schedule and live records, and
  // on a computer that signs in now.
  template <class Seen, class Expected>
  void expect_blocks_everywhere(const std::string& user, std::initializer_list<const ProgramHome*> homes,
                                const Seen& seen, const Expected& expected) {
    for (const ProgramHome* home : homes) {
      const auto stored = read_store(*home);
      ASSERT_TRUE(stored);
      EXPECT_EQ(seen(stored->daily_blocks), expected);
      EXPECT_EQ(stored->pending_outbox, 0);
    }
    auto schedule = daily_blocks_from_text(sync_.schedule(user).dump());
    ASSERT_TRUE(schedule.has_value());
    EXPECT_EQ(seen(*schedule), expected);
    std::vector<DailyTimeBlock> live;
    for (const auto& [key, payload] : sync_.live_records(user)) {
      if (key.first != "daily_blocks") continue;
      auto block = daily_block_from_text(payload.dump());
      ASSERT_TRUE(block.has_value());
      live.push_back(*block);
    }
    EXPECT_EQ(seen(live), expected);
    OtherComputer fresh(sync_, user, service_.base_url());
    fresh.sync(true);
    EXPECT_EQ(seen(fresh.daily_blocks()), expected);
  }

  // A second computer signed into the phone account shows the tasks `ids` in its week.
  void expect_another_computer_shows(const std::vector<std::string>& ids) {
    ProgramHome other;
    store_start_preferences(other, GetParam().locale);
    Program q(other, main_stage(service_.base_url()));
    ASSERT_TRUE(q.running());
    sign_in_with_phone(q, GetParam());
    ASSERT_FALSE(HasFatalFailure());
    q.click("nav-Week");
    ASSERT_TRUE(q.wait_for("week-view"));
    for (const std::string& id : ids) EXPECT_TRUE(q.wait_for(std::string("row-") + id, 60s)) << id;
    EXPECT_EQ(q.close_with_button(), 0) << q.stderr_text();
  }

  // The name of the day's first backup written before a sign-in.
  std::string first_backup_name() const { return "velto-backup-" + today_ + "-before-sign-in.json"; }
  std::string second_backup_name() const { return "velto-backup-" + today_ + "-before-sign-in-2.json"; }

  std::string expired_text() const {
    return GetParam().persian() ? "نشست شما منقضی شده است. لطفاً دوباره وارد شوید."
                                : "Your session expired. Please sign in again.";
  }

  FakeService service_;
  FakeSyncService sync_{service_};
  const std::string today_ = today_text();
};

TEST_P(AccountDevices, RegistrationTakesThePlanAndTheHoursToASecondComputer) {
  const Language lang = GetParam();
  ProgramHome first;
  prepare(first);
  std::vector<std::string> rows_shown;
  {
    Program p(first, main_stage(service_.base_url()));
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("week-view"));
    rows_shown = record_ids(p, "row-");
    ASSERT_FALSE(rows_shown.empty()) << "the starter plan shows no item this week";
    use_email_form(p, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(service_.requests_to("POST", "/v1/auth/register").size(), 1u);
    // The plan is still here, and the whole of it reached the new account.
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("week-view"));
    EXPECT_EQ(record_ids(p, "row-"), rows_shown);
    EXPECT_EQ(notice_text(p), "");
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
    EXPECT_FALSE(p.exists("tb-conn-pill"));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto kept = read_store(first);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->pending_outbox, 0);
  ASSERT_FALSE(kept->daily_blocks.empty());
  ASSERT_FALSE(kept->items.empty());
  ASSERT_TRUE(kept->items.front().owner_id.has_value());
  const std::string user = *kept->items.front().owner_id;
  std::set<std::pair<std::string, std::string>> uploaded;
  for (const auto& [key, payload] : sync_.live_records(user)) uploaded.insert(key);
  EXPECT_EQ(uploaded, record_keys(*kept));
  // The guest's plan was backed up before it went to the account.
  EXPECT_TRUE(std::filesystem::exists(first.data_dir / first_backup_name()));

  // A second computer, with its own starter plan, signs into the account.
  ProgramHome second;
  prepare(second);
  {
    Program p(second, main_stage(service_.base_url()));
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("week-view"));
    use_email_form(p, false);
    ASSERT_FALSE(HasFatalFailure());
    // Its own plan gave way to the account's, and the notice says where it was saved.
    const std::string backup = first_backup_name();
    EXPECT_TRUE(wait_notice(p,
                            lang.persian() ? "برنامهٔ محلی قبلی شما در " + backup + " ذخیره شد"
                                           : "Your earlier local plan was saved to " + backup,
                            60s))
        << notice_text(p);
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("week-view"));
    EXPECT_TRUE(eventually([&] { return record_ids(p, "row-") == rows_shown; }, 60s));
    p.screenshot(std::string("second-computer-after-sign-in-") + lang.name);
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto arrived = read_store(second);
  ASSERT_TRUE(arrived);
  EXPECT_EQ(record_keys(*arrived), record_keys(*kept));
  EXPECT_EQ(block_hours(arrived->daily_blocks), block_hours(kept->daily_blocks));
  EXPECT_EQ(arrived->pending_outbox, 0);
}

// Captures a task on the week page and returns its record id ("" when none appeared).
std::string capture_task(Program& p, std::string_view title) {
  p.click("nav-Week");
  if (!p.wait_for("week-view") || !p.wait_for("quick-capture-field")) return "";
  const auto before = record_ids(p, "row-");
  p.click("quick-capture-field");
  p.type(title);
  p.key("Return");
  return wait_new_record(p, "row-", before);
}

// The pre-sign-in backups in a data folder.
std::vector<std::string> sign_in_backups(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find("-before-sign-in") != std::string::npos) names.push_back(name);
  }
  return names;
}

// A task written while the service is out of reach, then the session ended from the account's
// other device: the computer says so, offers the sign-in instead of a retry, and signing in to
// the same account sends the task to the account, where the other device finds it.
TEST_P(AccountDevices, OfflineWorkSurvivesAnEndedSessionAndReachesTheOtherDevice) {
  const Language lang = GetParam();
  PhoneAccount account(service_, sync_);
  const std::string user = account.user_id();
  const std::string title = lang.persian() ? "نامه به بانک" : "Offline edit X";
  ProgramHome home;
  store_start_preferences(home, lang.locale);
  std::string letter;
  {
    Program p(home, main_stage(service_.base_url()));
    sign_in_and_sync(p);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(account.session_id());
    const std::string mine = *account.session_id();

    // Out of reach: the task stays queued and the pill says the connection is lost. The same
    // pill first says the task is being sent, and only the lost one takes a press.
    sync_.set_reachable(false);
    letter = capture_task(p, title);
    ASSERT_FALSE(letter.empty());
    ASSERT_TRUE(p.wait_text("tb-conn-pill", ui::kConnectionLostPill.pick(lang.persian()), 60s));

    // The account's other device ends this one's session; then the connection comes back and
    // the retry meets the refusal.
    sync_.add_session(user);
    ASSERT_TRUE(sync_.revoke_session(mine));
    sync_.set_reachable(true);
    p.click("tb-conn-pill");
    EXPECT_TRUE(wait_notice(p, expired_text(), 60s)) << notice_text(p);
    EXPECT_TRUE(p.wait_gone("tb-conn-pill"));
    EXPECT_FALSE(p.exists("sb-sync-btn"));
    EXPECT_TRUE(p.exists(std::string("row-") + letter));
    p.screenshot(std::string("session-ended-week-") + lang.name);

    // The settings page offers the sign-in forms, not the account's Sync Now and Sign Out.
    p.click("sb-signin-btn");
    ASSERT_TRUE(p.wait_for("auth-tab-otp"));
    EXPECT_FALSE(p.exists("st-signout"));
    EXPECT_FALSE(p.exists("st-full-sync"));
    p.screenshot(std::string("session-ended-settings-") + lang.name);

    // Signing in again to the same account: the number is still in its field.
    p.click("auth-tab-otp");
    ASSERT_TRUE(p.wait_for("btn-req-otp"));
    p.click("btn-req-otp");
    verify_code(p, lang);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(eventually([&] { return sync_.record(user, "planner_items", letter).has_value(); }, 60s));
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
    EXPECT_NE(notice_text(p), expired_text());
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("week-view"));
    EXPECT_TRUE(p.exists(std::string("row-") + letter));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto kept = read_store(home);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(std::any_of(kept->items.begin(), kept->items.end(),
                          [&](const PlannerItem& i) { return i.id == letter && i.title == title; }));
  EXPECT_EQ(kept->pending_outbox, 0);
  const auto sent = sync_.record(user, "planner_items", letter);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->payload.value("title", ""), title);
  // Nothing was kept only in a backup: the plan never had to give way (the one backup is the
  // starter plan's, from the first sign-in).
  EXPECT_EQ(sign_in_backups(home.data_dir), std::vector<std::string>{first_backup_name()});
  EXPECT_EQ(file_bytes(home.data_dir / first_backup_name()).find(letter), std::string::npos);

  // The account's other computer finds the task.
  expect_another_computer_shows({letter});
}

// Signing out is what people do to unstick a sync: a task that could not be sent stays with the
// plan through the sign-out, a task captured while signed out is the same account's work, and
// signing in again to that account sends both (no backup, no plan given way, and no notice of
// the first sign-in's backup), where the account's other computer finds them.
TEST_P(AccountDevices, SignOutWithAQueuedTaskThenTheSameAccountSendsIt) {
  const Language lang = GetParam();
  PhoneAccount account(service_, sync_);
  const std::string user = account.user_id();
  const std::string title = lang.persian() ? "تمدید گذرنامه" : "Queued edit X";
  const std::string guest_title = lang.persian() ? "کار مهمان" : "Guest X";
  ProgramHome home;
  store_start_preferences(home, lang.locale);
  std::string task;
  std::string guest_task;
  {
    Program p(home, main_stage(service_.base_url()));
    sign_in_and_sync(p);
    ASSERT_FALSE(HasFatalFailure());
    sync_.set_reachable(false);
    task = capture_task(p, title);
    ASSERT_FALSE(task.empty());
    ASSERT_TRUE(p.wait_text("tb-conn-pill", ui::kConnectionLostPill.pick(lang.persian()), 60s));

    p.click("nav-Settings");
    ASSERT_TRUE(p.wait_for("st-signout"));
    p.click("st-signout");
    ASSERT_TRUE(p.wait_for("auth-tab-otp"));
    sync_.set_reachable(true);
    // Signed out, a task is captured on the week page.
    guest_task = capture_task(p, guest_title);
    ASSERT_FALSE(guest_task.empty());
    p.click("sb-signin-btn");
    ASSERT_TRUE(p.wait_for("auth-tab-otp"));
    // The number is still in its field.
    p.click("auth-tab-otp");
    ASSERT_TRUE(p.wait_for("btn-req-otp"));
    p.click("btn-req-otp");
    verify_code(p, lang);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(eventually([&] { return sync_.record(user, "planner_items", task).has_value(); }, 60s));
    EXPECT_TRUE(eventually([&] { return sync_.record(user, "planner_items", guest_task).has_value(); }, 60s));
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("week-view"));
    EXPECT_TRUE(p.exists(std::string("row-") + task));
    EXPECT_TRUE(p.exists(std::string("row-") + guest_task));
    // This sign-in wrote no backup, and the notice names none.
    EXPECT_EQ(notice_text(p).find("-before-sign-in"), std::string::npos) << notice_text(p);
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto kept = read_store(home);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->pending_outbox, 0);
  EXPECT_TRUE(std::any_of(kept->items.begin(), kept->items.end(),
                          [&](const PlannerItem& i) { return i.id == task; }));
  const auto sent = sync_.record(user, "planner_items", guest_task);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->payload.value("title", ""), guest_title);
  EXPECT_EQ(sent->payload.value("ownerId", ""), user);
  // The one backup is the starter plan's, from the first sign-in.
  EXPECT_EQ(sign_in_backups(home.data_dir), std::vector<std::string>{first_backup_name()});
  expect_another_computer_shows({task, guest_task});
}

// After an ended session, signing in to a different account still keeps the plan in a backup
// and replaces it by that account's.
TEST_P(AccountDevices, AfterAnEndedSessionAnotherAccountBacksUpAndReplacesThePlan) {
  const Language lang = GetParam();
  PhoneAccount account(service_, sync_);
  const auto second = sync_.add_account(std::string(kNewEmail), std::string(kPassword));
  sync_.put_record(
      second.user_id, "planner_items", "item-second-account",
      FakeSyncService::task_payload("item-second-account",
                                    lang.persian() ? "کار حساب دوم" : "Second account's task", today_));
  const std::string title = lang.persian() ? "نامه به بانک" : "Letter to the bank";
  ProgramHome home;
  store_start_preferences(home, lang.locale);
  std::string letter;
  {
    Program p(home, main_stage(service_.base_url()));
    sign_in_and_sync(p);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(account.session_id());
    ASSERT_TRUE(sync_.revoke_session(*account.session_id()));
    letter = capture_task(p, title);
    ASSERT_FALSE(letter.empty());
    EXPECT_TRUE(wait_notice(p, expired_text(), 60s)) << notice_text(p);

    use_email_form(p, false);
    ASSERT_FALSE(HasFatalFailure());
    // The first sign-in's backup holds the starter plan; this one is the day's second.
    const std::string backup = second_backup_name();
    EXPECT_TRUE(wait_notice(p,
                            lang.persian() ? "برنامهٔ محلی قبلی شما در " + backup + " ذخیره شد"
                                           : "Your earlier local plan was saved to " + backup,
                            60s))
        << notice_text(p);
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("week-view"));
    EXPECT_TRUE(p.wait_for("row-item-second-account", 60s));
    EXPECT_FALSE(p.exists(std::string("row-") + letter));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const std::string saved = file_bytes(home.data_dir / second_backup_name());
  EXPECT_NE(saved.find(letter), std::string::npos);
  const auto kept = read_store(home);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(std::any_of(kept->items.begin(), kept->items.end(),
                           [&](const PlannerItem& i) { return i.id == letter; }));
  EXPECT_FALSE(sync_.record(second.user_id, "planner_items", letter).has_value());
}

// Gives the account `blocks` as a registration leaves them: its records and its schedule.
void give_account_blocks(FakeSyncService& sync, const std::string& user,
                         const std::vector<DailyTimeBlock>& blocks) {
  using Json = FakeSyncService::Json;
  for (const DailyTimeBlock& b : blocks)
    sync.put_record(user, "daily_blocks", b.id, Json::parse(json_compact_text(daily_block_to_value(b))));
  sync.set_schedule(user, Json::parse(json_compact_text(daily_blocks_to_value(blocks))));
}

// The account's two daily blocks as a registration leaves them: records and the schedule, at
// version 1, both on every day so today's card shows them. The first is the one a test removes.
std::pair<DailyTimeBlock, DailyTimeBlock> give_account_two_blocks(FakeSyncService& sync,
                                                                  const std::string& user,
                                                                  const Language& lang) {
  const std::vector<uint8_t> every_day = {1, 2, 3, 4, 5, 6, 7};
  DailyTimeBlock removed = new_daily_block(BlockKind::Study, lang.persian() ? "مطالعه صبح" : "Morning study",
                                           every_day, 6 * 60, 7 * 60, 0);
  removed.id = "0190b000-0000-7000-8000-0000000000b1";
  DailyTimeBlock kept =
      new_daily_block(BlockKind::Routine, lang.persian() ? "پیاده‌روی شب" : "Night walk",
                      every_day, 21 * 60, 22 * 60, 1);
  kept.id = "0190b000-0000-7000-8000-0000000000b2";
  give_account_blocks(sync, user, {removed, kept});
  return {removed, kept};
}

// A daily block of the account kept through a Daily Hours save, which queues nothing for it (its
// record stays at version 1); then another device writes the block again (version 2) while the
// account's schedule still carries version 1, and a full sync from the settings page reads that
// schedule back; then the block is removed in the dialog. It goes from the window, the store and
// the service, and from the account's second computer (signed in before) with its next sync; the
// other block stays everywhere.
TEST_P(AccountDevices, ABlockRemovedAfterAFullSyncStaysRemovedOnEveryComputer) {
  const Language lang = GetParam();
  PhoneAccount account(service_, sync_);
  const std::string user = account.user_id();
  const auto [removed, kept] = give_account_two_blocks(sync_, user, lang);
  const auto record_of = [&] { return sync_.record(user, "daily_blocks", removed.id); };
  const auto requests = [&](const char* method, const char* path) {
    return service_.requests_to(method, path).size();
  };
  const std::string chip = "dayblk-" + removed.id;
  OtherComputer second(sync_, user, service_.base_url());
  ProgramHome home;
  store_start_preferences(home, lang.locale);
  {
    Program p(home, main_stage(service_.base_url()));
    sign_in_and_sync(p);
    ASSERT_FALSE(HasFatalFailure());
    second.sync(true);
    ASSERT_EQ(second.daily_blocks().size(), 2u);
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for(chip, 60s));

    // Daily Hours saved with both blocks kept: the profile hears of the use case, and nothing
    // of the blocks is sent again.
    const std::size_t profile_sends = requests("PATCH", "/v1/auth/me");
    const std::size_t pushes = requests("POST", "/v1/sync/push");
    p.click("wk-daily-hours");
    ASSERT_TRUE(p.wait_for("save-sched"));
    p.click("save-sched");
    ASSERT_TRUE(eventually([&] { return requests("PATCH", "/v1/auth/me") > profile_sends; }, 60s));
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
    EXPECT_EQ(requests("POST", "/v1/sync/push"), pushes);
    EXPECT_EQ(record_of()->version, 1);

    // Another device writes the block again; the account's schedule keeps version 1.
    sync_.put_record(user, "daily_blocks", removed.id,
                     FakeSyncService::Json::parse(json_compact_text(daily_block_to_value(removed))));
    ASSERT_EQ(record_of()->version, 2);

    // Settings → Sync: a full sync, which reads the schedule back.
    full_sync_from_settings(p, service_);
    ASSERT_FALSE(HasFatalFailure());

    // The block removed in the dialog.
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("wk-daily-hours"));
    p.click("wk-daily-hours");
    remove_in_dialog(p, removed.title);
    ASSERT_FALSE(HasFatalFailure());
    p.click("save-sched");
    ASSERT_TRUE(p.wait_gone("sched-modal-card"));
    EXPECT_TRUE(eventually([&] { return record_of() && record_of()->deleted; }, 60s))
        << "the removal never reached the service";
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
    p.settle();
    EXPECT_FALSE(p.exists(chip));
    EXPECT_TRUE(p.exists("dayblk-" + kept.id));
    p.click("wk-daily-hours");
    ASSERT_TRUE(p.wait_text("sched-blocks", kept.title));
    EXPECT_EQ(p.text("sched-blocks").value_or("").find(removed.title), std::string::npos);
    p.click("close-sched-modal");
    ASSERT_TRUE(p.wait_gone("sched-modal-card"));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto stored = read_store(home);
  ASSERT_TRUE(stored);
  EXPECT_EQ(block_hours(stored->daily_blocks), block_hours({kept}));
  EXPECT_EQ(stored->pending_outbox, 0);
  second.sync(false);
  EXPECT_EQ(block_hours(second.daily_blocks()), block_hours({kept}));
}

// Daily Hours saved while the connection is gone (a block removed, one added): the profile
// update that carries them fails, the blocks wait. With the service back, the retry sends them
// and the full sync of the settings page keeps them: the removed block does not come back, the
// added one stays, here, in the account's schedule and on a computer that signs in afterwards.
TEST_P(AccountDevices, DailyHoursSavedOfflineStayThroughAFullSyncOnEveryComputer) {
  using Json = FakeSyncService::Json;
  const Language lang = GetParam();
  PhoneAccount account(service_, sync_);
  const std::string user = account.user_id();
  const auto [removed, kept] = give_account_two_blocks(sync_, user, lang);
  const std::string added = lang.persian() ? "تمرین پیانو" : "Piano practice";
  const auto titles = [](const std::vector<DailyTimeBlock>& blocks) {
    std::set<std::string> out;
    for (const auto& b : blocks) out.insert(b.title);
    return out;
  };
  const std::set<std::string> expected = {kept.title, added};
  ProgramHome home;
  store_start_preferences(home, lang.locale);
  {
    Program p(home, main_stage(service_.base_url()));
    sign_in_and_sync(p);
    ASSERT_FALSE(HasFatalFailure());
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("dayblk-" + removed.id, 60s));

    // Without a connection: one block removed and one added in the dialog, then saved.
    sync_.set_reachable(false);
    p.click("wk-daily-hours");
    remove_in_dialog(p, removed.title);
    ASSERT_FALSE(HasFatalFailure());
    p.click("sched-title-field");
    p.type(added);
    p.click("add-blk-btn");
    ASSERT_TRUE(p.wait_text("sched-blocks", added));
    p.click("save-sched");
    ASSERT_TRUE(p.wait_gone("sched-modal-card"));
    ASSERT_TRUE(p.wait_text("tb-conn-pill", ui::kConnectionLostPill.pick(lang.persian()), 60s));
    EXPECT_FALSE(p.exists("dayblk-" + removed.id));

    // The service is back: the retry, then Settings → Sync.
    sync_.set_reachable(true);
    p.click("tb-conn-pill");
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
    full_sync_from_settings(p, service_);
    ASSERT_FALSE(HasFatalFailure());
    p.settle();

    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("wk-daily-hours"));
    EXPECT_FALSE(p.exists("dayblk-" + removed.id));
    EXPECT_TRUE(p.exists("dayblk-" + kept.id));
    p.click("wk-daily-hours");
    ASSERT_TRUE(p.wait_text("sched-blocks", added));
    EXPECT_EQ(p.text("sched-blocks").value_or("").find(removed.title), std::string::npos);
    p.screenshot(std::string("daily-hours-kept-after-full-sync-") + lang.name);
    p.click("close-sched-modal");
    ASSERT_TRUE(p.wait_gone("sched-modal-card"));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto stored = read_store(home);
  ASSERT_TRUE(stored);
  EXPECT_EQ(titles(stored->daily_blocks), expected);
  EXPECT_EQ(stored->pending_outbox, 0);
  std::set<std::string> schedule;
  for (const Json& b : sync_.schedule(user)) schedule.insert(b.at("title").get<std::string>());
  EXPECT_EQ(schedule, expected);
  OtherComputer fresh(sync_, user, service_.base_url());
  fresh.sync(true);
  EXPECT_EQ(titles(fresh.daily_blocks()), expected);
}

// Opens Daily Hours in `p`'s week, once it lists `awaited`: each of `shown` shows in one row, none
// of `gone` in any, and the week shows no chip of `gone_chip`; then closes it.
void expect_dialog_lists(Program& p, const std::string& awaited, std::initializer_list<std::string> shown,
                         std::initializer_list<std::string> gone, const std::string& gone_chip) {
  p.click("nav-Week");
  ASSERT_TRUE(p.wait_for("wk-daily-hours"));
  p.click("wk-daily-hours");
  ASSERT_TRUE(p.wait_text("sched-blocks", awaited, 60s));
  const std::string listed = p.text("sched-blocks").value_or("");
  for (const std::string& title : shown)
    EXPECT_EQ(dialog_rows_showing(p, title), 1u) << title << " in\n" << listed;
  for (const std::string& title : gone)
    EXPECT_EQ(dialog_rows_showing(p, title), 0u) << title << " in\n" << listed;
  p.click("close-sched-modal");
  ASSERT_TRUE(p.wait_gone("sched-modal-card"));
  EXPECT_FALSE(p.exists(gone_chip));
}

// Two computers of one account, both windows open. The first, cut off from the service, removes a
// block in Daily Hours and changes another's hours as the dialog changes them (the row removed,
// the block added again at the new hours), and saves; the second, online, adds a block and
// touches nothing else. With the first back, Sync and Settings → Sync on both: the removal, the
// new hours and both added blocks stand in both windows and both stores, in the account's
// records and schedule, and on a computer that signs in afterwards. Nothing comes back and no
// block shows twice.
TEST_P(AccountDevices, DailyHoursChangedWhileCutOffStandBesideAnotherComputersSave) {
  using Json = FakeSyncService::Json;
  const Language lang = GetParam();
  PhoneAccount account(service_, sync_);
  const std::string user = account.user_id();
  const auto [removed, moved] = give_account_two_blocks(sync_, user, lang);
  const std::string admin = lang.persian() ? "کارهای اداری" : "Admin";
  // The dialog's new block: its default hours, 16:00 to 18:00.
  const auto expected_hours = std::multiset<std::tuple<std::string, int32_t, int32_t>>{
      {moved.title, 16 * 60, 18 * 60}, {admin, 16 * 60, 18 * 60}};
  const auto hours_of = [](const std::vector<DailyTimeBlock>& blocks) {
    std::multiset<std::tuple<std::string, int32_t, int32_t>> out;
    for (const auto& b : blocks) out.emplace(b.title, b.start_minute, b.end_minute);
    return out;
  };
  // The dialog lists the blocks that stand, once each.
  const auto dialog_shows_them = [&](Program& p) {
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("wk-daily-hours"));
    p.click("wk-daily-hours");
    ASSERT_TRUE(p.wait_text("sched-blocks", admin, 60s));
    const std::string listed = p.text("sched-blocks").value_or("");
    EXPECT_EQ(dialog_rows_showing(p, moved.title), 1u) << listed;
    EXPECT_EQ(dialog_rows_showing(p, admin), 1u) << listed;
    EXPECT_EQ(dialog_rows_showing(p, removed.title), 0u) << listed;
    p.click("close-sched-modal");
    ASSERT_TRUE(p.wait_gone("sched-modal-card"));
    EXPECT_FALSE(p.exists("dayblk-" + removed.id));
    EXPECT_FALSE(p.exists("dayblk-" + moved.id));
  };

  TwoComputers computers;
  open_two_computers(account, computers, "dayblk-" + removed.id);
  ASSERT_FALSE(HasFatalFailure());
  Program& first = *computers.first;
  Program& second = *computers.second;
  const std::string& first_session = computers.first_session;

  // The first computer, cut off: one block removed, the other's hours changed, saved.
  sync_.set_session_reachable(first_session, false);
  first.click("wk-daily-hours");
  remove_in_dialog(first, removed.title);
  ASSERT_FALSE(HasFatalFailure());
  remove_in_dialog(first, moved.title);
  ASSERT_FALSE(HasFatalFailure());
  add_in_dialog(first, moved.title);
  ASSERT_FALSE(HasFatalFailure());
  first.click("save-sched");
  ASSERT_TRUE(first.wait_gone("sched-modal-card"));
  ASSERT_TRUE(first.wait_text("tb-conn-pill", ui::kConnectionLostPill.pick(lang.persian()), 60s));

  // The second computer, online: a block added, nothing else touched.
  second.click("wk-daily-hours");
  ASSERT_TRUE(second.wait_for("save-sched"));
  add_in_dialog(second, admin);
  ASSERT_FALSE(HasFatalFailure());
  second.click("save-sched");
  ASSERT_TRUE(second.wait_gone("sched-modal-card"));
  ASSERT_TRUE(eventually(
      [&] {
        const Json schedule = sync_.schedule(user);
        return std::any_of(schedule.begin(), schedule.end(),
                           [&](const Json& b) { return b.value("title", "") == admin; });
      },
      60s));
  ASSERT_TRUE(second.wait_text("sb-sync-btn", "↻", 60s));

  sync_.set_session_reachable(first_session, true);
  sync_both_after_cut_off(first, second);
  ASSERT_FALSE(HasFatalFailure());

  for (Program* p : {&first, &second}) {
    dialog_shows_them(*p);
    ASSERT_FALSE(HasFatalFailure());
  }
  first.screenshot(std::string("daily-hours-cut-off-computer-after-sync-") + lang.name);
  EXPECT_EQ(first.close_with_button(), 0) << first.stderr_text();
  EXPECT_EQ(second.close_with_button(), 0) << second.stderr_text();

  expect_blocks_everywhere(user, {&computers.first_home, &computers.second_home}, hours_of, expected_hours);
}

// The account's "Morning work" and "Evening study" in the test's language, on every day so today's
// card shows them, at sort orders 0 and 1.
std::vector<DailyTimeBlock> work_and_study_blocks(const Language& lang) {
  const std::vector<uint8_t> every_day = {1, 2, 3, 4, 5, 6, 7};
  const bool fa = lang.persian();
  return {
      new_daily_block(BlockKind::FixedWork, fa ? "کار صبح" : "Morning work", every_day, 8 * 60, 12 * 60, 0),
      new_daily_block(BlockKind::Study, fa ? "مطالعه عصر" : "Evening study", every_day, 17 * 60, 19 * 60, 1)};
}

std::multiset<std::string> block_titles(const std::vector<DailyTimeBlock>& list) {
  std::multiset<std::string> out;
  for (const auto& b : list) out.insert(b.title);
  return out;
}

// Whether the account's schedule lists a block titled `title`.
bool schedule_lists(const FakeSyncService& sync, const std::string& user, const std::string& title) {
  const auto schedule = sync.schedule(user);
  return std::any_of(schedule.begin(), schedule.end(),
                     [&](const FakeSyncService::Json& b) { return b.value("title", "") == title; });
}

// Two computers of one account, both windows open, and three blocks of the account. The second
// removes one block and adds one (which takes the list's length as its sort order, the kept third
// block's, and starts before it), saves, and the first takes that with Sync. The first, cut off,
// removes the third block; the second only adds a block and saves: its push carries that block
// alone. With the first back, Sync and Settings → Sync on both: the third block stays removed in
// both windows and stores, in the account's records and schedule, and on a computer that signs in
// afterwards.
TEST_P(AccountDevices, ARemovalWhileCutOffStandsBesideTheOtherComputersLaterAdd) {
  const Language lang = GetParam();
  PhoneAccount account(service_, sync_);
  const std::string user = account.user_id();
  const bool fa = lang.persian();
  std::vector<DailyTimeBlock> blocks = work_and_study_blocks(lang);
  blocks.push_back(new_daily_block(BlockKind::Routine, fa ? "ساعت کتاب‌خوانی" : "Reading hour",
                                   {1, 2, 3, 4, 5, 6, 7}, 20 * 60, 21 * 60, 2));
  give_account_blocks(sync_, user, blocks);
  const std::string& morning = blocks[0].title;
  const std::string& evening = blocks[1].title;
  const std::string& reading = blocks[2].title;
  const std::string deep = fa ? "کار عمیق" : "Deep work";
  const std::string admin = fa ? "کارهای اداری" : "Admin";
  const std::multiset<std::string> expected = {morning, deep, admin};
  // The daily-block records the pushes since `from` carried.
  const auto pushed_blocks = [&](std::size_t from) {
    std::vector<std::string> out;
    const auto pushes = service_.requests_to("POST", "/v1/sync/push");
    for (std::size_t i = from; i < pushes.size(); ++i) {
      const auto body = FakeSyncService::Json::parse(pushes[i].body);
      for (const auto& op : body.at("ops"))
        if (op.value("entityType", "") == "daily_blocks") out.push_back(op.value("entityId", ""));
    }
    return out;
  };

  TwoComputers computers;
  open_two_computers(account, computers, "dayblk-" + blocks[2].id);
  ASSERT_FALSE(HasFatalFailure());
  Program& first = *computers.first;
  Program& second = *computers.second;
  const std::string& first_session = computers.first_session;

  // The second computer: one block removed, one added, saved; the first takes it with Sync.
  second.click("wk-daily-hours");
  remove_in_dialog(second, evening);
  ASSERT_FALSE(HasFatalFailure());
  add_in_dialog(second, deep);
  ASSERT_FALSE(HasFatalFailure());
  save_in_dialog(second);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(eventually([&] { return schedule_lists(sync_, user, deep); }, 60s));
  ASSERT_TRUE(second.wait_text("sb-sync-btn", "↻", 60s));
  first.click("sb-sync-btn");
  ASSERT_TRUE(first.wait_gone("dayblk-" + blocks[1].id, 60s));
  ASSERT_TRUE(first.wait_text("sb-sync-btn", "↻", 60s));

  // The first computer, cut off: the third block removed, saved.
  sync_.set_session_reachable(first_session, false);
  first.click("wk-daily-hours");
  remove_in_dialog(first, reading);
  ASSERT_FALSE(HasFatalFailure());
  save_in_dialog(first);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(first.wait_text("tb-conn-pill", ui::kConnectionLostPill.pick(fa), 60s));

  // The second computer, online: a block added, nothing else touched. Its push carries that
  // block alone.
  const std::size_t pushes_before = service_.requests_to("POST", "/v1/sync/push").size();
  second.click("wk-daily-hours");
  ASSERT_TRUE(second.wait_for("save-sched"));
  add_in_dialog(second, admin);
  ASSERT_FALSE(HasFatalFailure());
  save_in_dialog(second);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(eventually(
      [&] { return schedule_lists(sync_, user, admin) && !pushed_blocks(pushes_before).empty(); }, 60s));
  ASSERT_TRUE(second.wait_text("sb-sync-btn", "↻", 60s));
  const auto pushed = pushed_blocks(pushes_before);
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(sync_.record(user, "daily_blocks", pushed[0])->payload.value("title", ""), admin);

  sync_.set_session_reachable(first_session, true);
  sync_both_after_cut_off(first, second);
  ASSERT_FALSE(HasFatalFailure());

  for (Program* p : {&first, &second}) {
    expect_dialog_lists(*p, admin, {morning, deep, admin}, {evening, reading}, "dayblk-" + blocks[2].id);
    ASSERT_FALSE(HasFatalFailure());
  }
  EXPECT_EQ(first.close_with_button(), 0) << first.stderr_text();
  EXPECT_EQ(second.close_with_button(), 0) << second.stderr_text();

  expect_blocks_everywhere(user, {&computers.first_home, &computers.second_home}, block_titles, expected);
}

// Two computers of one account, both windows open, and two blocks of the account. The second
// removes one block and adds one, and saves. The first starts again, and its start-up sync's pull
// is held at the service while Daily Hours opens there with the blocks it had; the pull lands
// with the dialog still open, and the person adds a block in it and saves. The save keeps the
// second computer's work: after Sync and Settings → Sync on both, the block removed there stays
// removed and the block added there stays, beside the one added here, in both windows and stores,
// in the account's records and schedule, and on a computer that signs in afterwards.
TEST_P(AccountDevices, ADailyHoursSaveKeepsWhatAPullBroughtWhileTheDialogWasOpen) {
  const Language lang = GetParam();
  PhoneAccount account(service_, sync_);
  const std::string user = account.user_id();
  const bool fa = lang.persian();
  const std::vector<DailyTimeBlock> blocks = work_and_study_blocks(lang);
  give_account_blocks(sync_, user, blocks);
  const std::string& morning = blocks[0].title;
  const std::string& evening = blocks[1].title;
  const std::string evening_chip = "dayblk-" + blocks[1].id;
  const std::string admin = fa ? "کارهای اداری" : "Admin";
  const std::string piano = fa ? "تمرین پیانو" : "Piano";
  const std::multiset<std::string> expected = {morning, admin, piano};
  const auto pulls = [&] { return service_.requests_to("GET", "/v1/sync/pull").size(); };

  TwoComputers computers;
  open_two_computers(account, computers, evening_chip);
  ASSERT_FALSE(HasFatalFailure());
  Program& second = *computers.second;

  // The second computer: one block removed, one added, saved.
  second.click("wk-daily-hours");
  remove_in_dialog(second, evening);
  ASSERT_FALSE(HasFatalFailure());
  add_in_dialog(second, admin);
  ASSERT_FALSE(HasFatalFailure());
  save_in_dialog(second);
  ASSERT_FALSE(HasFatalFailure());
  // Its sync has ended once the button says so again in a frame drawn after the save's sync began.
  ASSERT_TRUE(eventually([&] { return schedule_lists(sync_, user, admin); }, 60s));
  second.settle();
  ASSERT_TRUE(second.wait_text("sb-sync-btn", "↻", 60s));

  // The first computer starts again; the service holds the first pull that comes now, its start-up
  // sync's (the second computer runs no sync until it is told to).
  EXPECT_EQ(computers.first->close_with_button(), 0) << computers.first->stderr_text();
  auto holding = std::make_shared<bool>(true);
  service_.on("GET", "/v1/sync/pull", [this, holding](const RecordedRequest& req) {
    FakeAnswer answer = *sync_.answer(req);
    answer.hold = std::exchange(*holding, false);
    return answer;
  });
  const std::size_t pulls_before = pulls();
  computers.first.emplace(computers.first_home, main_stage(service_.base_url()));
  Program& first = *computers.first;
  ASSERT_TRUE(first.running());
  ASSERT_TRUE(eventually([&] { return pulls() > pulls_before; }, 60s));

  // While the pull is held, Daily Hours opens with the blocks this computer had.
  first.click("nav-Week");
  ASSERT_TRUE(first.wait_for(evening_chip, 60s));
  first.click("wk-daily-hours");
  ASSERT_TRUE(first.wait_text("sched-blocks", evening));
  EXPECT_EQ(dialog_rows_showing(first, morning), 1u);
  EXPECT_EQ(dialog_rows_showing(first, evening), 1u);
  ASSERT_TRUE(first.exists(evening_chip));
  ASSERT_TRUE(first.wait_text("sb-sync-btn", ui::kSyncingButton.pick(fa)));

  // The pull lands: the run ends and the week drops the block removed on the second computer,
  // while the dialog stays open.
  service_.release();
  ASSERT_TRUE(first.wait_text("sb-sync-btn", "↻", 60s));
  ASSERT_TRUE(first.wait_gone(evening_chip, 60s));
  ASSERT_TRUE(first.exists("sched-modal-card"));

  // In the same dialog a block is added and saved.
  add_in_dialog(first, piano);
  ASSERT_FALSE(HasFatalFailure());
  save_in_dialog(first);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(eventually([&] { return schedule_lists(sync_, user, piano); }, 60s));
  first.settle();
  ASSERT_TRUE(first.wait_text("sb-sync-btn", "↻", 60s));
  first.screenshot(std::string("daily-hours-saved-after-a-pull-") + lang.name);

  // Sync, then Settings → Sync, on both computers.
  for (Program* p : {&first, &second}) {
    p->click("sb-sync-btn");
    ASSERT_TRUE(p->wait_text("sb-sync-btn", "↻", 60s));
    full_sync_from_settings(*p, service_);
    ASSERT_FALSE(HasFatalFailure());
  }

  for (Program* p : {&first, &second}) {
    expect_dialog_lists(*p, piano, {morning, admin, piano}, {evening}, evening_chip);
    ASSERT_FALSE(HasFatalFailure());
  }
  EXPECT_EQ(first.close_with_button(), 0) << first.stderr_text();
  EXPECT_EQ(second.close_with_button(), 0) << second.stderr_text();

  expect_blocks_everywhere(user, {&computers.first_home, &computers.second_home}, block_titles, expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, AccountDevices, ::testing::Values(kEnglish, kPersian), language_name);

}  // namespace
}  // namespace velto::test::e2e
