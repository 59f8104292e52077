#pragma once
// Sign-in and session calls: e-mail sign-in and registration, the phone one-time code,
// session refresh, the current user (with one refresh when the access token is refused)
// and sign-out. None of them stores anything; the callers keep the session.

#include <optional>
#include <string_view>
#include <vector>

#include "api/client/api_client.hpp"
#include "records/account_records.hpp"
#include "records/daily_time_block.hpp"
#include "records/enums.hpp"

namespace velto {

// The platform and version sent with every sign-in.
inline constexpr std::string_view kClientPlatform = "windows";
inline constexpr std::string_view kClientAppVersion = "1.0.0";

// POST /v1/auth/login (register false) or /v1/auth/register. The e-mail is trimmed, the
// password sent as typed. Registration adds the theme style, onboardingCompleted true, and
// when given the trimmed non-blank display name, the use case and a non-empty block list.
ApiResult<AuthSessionResponse> login_or_register(const ApiClient& client, bool register_account,
                                                 std::string_view email, std::string_view password,
                                                 std::optional<std::string_view> display_name,
                                                 std::string_view device_id, ThemeStyle theme_style,
                                                 std::optional<UseCase> use_case,
                                                 const std::vector<DailyTimeBlock>& daily_blocks);

// POST /v1/auth/otp/request with the trimmed phone number.
ApiResult<OtpRequestResponse> request_otp(const ApiClient& client, std::string_view phone);

// POST /v1/auth/otp/verify: trimmed phone and code, the device id as given, and the trimmed
// display name when it is not blank.
ApiResult<AuthSessionResponse> verify_otp(const ApiClient& client, std::string_view phone,
                                          std::string_view code, std::string_view device_id,
                                          std::optional<std::string_view> display_name);

// POST /v1/auth/refresh. Single-flight: calls that overlap with one refresh token share one
// request and its result (see SessionRefresher).
ApiResult<AuthSessionResponse> refresh_session(const ApiClient& client, std::string_view refresh_token);

struct CurrentUser {
  VeltoUser user;
  // Present only when the session was refreshed on the way; not yet saved.
  std::optional<StoredCredentials> refreshed;

  bool operator==(const CurrentUser&) const = default;
};

// GET /v1/auth/me. A status 401 refreshes the session once with the refresh token: its
// failure is the result; its success gives the refreshed session's user at once (no second
// request) with the new credentials, keeping `session_id` when the answer names none.
ApiResult<CurrentUser> fetch_current_user(const ApiClient& client, std::string_view access_token,
                                          std::string_view refresh_token,
                                          std::optional<std::string_view> session_id);

// POST /v1/auth/logout; the outcome is not looked at.
void logout(const ApiClient& client, std::string_view refresh_token);

}  // namespace velto
