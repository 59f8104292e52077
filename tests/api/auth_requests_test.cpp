// The exact requests of the sign-in and session calls.

#include "api/client/auth_calls.hpp"
#include "records/daily_time_block.hpp"
#include "request_table.hpp"

namespace velto::test {
namespace {

// The smallest sign-in answer: both tokens and a user with an id, which the judging rows show are
// all required. Sign-in, verify, refresh and logout rows are answered with it.
const char* kSession = R"({"accessToken":"at","refreshToken":"rt","user":{"id":"u1"}})";

// Two blocks spanning minutes 540 to 1020, which is 09:00 to 17:00. They share the title and hours
// and differ only in id and kind.
std::vector<DailyTimeBlock> two_blocks() {
  DailyTimeBlock a;
  a.id = "b1";
  a.title = "Work";
  a.kind = BlockKind::FixedWork;
  a.start_minute = 540;
  a.end_minute = 1020;
  DailyTimeBlock b = a;
  b.id = "b2";
  b.kind = BlockKind::Study;
  return {a, b};
}

// A POST row with a JSON body and no Authorization header. The headers are built after the body is
// stored so that content-length matches it.
RequestCase post_json(std::string name, std::function<bool(const ApiClient&)> call, std::string path,
                      std::string body) {
  RequestCase c{std::move(name), std::move(call), "POST", std::move(path), "", {}, std::move(body)};
  c.headers = expected_headers(true, &c.body);
  return c;
}

TEST_F(ApiTest, SignInAndRegistrationRequests) {
  // The expected dailyBlocks text comes from json_compact_text over the two blocks. The row
  // therefore expects the blocks sent in that compact form.
  const std::string blocks = json_compact_text(daily_blocks_to_value(two_blocks()));
  std::vector<RequestCase> rows = {
      post_json(
          "sign-in trims the e-mail, keeps the password as typed and ignores the registration values",
          [](const ApiClient& c) {
            // Signing in (false) sends only e-mail, password and device fields. The e-mail loses
            // its spaces and tab while the password keeps its spaces, and the name, theme, use
            // case and blocks do not appear.
            return login_or_register(c, false, "  ali@example.com \t", "  p w ", "Ali", "win-1",
                                     ThemeStyle::Classic, UseCase::Work, two_blocks())
                .has_value();
          },
          "/v1/auth/login",
          R"({"email":"ali@example.com","password":"  p w ","deviceId":"win-1","platform":"windows","appVersion":"1.0.0"})"),
      post_json(
          "registration with a blank name, no use case and no blocks",
          [](const ApiClient& c) {
            // Registering sends themeStyle and onboardingCompleted after appVersion. A
            // whitespace-only name, no use case and an empty block list each leave their key out.
            return login_or_register(c, true, "ali@example.com", "pw", "   ", "win-1", ThemeStyle::Pinterest,
                                     std::nullopt, {})
                .has_value();
          },
          "/v1/auth/register",
          R"({"email":"ali@example.com","password":"pw","deviceId":"win-1","platform":"windows","appVersion":"1.0.0","themeStyle":"pinterest","onboardingCompleted":true})"),
      post_json(
          "registration with everything ends with displayName, useCase, dailyBlocks",
          [](const ApiClient& c) {
            // With every value set, the keys after onboardingCompleted come as displayName,
            // useCase, dailyBlocks. The name is trimmed and the device id is sent untrimmed.
            return login_or_register(c, true, "ali@example.com", "pw", "  علی ", " win-1 ",
                                     ThemeStyle::Playful, UseCase::GeneralGoals, two_blocks())
                .has_value();
          },
          "/v1/auth/register",
          R"({"email":"ali@example.com","password":"pw","deviceId":" win-1 ","platform":"windows","appVersion":"1.0.0","themeStyle":"playful","onboardingCompleted":true,"displayName":"علی","useCase":"general_goals","dailyBlocks":)" +
              blocks + "}"),
      post_json(
          "registration without a display name",
          [](const ApiClient& c) {
            return login_or_register(c, true, "a@b.c", "pw", std::nullopt, "win-1", ThemeStyle::Classic,
                                     UseCase::Study, {})
                .has_value();
          },
          "/v1/auth/register",
          R"({"email":"a@b.c","password":"pw","deviceId":"win-1","platform":"windows","appVersion":"1.0.0","themeStyle":"classic","onboardingCompleted":true,"useCase":"study"})"),
  };
  run_request_table(fake, client, rows, FakeAnswer::json(200, kSession));
}

TEST_F(ApiTest, OneTimeCodeRequests) {
  std::vector<RequestCase> request = {
      post_json(
          "the phone number is trimmed",
          [](const ApiClient& c) { return request_otp(c, " 09123456789\n").has_value(); },
          "/v1/auth/otp/request", R"({"phone":"09123456789"})"),
  };
  // The OTP request is answered with ok, phone and expiresInSec, the last of which the judging
  // rows show is required.
  run_request_table(fake, client, request,
                    FakeAnswer::json(200, R"({"ok":true,"phone":"0912","expiresInSec":120})"));

  std::vector<RequestCase> verify = {
      post_json(
          "phone and code trimmed, device id as given, no display name",
          [](const ApiClient& c) {
            // Verification trims phone and code but not the device id. With no display name the
            // body ends at appVersion.
            return verify_otp(c, " 0912 ", " 1234 ", " win-1 ", std::nullopt).has_value();
          },
          "/v1/auth/otp/verify",
          R"({"phone":"0912","code":"1234","deviceId":" win-1 ","platform":"windows","appVersion":"1.0.0"})"),
      post_json(
          "a blank display name stays out",
          [](const ApiClient& c) { return verify_otp(c, "0912", "1234", "win-1", " \t ").has_value(); },
          "/v1/auth/otp/verify",
          R"({"phone":"0912","code":"1234","deviceId":"win-1","platform":"windows","appVersion":"1.0.0"})"),
      post_json(
          "a display name goes last, trimmed",
          [](const ApiClient& c) { return verify_otp(c, "0912", "1234", "win-1", " Sara ").has_value(); },
          "/v1/auth/otp/verify",
          R"({"phone":"0912","code":"1234","deviceId":"win-1","platform":"windows","appVersion":"1.0.0","displayName":"Sara"})"),
  };
  run_request_table(fake, client, verify, FakeAnswer::json(200, kSession));
}

TEST_F(ApiTest, RefreshAndLogoutRequests) {
  std::vector<RequestCase> rows = {
      post_json(
          "refresh sends the token unchanged and no Authorization",
          [](const ApiClient& c) { return refresh_session(c, " rt-1 ").has_value(); }, "/v1/auth/refresh",
          R"({"refreshToken":" rt-1 "})"),
      post_json(
          "logout sends the refresh token",
          [](const ApiClient& c) {
            // The logout result is not examined. This row checks only the request that goes out.
            logout(c, "rt-1");
            return true;
          },
          "/v1/auth/logout", R"({"refreshToken":"rt-1"})"),
  };
  run_request_table(fake, client, rows, FakeAnswer::json(200, kSession));
}

TEST_F(ApiTest, CurrentUserRequestCarriesTheTokenByTheHeaderRules) {
  // Each row pairs an access token with the Authorization value expected for it, or none. The path
  // and the empty body stay the same in every row.
  auto get_me = [](std::string token, const char* authorization) {
    RequestCase c{"access token \"" + token + "\"",
                  [token](const ApiClient& cl) {
                    return fetch_current_user(cl, token, "rt", std::nullopt).has_value();
                  },
                  "GET",
                  "/v1/auth/me",
                  "",
                  expected_headers(false, nullptr, authorization),
                  ""};
    return c;
  };
  // Surrounding whitespace is trimmed from the token. An empty or blank token, or one holding a
  // newline, DEL or another control byte, sends no Authorization header, yet the request is still
  // expected.
  std::vector<RequestCase> rows = {
      get_me("tok", "Bearer tok"), get_me("  tok \t", "Bearer tok"), get_me("", nullptr),
      get_me("   ", nullptr),      get_me("to\nk", nullptr),         get_me("to\x7fk", nullptr),
      get_me("to\x01k", nullptr),
  };
  run_request_table(fake, client, rows, FakeAnswer::json(200, R"({"user":{"id":"u1"}})"));
}

}  // namespace
}  // namespace velto::test
