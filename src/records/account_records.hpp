#pragma once
// The account and session records: the account as the service describes it (VeltoUser with
// its LinkedMethods), the session stored on this computer (StoredCredentials), and the
// service's answers to sign-in, one-time-code and session-list requests.
//
// Only StoredCredentials (with the user inside it) is ever written; everything else is read
// from what the service sends and is treated as untrusted input.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/daily_time_block.hpp"
#include "records/enums.hpp"
#include "records/json_record.hpp"

namespace velto {

struct LinkedMethods {
  bool phone = false;
  bool email_password = false;
  bool google = false;

  bool operator==(const LinkedMethods&) const = default;
};

struct VeltoUser {
  std::string id;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
  std::string role = "user";
  std::string locale = "fa";  // plain text as the service holds it, not the Locale enumeration
  std::optional<UseCase> use_case;
  ThemeStyle theme_style = ThemeStyle::Playful;
  bool onboarding_completed = false;
  std::vector<DailyTimeBlock> daily_blocks;
  LinkedMethods linked_methods;
  int64_t created_at = 0;

  bool operator==(const VeltoUser&) const = default;
};

struct StoredCredentials {
  std::string access_token;
  std::string refresh_token;
  std::optional<std::string> session_id;
  VeltoUser user;

  bool operator==(const StoredCredentials&) const = default;
};

struct AuthSessionResponse {
  std::string access_token;
  std::string refresh_token;
  std::optional<std::string> session_id;
  int64_t expires_in_sec = 0;
  VeltoUser user;
  bool is_new_user = false;

  bool operator==(const AuthSessionResponse&) const = default;
};

struct OtpRequestResponse {
  bool ok = false;
  std::string phone;
  int64_t expires_in_sec = 0;
  std::optional<std::string> delivery_mode;
  std::optional<std::string> dev_otp_code;

  bool operator==(const OtpRequestResponse&) const = default;
};

struct ActiveSessionDto {
  std::string id;
  std::optional<std::string> device_id;
  std::string platform;
  std::optional<std::string> app_version;
  std::optional<std::string> user_agent;
  int64_t last_used_at = 0;
  int64_t created_at = 0;
  int64_t expires_at = 0;

  bool operator==(const ActiveSessionDto&) const = default;
};

struct ActiveSessionsResponse {
  int32_t max_concurrent_sessions = 0;
  std::vector<ActiveSessionDto> sessions;

  bool operator==(const ActiveSessionsResponse&) const = default;
};

template <>
struct RecordTraits<LinkedMethods> {
  static constexpr std::string_view name = "LinkedMethods";
  static constexpr std::size_t array_min = 0;
  static constexpr auto fields = std::make_tuple(
      default_field("phone", &LinkedMethods::phone),
      default_field("emailPassword", &LinkedMethods::email_password),
      default_field("google", &LinkedMethods::google));
};

template <>
struct RecordTraits<VeltoUser> {
  static constexpr std::string_view name = "VeltoUser";
  static constexpr std::size_t array_min = 1;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &VeltoUser::id),
      optional_field("phone", &VeltoUser::phone),
      optional_field("email", &VeltoUser::email),
      optional_field("displayName", &VeltoUser::display_name),
      optional_field("avatarUrl", &VeltoUser::avatar_url),
      default_field("role", &VeltoUser::role),
      default_field("locale", &VeltoUser::locale),
      optional_field("useCase", &VeltoUser::use_case),
      default_field("themeStyle", &VeltoUser::theme_style),
      default_field("onboardingCompleted", &VeltoUser::onboarding_completed),
      default_field("dailyBlocks", &VeltoUser::daily_blocks),
      default_field("linkedMethods", &VeltoUser::linked_methods),
      default_field("createdAt", &VeltoUser::created_at));
};

template <>
struct RecordTraits<StoredCredentials> {
  static constexpr std::string_view name = "StoredCredentials";
  static constexpr std::size_t array_min = 4;  // sessionId must stand there, null for none
  static constexpr auto fields = std::make_tuple(
      required_field("accessToken", &StoredCredentials::access_token),
      required_field("refreshToken", &StoredCredentials::refresh_token),
      needed_optional_field("sessionId", &StoredCredentials::session_id),
      required_field("user", &StoredCredentials::user));
};

template <>
struct RecordTraits<AuthSessionResponse> {
  static constexpr std::string_view name = "AuthSessionResponse";
  static constexpr std::size_t array_min = 5;  // through user; sessionId stands there, null for none
  static constexpr auto fields = std::make_tuple(
      required_field("accessToken", &AuthSessionResponse::access_token),
      required_field("refreshToken", &AuthSessionResponse::refresh_token),
      needed_optional_field("sessionId", &AuthSessionResponse::session_id),
      default_field("expiresInSec", &AuthSessionResponse::expires_in_sec),
      required_field("user", &AuthSessionResponse::user),
      default_field("isNewUser", &AuthSessionResponse::is_new_user));
};

