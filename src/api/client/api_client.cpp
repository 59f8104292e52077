/*
 * Turns the client's settings into requests, and the service's answers into results.
 * api_client_build picks the base URL and makes the shared HTTP client. request_headers and
 * send_api_request frame one call. The check functions turn the HttpResponse into a JsonValue, a
 * record or an ApiError. A status outside 200..299 always goes through error_from_answer, and each
 * body is first made valid UTF-8 by answer_text.
 */
#include "api/client/api_client.hpp"

#include <stdlib.h>
#include <unistd.h>

#include "api/client/session_refresher.hpp"
#include "calendar/text_scan.hpp"
#include "core/utf8.hpp"

namespace velto {

namespace {

// Drops every trailing '/', not just one: "a//b//" gives "a//b", and "///" gives an empty string.
std::string without_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

std::optional<std::string> env_text(const char* name) {
  const char* v = ::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// Writes straight to file descriptor 2 in a loop, since write may take fewer bytes than asked; an
// error or a zero-byte write stops the loop, and the exit still happens.
[[noreturn]] void fatal(std::string line) {
  line += '\n';
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  std::_Exit(1);
}

}  // namespace

std::string choose_api_base_url(std::optional<std::string_view> override_url) {
  if (override_url) {
    // Any given override wins over the environment, even a blank one, which gives the default
    // instead of falling through to the variable. Unlike the variable, an override is not checked
    // for valid UTF-8.
    if (trim_white_space(*override_url).empty()) return std::string(kDefaultApiBaseUrl);
    return without_trailing_slashes(*override_url);
  }
  auto env = env_text("VELTO_API_URL");
  if (!env || !is_valid_utf8(*env) || trim_white_space(*env).empty()) return std::string(kDefaultApiBaseUrl);
  return without_trailing_slashes(*env);
}

Result<ApiClient> api_client_build(std::optional<std::string_view> override_url,
                                   const ApiClientOptions& options) {
  ApiClient client;
  client.base_url = choose_api_base_url(override_url);
  HttpClientOptions http;
  http.user_agent = std::string(kApiUserAgent);
  http.total_timeout = options.total_timeout;
  http.connect_timeout = options.connect_timeout;
  http.max_redirects = 10;
  http.ca_file = env_text("SSL_CERT_FILE");
  http.ca_path = env_text("SSL_CERT_DIR");
  auto built = HttpClient::create(std::move(http));
  if (!built) return std::unexpected(std::move(built.error()));
  client.http_client = std::move(*built);
  client.refresher = std::make_shared<SessionRefresher>();
  return client;
}

ApiClient api_client_new(std::optional<std::string_view> override_url, const ApiClientOptions& options) {
  auto client = api_client_build(override_url, options);
  if (!client) fatal("build the HTTP client: " + client.error().full_text());
  return std::move(*client);
}

// Content-Type, when asked for, always comes first and Authorization second. The check scans the
// whole "Bearer ..." value: a byte below 0x20 other than tab, or 0x7F, drops only this header and
// the request still goes out. Bytes 0x80 and up pass.
HttpHeaders request_headers(std::optional<std::string_view> token, bool json) {
  HttpHeaders headers;
  if (json) headers.push_back({"Content-Type", "application/json"});
  if (token) {
    std::string_view trimmed = trim_white_space(*token);
    if (!trimmed.empty()) {
      std::string value = "Bearer " + std::string(trimmed);
      bool valid = true;
      for (unsigned char c : value) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
          valid = false;
          break;
        }
      }
      if (valid) headers.push_back({"Authorization", std::move(value)});
    }
  }
  return headers;
}

HttpHeaders json_content_headers() { return {{"Content-Type", "application/json"}}; }

ApiResult<HttpResponse> send_api_request(const ApiClient& client, std::string_view method,
                                         std::string_view path_and_query, HttpHeaders headers,
                                         const JsonValue* body, Resend resend) {
  HttpRequest request;
  request.may_resend = resend == Resend::Allowed;
  request.method = std::string(method);
  // Plain concatenation: the base URL never ends in '/', so path_and_query must bring its own
  // leading '/'. It is used byte for byte, with no encoding.
  request.url = client.base_url + std::string(path_and_query);
  request.headers = std::move(headers);
  if (body != nullptr) request.body = json_compact_text(*body);
  auto answer = client.http_client->perform(request);
  // Every failure of the HTTP client becomes a Transport error. An answer with any status, 4xx and
  // 5xx included, is returned as a success for the caller to judge.
  if (!answer) return std::unexpected(transport_error(std::move(answer.error())));
  return std::move(*answer);
}

std::string answer_text(const HttpResponse& answer) { return make_valid_utf8(answer.body); }

// An unparsable or non-object body leaves JSON null, so every lookup gives none, and a non-string
// member counts as absent. Example: status 404 with {"error":"not_found"} gives code and message
// "not_found". Status 500 with body "oops" and context "Login failed" gives no code and message
// "Login failed (500)".
ApiError error_from_answer(uint16_t status, std::string_view text, std::string_view context) {
  JsonValue value = nullptr;
  if (auto parsed = parse_json_text(text)) value = std::move(*parsed);
  auto string_member = [&](const char* key) -> std::optional<std::string> {
    if (!value.is_object()) return std::nullopt;
    auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  std::optional<std::string> code = string_member("error");
  std::optional<std::string> message_en = string_member("messageEn");
  std::optional<std::string> message = string_member("message");
  if (!message) message = code;
  if (!message) message = std::string(context) + " (" + std::to_string(status) + ")";
  return service_error(status, std::move(code), std::move(*message), std::move(message_en));
}

// Same status judgement as the record form, but a 2xx body that fails to parse, an empty one
// included, is not an error: it gives JSON null.
ApiResult<JsonValue> check_json_response(const HttpResponse& answer, std::string_view context) {
  const std::string text = answer_text(answer);
  if (answer.status < 200 || answer.status > 299) {
    return std::unexpected(error_from_answer(answer.status, text, context));
  }
  auto parsed = parse_json_text(text);
  if (!parsed) return JsonValue(nullptr);
  return std::move(*parsed);
}

ApiResult<AuthSessionResponse> parse_auth_session_response(const HttpResponse& answer,
                                                           std::string_view context) {
  return check_json_response<AuthSessionResponse>(answer, context, &auth_session_response_from_text);
}

namespace {

// The status is always 200, and the message lacks the "Response parse error: " prefix of the
// record form.
ApiError user_decode_error(const ReadError& error) {
  return service_error(200, std::string("decode_error"), error.message);
}

}  // namespace

ApiResult<VeltoUser> decode_user_response(const JsonValue& value) {
  const JsonValue* source = &value;
  // Only an object holding "user" is unwrapped; that member goes to the reader whatever its type.
  if (value.is_object()) {
    if (auto it = value.find("user"); it != value.end()) source = &*it;
  }
  auto user = velto_user_from_value(*source);
  if (!user) return std::unexpected(user_decode_error(user.error()));
  return std::move(*user);
}

// Reads the user with velto_user_answer_from_text rather than through decode_user_response. A read
// failure still gives status 200 and the bare description.
ApiResult<VeltoUser> check_user_response(const HttpResponse& answer, std::string_view context) {
  const std::string text = answer_text(answer);
  if (answer.status < 200 || answer.status > 299) {
    return std::unexpected(error_from_answer(answer.status, text, context));
  }
  auto user = velto_user_answer_from_text(text);
  if (!user) return std::unexpected(user_decode_error(user.error()));
  return std::move(*user);
}

}  // namespace velto
