// The one refresh of the profile load, and refreshes that overlap.

#include <thread>

#include "api/client/auth_calls.hpp"
#include "api/client/session_refresher.hpp"
#include "api_fixture.hpp"

namespace velto::test {
namespace {

// A refresh answer without sessionId. Its user "u2" differs from the "u1" of the /me answers, so
// each test can tell which answer a returned user came from.
const char* kRefreshed =
    R"({"accessToken":"at2","refreshToken":"rt2","user":{"id":"u2","displayName":"New"}})";

// A 200 from /v1/auth/me gives that user with no refreshed tokens after exactly one request. The
// extra "other" member does not stop the user being read.
TEST_F(ApiTest, CurrentUserWithoutRefresh) {
  fake.script("GET", "/v1/auth/me", FakeAnswer::json(200, R"({"user":{"id":"u1"},"other":1})"));
  auto out = fetch_current_user(client, "at", "rt", "s1");
  ASSERT_TRUE(out) << display(out.error());
  EXPECT_EQ(out->user.id, "u1");
  EXPECT_FALSE(out->refreshed);
  EXPECT_EQ(fake.request_count(), 1u);
}

// Each case scripts a 401 on /me and then a successful refresh. The user is taken from the refresh
// answer, and /me is not asked a second time.
TEST_F(ApiTest, CurrentUserRefreshesOnceOn401AndTakesTheRefreshedUser) {
  struct Case {
    const char* name;
    std::string refresh_answer;
    std::optional<std::string> given_session;
    std::optional<std::string> expected_session;
  };
  // The cases fix how the returned session id is chosen. A string sessionId in the refresh answer
  // replaces the given one, while a missing or null sessionId keeps whatever was given, including
  // none.
  const Case cases[] = {
      {"no sessionId in the answer keeps the given one", kRefreshed, "s1", "s1"},
      {"no sessionId anywhere", kRefreshed, std::nullopt, std::nullopt},
      {"a null sessionId keeps the given one",
       R"({"accessToken":"at2","refreshToken":"rt2","sessionId":null,"user":{"id":"u2"}})", "s1", "s1"},
      {"the answer's sessionId wins",
       R"({"accessToken":"at2","refreshToken":"rt2","sessionId":"s2","user":{"id":"u2"}})", "s1", "s2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is cleared for each case so the two-request count below covers only that case. Both
    // scripts are set again each time.
    fake.clear_log();
    fake.script("GET", "/v1/auth/me", FakeAnswer::json(401, R"({"error":"unauthorized"})"));
    fake.script("POST", "/v1/auth/refresh", FakeAnswer::json(200, c.refresh_answer));
    // Turns the owned optional string into the optional string_view the call takes. The view
    // points into `c`, which outlives the call.
    std::optional<std::string_view> given;
    if (c.given_session) given = *c.given_session;
    auto out = fetch_current_user(client, "at", "rt", given);
    ASSERT_TRUE(out) << display(out.error());
    EXPECT_EQ(out->user.id, "u2");
    ASSERT_TRUE(out->refreshed);
    EXPECT_EQ(out->refreshed->access_token, "at2");
    EXPECT_EQ(out->refreshed->refresh_token, "rt2");
    EXPECT_EQ(out->refreshed->session_id, c.expected_session);
    EXPECT_EQ(out->refreshed->user, out->user);
    auto log = fake.requests();
    ASSERT_EQ(log.size(), 2u);  // never a second request for the user
    EXPECT_EQ(log[0].path, "/v1/auth/me");
    EXPECT_EQ(log[1].path, "/v1/auth/refresh");
    // The refresh body holds only the refresh token that was given, and the request carries no
    // Authorization header.
    EXPECT_EQ(log[1].body, R"({"refreshToken":"rt"})");
    EXPECT_FALSE(log[1].has_header("Authorization"));
  }
}

// A token made only of spaces counts as blank. /me goes out without Authorization, and its 401
// still leads to a refresh.
TEST_F(ApiTest, CurrentUserWithABlankTokenGoesWithoutAuthorizationAndRefreshesOn401) {
  fake.script("GET", "/v1/auth/me", FakeAnswer::json(401, ""));
  fake.script("POST", "/v1/auth/refresh", FakeAnswer::json(200, kRefreshed));
  auto out = fetch_current_user(client, "   ", "rt", std::nullopt);
  ASSERT_TRUE(out) << display(out.error());
  auto log = fake.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_FALSE(log[0].has_header("Authorization"));
}

TEST_F(ApiTest, CurrentUserReturnsTheRefreshFailure) {
  fake.script("GET", "/v1/auth/me", FakeAnswer::json(401, R"({"error":"unauthorized","message":"first"})"));
  fake.script("POST", "/v1/auth/refresh", FakeAnswer::json(401, R"({"detail":"no"})"));
  auto out = fetch_current_user(client, "at", "rt", "s1");
  ASSERT_FALSE(out);
  // The error carries the refresh's status and a fixed message built from it. Neither the "first"
  // message of /me nor the "detail" of the refresh appears.
  EXPECT_EQ(out.error(), service_error(401, std::nullopt, "Session refresh failed (401)"));
  EXPECT_EQ(fake.request_count(), 2u);
}

// Only a 401 leads to a refresh. A 403, a success that does not decode as a user and a body cut
// off part-way each return their own error after a single request.
TEST_F(ApiTest, CurrentUserDoesNotRefreshOnOtherFailures) {
  struct Case {
    const char* name;
    FakeAnswer answer;
    ApiError expected;
  };
  FakeAnswer dropped = FakeAnswer::json(200, R"({"user":{"id":"u1"}})");
  dropped.drop_after = 5;
  const std::string url = fake.base_url() + "/v1/auth/me";
  const Case cases[] = {
      {"403", FakeAnswer::json(403, R"({"error":"forbidden"})"),
       service_error(403, "forbidden", "forbidden")},
      {"a success that is not a user", FakeAnswer::json(201, R"({"user":[]})"),
       service_error(200, "decode_error", "invalid length 0, expected struct VeltoUser with 13 elements")},
      {"a body dropped mid-way", dropped, transport_error(TransportError{TransportStage::Body, url, ""})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.clear_log();
    fake.script("GET", "/v1/auth/me", c.answer);
    auto out = fetch_current_user(client, "at", "rt", std::nullopt);
    ASSERT_FALSE(out);
    // Transport errors are compared only through their display text; the other errors are compared
    // in full.
    if (c.expected.is_transport()) {
      ASSERT_TRUE(out.error().is_transport());
      EXPECT_EQ(display(out.error()), display(c.expected));
    } else {
      EXPECT_EQ(out.error(), c.expected);
    }
    EXPECT_EQ(fake.request_count(), 1u);
  }
}

// Waits (bounded) until `n` callers share the refresh in flight for `token`.
bool wait_for_callers(const SessionRefresher& refresher, std::string_view token, std::size_t n) {
  // Polls once a millisecond up to 20000 times. A caller that never joins fails the test after at
  // least that long instead of hanging it.
  for (int i = 0; i < 20000; ++i) {
    if (refresher.callers(token) >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Thread a starts a refresh that the fake holds. Thread b's profile load gets a 401 and refreshes
// with the same token "rt". Only after the refresher counts two callers for "rt" is the fake
// released, and both must get the result of the single POST.
TEST_F(ApiTest, OverlappingRefreshesWithOneTokenShareOneRequest) {
  FakeAnswer held = FakeAnswer::json(200, kRefreshed);
  held.hold = true;
  fake.script("POST", "/v1/auth/refresh", held);

  ApiResult<AuthSessionResponse> first = std::unexpected(service_error(0, std::nullopt, ""));
  VeltoUser second_user;
  std::thread a([&] { first = refresh_session(client, "rt"); });
  // Waiting for the first request puts a's refresh in flight before b starts, so b can join it
  // instead of sending its own.
  ASSERT_TRUE(fake.wait_for_requests(1));
  // The profile load, on another copy of the client, finds its token refused meanwhile.
  fake.script("GET", "/v1/auth/me", FakeAnswer::json(401, ""));
  // b runs on a copy of the client while the wait below reads client.refresher, so the test passes
  // only if both copies use one refresher.
  ApiClient copy = client;
  std::thread b([&] {
    auto out = fetch_current_user(copy, "at", "rt", std::nullopt);
    if (out) second_user = out->user;
  });
  // Releasing before both callers are counted could let b start its own refresh after a's had
  // landed, and the single-POST count would no longer test sharing.
  ASSERT_TRUE(wait_for_callers(*client.refresher, "rt", 2));
  fake.release();
  a.join();
  b.join();

  ASSERT_TRUE(first) << display(first.error());
  EXPECT_EQ(first->access_token, "at2");
  EXPECT_EQ(second_user.id, "u2");
  EXPECT_EQ(fake.requests_to("POST", "/v1/auth/refresh").size(), 1u);

  // Once it has landed, a new refresh sends a new request.
  fake.script("POST", "/v1/auth/refresh", FakeAnswer::json(200, kRefreshed));
  ASSERT_TRUE(refresh_session(client, "rt"));
  EXPECT_EQ(fake.requests_to("POST", "/v1/auth/refresh").size(), 2u);
}

// While a's refresh for "rt-a" is held, a refresh for "rt-b" is answered at once with its own 409.
// That shows it neither waited for a nor shared a's result.
TEST_F(ApiTest, RefreshesWithDifferentTokensDoNotWaitForEachOther) {
  FakeAnswer held = FakeAnswer::json(200, kRefreshed);
  held.hold = true;
  fake.script("POST", "/v1/auth/refresh", held);
  std::thread a([&] { (void)refresh_session(client, "rt-a"); });
  ASSERT_TRUE(fake.wait_for_requests(1));
  fake.script("POST", "/v1/auth/refresh", FakeAnswer::json(409, R"({"error":"other"})"));
  auto b = refresh_session(client, "rt-b");  // answered while the first is still held
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().code(), "other");
  fake.release();
  a.join();
  EXPECT_EQ(fake.requests_to("POST", "/v1/auth/refresh").size(), 2u);
}

// logout returns nothing to check. A 500 with a non-JSON body and an address other than the fake's
// both return normally, and only the first reaches the fake.
TEST_F(ApiTest, LogoutNeverFails) {
  fake.script("POST", "/v1/auth/logout", FakeAnswer::json(500, "<html>"));
  logout(client, "rt");
  ApiClient nowhere = client_for("http://127.0.0.1:1");
  logout(nowhere, "rt");
  EXPECT_EQ(fake.request_count(), 1u);
}

}  // namespace
}  // namespace velto::test
