// The background jobs against the fake service: what each sends, that they run side by side
// on the framework's background executor, run once, let go of their inputs, and that a result
// whose entity is gone is dropped.

#include "api/jobs/api_jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "api/client/api_client.hpp"
#include "support/fake_service.hpp"
#include "ui/framework/testing.hpp"

namespace velto {
namespace {

using test::FakeAnswer;
using test::FakeService;
using test::RecordedRequest;

// Points a client at the fake's base URL. A failed build is recorded as a test failure, showing
// its full error text.
ApiClient client_for(const FakeService& fake) {
  auto client = api_client_build(fake.base_url());
  if (!client) ADD_FAILURE() << client.error().full_text();
  return std::move(*client);
}

// Parsing the recorded body lets tests look up single fields instead of comparing raw text.
JsonValue body_of(const RecordedRequest& request) { return JsonValue::parse(request.body); }

// Keys are collected in the object's own iteration order, so the vector comparisons below check
// field order as well as which fields are present.
std::vector<std::string> keys_of(const JsonValue& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// One block, used wherever a job needs a non-empty daily list.
DailyTimeBlock sample_block() {
  DailyTimeBlock block;
  block.id = "block-1";
  block.title = "Work";
  block.start_minute = 540;
  block.end_minute = 1020;
  return block;
}

// Each job runs on this thread here; what reaches the service is the point.
class JobRequests : public ::testing::Test {
 protected:
  // Clears the log, runs the job on this thread, and returns the only request it produced; the
  // job's result is discarded. If the log is empty, a default RecordedRequest is returned, so the
  // field checks fail rather than read past the end.
  template <class Job>
  RecordedRequest run_alone(Job job) {
    fake_.clear_log();
    (void)job();
    auto log = fake_.requests();
    EXPECT_EQ(log.size(), 1u);
    return log.empty() ? RecordedRequest{} : log.front();
  }

  FakeService fake_;
  // Members are built in declaration order, so fake_ exists (with its base URL) before client_for
  // reads it.
  ApiClient client_ = client_for(fake_);
};

TEST_F(JobRequests, SignInJobsSendTheirInputs) {
  auto otp = run_alone(verify_otp_job(client_, "09123456789", "123456", "win-device", ""));
  EXPECT_EQ(otp.path, "/v1/auth/otp/verify");
  EXPECT_FALSE(body_of(otp).contains("displayName")) << "an empty name stays out";
  EXPECT_EQ(body_of(otp)["code"], "123456");
  EXPECT_EQ(body_of(otp)["deviceId"], "win-device");

  // A non-empty name is sent as displayName.
  otp = run_alone(verify_otp_job(client_, "09123456789", "123456", "win-device", "Sara"));
  EXPECT_EQ(body_of(otp)["displayName"], "Sara");

  auto request = run_alone(request_otp_job(client_, "09123456789"));
  EXPECT_EQ(request.path, "/v1/auth/otp/request");
  EXPECT_EQ(body_of(request)["phone"], "09123456789");

  // The bool picks the endpoint: false logs in and true registers. Only registration is checked
  // for the name, the theme as lower-case text, and the block list.
  auto login = run_alone(login_or_register_job(client_, false, "a@b.c", "secret", "win-device", "",
                                               ThemeStyle::Classic, UseCase::Study, {sample_block()}));
  EXPECT_EQ(login.path, "/v1/auth/login");
  EXPECT_EQ(body_of(login)["email"], "a@b.c");
  EXPECT_EQ(body_of(login)["password"], "secret");

  auto reg = run_alone(login_or_register_job(client_, true, "a@b.c", "secret", "win-device", "Sara",
                                             ThemeStyle::Classic, UseCase::Study, {sample_block()}));
  EXPECT_EQ(reg.path, "/v1/auth/register");
  EXPECT_EQ(body_of(reg)["displayName"], "Sara");
  EXPECT_EQ(body_of(reg)["themeStyle"], "classic");
  EXPECT_EQ(body_of(reg)["dailyBlocks"].size(), 1u);

  // The single-request check in run_alone also shows that no refresh call follows a successful
  // fetch.
  auto me = run_alone(fetch_user_job(client_, "access-1", "refresh-1", "session-1"));
  EXPECT_EQ(me.method, "GET");
  EXPECT_EQ(me.path, "/v1/auth/me");
  EXPECT_EQ(me.header("Authorization"), "Bearer access-1");

  auto out = run_alone(logout_job(client_, "refresh-1"));
  EXPECT_EQ(out.path, "/v1/auth/logout");
  EXPECT_EQ(body_of(out)["refreshToken"], "refresh-1");
}

TEST_F(JobRequests, ProfileAndDeviceJobsSendTheirInputs) {
  auto name = run_alone(push_display_name_job(client_, "access-1", "win-device", "Sara"));
  EXPECT_EQ(name.method, "PATCH");
  EXPECT_EQ(name.header("Authorization"), "Bearer access-1");
  // The PATCH body holds exactly these two keys, in this order.
  EXPECT_EQ(keys_of(body_of(name)), (std::vector<std::string>{"deviceId", "displayName"}));

  auto profile =
      run_alone(push_profile_job(client_, "access-1", "win-device", UseCase::Study, ThemeStyle::Pinterest,
                                 std::vector<DailyTimeBlock>{sample_block()}));
  EXPECT_EQ(keys_of(body_of(profile)),
            (std::vector<std::string>{"deviceId", "useCase", "themeStyle", "dailyBlocks"}));
  // Each optional left empty is left out of the body, so only deviceId remains.
  profile = run_alone(
      push_profile_job(client_, "access-1", "win-device", std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(keys_of(body_of(profile)), (std::vector<std::string>{"deviceId"}));

  auto remove = run_alone(remove_avatar_job(client_, "access-1"));
  EXPECT_EQ(remove.method, "DELETE");
  EXPECT_EQ(remove.path, "/v1/auth/me/avatar");

  // The path is requested on the base URL as given, and the access token is not attached.
  auto download = run_alone(download_avatar_job(client_, "/files/photo.png"));
  EXPECT_EQ(download.method, "GET");
  EXPECT_EQ(download.path, "/files/photo.png");
  EXPECT_FALSE(download.has_header("Authorization"));

  auto list = run_alone(list_sessions_job(client_, "access-1"));
  EXPECT_EQ(list.path, "/v1/auth/sessions");
  EXPECT_EQ(list.header("Authorization"), "Bearer access-1");

  // The id is percent-encoded as one path segment: the space becomes %20 and the slash becomes
  // %2F, so the id cannot split the path.
  auto revoke = run_alone(revoke_session_job(client_, "access-1", "device session/1"));
  EXPECT_EQ(revoke.method, "DELETE");
  EXPECT_EQ(revoke.path, "/v1/auth/sessions/device%20session%2F1");
}

TEST_F(JobRequests, AssistantJobsWithoutSessionSendNoAuthorization) {
  auto status = run_alone(assistant_status_job(client_, "win-device", std::nullopt));
  EXPECT_EQ(status.path, "/v1/ai/assistant/status");
  // deviceId travels in the query string. The Authorization header is present only when an access
  // token is passed.
  EXPECT_EQ(status.query, "deviceId=win-device");
  EXPECT_FALSE(status.has_header("Authorization"));
  status = run_alone(assistant_status_job(client_, "win-device", "access-1"));
  EXPECT_EQ(status.header("Authorization"), "Bearer access-1");

  // Only message is checked in the body; the other fields fill out a full request. The two runs
  // differ only in the token.
  AssistantChatRequest chat;
  chat.message = "plan my week";
  chat.mode = AssistantMode::OrganizePlan;
  chat.today = "2026-12-13";
  chat.now = "09:30";
  chat.device_id = "win-device";
  chat.history = {{"user", "hi"}, {"assistant", "hello"}};
  chat.plan_snapshot = JsonValue{{"items", JsonValue::array()}};
  chat.conversation_id = "conv-1";
  auto sent = run_alone(assistant_chat_job(client_, chat, std::nullopt));
  EXPECT_EQ(sent.path, "/v1/ai/assistant/chat");
  EXPECT_FALSE(sent.has_header("Authorization"));
  EXPECT_EQ(body_of(sent)["message"], "plan my week");
  sent = run_alone(assistant_chat_job(client_, chat, "access-1"));
  EXPECT_EQ(sent.header("Authorization"), "Bearer access-1");
}

// An error answer comes back as the call's ApiError, whose display text the user sees.
TEST_F(JobRequests, ErrorAnswerComesBackAsItsDisplayText) {
  // The 403 body carries the service's code and both messages. The job's ApiError keeps all three.
  fake_.script(
      "GET", "/v1/auth/sessions",
      FakeAnswer::json(403, R"({"error":"forbidden","message":"دسترسی ندارید","messageEn":"No access"})"));
  auto job = list_sessions_job(client_, "access-1");
  auto result = job();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code(), "forbidden");
  EXPECT_EQ(api_error_display_text(result.error(), false), "No access");
  EXPECT_EQ(api_error_display_text(result.error(), true), "دسترسی ندارید");
}

TEST_F(JobRequests, InputsAreReleasedBeforeTheResultComesBack) {
  // use_count counts the holders of the shared HTTP client. Making the job adds exactly one, and
  // running it must drop that copy while the job object still exists.
  const long before = client_.http_client.use_count();
  auto job = list_sessions_job(client_, "access-1");
  EXPECT_EQ(client_.http_client.use_count(), before + 1);
  EXPECT_TRUE(job.holds_inputs());
  auto result = job();  // the job itself is still alive here
  EXPECT_FALSE(job.holds_inputs());
  EXPECT_TRUE(job.finished());
  EXPECT_EQ(client_.http_client.use_count(), before);
}

TEST(JobDeath, SecondRunEndsTheProcess) {
  // The threadsafe style runs the death statement in a freshly executed child process instead of a
  // plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first run's failed result is ignored. Only the second call must end the process, and its
  // message must name the job.
  EXPECT_DEATH(
      {
        auto client = api_client_build("http://127.0.0.1:9");  // nothing listens: the first run fails fast
        auto job = list_sessions_job(std::move(*client), "access-1");
        (void)job();
        (void)job();
      },
      "list_sessions_job was run a second time");
}

// --- On the framework's background executor ---

struct Holder {
  // Counts the callbacks that have run.
  int answers = 0;
  // Records, in arrival order, whether each result succeeded.
  std::vector<bool> ok;
};

class JobsOnExecutor : public ::testing::Test {
 protected:
  // Each held answer is queued for the sessions path and is not sent until release() is called.
  void hold_answers(int count) {
    for (int i = 0; i < count; ++i) {
      FakeAnswer answer = FakeAnswer::json(200, R"({"sessions":[],"maxConcurrentSessions":3})");
      answer.hold = true;
      fake_.script("GET", "/v1/auth/sessions", answer);
    }
  }
  // Starts count jobs inside one update. Each result is handed back to the entity on the UI side
  // through its callback.
  void start(const ui::Entity<Holder>& holder, int count) {
    holder.update([&](Holder&, ui::Context<Holder>& cx) {
      for (int i = 0; i < count; ++i) {
        cx.spawn_background(list_sessions_job(client_, "access-1"),
                            [](Holder& h, ApiResult<ActiveSessionsResponse> result, ui::Context<Holder>&) {
                              ++h.answers;
                              h.ok.push_back(result.has_value());
                            });
      }
    });
  }

  ui::TestApp t_;
  FakeService fake_;
  ApiClient client_ = client_for(fake_);
};

// The fake holds every answer until all requests have arrived, so they can only all arrive when
// the jobs run at the same time.
TEST_F(JobsOnExecutor, TwoJobsStartedBackToBackRunTogether) {
  hold_answers(2);
  auto holder = t_.app().new_entity(Holder{});
  start(holder, 2);
  // This is true only if both requests arrived within ten seconds while no answer had been sent.
  // release lets the answers out, and run_until_parked delivers the callbacks.
  EXPECT_TRUE(fake_.wait_for_requests(2, std::chrono::seconds(10)));
  fake_.release();
  ASSERT_TRUE(t_.run_until_parked());
  EXPECT_EQ(holder.read().answers, 2);
  EXPECT_EQ(holder.read().ok, (std::vector<bool>{true, true}));
}

// With eight held answers, all eight jobs must be in flight together before any answer returns.
TEST_F(JobsOnExecutor, EightJobsAreInFlightAtOnce) {
  hold_answers(8);
  auto holder = t_.app().new_entity(Holder{});
  start(holder, 8);
  EXPECT_TRUE(fake_.wait_for_requests(8, std::chrono::seconds(10)));
  fake_.release();
  ASSERT_TRUE(t_.run_until_parked());
  EXPECT_EQ(holder.read().answers, 8);
}

TEST_F(JobsOnExecutor, ResultForAGoneEntityIsDropped) {
  hold_answers(1);
  // The counter lives in a shared pointer captured by the callback, so it outlives the entity and
  // can still be read afterwards.
  auto called = std::make_shared<std::atomic<int>>(0);
  {
    auto holder = t_.app().new_entity(Holder{});
    holder.update([&](Holder&, ui::Context<Holder>& cx) {
      cx.spawn_background(
          list_sessions_job(client_, "access-1"),
          [called](Holder&, ApiResult<ActiveSessionsResponse>, ui::Context<Holder>&) { ++*called; });
    });
    ASSERT_TRUE(fake_.wait_for_requests(1));
  }  // the only handle goes while the call is in flight
  // The answer now arrives after the entity is gone, so the callback must never run, and the count
  // stays 0.
  fake_.release();
  ASSERT_TRUE(t_.run_until_parked());
  EXPECT_EQ(called->load(), 0);
}

// Sign-out's logout: started, never awaited; it still reaches the service.
TEST_F(JobsOnExecutor, DetachedLogoutReachesTheServiceUnawaited) {
  // The held 500 answer makes the job fail. Nothing waits for it, yet the request must still be
  // sent.
  FakeAnswer held = FakeAnswer::json(500, R"({"error":"server_error"})");
  held.hold = true;
  fake_.script("POST", "/v1/auth/logout", held);
  t_.app().spawn_detached(logout_job(client_, "refresh-1"));
  ASSERT_TRUE(fake_.wait_for_requests(1));
  // The UI thread is free while the service has not answered.
  t_.app().run_pending();
  // The body is checked before release, while the request is still waiting for its answer.
  EXPECT_EQ(body_of(fake_.requests_to("POST", "/v1/auth/logout").at(0))["refreshToken"], "refresh-1");
  fake_.release();
  // After release the app must come to rest, which means the detached job has finished.
  ASSERT_TRUE(t_.run_until_parked());
}

}  // namespace
}  // namespace velto
