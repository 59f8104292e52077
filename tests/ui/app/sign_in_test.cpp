// Phone and e-mail sign-in against the fake service: the form checks, the messages, the
// backup taken before the device's data is replaced, and a sign-in that stops cleanly.

#include "ui/app/sign_in.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

#include "api/sync/sync_run.hpp"
#include "calendar/schedule_presets.hpp"
#include "records/daily_time_block.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/owed_schedule.hpp"
#include "storage/prefs_store.hpp"
#include "storage/session_file.hpp"
#include "support/other_computer.hpp"
#include "support/test_files.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/account_texts.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/app/window_close.hpp"

namespace velto::test {
namespace {

using Json = nlohmann::ordered_json;

class SignIn : public PlanOpsFixture {
 protected:
  void SetUp() override {
    fake_.on("GET", "/v1/auth/sessions", [](const RecordedRequest&) {
      return FakeAnswer::json(200, R"({"maxConcurrentSessions":3,"sessions":[]})");
    });
  }

  void build_guest_in(Locale locale) {
    build_guest();
    settle_start();
    with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = locale; });
    harness_.run_until_parked();
    fake_.clear_log();
  }

  template <class F>
  void act(F f) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f(a, cx); });
    harness_.run_until_parked();
  }

  // The session answer of an account of the functional fake, with this user record.
  std::string session_answer(const FakeSyncService::Session& s, Json user) {
    user["id"] = s.user_id;
    return Json{{"accessToken", s.access_token},
                {"refreshToken", s.refresh_token},
                {"sessionId", s.session_id},
                {"expiresInSec", 900},
                {"user", user},
                {"isNewUser", false}}
        .dump();
  }

  // Asks `done` every few milliseconds until it holds; false after a generous deadline.
  static bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  std::filesystem::path backup(int n) const { return data_dir() / ui::sign_in_backup_name(kToday, n); }

  void sign_in_by_phone(const FakeSyncService::Session& s, Json user = Json::object()) {
    fake_.script("POST", "/v1/auth/otp/verify", FakeAnswer::json(200, session_answer(s, std::move(user))));
    type_into(app().phone_input, "09123456789");
    type_into(app().otp_input, "123456");
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::verify_phone_otp(a, cx); });
  }
};

TEST_F(SignIn, FormChecksCountDigitsAndSendAsciiDigits) {
  build_guest_in(Locale::En);
  struct Case {
    std::string phone;
    bool starts;
    std::string sent;
  };
  const Case cases[] = {
      {"912345678", false, ""},
      {"  0912345678  ", true, "0912345678"},
      {"۰۹۱۲۳۴۵۶۷۸", true, "0912345678"},  // Persian digits count one each
      {"۰۹۱۲۳", false, ""},                // ten bytes, but five digits
      {"abcdefghijk", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phone);
    fake_.clear_log();
    if (c.starts)
      fake_.script("POST", "/v1/auth/otp/request",
                   FakeAnswer::json(200, R"({"ok":true,"phone":"x","expiresInSec":120})"));
    type_into(app().phone_input, c.phone);
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_phone_otp(a, cx); });
    const auto sent = fake_.requests_to("POST", "/v1/auth/otp/request");
    if (c.starts) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(Json::parse(sent[0].body).at("phone"), c.sent);
      EXPECT_EQ(app().auth_message, "OTP SMS sent. Please enter the 6-digit code.");
    } else {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(app().auth_message, "Enter a valid mobile number (e.g. 09123456789).");
    }
    EXPECT_FALSE(app().auth_busy);
  }
}

TEST_F(SignIn, CodeChecksCountDigits) {
  build_guest_in(Locale::Fa);
  const std::pair<std::string, bool> cases[] = {
      {"123", false}, {"    ", false}, {"1234", true}, {"۱۲۳۴", true}};
  for (const auto& [code, starts] : cases) {
    SCOPED_TRACE(code);
    fake_.clear_log();
    if (starts)
      fake_.script("POST", "/v1/auth/otp/verify", FakeAnswer::json(400, R"({"error":"otp_invalid"})"));
    type_into(app().phone_input, "09123456789");
    type_into(app().otp_input, code);
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::verify_phone_otp(a, cx); });
    const auto sent = fake_.requests_to("POST", "/v1/auth/otp/verify");
    if (starts) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(Json::parse(sent[0].body).at("code"), "1234");
      EXPECT_EQ(app().auth_message, ui::api_error_message("otp_invalid", true));
    } else {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(app().auth_message, "کد تایید را وارد کنید.");
    }
  }
}

TEST_F(SignIn, CodeRequestAnswersAndErrors) {
  build_guest_in(Locale::Fa);
  type_into(app().phone_input, "09123456789");
  struct Case {
    FakeAnswer answer;
    std::string message;
    bool sent_flag;
  };
  FakeAnswer dropped = FakeAnswer::json(200, R"({"ok":true,"phone":"0912","expiresInSec":120})");
  dropped.drop_after = 5;
  const Case cases[] = {
      {FakeAnswer::json(200, R"({"ok":false,"phone":"0912","expiresInSec":120,"devOtpCode":"4321"})"),
       "OTP sent (dev code: 4321)", true},
      {FakeAnswer::json(200, R"({"ok":true,"phone":"0912","expiresInSec":120})"),
       "کد تایید پیامک شد. لطفاً کد ۶ رقمی را وارد کنید.", true},
      {FakeAnswer::json(429, R"({"error":"otp_cooldown","message":"x"})"), "x", false},
      {FakeAnswer::json(429, R"({"error":"otp_cooldown"})"), ui::api_error_message("otp_cooldown", true),
       false},
      {FakeAnswer::json(500, R"({"message":"  Server Busy  "})"), "Server Busy", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.otp_sent = false; });
    fake_.script("POST", "/v1/auth/otp/request", c.answer);
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_phone_otp(a, cx); });
    EXPECT_EQ(app().auth_message, c.message);
    EXPECT_EQ(app().otp_sent, c.sent_flag);
    EXPECT_FALSE(app().auth_busy);
  }
  // A transport failure: the client's description after "Network error: ", its case kept.
  fake_.script("POST", "/v1/auth/otp/request", dropped);
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_phone_otp(a, cx); });
  ASSERT_TRUE(app().auth_message.has_value());
  EXPECT_TRUE(app().auth_message->starts_with("Network error: request or response body error"))
      << *app().auth_message;
}

TEST_F(SignIn, SecondClickWhileBusyChangesNothing) {
  build_guest_in(Locale::En);
  FakeAnswer held = FakeAnswer::json(200, R"({"ok":true,"phone":"0912","expiresInSec":120})");
  held.hold = true;
  fake_.script("POST", "/v1/auth/otp/request", held);
  type_into(app().phone_input, "09123456789");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_phone_otp(a, cx); });
  ASSERT_TRUE(fake_.wait_for_requests(1));
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.auth_message = "kept";
    ui::request_phone_otp(a, cx);
    ui::verify_phone_otp(a, cx);
    ui::submit_email_auth(a, cx, false);
  });
  EXPECT_EQ(app().auth_message, "kept");
  fake_.release();
  harness_.run_until_parked();
  EXPECT_EQ(fake_.request_count() - fake_.requests_to("GET", "/v1/ai/assistant/status").size(),
            1u);  // besides the assistant status
  EXPECT_TRUE(app().otp_sent);
}

