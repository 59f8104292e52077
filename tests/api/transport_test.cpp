// Transport failures and their texts, redirects, and TLS against the HTTPS fake.

#include <atomic>
#include <thread>

#include "api/client/auth_calls.hpp"
#include "api/client/profile_calls.hpp"
#include "api_fixture.hpp"
#include "support/scoped_env.hpp"

namespace velto::test {
namespace {

const char* kOtp = R"({"ok":true,"phone":"0912","expiresInSec":120})";

std::string otp_failure(const ApiClient& client) {
  auto out = request_otp(client, "0912");
  if (out) return "success";
  EXPECT_TRUE(out.error().is_transport());
  EXPECT_FALSE(out.error().status());
  EXPECT_FALSE(out.error().code());
  return display(out.error());
}

TEST(Transport, RefusedConnection) {
  int port = 0;
  {
    FakeService gone;
    port = gone.port();
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  ApiClient client = client_for(base);
  EXPECT_EQ(otp_failure(client), "error sending request for url (" + base + "/v1/auth/otp/request)");
}

TEST(Transport, BaseUrlsThatAreNotUrlsFailEveryRequestAsBuilderErrors) {
  for (const char* base :
       {"not a url", "127.0.0.1:8080", "ftp://127.0.0.1", "http://exa mple.com", "http://x/ "}) {
    SCOPED_TRACE(base);
    ApiClient client = client_for(base);
    EXPECT_EQ(otp_failure(client), "builder error");
    EXPECT_EQ(api_error_display_text(request_otp(client, "0912").error(), true), "builder error");
  }
}

TEST_F(ApiTest, RedirectLoopStopsAfterTenRedirects) {
  fake.redirect_loop("/v1/auth/otp/request");
  EXPECT_EQ(otp_failure(client),
            "error following redirect for url (" + fake.base_url() + "/v1/auth/otp/request)");
  EXPECT_EQ(fake.request_count(), 11u);  // the request and ten redirects
}

TEST_F(ApiTest, RedirectsAreFollowed) {
  fake.script("POST", "/v1/auth/otp/request", FakeAnswer::redirect(307, "/v2/otp"));
  fake.script("POST", "/v2/otp", FakeAnswer::json(200, kOtp));
  auto out = request_otp(client, "0912");
  ASSERT_TRUE(out) << display(out.error());
  auto log = fake.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].body, R"({"phone":"0912"})");
}

TEST_F(ApiTest, BodyDroppedMidway) {
  FakeAnswer answer = FakeAnswer::json(200, kOtp);
  answer.drop_after = 10;
  fake.script("POST", "/v1/auth/otp/request", answer);
  EXPECT_EQ(otp_failure(client),
            "request or response body error for url (" + fake.base_url() + "/v1/auth/otp/request)");
}

TEST_F(ApiTest, TimeOutBeforeTheAnswer) {
  ApiClient impatient = client_for(fake.base_url(), std::chrono::milliseconds(300));
  FakeAnswer held = FakeAnswer::json(200, kOtp);
  held.hold = true;
  fake.script("POST", "/v1/auth/otp/request", held);
  EXPECT_EQ(otp_failure(impatient),
            "error sending request for url (" + fake.base_url() + "/v1/auth/otp/request)");
  fake.release();
}

TEST_F(ApiTest, TimeOutWhileTheBodyIsRead) {
  ApiClient impatient = client_for(fake.base_url(), std::chrono::milliseconds(300));
  FakeAnswer stalled = FakeAnswer::json(200, kOtp);
  stalled.stall_after = 10;
  fake.script("POST", "/v1/auth/otp/request", stalled);
  EXPECT_EQ(otp_failure(impatient),
            "request or response body error for url (" + fake.base_url() + "/v1/auth/otp/request)");
  fake.release();
}

TEST(Transport, UserNameAndPasswordOfTheBaseUrlStayOutOfTheText) {
  ApiClient client = client_for("http://user:secret@127.0.0.1:1");
  EXPECT_EQ(otp_failure(client), "error sending request for url (http://127.0.0.1:1/v1/auth/otp/request)");
}

TEST(Https, TheTestAuthorityIsTrustedOnlyThroughSslCertFileOrDir) {
  FakeService fake(FakeService::Scheme::Https);
  fake.script("POST", "/v1/auth/otp/request", FakeAnswer::json(200, kOtp));
  fake.script("POST", "/v1/auth/otp/request", FakeAnswer::json(200, kOtp));
  {
    ScopedEnv file("SSL_CERT_FILE", fake.ca_file().string());
    ScopedEnv dir("SSL_CERT_DIR", nullptr);
    ApiClient client = client_for(fake.base_url());
    auto out = request_otp(client, "0912");
    ASSERT_TRUE(out) << display(out.error());
  }
  {
    ScopedEnv file("SSL_CERT_FILE", nullptr);
    ScopedEnv dir("SSL_CERT_DIR", nullptr);
    ApiClient client = client_for(fake.base_url());
    EXPECT_EQ(otp_failure(client),
              "error sending request for url (" + fake.base_url() + "/v1/auth/otp/request)");
  }
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST(Https, ARedirectFromHttpsToHttpIsRefused) {
  FakeService secure(FakeService::Scheme::Https);
  FakeService plain;
  ScopedEnv file("SSL_CERT_FILE", secure.ca_file().string());
  secure.script("POST", "/v1/auth/otp/request",
                FakeAnswer::redirect(307, plain.base_url() + "/v1/auth/otp/request"));
  plain.script("POST", "/v1/auth/otp/request", FakeAnswer::json(200, kOtp));
  ApiClient client = client_for(secure.base_url());
  EXPECT_EQ(otp_failure(client),
            "error following redirect for url (" + secure.base_url() + "/v1/auth/otp/request)");
  EXPECT_EQ(plain.request_count(), 0u);
}

TEST(Https, ARedirectBackToHttpAfterAnHttpsHopIsRefused) {
  FakeService secure(FakeService::Scheme::Https);
  FakeService plain;
  ScopedEnv file("SSL_CERT_FILE", secure.ca_file().string());
  plain.script("GET", "/start.png", FakeAnswer::redirect(302, secure.base_url() + "/hop.png"));
  secure.script("GET", "/hop.png", FakeAnswer::redirect(302, plain.base_url() + "/end.png"));
  ApiClient client = client_for(plain.base_url());
  auto out = download_avatar(client, "/start.png");
  ASSERT_FALSE(out);
  EXPECT_EQ(display(out.error()), "error following redirect for url (" + plain.base_url() + "/start.png)");
  EXPECT_EQ(plain.requests_to("GET", "/end.png").size(), 0u);
  EXPECT_EQ(secure.request_count(), 1u);
}

}  // namespace
}  // namespace velto::test

