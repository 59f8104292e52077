#pragma once
// The API client: the service's base URL and the one shared HTTP client, plus the request
// frame and the answer judging every endpoint call uses.
//
// Copying an ApiClient copies the base URL and shares the HTTP client and the session
// refresher by reference count, so all copies use one connection pool and overlapping
// refreshes meet in one place. Every call blocks its thread until the exchange has ended;
// the background jobs run them off the UI thread. Nothing here retries, logs or caches.
//
// Secrets: tokens only ever travel in the Authorization header, never in a URL, and no
// token or password is put into an error or any other text.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/client/api_error.hpp"
#include "api/client/http_transport.hpp"
#include "records/account_records.hpp"
#include "records/json_text.hpp"

namespace velto {

class SessionRefresher;

// The base URL when neither an override nor VELTO_API_URL gives one. The name resolves
// nowhere, so nothing is ever sent to a host we do not control.
inline constexpr std::string_view kDefaultApiBaseUrl = "https://api.velto.invalid";
// The User-Agent, the only header of every request.
inline constexpr std::string_view kApiUserAgent =
    "VeltoDesktopWindows/1.0.0 (Windows NT 10.0; Win64; velto-ui-gtk)";

struct ApiClient {
  std::string base_url;  // never ends in "/"
  std::shared_ptr<HttpClient> http_client;
  std::shared_ptr<SessionRefresher> refresher;
};

// Time-outs of the HTTP client; tests may shorten them.
struct ApiClientOptions {
  std::chrono::milliseconds total_timeout{25'000};
  std::chrono::milliseconds connect_timeout{8'000};
};

// The base URL: a non-blank override as given; a blank override gives the default; with no
// override, VELTO_API_URL when set, valid UTF-8 and not blank, else the default. Every
// trailing "/" is removed; nothing else is checked or trimmed.
std::string choose_api_base_url(std::optional<std::string_view> override_url);

// Builds the client: the base URL as above, the HTTP client with the User-Agent, the
// time-outs and the TLS roots (SSL_CERT_FILE and SSL_CERT_DIR, when set, replace curl's).
Result<ApiClient> api_client_build(std::optional<std::string_view> override_url = std::nullopt,
                                   const ApiClientOptions& options = {});
// The same, ending the process with a message naming the step when the HTTP client cannot
// be built. Called once by main.
ApiClient api_client_new(std::optional<std::string_view> override_url = std::nullopt,
                         const ApiClientOptions& options = {});

// Headers of an authorised endpoint: Content-Type "application/json" when `json`; then
// "Authorization: Bearer <trimmed token>" unless the token is none or blank, or the value
// would hold a control byte other than tab (then the request goes without it).
HttpHeaders request_headers(std::optional<std::string_view> token, bool json);

// Headers of an endpoint without authorisation: the JSON content type when it sends a body.
HttpHeaders json_content_headers();

// Whether a request may reach the service a second time when a kept-alive connection closes
// before any answer byte. Only the sync's rounds allow it (the service de-duplicates pushed
// operations by id, and a pull is a read); every other call goes out once and fails instead.
enum class Resend : uint8_t { Never, Allowed };

// Sends one request to base_url + path_and_query, with the JSON body written compactly
// when given. A failure to build, send or read gives the Transport error.
ApiResult<HttpResponse> send_api_request(const ApiClient& client, std::string_view method,
                                         std::string_view path_and_query, HttpHeaders headers,
                                         const JsonValue* body = nullptr, Resend resend = Resend::Never);

// ---- Judging an answer ----
//
// The body is decoded as UTF-8 with every invalid sequence replaced by U+FFFD. A status in
// 200..299 is read as the expected record; any other status gives a Service error built
// from the error body ("error" -> code and fallback message, "message", "messageEn"; the
// message falls back to "<context> (<status>)").

// The body as lossy UTF-8 text.
std::string answer_text(const HttpResponse& answer);
// The Service error of a status outside 200..299.
ApiError error_from_answer(uint16_t status, std::string_view text, std::string_view context);

// The JSON-value form: the parsed body (JSON null for an empty or unparsable one).
ApiResult<JsonValue> check_json_response(const HttpResponse& answer, std::string_view context);

// The record form: `reader` is one of the records' answer readers (`..._from_text`), which
// also fail on a repeated record key. A read failure gives status = the answer's status,
// code "decode_error", message "Response parse error: " + the reader's description.
template <class T>
ApiResult<T> check_json_response(const HttpResponse& answer, std::string_view context,
                                 ReadResult<T> (*reader)(std::string_view body)) {
  const std::string text = answer_text(answer);
  if (answer.status < 200 || answer.status > 299) {
    return std::unexpected(error_from_answer(answer.status, text, context));
  }
  auto record = reader(text);
  if (!record) {
    return std::unexpected(service_error(answer.status, std::string("decode_error"),
                                         "Response parse error: " + record.error().message));
  }
  return std::move(*record);
}

ApiResult<AuthSessionResponse> parse_auth_session_response(const HttpResponse& answer,
                                                           std::string_view context);

// The user of a profile answer: the value's "user" member when it is an object holding
// one, else the whole value. A failure gives status 200 (whatever the answer's status),
// code "decode_error" and the reader's description alone.
ApiResult<VeltoUser> decode_user_response(const JsonValue& value);

// Judges an answer whose record is the user (the JSON-value form, then the user read from
// the body text, so a repeated key fails as in every other answer).
ApiResult<VeltoUser> check_user_response(const HttpResponse& answer, std::string_view context);

}  // namespace velto