TEST_F(SignIn, PhoneSignInReplacesTheGuestDataAfterABackup) {
  build_guest_in(Locale::Fa);
  ASSERT_FALSE(app().items.empty());
  const auto account = sync_.add_account("sara@example.com");
  const auto s = sync_.session_of(account.user_id);
  sign_in_by_phone(s, Json{{"displayName", "  Sara  "}});

  EXPECT_EQ(app().auth_message, "با شماره موبایل وارد شدید ✓");
  EXPECT_EQ(app().stage, ui::AppStage::Main);
  EXPECT_EQ(app().user.id, account.user_id);
  ASSERT_TRUE(app().credentials.has_value());
  EXPECT_EQ(app().credentials->access_token, s.access_token);
  EXPECT_FALSE(app().otp_sent);
  EXPECT_EQ(text_of(app().otp_input), "");
  EXPECT_EQ(text_of(app().display_name_input), "Sara");
  EXPECT_TRUE(app().items.empty());
  EXPECT_TRUE(app().prefs.onboarding_completed);
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());

  auto stored = load_credentials(data_dir(), *protection_);
  ASSERT_TRUE(stored.has_value() && stored->has_value());
  EXPECT_EQ((*stored)->access_token, s.access_token);

  const std::string saved = read_file(backup(1));
  EXPECT_NE(saved.find("\"items\""), std::string::npos);
  EXPECT_NE(saved.find(app().device_id), std::string::npos);

  const auto pulls = fake_.requests_to("GET", "/v1/sync/pull");
  ASSERT_FALSE(pulls.empty());
  EXPECT_NE(pulls.front().query.find("cursor=0"), std::string::npos);
  EXPECT_EQ(fake_.requests_to("GET", "/v1/auth/me/schedule").size(), 1u);
  EXPECT_EQ(fake_.requests_to("GET", "/v1/auth/sessions").size(), 1u);
  EXPECT_EQ(app().max_sessions, 3);
  EXPECT_EQ(fake_.requests_to("GET", "/v1/ai/assistant/status").size(), 1u);
  EXPECT_TRUE(fake_.requests_to("PATCH", "/v1/auth/me").empty());
  // The notice says where the plan that gave way went.
  EXPECT_EQ(app().notice, "برنامهٔ محلی قبلی شما در " + ui::sign_in_backup_name(kToday, 1) + " ذخیره شد");
}

TEST_F(SignIn, EmailSignInAndRegistrationMessagesAndPush) {
  build_guest_in(Locale::Fa);
  sync_.add_account("sara@example.com", "pw");
  type_into(app().email_input, "  sara@example.com ");
  type_into(app().password_input, "pw");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::submit_email_auth(a, cx, false); });
  // The success text carries a zero-width non-joiner inside its second word.
  EXPECT_EQ(app().auth_message, "ورود موفق! همگام\u200cسازی ابری آغاز شد ✓");
  EXPECT_EQ(text_of(app().password_input), "");
  EXPECT_EQ(text_of(app().email_input), "  sara@example.com ");
  EXPECT_TRUE(fake_.requests_to("PATCH", "/v1/auth/me").empty());

  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
  // The account's empty plan left no daily blocks: the registration carries the style and the
  // use case, and there is nothing more to push.
  ASSERT_TRUE(app().daily_blocks.empty());
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    a.prefs.use_case = UseCase::Work;
    a.prefs.theme_style = ThemeStyle::Pinterest;
    a.prefs.locale = Locale::En;
  });
  type_into(app().email_input, "new@example.com");
  type_into(app().password_input, " ");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::submit_email_auth(a, cx, true); });
  EXPECT_EQ(app().auth_message, "Signed in! Cloud sync started ✓");
  const auto registered = fake_.requests_to("POST", "/v1/auth/register");
  ASSERT_EQ(registered.size(), 1u);
  const Json body = Json::parse(registered[0].body);
  EXPECT_EQ(body.at("useCase"), "work");
  EXPECT_EQ(body.at("themeStyle"), "pinterest");
  EXPECT_FALSE(body.contains("dailyBlocks"));
  EXPECT_TRUE(fake_.requests_to("PATCH", "/v1/auth/me").empty());
}

// Every record of the plan as (entity type, id).
std::set<std::pair<std::string, std::string>> plan_keys(const ui::VeltoApp& a) {
  std::set<std::pair<std::string, std::string>> keys;
  auto add = [&](const char* type, const auto& list) {
    for (const auto& r : list) keys.emplace(type, r.id);
  };
  add("planner_items", a.items);
  add("item_subtasks", a.subtasks);
  add("goals", a.goals);
  add("goal_steps", a.goal_steps);
  add("boards", a.boards);
  add("board_columns", a.board_columns);
  add("busy_days", a.busy_days);
  add("daily_blocks", a.daily_blocks);
  add("wrap_ups", a.wrap_ups);
  return keys;
}

// The blocks with their weekdays in the order of the week, as the service's records give them.
std::vector<DailyTimeBlock> in_week_order(std::vector<DailyTimeBlock> blocks) {
  for (DailyTimeBlock& b : blocks) std::sort(b.weekdays.begin(), b.weekdays.end());
  return blocks;
}

TEST_F(SignIn, NewAccountKeepsTheDevicesPlanAndUploadsItWithTheBlocks) {
  build_guest_in(Locale::En);
  // A plan of every kind: the starter content and a goal, a board and a wrap-up of the guest.
  ASSERT_FALSE(app().items.empty());
  ASSERT_FALSE(app().daily_blocks.empty());
  Goal goal;
  goal.id = "goal-1";
  goal.title = "Read twelve books";
  ASSERT_TRUE(save_goal(*store_, goal.id, goal, 1, false).has_value());
  Board board;
  board.id = "board-1";
  board.title = "Home";
  ASSERT_TRUE(save_board(*store_, board.id, board, 1, false).has_value());
  WrapUp wrap;
  wrap.id = "wrap-1";
  wrap.period_start_date = "2025-12-01";
  wrap.period_end_date = "2025-12-07";
  ASSERT_TRUE(save_wrap_up(*store_, wrap.id, wrap, 1, false).has_value());
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
  const auto before = plan_keys(app());
  const auto blocks = app().daily_blocks;

  type_into(app().email_input, "new@example.com");
  type_into(app().password_input, "pw");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::submit_email_auth(a, cx, true); });

  ASSERT_EQ(app().auth_message, "Signed in! Cloud sync started ✓");
  const std::string user = app().user.id;
  ASSERT_NE(user, "guest-local");
  // Nothing vanished, and the backup was written all the same.
  EXPECT_EQ(plan_keys(app()), before);
  EXPECT_TRUE(std::filesystem::exists(backup(1)));
  EXPECT_FALSE(app().notice.has_value());
  for (const auto& item : app().items) EXPECT_EQ(item.owner_id, user) << item.id;
  for (const auto& g : app().goals) EXPECT_EQ(g.owner_id, user) << g.id;
  for (const auto& b : app().boards) EXPECT_EQ(b.owner_id, user) << b.id;

  // The full sync uploaded every record and left nothing queued.
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  EXPECT_EQ(app().pending_outbox, 0);
  std::set<std::pair<std::string, std::string>> uploaded;
  for (const auto& [key, payload] : sync_.live_records(user)) uploaded.insert(key);
  EXPECT_EQ(uploaded, before);
  EXPECT_EQ(sync_.live_records(user).at({"goals", "goal-1"}).value("ownerId", ""), user);

  // The registration carried the device's blocks, and the full sync sent them to the profile's
  // schedule as the new account's records hold them (the weekdays in the order of the week).
  const Json sent = daily_blocks_to_value(blocks);
  const auto registered = fake_.requests_to("POST", "/v1/auth/register");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(Json::parse(registered[0].body).at("dailyBlocks"), sent);
  const auto pushes = fake_.requests_to("PATCH", "/v1/auth/me");
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(Json::parse(pushes[0].body).at("dailyBlocks"), daily_blocks_to_value(in_week_order(blocks)));
  EXPECT_EQ(app().daily_blocks, in_week_order(blocks));
  EXPECT_FALSE(schedule_owed_mark(*store_).value().has_value());
}