namespace velto::test {
namespace {

TEST_F(ApiTest, CopiesOfOneClientWorkFromManyThreadsAtOnce) {
  fake.on("POST", "/v1/auth/otp/request", [](const RecordedRequest&) { return FakeAnswer::json(200, kOtp); });
  std::vector<std::thread> threads;
  std::atomic<int> successes{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([copy = client, &successes] {
      for (int i = 0; i < 5; ++i) {
        if (request_otp(copy, "0912")) ++successes;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(successes.load(), 40);
  EXPECT_EQ(fake.request_count(), 40u);
}

}  // namespace
}  // namespace velto::test

#include "api/client/assistant_calls.hpp"
#include "api/sync/sync_run.hpp"

namespace velto::test {
namespace {

// A service that keeps its connections alive, as real ones do: a kept-alive connection can
// close just as the next request goes out on it.
class KeptAliveService : public ::testing::Test {
 protected:
  FakeService fake{FakeService::Scheme::Http, FakeService::Connections::KeepAlive};
  ApiClient client = client_for(fake.base_url());

  // One answered request, so that its connection waits in the pool for the next one.
  void leave_a_connection_open() {
    fake.script("GET", "/v1/ai/assistant/status", FakeAnswer::json(200, R"({"remaining":1})"));
    (void)assistant_status(client, "device-1", std::nullopt);
  }
};

const char* kOnceUser = R"({"id":"user-1","displayName":"Sara"})";
const char* kOnceSession = R"({"accessToken":"a","refreshToken":"r","user":{"id":"user-1"}})";

// Every call but the sync's rounds goes out once: when the connection closes before any
// answer byte, the call fails as a transport error, and the service saw it once. (A second
// sending would be answered below: a registration as an existing e-mail, a profile read with
// the user.)
TEST_F(KeptAliveService, ACallWhoseConnectionClosesUnansweredFailsAndWentOutOnce) {
  struct Case {
    const char* method;
    std::string path;
    FakeAnswer second;
    std::function<std::optional<ApiError>()> call;
  };
  auto error_of = [](const auto& result) -> std::optional<ApiError> {
    if (result) return std::nullopt;
    return result.error();
  };
  const std::vector<DailyTimeBlock> no_blocks;
  AssistantChatRequest chat;
  chat.message = "hi";
  const Case cases[] = {
      {"POST", "/v1/auth/register", FakeAnswer::json(409, R"({"error":"email_exists"})"),
       [&] {
         return error_of(login_or_register(client, true, "a@b.c", "secret1", "Sara", "device-1",
                                           ThemeStyle::Playful, std::nullopt, no_blocks));
       }},
      {"POST", "/v1/auth/login", FakeAnswer::json(200, kOnceSession),
       [&] {
         return error_of(login_or_register(client, false, "a@b.c", "secret1", std::nullopt, "device-1",
                                           ThemeStyle::Playful, std::nullopt, no_blocks));
       }},
      {"GET", "/v1/auth/me", FakeAnswer::json(200, kOnceUser),
       [&] { return error_of(fetch_current_user(client, "access", "refresh", std::nullopt)); }},
      {"POST", "/v1/auth/otp/request", FakeAnswer::json(200, kOtp),
       [&] { return error_of(request_otp(client, "0912")); }},
      {"POST", "/v1/auth/otp/verify", FakeAnswer::json(200, kOnceSession),
       [&] { return error_of(verify_otp(client, "0912", "123456", "device-1", std::nullopt)); }},
      {"POST", "/v1/auth/refresh", FakeAnswer::json(200, kOnceSession),
       [&] { return error_of(refresh_session(client, "refresh")); }},
      {"PATCH", "/v1/auth/me", FakeAnswer::json(200, kOnceUser),
       [&] {
         ProfileChanges changes;
         changes.display_name = "Sara";
         return error_of(update_profile(client, "access", "device-1", changes));
       }},
      {"POST", "/v1/auth/me/avatar", FakeAnswer::json(200, kOnceUser),
       [&] { return error_of(upload_avatar(client, "access", "data:image/png;base64,AA==")); }},
      {"DELETE", "/v1/auth/me/avatar", FakeAnswer::json(200, kOnceUser),
       [&] { return error_of(remove_avatar(client, "access")); }},
      {"GET", "/v1/auth/sessions", FakeAnswer::json(200, R"({"sessions":[],"maxConcurrentSessions":2})"),
       [&] { return error_of(list_active_sessions(client, "access")); }},
      {"DELETE", "/v1/auth/sessions/s-2", FakeAnswer::json(200, "{}"),
       [&] { return error_of(revoke_session(client, "access", "s-2")); }},
      {"POST", "/v1/ai/assistant/chat", FakeAnswer::json(200, R"({"reply":"hello"})"),
       [&] { return error_of(assistant_chat(client, "access", chat)); }},
      {"GET", "/photos/me.png", FakeAnswer::json(200, "png"),
       [&] { return error_of(download_avatar(client, "/photos/me.png")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    leave_a_connection_open();
    fake.clear_log();
    fake.script(c.method, c.path, FakeAnswer::closed());
    fake.script(c.method, c.path, c.second);
    const auto error = c.call();
    if (!error) {
      ADD_FAILURE() << "the call succeeded";
      continue;
    }
    EXPECT_TRUE(error->is_transport()) << display(*error);
    EXPECT_EQ(display(*error), "error sending request for url (" + fake.base_url() + c.path + ")");
    EXPECT_EQ(fake.requests_to(c.method, c.path).size(), 1u);
    EXPECT_EQ(fake.request_count(), 1u);  // no refresh either
  }
}

std::string pull_answer(int next) {
  return R"({"changes":[],"nextCursor":")" + std::to_string(next) + R"(","hasMore":false})";
}

// The sync's rounds keep one connection, and a round whose kept-alive connection closes
// unanswered goes out again (the service takes a pull or a pushed operation twice without harm).
TEST_F(KeptAliveService, SyncRoundsShareAConnectionAndGoAgainWhenItClosesUnanswered) {
  for (int round = 1; round <= 3; ++round) {
    fake.script("GET", "/v1/sync/pull", FakeAnswer::json(200, pull_answer(round)));
    auto pulled = sync_pull(client, "access", round - 1, 100);
    ASSERT_TRUE(pulled) << display(pulled.error());
  }
  auto rounds = fake.requests_to("GET", "/v1/sync/pull");
  ASSERT_EQ(rounds.size(), 3u);
  EXPECT_EQ(rounds[0].connection_request, 1);
  EXPECT_EQ(rounds[1].connection_request, 2);
  EXPECT_EQ(rounds[2].connection_request, 3);

  fake.clear_log();
  fake.script("GET", "/v1/sync/pull", FakeAnswer::closed());
  fake.script("GET", "/v1/sync/pull", FakeAnswer::json(200, pull_answer(4)));
  auto pulled = sync_pull(client, "access", 3, 100);
  ASSERT_TRUE(pulled) << display(pulled.error());
  EXPECT_EQ(pulled->next_cursor, "4");
  EXPECT_EQ(fake.requests_to("GET", "/v1/sync/pull").size(), 2u);

  fake.clear_log();
  fake.script("POST", "/v1/sync/push", FakeAnswer::closed());
  fake.script("POST", "/v1/sync/push", FakeAnswer::json(200, R"({"accepted":[],"conflicts":[]})"));
  auto pushed = sync_push(client, "access", "device-1", {});
  ASSERT_TRUE(pushed) << display(pushed.error());
  const auto pushes = fake.requests_to("POST", "/v1/sync/push");
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_EQ(pushes[0].body, pushes[1].body);
}

// A connection the service closes unanswered on its first request is no kept-alive one:
// a sync round fails there like any call.
TEST_F(ApiTest, ARoundOnAFreshConnectionClosedUnansweredFails) {
  fake.script("GET", "/v1/sync/pull", FakeAnswer::closed());
  fake.script("GET", "/v1/sync/pull", FakeAnswer::json(200, pull_answer(1)));
  auto pulled = sync_pull(client, "access", 0, 100);
  ASSERT_FALSE(pulled);
  EXPECT_TRUE(pulled.error().is_transport());
  EXPECT_EQ(fake.requests_to("GET", "/v1/sync/pull").size(), 1u);
}

}  // namespace
}  // namespace velto::test