template <>
struct RecordTraits<OtpRequestResponse> {
  static constexpr std::string_view name = "OtpRequestResponse";
  static constexpr std::size_t array_min = 3;
  static constexpr auto fields = std::make_tuple(
      required_field("ok", &OtpRequestResponse::ok),
      required_field("phone", &OtpRequestResponse::phone),
      required_field("expiresInSec", &OtpRequestResponse::expires_in_sec),
      optional_field("deliveryMode", &OtpRequestResponse::delivery_mode),
      optional_field("devOtpCode", &OtpRequestResponse::dev_otp_code));
};

template <>
struct RecordTraits<ActiveSessionDto> {
  static constexpr std::string_view name = "ActiveSessionDto";
  static constexpr std::size_t array_min = 1;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &ActiveSessionDto::id),
      optional_field("deviceId", &ActiveSessionDto::device_id),
      default_field("platform", &ActiveSessionDto::platform),
      optional_field("appVersion", &ActiveSessionDto::app_version),
      optional_field("userAgent", &ActiveSessionDto::user_agent),
      default_field("lastUsedAt", &ActiveSessionDto::last_used_at),
      default_field("createdAt", &ActiveSessionDto::created_at),
      default_field("expiresAt", &ActiveSessionDto::expires_at));
};

template <>
struct RecordTraits<ActiveSessionsResponse> {
  static constexpr std::string_view name = "ActiveSessionsResponse";
  static constexpr std::size_t array_min = 2;
  static constexpr auto fields = std::make_tuple(
      required_field("maxConcurrentSessions", &ActiveSessionsResponse::max_concurrent_sessions),
      required_field("sessions", &ActiveSessionsResponse::sessions));
};

// ---- Service answers, read as whole answer bodies ----

// Reads one answer record from the text of an answer body. The body is first parsed as one
// JSON value (nesting at most 128 levels); a body that is empty, not JSON or followed by
// anything but white space stands for JSON null, so the read fails with the type error for
// null. A body that parses is read member by member, which also fails when a key of a record
// object repeats ("duplicate field `k`"), while a member holding any JSON value (a sync
// payload, an assistant priority) keeps the last occurrence of its own repeated keys. The
// error carries no position.
template <class T>
ReadResult<T> read_answer_text(std::string_view body) {
  if (!parse_json_text(body)) return read_from_value<T>(JsonValue(nullptr));
  JsonPullReader reader(body, false, kValueDepthLimit);
  auto out = read_with<T>(reader);
  if (!out) out.error().position.reset();
  return out;
}

// ---- The account ----

// A VeltoUser from a parsed value (object or array form).
ReadResult<VeltoUser> velto_user_from_value(const JsonValue& value);
// A VeltoUser from record bytes (the session file's text): strings must be valid UTF-8, a
// repeated key fails, errors carry a position.
ReadResult<VeltoUser> velto_user_from_text(std::string_view bytes);
// The one key table of both VeltoUser readers: the member position (0 for id .. 12 for
// createdAt), or none for a key to skip.
std::optional<std::size_t> velto_user_field_visitor(std::string_view key);

// The account in the answer of a profile request, read from the answer body's text: the
// body's member "user" when the body is an object holding one (whatever that member holds),
// else the whole body. Repeated record keys fail (a repeated "user" too); a body that is not
// one JSON value stands for null. Errors carry no position.
ReadResult<VeltoUser> velto_user_answer_from_text(std::string_view body);

ReadResult<LinkedMethods> linked_methods_from_value(const JsonValue& value);
ReadResult<LinkedMethods> linked_methods_from_text(std::string_view bytes);

// ---- The stored session ----

// Credentials from record bytes (the decrypted session file). White space may surround the
// record; anything else after it fails.
ReadResult<StoredCredentials> stored_credentials_from_bytes(std::string_view bytes);
// Compact text: {"accessToken":..,"refreshToken":..,"sessionId":..|null,"user":{..}}.
std::string stored_credentials_to_text(const StoredCredentials& credentials);
// The session kept after a sign-in answer: its tokens, session id and user.
StoredCredentials stored_credentials_from_auth(const AuthSessionResponse& answer);

// ---- Sign-in answers ----

ReadResult<AuthSessionResponse> auth_session_response_from_value(const JsonValue& value);
ReadResult<AuthSessionResponse> auth_session_response_from_text(std::string_view body);
ReadResult<OtpRequestResponse> otp_request_response_from_value(const JsonValue& value);
ReadResult<OtpRequestResponse> otp_request_response_from_text(std::string_view body);
ReadResult<ActiveSessionsResponse> active_sessions_response_from_value(const JsonValue& value);
ReadResult<ActiveSessionsResponse> active_sessions_response_from_text(std::string_view body);
// One element of `sessions` from a parsed value.
ReadResult<ActiveSessionDto> active_session_from_value(const JsonValue& value);
// The whole `sessions` list from a parsed JSON array; the first element that fails fails it.
ReadResult<std::vector<ActiveSessionDto>> active_sessions_from_value(const JsonValue& value);

}  // namespace velto