// A registration from onboarding ends it: a first run made the default preset blocks in Persian,
// the person chose English and registered without picking a use case. The registration, the
// profile push, the records handed to the new account and the window all carry the English
// preset week (Monday to Friday), never the Persian blocks they replace.
TEST_F(SignIn, RegistrationFromOnboardingCarriesThePresetWeekOfTheLanguageInForce) {
  start_.stage = "onboarding";
  build();
  settle_start();
  const auto made = app().daily_blocks;
  ASSERT_FALSE(made.empty());
  ASSERT_EQ(made.front().weekdays, preset_time_blocks(UseCase::Both, false).front().weekdays);
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
  type_into(app().email_input, "new@example.com");
  type_into(app().password_input, "pw");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::submit_email_auth(a, cx, true); });
  ASSERT_EQ(app().auth_message, "Signed in! Cloud sync started ✓");
  EXPECT_EQ(app().stage, ui::AppStage::Main);

  auto expected = made;
  const auto wanted = preset_time_blocks(UseCase::Both, true);
  ASSERT_EQ(expected.size(), wanted.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    expected[i].title = wanted[i].title;
    expected[i].weekdays = wanted[i].weekdays;
  }
  const Json sent = daily_blocks_to_value(expected);
  const auto registered = fake_.requests_to("POST", "/v1/auth/register");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(Json::parse(registered[0].body).at("dailyBlocks"), sent);
  const auto pushes = fake_.requests_to("PATCH", "/v1/auth/me");
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(Json::parse(pushes[0].body).at("dailyBlocks"), sent);

  const std::string user = app().user.id;
  for (const DailyTimeBlock& block : expected) {
    const auto at = std::find_if(app().daily_blocks.begin(), app().daily_blocks.end(),
                                 [&](const DailyTimeBlock& b) { return b.id == block.id; });
    ASSERT_NE(at, app().daily_blocks.end());
    EXPECT_EQ(at->title, block.title);
    EXPECT_EQ(at->weekdays, block.weekdays);
    // The record the new account's other devices get.
    const auto records = sync_.live_records(user);
    const auto uploaded = records.find({"daily_blocks", block.id});
    ASSERT_NE(uploaded, records.end());
    EXPECT_EQ(uploaded->second.value("title", ""), block.title);
    EXPECT_EQ(uploaded->second.at("weekdays"), Json(block.weekdays));
  }
}

TEST_F(SignIn, PhoneCodeForANewNumberKeepsThePlanToo) {
  build_guest_in(Locale::Fa);
  const auto before = plan_keys(app());
  ASSERT_FALSE(before.empty());
  // The service opens the account on the code's check.
  const auto account = sync_.add_account("09123456789@phone");
  Json answer = Json::parse(session_answer(sync_.session_of(account.user_id), Json::object()));
  answer["isNewUser"] = true;
  fake_.script("POST", "/v1/auth/otp/verify", FakeAnswer::json(200, answer.dump()));
  type_into(app().phone_input, "09123456789");
  type_into(app().otp_input, "123456");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::verify_phone_otp(a, cx); });

  EXPECT_EQ(app().user.id, account.user_id);
  EXPECT_EQ(plan_keys(app()), before);
  EXPECT_EQ(sync_.live_records(account.user_id).size(), before.size());
  EXPECT_EQ(app().pending_outbox, 0);
  // A phone sign-in pushes no profile.
  EXPECT_TRUE(fake_.requests_to("PATCH", "/v1/auth/me").empty());
}

TEST_F(SignIn, EmailFormChecksAndServiceErrors) {
  build_guest_in(Locale::En);
  type_into(app().email_input, "   ");
  type_into(app().password_input, "pw");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::submit_email_auth(a, cx, false); });
  EXPECT_EQ(app().auth_message, "Please enter email and password.");
  EXPECT_EQ(fake_.request_count() - fake_.requests_to("GET", "/v1/ai/assistant/status").size(),
            0u);  // besides the assistant status

  type_into(app().email_input, "nobody@example.com");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::submit_email_auth(a, cx, false); });
  EXPECT_EQ(app().auth_message, "Invalid email or password.");
  EXPECT_EQ(app().user.id, "guest-local");
  EXPECT_FALSE(app().items.empty());
  EXPECT_FALSE(std::filesystem::exists(backup(1)));
}

TEST_F(SignIn, FailedVerificationKeepsTheSentCodeState) {
  build_guest_in(Locale::En);
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.otp_sent = true; });
  fake_.script("POST", "/v1/auth/otp/verify", FakeAnswer::json(400, R"({"error":"otp_expired"})"));
  type_into(app().phone_input, "09123456789");
  type_into(app().otp_input, "1111");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::verify_phone_otp(a, cx); });
  EXPECT_EQ(app().auth_message, "Verification code expired. Please request a new one.");
  EXPECT_TRUE(app().otp_sent);
  EXPECT_EQ(text_of(app().otp_input), "1111");
  EXPECT_FALSE(app().auth_busy);
}

TEST_F(SignIn, TwoSignInsOnOneDayKeepTwoBackupsAndNeverReplaceOne) {
  build_guest_in(Locale::En);
  const auto account = sync_.add_account("sara@example.com");
  sign_in_by_phone(sync_.session_of(account.user_id));
  const std::string first = read_file(backup(1));
  ASSERT_FALSE(first.empty());

  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
  PlannerItem item;
  item.id = "kept-item";
  item.title = "Written after the first sign-in";
  ASSERT_TRUE(save_planner_item(*store_, item.id, item, 1, false).has_value());
  // Another account: the plan goes to a second backup before it is replaced.
  const auto other = sync_.add_account("omid@example.com");
  sign_in_by_phone(sync_.session_of(other.user_id));

  EXPECT_EQ(read_file(backup(1)), first);
  const std::string second = read_file(backup(2));
  EXPECT_NE(second.find("Written after the first sign-in"), std::string::npos);
  EXPECT_EQ(app().stage, ui::AppStage::Main);
  EXPECT_EQ(app().notice, "Your earlier local plan was saved to " + ui::sign_in_backup_name(kToday, 2));
}

TEST_F(SignIn, NothingToBackUpWritesNoFile) {
  build_guest_in(Locale::En);
  ASSERT_TRUE(reset_local_data(*store_).has_value());
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
  ASSERT_TRUE(app().items.empty() && app().daily_blocks.empty() && app().pending_outbox == 0);
  const auto account = sync_.add_account("sara@example.com");
  sign_in_by_phone(sync_.session_of(account.user_id));
  EXPECT_EQ(app().stage, ui::AppStage::Main);
  EXPECT_FALSE(std::filesystem::exists(backup(1)));
  EXPECT_FALSE(app().notice.has_value());
}

