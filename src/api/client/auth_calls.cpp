/*
 * Sends the account calls (login or registration, OTP request and check, refresh, profile fetch,
 * logout) through send_api_request and judges each answer, mostly into an AuthSessionResponse.
 * fetch_current_user ties two of them together: a 401 on the profile triggers one refresh_session,
 * whose session becomes the new stored credentials. Emails, phones and codes are trimmed before
 * sending; passwords, device ids and refresh tokens go as given.
 */
#include "api/client/auth_calls.hpp"

#include "api/client/session_refresher.hpp"
#include "calendar/text_scan.hpp"

namespace velto {

namespace {

JsonValue text_value(std::string_view s) { return JsonValue(std::string(s)); }

// The trimmed text, or none when it is blank.
std::optional<std::string> non_blank_trimmed(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view t = trim_white_space(*text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

}  // namespace

ApiResult<AuthSessionResponse> login_or_register(const ApiClient& client, bool register_account,
                                                 std::string_view email, std::string_view password,
                                                 std::optional<std::string_view> display_name,
                                                 std::string_view device_id, ThemeStyle theme_style,
                                                 std::optional<UseCase> use_case,
                                                 const std::vector<DailyTimeBlock>& daily_blocks) {
  // Every request carries email, password, device id, platform and app version. The password is
  // never trimmed, so its spaces count.
  JsonValue body = JsonValue::object();
  body["email"] = text_value(trim_white_space(email));
  body["password"] = text_value(password);
  body["deviceId"] = text_value(device_id);
  body["platform"] = text_value(kClientPlatform);
  body["appVersion"] = text_value(kClientAppVersion);
  // Only a registration sends the onboarding fields, and it always marks onboarding as completed.
  // An empty block list and an absent use case are simply left out.
  if (register_account) {
    body["themeStyle"] = text_value(spelling(theme_style));
    body["onboardingCompleted"] = true;
    if (auto name = non_blank_trimmed(display_name)) body["displayName"] = std::move(*name);
    if (use_case) body["useCase"] = text_value(spelling(*use_case));
    if (!daily_blocks.empty()) body["dailyBlocks"] = daily_blocks_to_value(daily_blocks);
  }
  const std::string_view path = register_account ? "/v1/auth/register" : "/v1/auth/login";
  auto answer = send_api_request(client, "POST", path, json_content_headers(), &body);
  if (!answer) return std::unexpected(std::move(answer.error()));
  // The context names the step in the fallback error message, e.g. "Login failed (500)" when the
  // error body has no message.
  return parse_auth_session_response(*answer, register_account ? "Registration failed" : "Login failed");
}

ApiResult<OtpRequestResponse> request_otp(const ApiClient& client, std::string_view phone) {
  JsonValue body = JsonValue::object();
  body["phone"] = text_value(trim_white_space(phone));
  auto answer = send_api_request(client, "POST", "/v1/auth/otp/request", json_content_headers(), &body);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return check_json_response<OtpRequestResponse>(*answer, "OTP request failed",
                                                 &otp_request_response_from_text);
}

ApiResult<AuthSessionResponse> verify_otp(const ApiClient& client, std::string_view phone,
                                          std::string_view code, std::string_view device_id,
                                          std::optional<std::string_view> display_name) {
  JsonValue body = JsonValue::object();
  body["phone"] = text_value(trim_white_space(phone));
  body["code"] = text_value(trim_white_space(code));
  body["deviceId"] = text_value(device_id);
  body["platform"] = text_value(kClientPlatform);
  body["appVersion"] = text_value(kClientAppVersion);
  if (auto name = non_blank_trimmed(display_name)) body["displayName"] = std::move(*name);
  auto answer = send_api_request(client, "POST", "/v1/auth/otp/verify", json_content_headers(), &body);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return parse_auth_session_response(*answer, "OTP verification failed");
}

ApiResult<AuthSessionResponse> refresh_session(const ApiClient& client, std::string_view refresh_token) {
  // The token is copied once, so the send step and the refresher see the same text.
  const std::string token(refresh_token);
  auto send = [&]() -> ApiResult<AuthSessionResponse> {
    JsonValue body = JsonValue::object();
    body["refreshToken"] = token;
    auto answer = send_api_request(client, "POST", "/v1/auth/refresh", json_content_headers(), &body);
    if (!answer) return std::unexpected(std::move(answer.error()));
    return parse_auth_session_response(*answer, "Session refresh failed");
  };
  // A client with no refresher sends directly. Otherwise the shared refresher is given the token
  // and the send step, and its result is returned.
  if (!client.refresher) return send();
  return client.refresher->run(token, send);
}

ApiResult<CurrentUser> fetch_current_user(const ApiClient& client, std::string_view access_token,
                                          std::string_view refresh_token,
                                          std::optional<std::string_view> session_id) {
  auto answer = send_api_request(client, "GET", "/v1/auth/me", request_headers(access_token, false));
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto user = check_user_response(*answer, "Failed to load user profile");
  if (user) return CurrentUser{std::move(*user), std::nullopt};
  // Only a 401 leads to a refresh. A transport error, any other status and a decode failure (which
  // carries status 200) are returned as they are.
  if (user.error().status() != 401) return std::unexpected(std::move(user.error()));

  // The access token was refused: one refresh, and its user is the answer.
  auto refreshed = refresh_session(client, refresh_token);
  if (!refreshed) return std::unexpected(std::move(refreshed.error()));
  StoredCredentials credentials = stored_credentials_from_auth(*refreshed);
  // A refresh answer without a session id keeps the caller's, when one was given.
  if (!credentials.session_id && session_id) credentials.session_id = std::string(*session_id);
  // The user is copied out because the credentials returned alongside keep their own copy.
  VeltoUser account = credentials.user;
  return CurrentUser{std::move(account), std::move(credentials)};
}

void logout(const ApiClient& client, std::string_view refresh_token) {
  JsonValue body = JsonValue::object();
  body["refreshToken"] = std::string(refresh_token);
  (void)send_api_request(client, "POST", "/v1/auth/logout", json_content_headers(), &body);
}

}  // namespace velto