TEST_F(SignIn, QueuedWorkWithoutRecordsIsBackedUpButNamesNoPlan) {
  build_guest_in(Locale::En);
  ASSERT_TRUE(reset_local_data(*store_).has_value());
  // Only a deletion waits in the outbox.
  ASSERT_TRUE(delete_entity(*store_, "planner_items", "gone", deletion_marker("gone"), true, std::nullopt)
                  .has_value());
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
  const auto account = sync_.add_account("sara@example.com");
  sign_in_by_phone(sync_.session_of(account.user_id));
  EXPECT_EQ(app().stage, ui::AppStage::Main);
  EXPECT_TRUE(std::filesystem::exists(backup(1)));
  EXPECT_FALSE(app().notice.has_value());
}

// A save still waiting for a held file when a sign-in into another account succeeds belongs to
// the plan it was made in: it is in the backup, and neither in the account's plan nor on its
// service.
TEST_F(SignIn, ASaveWaitingAcrossASignInIsBackedUpAndNeverReachesTheNewAccount) {
  build_guest_in(Locale::En);
  const auto account = sync_.add_account("sara@example.com");
  sync_.put_record(account.user_id, "planner_items", "item-sara",
                   FakeSyncService::task_payload("item-sara", "Sara's own", kToday));
  hold_store_elsewhere();
  type_into(app().quick_capture_input, "Captured before signing in");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  std::thread release = release_store_after(std::chrono::milliseconds(300));
  sign_in_by_phone(sync_.session_of(account.user_id));
  release.join();
  harness_.run_until_parked();

  EXPECT_EQ(app().user.id, account.user_id);
  EXPECT_NE(read_file(backup(1)).find("Captured before signing in"), std::string::npos);
  auto titles = [](const std::vector<PlannerItem>& items) {
    std::set<std::string> out;
    for (const auto& i : items) out.insert(i.title);
    return out;
  };
  EXPECT_EQ(titles(app().items), (std::set<std::string>{"Sara's own"}));
  const auto stored = load_planner_items(*store_);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(titles(*stored), (std::set<std::string>{"Sara's own"}));
  for (const auto& [key, payload] : sync_.live_records(account.user_id)) {
    EXPECT_NE(payload.value("title", ""), "Captured before signing in");
  }
}

// Typed text refused in the guest's plan belongs to that plan: a sign-in into another account
// writes it into its backup, whose notice says it holds them, and none of it shows in, comes
// back into or is stored into the account's plan, whether by its form or by a close. The
// account's wrap-up shows its own notes.
class SignInWithDrafts : public SignIn, public ::testing::WithParamInterface<Locale> {
 protected:
  bool persian() const { return GetParam() == Locale::Fa; }
};

TEST_P(SignInWithDrafts, TheReplacedPlansDraftsGoIntoItsBackupOnly) {
  build_guest_in(GetParam());
  const auto account = sync_.add_account("sara@example.com");
  const std::string week = ui::wrapup_week_range(app()).first;
  WrapUp own;
  own.id = weekly_wrap_up_id(week);
  own.period_start_date = week;
  own.period_end_date = ui::wrapup_week_end(app(), week);
  own.wins_note = "Sara's wins";
  own.mood_score = 5;
  sync_.put_record(account.user_id, "wrap_ups", own.id, write_value(own));

  give_up_quickly();
  hold_store_elsewhere();
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.view = ui::MainView::WrapUp;
    ui::load_wrapup_draft(a, cx);
    set_input(a.wins_input, "Guest wins");
    a.wrapup_mood = 2;
    ui::save_weekly_wrapup(a, cx);
    set_input(a.quick_capture_input, "Guest line");
    ui::quick_capture_submit(a, cx);
  });
  harness_.run_until_parked();
  release_store();
  ASSERT_EQ(text_of(app().wins_input), "Guest wins");
  ASSERT_EQ(text_of(app().quick_capture_input), "Guest line");
  ASSERT_EQ(ui::drafts_kept(app()), 2u);

  sign_in_by_phone(sync_.session_of(account.user_id));
  ASSERT_EQ(app().user.id, account.user_id);
  EXPECT_EQ(ui::drafts_kept(app()), 0u);
  EXPECT_EQ(text_of(app().quick_capture_input), "");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::load_wrapup_draft(a, cx); });
  EXPECT_EQ(text_of(app().wins_input), "Sara's wins");
  EXPECT_EQ(app().wrapup_mood, 5);
  const std::string saved = read_file(backup(1));
  const auto drafts = Json::parse(saved).at("unsavedDrafts");
  ASSERT_EQ(drafts.size(), 2u);
  EXPECT_EQ(drafts[0].at("form"), "wrapUp");
  EXPECT_EQ(drafts[0].at("fields").at("wins"), "Guest wins");
  EXPECT_EQ(drafts[0].at("fields").at("mood"), "2");
  EXPECT_EQ(drafts[1].at("form"), "quickCapture");
  EXPECT_EQ(drafts[1].at("fields").at("title"), "Guest line");
  EXPECT_EQ(app().notice,
            ui::fill_text(ui::kEarlierPlanAndDraftsSaved.pick(persian()), backup(1).filename().string()));

  // A close stores nothing of them, and nothing of them reached the store or the service.
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    a.close_window = [&closes] { ++closes; };
    ui::request_close(a, cx);
  });
  harness_.run_until_parked();
  EXPECT_EQ(closes, 1);
  const auto items = load_planner_items(*store_);
  ASSERT_TRUE(items.has_value());
  for (const auto& i : *items) EXPECT_NE(i.title, "Guest line");
  const auto reviews = load_wrap_ups(*store_);
  ASSERT_TRUE(reviews.has_value());
  ASSERT_EQ(reviews->size(), 1u);
  EXPECT_EQ(reviews->front().wins_note, "Sara's wins");
  for (const auto& [key, payload] : sync_.live_records(account.user_id)) {
    EXPECT_NE(payload.value("title", ""), "Guest line");
    EXPECT_NE(payload.value("winsNote", ""), "Guest wins");
  }
}

// A plan that held no record but typed text the store had refused: the backup holds that text
// alone, and the notice says where it went.
TEST_P(SignInWithDrafts, DraftsAloneAreBackedUpAndNamed) {
  build_guest_in(GetParam());
  ASSERT_TRUE(reset_local_data(*store_).has_value());
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
  ASSERT_TRUE(app().items.empty() && app().pending_outbox == 0);
  give_up_quickly();
  hold_store_elsewhere();
  act([](ui::VeltoApp& a, ui::AppContext& cx) {
    set_input(a.quick_capture_input, "Guest line");
    ui::quick_capture_submit(a, cx);
  });
  release_store();
  ASSERT_EQ(ui::drafts_kept(app()), 1u);

  sign_in_by_phone(sync_.session_of(sync_.add_account("sara@example.com").user_id));
  const Json saved = Json::parse(read_file(backup(1)));
  EXPECT_TRUE(saved.at("items").empty());
  ASSERT_EQ(saved.at("unsavedDrafts").size(), 1u);
  EXPECT_EQ(saved.at("unsavedDrafts")[0].at("fields").at("title"), "Guest line");
  EXPECT_EQ(app().notice,
            ui::fill_text(ui::kUnsavedDraftsSaved.pick(persian()), backup(1).filename().string()));
  EXPECT_EQ(app().notice_kind, ui::NoticeKind::SignInBackup);
}

INSTANTIATE_TEST_SUITE_P(Languages, SignInWithDrafts, ::testing::Values(Locale::En, Locale::Fa),
                         language_name);

// A save made while the sign-in's own store work waits (the old plan still shows) is made in the
// plan that is being replaced: it is refused rather than written into the new account's plan,
// and since it cannot come back into that plan the notice quotes it.
TEST_F(SignIn, ASaveMadeWhileTheSignInIsStoredIsRefusedNotGivenToTheNewAccount) {
  build_guest_in(Locale::En);
  const auto account = sync_.add_account("sara@example.com");
  std::promise<void> gate = hold_lane();
  fake_.script("POST", "/v1/auth/otp/verify",
               FakeAnswer::json(200, session_answer(sync_.session_of(account.user_id), Json::object())));
  type_into(app().phone_input, "09123456789");
  type_into(app().otp_input, "123456");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::verify_phone_otp(a, cx); });
  // The call answered; the sign-in's store work waits behind the held lane.
  ASSERT_TRUE(run_foreground_until([&] { return app().store_jobs == 1; }));
  EXPECT_TRUE(app().auth_busy);
  type_into(app().quick_capture_input, "Captured while signing in");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  gate.set_value();
  harness_.run_until_parked();

  EXPECT_EQ(app().user.id, account.user_id);
  EXPECT_FALSE(app().auth_busy);
  for (const auto& i : app().items) EXPECT_NE(i.title, "Captured while signing in");
  EXPECT_EQ(text_of(app().quick_capture_input), "");
  EXPECT_EQ(app().notice,
            ui::fill_text(ui::kDraftOfReplacedPlanNotice.en, "\u201CCaptured while signing in\u201D"));
  const auto stored = load_planner_items(*store_);
  ASSERT_TRUE(stored.has_value());
  for (const auto& i : *stored) EXPECT_NE(i.title, "Captured while signing in");
  EXPECT_TRUE(outbox().empty());
}

// A signed-in device holding a change it could not send: captured while the service was out of
// reach.
class UnsentWork : public SignIn {
 protected:
  void SetUp() override {
    SignIn::SetUp();
    build_signed_in();
    settle_start();
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
    // Out of reach: the push after the capture gets no answer.
    fake_.script("POST", "/v1/sync/push", FakeAnswer::closed());
    capture("Offline edit X");
    ASSERT_EQ(app().sync_status.failure() != nullptr, true);
  }

  void capture(const std::string& line) {
    type_into(app().quick_capture_input, line);
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  }
  std::optional<PlannerItem> local_item(const std::string& title) const {
    for (const auto& i : app().items) {
      if (i.title == title) return i;
    }
    return std::nullopt;
  }
  bool on_service(const std::string& user, const std::string& title) const {
    for (const auto& [key, payload] : sync_.live_records(user)) {
      if (key.first == "planner_items" && payload.value("title", "") == title) return true;
    }
    return false;
  }
};

// The service then ends the device's session, and a change is captured after the end.
class EndedSession : public UnsentWork {
 protected:
  void SetUp() override {
    UnsentWork::SetUp();
    if (HasFatalFailure()) return;
    // The account's other device ends this one's session; the next run is refused.
    ASSERT_TRUE(sync_.revoke_session(account_.session_id));
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::start_sync(a, cx, false); });
    ASSERT_TRUE(app().session_ended);
    ASSERT_EQ(app().notice, "Your session expired. Please sign in again.");
    capture("After the end");
    ASSERT_EQ(app().pending_outbox, 2);
    fake_.clear_log();
  }
};

TEST_F(EndedSession, ChangesMadeAfterTheEndAreQueuedForTheAccount) {
  const auto after = local_item("After the end");
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->owner_id, account_.user_id);
  std::set<std::string> queued;
  for (const auto& op : outbox()) queued.insert(op.entity_id);
  EXPECT_EQ(queued, (std::set<std::string>{local_item("Offline edit X")->id, after->id}));
  // Neither capture started a run that could only be refused.
  EXPECT_EQ(fake_.request_count(), 0u);
}

TEST_F(EndedSession, SigningInToTheSameAccountSendsTheQueueBeforeTheFullSync) {
  // Meanwhile the account's other device wrote an item.
  sync_.put_record(account_.user_id, "planner_items", "item-phone",
                   FakeSyncService::task_payload("item-phone", "From the phone", kToday));
  const auto renewed = sync_.add_session(account_.user_id);
  sign_in_by_phone(renewed);

  EXPECT_EQ(app().auth_message, "Signed in with phone ✓");
  EXPECT_FALSE(app().session_ended);
  EXPECT_TRUE(ui::acts_signed_in(app()));
  EXPECT_EQ(app().credentials->access_token, renewed.access_token);
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  // Both changes reached the account, the other device's item arrived, nothing waits.
  EXPECT_TRUE(on_service(account_.user_id, "Offline edit X"));
  EXPECT_TRUE(on_service(account_.user_id, "After the end"));
  EXPECT_TRUE(local_item("Offline edit X").has_value());
  EXPECT_TRUE(local_item("After the end").has_value());
  EXPECT_TRUE(local_item("From the phone").has_value());
  EXPECT_EQ(app().pending_outbox, 0);
  // The queue went out with the new session before the full pull; the plan never had to be
  // emptied, so no backup holds anything, and the notice of the ended session is gone.
  const auto log = fake_.requests();
  std::size_t push_at = log.size(), pull_at = log.size();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].path == "/v1/sync/push" && push_at == log.size()) push_at = i;
    if (log[i].path == "/v1/sync/pull" && pull_at == log.size()) pull_at = i;
  }
  ASSERT_LT(push_at, log.size());
  ASSERT_LT(pull_at, log.size());
  EXPECT_LT(push_at, pull_at);
  EXPECT_EQ(log[push_at].header("Authorization"), "Bearer " + renewed.access_token);
  EXPECT_NE(log[pull_at].query.find("cursor=0"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(backup(1)));
  EXPECT_FALSE(app().notice.has_value());
  // The ended session was not logged out again.
  EXPECT_TRUE(fake_.requests_to("POST", "/v1/auth/logout").empty());
}

TEST_F(EndedSession, SigningInToAnotherAccountBacksUpAndReplacesThePlan) {
  const auto other = sync_.add_account("other@example.com");
  sign_in_by_phone(sync_.session_of(other.user_id));

  EXPECT_EQ(app().user.id, other.user_id);
  EXPECT_FALSE(app().session_ended);
  EXPECT_FALSE(local_item("Offline edit X").has_value());
  EXPECT_FALSE(local_item("After the end").has_value());
  EXPECT_EQ(app().pending_outbox, 0);
  EXPECT_FALSE(on_service(other.user_id, "Offline edit X"));
  const std::string saved = read_file(backup(1));
  EXPECT_NE(saved.find("Offline edit X"), std::string::npos);
  EXPECT_NE(saved.find("After the end"), std::string::npos);
  EXPECT_EQ(app().notice, "Your earlier local plan was saved to " + ui::sign_in_backup_name(kToday, 1));
}

TEST_F(EndedSession, SignOutTakesTheSessionNoticeAway) {
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
  EXPECT_FALSE(app().notice.has_value());
  EXPECT_FALSE(app().session_ended);
  EXPECT_EQ(app().user.id, "guest-local");
  // A notice of something else stays through a sign-out.
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    ui::show_notice(a, "Calendar file (.ics) saved: /tmp/velto.ics", ui::NoticeKind::Done);
  });
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
  EXPECT_EQ(app().notice, "Calendar file (.ics) saved: /tmp/velto.ics");
}

// Or the device signs out with the change still unsent: the plan and the queued change stay,
// and signing in to the same account again, in the same run or after a restart, sends the
// change and keeps the plan: no backup, nothing emptied.
class SignedOutWithUnsentWork : public UnsentWork {
 protected:
  void SetUp() override {
    UnsentWork::SetUp();
    if (HasFatalFailure()) return;
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
    ASSERT_EQ(app().user.id, "guest-local");
    ASSERT_EQ(app().pending_outbox, 1);
    fake_.clear_log();
  }

  void expect_sent_and_kept() {
    sign_in_by_phone(sync_.add_session(account_.user_id));
    EXPECT_EQ(app().user.id, account_.user_id);
    EXPECT_TRUE(on_service(account_.user_id, "Offline edit X"));
    EXPECT_TRUE(local_item("Offline edit X").has_value());
    EXPECT_EQ(app().pending_outbox, 0);
    EXPECT_FALSE(std::filesystem::exists(backup(1)));
    EXPECT_FALSE(app().notice.has_value());
  }
};

TEST_F(SignedOutWithUnsentWork, SigningInToTheSameAccountSendsTheQueuedChange) { expect_sent_and_kept(); }

TEST_F(SignedOutWithUnsentWork, SigningInToTheSameAccountAfterARestartSendsItToo) {
  entity_ = {};
  build();
  harness_.run_until_parked();
  ASSERT_EQ(app().plan_account, account_.user_id);
  expect_sent_and_kept();
}

// Signed in with two of the account's items on the device, then signed out. What is done next
// is still the account's work: signing in to the same account again, in the same run or after a
// restart, sends all of it (a capture, a goal, an edit and a deletion) before its full sync.
class SignedOutWork : public SignIn {
 protected:
  void SetUp() override {
    SignIn::SetUp();
    build_signed_in();
    settle_start();
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
    sync_.put_record(account_.user_id, "planner_items", "item-finish",
                     FakeSyncService::task_payload("item-finish", "Errand to finish", kToday));
    sync_.put_record(account_.user_id, "planner_items", "item-drop",
                     FakeSyncService::task_payload("item-drop", "Errand to drop", kToday));
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::start_sync(a, cx, true); });
    ASSERT_TRUE(shown("item-finish") && shown("item-drop"));
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
    ASSERT_EQ(app().user.id, "guest-local");
    fake_.clear_log();
  }

  const PlannerItem* shown(std::string_view id) const {
    for (const auto& i : app().items) {
      if (i.id == id) return &i;
    }
    return nullptr;
  }

  // Captures a line, adds a goal, finishes one of the account's items and deletes the other;
  // gives the ids of the new item and the new goal.
  std::pair<std::string, std::string> work_while_signed_out() {
    const auto items_before = app().items;
    type_into(app().quick_capture_input, "Guest X");
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
    type_into(app().goal_title_input, "Guest goal");
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal(a, cx); });
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_done(a, cx, "item-finish"); });
    const PlannerItem drop = *shown("item-drop");
    act([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_item_editor(a, cx, drop); });
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::delete_item(a, cx); });
    std::pair<std::string, std::string> made;
    for (const auto& i : app().items) {
      if (i.title == "Guest X") made.first = i.id;
    }
    for (const auto& g : app().goals) {
      if (g.title == "Guest goal") made.second = g.id;
    }
    return made;
  }

  void expect_sent_to_the_same_account() {
    const auto [capture, goal] = work_while_signed_out();
    ASSERT_FALSE(capture.empty());
    ASSERT_FALSE(goal.empty());
    ASSERT_EQ(shown("item-drop"), nullptr);
    // Queued for the account the plan belongs to, the new records owned by it, and nothing
    // tried to reach the service without a session.
    std::set<std::tuple<std::string, std::string, std::string>> queued;
    for (const auto& op : outbox()) queued.emplace(op.entity_type, op.entity_id, op.operation);
    EXPECT_EQ(queued, (std::set<std::tuple<std::string, std::string, std::string>>{
                          {"planner_items", capture, "UPSERT"},
                          {"goals", goal, "UPSERT"},
                          {"planner_items", "item-finish", "UPSERT"},
                          {"planner_items", "item-drop", "DELETE"}}));
    EXPECT_EQ(shown(capture)->owner_id, account_.user_id);
    EXPECT_EQ(fake_.request_count(), 0u);

    sign_in_by_phone(sync_.add_session(account_.user_id));
    EXPECT_EQ(app().user.id, account_.user_id);
    const auto live = sync_.live_records(account_.user_id);
    const auto at = [&](const char* type, const std::string& id) {
      const auto found = live.find({type, id});
      return found == live.end() ? Json::object() : found->second;
    };
    EXPECT_EQ(at("planner_items", capture).value("title", ""), "Guest X");
    EXPECT_EQ(at("planner_items", capture).value("ownerId", ""), account_.user_id);
    EXPECT_EQ(at("goals", goal).value("title", ""), "Guest goal");
    EXPECT_EQ(at("goals", goal).value("ownerId", ""), account_.user_id);
    EXPECT_EQ(at("planner_items", "item-finish").value("status", ""), "done");
    EXPECT_FALSE(live.contains({"planner_items", "item-drop"}));
    // The plan stayed and took nothing back from the account that was undone here.
    EXPECT_NE(shown(capture), nullptr);
    EXPECT_EQ(shown("item-drop"), nullptr);
    EXPECT_EQ(shown("item-finish")->status, ItemStatus::Done);
    EXPECT_EQ(app().pending_outbox, 0);
    EXPECT_FALSE(std::filesystem::exists(backup(1)));
    EXPECT_FALSE(app().notice.has_value());
  }
};

TEST_F(SignedOutWork, SigningInToTheSameAccountSendsIt) { expect_sent_to_the_same_account(); }

TEST_F(SignedOutWork, SigningInToTheSameAccountAfterARestartSendsIt) {
  entity_ = {};
  build();
  settle_start();
  ASSERT_EQ(app().plan_account, account_.user_id);
  expect_sent_to_the_same_account();
}

// What a person reads of the daily blocks, here, in the account's schedule and on its other
// device, and the Daily Hours change of the tests below.
class AccountDailyHours : public SignIn {
 protected:
  using Hours = std::set<std::tuple<std::string, std::string, int32_t, int32_t>>;

  static Json schedule_json(const std::vector<DailyTimeBlock>& blocks) {
    return daily_blocks_to_value(blocks);
  }
  // What a person reads of the blocks: id, title and hours.
  static Hours hours(const std::vector<DailyTimeBlock>& blocks) {
    Hours out;
    for (const auto& b : blocks) out.emplace(b.id, b.title, b.start_minute, b.end_minute);
    return out;
  }
  static Hours hours(const Json& schedule) {
    auto blocks = daily_blocks_from_text(schedule.dump());
    EXPECT_TRUE(blocks.has_value());
    return blocks ? hours(*blocks) : Hours{};
  }
  Hours stored_hours() {
    auto stored = load_daily_blocks(*store_);
    EXPECT_TRUE(stored.has_value());
    return stored ? hours(*stored) : Hours{};
  }

  // In the daily-hours dialog: the last block removed and a block `added` added, then saved.
  Hours change_the_hours(const std::string& added = "Gym") {
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_daily_hours_modal(a, cx); });
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.daily_hours->blocks.pop_back(); });
    type_into(app().block_title_input, added);
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_daily_hours_block(a, cx); });
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::save_daily_hours_modal(a, cx); });
    return hours(app().daily_blocks);
  }

  // The account's other device signs in on a store of its own and runs its full sync.
  Hours other_device_hours() {
    OtherComputer other(sync_, account_.user_id, fake_.base_url());
    other.sync(true);
    return hours(other.daily_blocks());
  }
};

// Signed in with the account's two daily blocks on the device, then signed out. Daily hours
// changed from here on are the account's too: the same-account sign-in sends them as the
// account's schedule before its full sync reads the schedule back,
// so they stay on this device and reach the account's other one. Hours left alone give way to
// the account's schedule, whatever another device made of it meanwhile.
class SignedOutDailyHours : public AccountDailyHours {
 protected:
  void SetUp() override {
    SignIn::SetUp();
    build_signed_in();
    settle_start();
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
    // The account's blocks, as its records and as its schedule (as a registration leaves them).
    const std::vector<DailyTimeBlock> blocks = {
        new_daily_block(BlockKind::Study, "Morning study", {1, 2, 3}, 8 * 60, 10 * 60, 0),
        new_daily_block(BlockKind::Routine, "Evening walk", {4, 5}, 19 * 60, 20 * 60, 1)};
    for (const auto& b : blocks)
      sync_.put_record(account_.user_id, "daily_blocks", b.id, daily_block_to_value(b));
    sync_.set_schedule(account_.user_id, schedule_json(blocks));
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::start_sync(a, cx, true); });
    ASSERT_EQ(app().daily_blocks.size(), 2u);
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
    ASSERT_EQ(app().user.id, "guest-local");
    fake_.clear_log();
  }
};

TEST_F(SignedOutDailyHours, ChangedHoursReachTheAccountAndItsOtherDevice) {
  const Hours before = hours(app().daily_blocks);
  const Hours changed = change_the_hours();
  ASSERT_EQ(changed.size(), 2u);
  ASSERT_NE(changed, before);

  sign_in_by_phone(sync_.add_session(account_.user_id));
  EXPECT_EQ(app().user.id, account_.user_id);
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  EXPECT_EQ(hours(app().daily_blocks), changed);
  auto stored = load_daily_blocks(*store_);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(hours(*stored), changed);
  EXPECT_EQ(hours(sync_.schedule(account_.user_id)), changed);
  // The schedule went out before the full sync read it back.
  const auto log = fake_.requests();
  std::optional<std::size_t> sent_at, read_at;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].method == "PATCH" && log[i].path == "/v1/auth/me" && !sent_at) sent_at = i;
    if (log[i].path == "/v1/auth/me/schedule" && !read_at) read_at = i;
  }
  ASSERT_TRUE(sent_at && read_at);
  EXPECT_LT(*sent_at, *read_at);
  EXPECT_EQ(other_device_hours(), changed);
  EXPECT_EQ(app().pending_outbox, 0);
}

// A send the service refuses is no failed sync: the run ends before it reads the schedule, and
// the hours typed here stay until a later run sends them.
TEST_F(SignedOutDailyHours, ASendThatIsRefusedKeepsTheHoursForTheNextFullSync) {
  const Hours before = hours(app().daily_blocks);
  const Hours changed = change_the_hours();
  fake_.script("PATCH", "/v1/auth/me", FakeAnswer::json(500, R"({"error":"boom"})"));
  sign_in_by_phone(sync_.add_session(account_.user_id));
  EXPECT_EQ(app().user.id, account_.user_id);
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  EXPECT_TRUE(fake_.requests_to("GET", "/v1/auth/me/schedule").empty());
  EXPECT_EQ(hours(app().daily_blocks), changed);
  EXPECT_EQ(hours(sync_.schedule(account_.user_id)), before);

  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::start_sync(a, cx, true); });
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  EXPECT_EQ(hours(app().daily_blocks), changed);
  EXPECT_EQ(hours(sync_.schedule(account_.user_id)), changed);
}

TEST_F(SignedOutDailyHours, HoursLeftAloneTakeTheAccountsSchedule) {
  // Meanwhile the account's other device replaced both blocks: its records and its schedule.
  const DailyTimeBlock deep = new_daily_block(BlockKind::Focus, "Deep work", {1, 2}, 9 * 60, 11 * 60, 0);
  for (const auto& b : app().daily_blocks) sync_.delete_record(account_.user_id, "daily_blocks", b.id);
  sync_.put_record(account_.user_id, "daily_blocks", deep.id, daily_block_to_value(deep));
  const Json elsewhere = schedule_json({deep});
  sync_.set_schedule(account_.user_id, elsewhere);
  sign_in_by_phone(sync_.add_session(account_.user_id));
  EXPECT_EQ(app().user.id, account_.user_id);
  EXPECT_EQ(hours(app().daily_blocks), hours(elsewhere));
  EXPECT_EQ(hours(sync_.schedule(account_.user_id)), hours(elsewhere));
  EXPECT_TRUE(fake_.requests_to("PATCH", "/v1/auth/me").empty());
}

// An account whose daily blocks live only in its profile schedule: the service keeps no record
// of them, so the push of a block this device took from the schedule meets a conflict without
// a copy. The block the person kept stays here, in the account's schedule and on its other
// device, with the block added; the one removed goes. Signed in, and signed out then signed in
// again with the same account, in both languages.
class ScheduleOnlyAccount : public AccountDailyHours, public ::testing::WithParamInterface<Locale> {
 protected:
  void SetUp() override {
    AccountDailyHours::SetUp();
    build_signed_in();
    settle_start();
    const bool persian = GetParam() == Locale::Fa;
    with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = GetParam(); });
    std::vector<DailyTimeBlock> blocks = {
        new_daily_block(BlockKind::Study, persian ? "مطالعه صبح" : "Morning study", {1, 2, 3}, 8 * 60,
                        10 * 60, 0),
        new_daily_block(BlockKind::Routine, persian ? "پیاده‌روی عصر" : "Evening walk", {4, 5},
                        19 * 60, 20 * 60, 1)};
    for (auto& b : blocks) b.version = 1;
    sync_.set_schedule_only(account_.user_id, schedule_json(blocks));
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::start_sync(a, cx, true); });
    ASSERT_EQ(hours(app().daily_blocks), hours(blocks));
    fake_.clear_log();
  }

  std::string added_title() const { return GetParam() == Locale::Fa ? "ورزش" : "Gym"; }

  // The kept block and the added one everywhere the person or the account reads them.
  void expect_kept_and_added(const Hours& changed) {
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(hours(app().daily_blocks), changed);
    EXPECT_EQ(stored_hours(), changed);
    EXPECT_EQ(hours(sync_.schedule(account_.user_id)), changed);
    EXPECT_EQ(other_device_hours(), changed);
    EXPECT_EQ(app().pending_outbox, 0);
    // A second Daily Hours save starts from them.
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_daily_hours_modal(a, cx); });
    EXPECT_EQ(hours(app().daily_hours->blocks), changed);
  }
};

TEST_P(ScheduleOnlyAccount, ASavedScheduleKeepsTheBlocksLeftInIt) {
  const Hours changed = change_the_hours(added_title());
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  expect_kept_and_added(changed);
}

TEST_P(ScheduleOnlyAccount, HoursChangedWhileSignedOutKeepTheBlocksLeftInThem) {
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
  ASSERT_EQ(app().user.id, "guest-local");
  const Hours changed = change_the_hours(added_title());
  type_into(app().email_input, "sara@example.com");
  type_into(app().password_input, "secret");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::submit_email_auth(a, cx, false); });
  ASSERT_EQ(app().user.id, account_.user_id);
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  expect_kept_and_added(changed);
}

INSTANTIATE_TEST_SUITE_P(Languages, ScheduleOnlyAccount, ::testing::Values(Locale::En, Locale::Fa),
                         language_name);

// A sign-in into the plan's own account notes the account in the store again. When the store
// refuses that, the sign-in goes on and the notice says so, in the interface language.
class SameAccountStoreStep : public SignIn, public ::testing::WithParamInterface<Locale> {};

TEST_P(SameAccountStoreStep, FailureSaysSo) {
  const Locale locale = GetParam();
  build_signed_in();
  settle_start();
  with_app([locale](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = locale; });
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
  ASSERT_EQ(app().plan_account, account_.user_id);
  ASSERT_FALSE(app().notice.has_value());
  refuse_plan_account_notes();
  sign_in_by_phone(sync_.add_session(account_.user_id));
  EXPECT_EQ(app().user.id, account_.user_id);
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  ASSERT_TRUE(app().notice.has_value());
  const std::string_view text = ui::kSignedInAccountNotNoted.pick(locale != Locale::En);
  EXPECT_TRUE(app().notice->starts_with(text.substr(0, text.find("{}")))) << *app().notice;
  EXPECT_NE(app().notice->find("disk full"), std::string::npos) << *app().notice;
  EXPECT_TRUE(ui::notice_reports_failure(app()));
}

INSTANTIATE_TEST_SUITE_P(Languages, SameAccountStoreStep, ::testing::Values(Locale::En, Locale::Fa));

// The notice tells what the sign-in in hand did: the backup of the first sign-in goes with Sign
// Out, and signing in again to the same account (which writes none) names none.
TEST_F(SignIn, ABackupNoticeIsNewsOfItsOwnSignInOnly) {
  build_guest_in(Locale::En);
  const auto account = sync_.add_account("sara@example.com");
  sign_in_by_phone(sync_.session_of(account.user_id));
  ASSERT_EQ(app().notice, "Your earlier local plan was saved to " + ui::sign_in_backup_name(kToday, 1));

  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
  EXPECT_FALSE(app().notice.has_value());
  sign_in_by_phone(sync_.add_session(account.user_id));
  EXPECT_EQ(app().user.id, account.user_id);
  EXPECT_FALSE(std::filesystem::exists(backup(2)));
  EXPECT_FALSE(app().notice.has_value()) << *app().notice;
}

class SignInStops : public SignIn {
 protected:
  // Signs in by phone and checks that nothing but the message changed.
  void expect_sign_in_stops(std::string_view message_start) {
    const auto items = app().items;
    const auto stage = app().stage;
    const auto account = sync_.add_account("sara@example.com");
    const auto s = sync_.session_of(account.user_id);
    sign_in_by_phone(s);
    ASSERT_TRUE(app().auth_message.has_value());
    EXPECT_TRUE(app().auth_message->starts_with(message_start)) << *app().auth_message;
    EXPECT_EQ(app().user.id, "guest-local");
    EXPECT_FALSE(app().credentials.has_value());
    EXPECT_EQ(app().stage, stage);
    EXPECT_EQ(app().items, items);
    EXPECT_FALSE(app().auth_busy);
    auto stored = load_credentials(data_dir(), *protection_);
    EXPECT_TRUE(stored.has_value() && !stored->has_value());
    // The session the service made is ended.
    ASSERT_TRUE(fake_.wait_for_requests(2));
    const auto logouts = fake_.requests_to("POST", "/v1/auth/logout");
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_EQ(Json::parse(logouts[0].body).at("refreshToken"), s.refresh_token);
    EXPECT_TRUE(fake_.requests_to("GET", "/v1/sync/pull").empty());
  }
};

TEST_F(SignInStops, WhenTheBackupCannotBeWritten) {
  build_guest_in(Locale::En);
  // The data folder is a path below a regular file: nothing can be written there.
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.data_dir = data_dir() / "velto.db" / "inside"; });
  expect_sign_in_stops("Backup error: ");
}

TEST_F(SignInStops, SignInThatCannotClearTheDataLeavesTheRunningSessionsSyncCurrent) {
  build_signed_in();
  settle_start();
  const std::string user = account_.user_id;
  // The running session's sync refreshes its tokens and then waits for its page.
  sync_.expire_access_token(user);
  sync_.set_rotate_refresh_tokens(true);
  fake_.on("GET", "/v1/sync/pull", [this](const RecordedRequest& r) {
    FakeAnswer a = *sync_.answer(r);
    a.hold = true;
    return a;
  });
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::start_sync(a, cx, false); });
  ASSERT_TRUE(eventually([&] { return !fake_.requests_to("GET", "/v1/sync/pull").empty(); }));

  // A sign-in into another account meanwhile, whose emptying of the data fails.
  fail_record_writes();
  const auto other = sync_.add_account("other@example.com");
  fake_.script("POST", "/v1/auth/otp/verify",
               FakeAnswer::json(200, session_answer(sync_.session_of(other.user_id), Json::object())));
  type_into(app().phone_input, "09123456789");
  type_into(app().otp_input, "123456");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::verify_phone_otp(a, cx); });
  ASSERT_TRUE(eventually([&] {
    harness_.run_until_parked(std::chrono::milliseconds(50));
    return !app().auth_busy;
  }));
  ASSERT_TRUE(app().auth_message.has_value());
  EXPECT_TRUE(app().auth_message->starts_with("Could not clear local data: ")) << *app().auth_message;

  // The run ends as the running session's: its status and its refreshed tokens are kept.
  fake_.release();
  ASSERT_TRUE(harness_.run_until_parked());
  const auto now = sync_.session_of(user);
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  EXPECT_FALSE(app().sync_in_flight);
  EXPECT_EQ(app().user.id, user);
  ASSERT_TRUE(app().credentials.has_value());
  EXPECT_EQ(app().credentials->refresh_token, now.refresh_token);
  auto stored = load_credentials(data_dir(), *protection_);
  ASSERT_TRUE(stored.has_value() && stored->has_value());
  EXPECT_EQ((*stored)->refresh_token, now.refresh_token);
}

TEST_F(SignInStops, WhenTheLocalDataCannotBeCleared) {
  build_guest_in(Locale::En);
  fail_record_writes();
  expect_sign_in_stops("Could not clear local data: ");
  // The backup was written and stays.
  EXPECT_TRUE(std::filesystem::exists(backup(1)));
}

}  // namespace
}  // namespace velto::test
