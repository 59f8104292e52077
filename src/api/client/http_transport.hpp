#pragma once
// The one HTTP client of the process, over libcurl. This module is the only code that
// includes curl.
//
// One `HttpClient` is made at start-up and shared by reference count; every copy of the API
// client uses it. It holds one curl share handle (connections, DNS answers and TLS sessions,
// guarded by its own locks), so requests from several threads reuse connections (only those
// that may be re-sent: every other request opens a connection of its own). Each
// request runs on the caller's thread with its own easy handle and blocks until its answer
// has been read whole or has failed.
//
// Fixed for the life of the client: the User-Agent (the only header every request carries),
// the total and connect time-outs, redirects (http and https only, never from https back to
// http, at most `max_redirects` in a row) and TLS verification, which is always on; the root
// certificates are curl's defaults unless SSL_CERT_FILE or SSL_CERT_DIR were set when the
// client was built. Nothing is logged.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace velto {

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};
using HttpHeaders = std::vector<HttpHeader>;

struct HttpRequest {
  std::string method = "GET";  // GET, POST, PATCH or DELETE
  std::string url;
  HttpHeaders headers;  // besides the User-Agent
  std::optional<std::string> body;
  // Reading stops with a body error once the body grows past this many bytes.
  std::optional<std::size_t> body_limit;
  // With a status outside 200..299 the body is not read: the answer comes back empty.
  bool body_only_on_success = false;
  // A request goes out once: it takes a connection of its own, so that a kept-alive one
  // the server closes before any answer byte cannot make curl send it a second time; the
  // call then fails. Set only for a request the service may receive twice without harm
  // (a read, or a write it de-duplicates): it may then use a kept-alive connection and
  // go out again when that connection closes unanswered.
  bool may_resend = false;
};

struct HttpResponse {
  uint16_t status = 0;
  HttpHeaders headers;  // of the last answer (after redirects)
  std::string body;     // raw bytes

  // The first header of that name (compared without letter case), or none.
  std::optional<std::string_view> header(std::string_view name) const;
};

// The stage at which an exchange failed; each has its own English phrase.
enum class TransportStage : uint8_t {
  Builder,   // "builder error": the request could not be built (the URL does not parse)
  Request,   // "error sending request": name resolution, connection, TLS, time-out before the answer
  Redirect,  // "error following redirect": too many redirects, or one that is not allowed
  Body,      // "request or response body error": the body failed while it was read
  Decode,    // "error decoding response body"
  Upgrade,   // "error upgrading connection"
};

struct TransportError {
  TransportStage stage = TransportStage::Request;
  // The request URL (without any user name or password in it), when it is known.
  std::optional<std::string> url;
  // curl's own words, for diagnosis only; never shown and never holding a secret.
  std::string detail;

  bool operator==(const TransportError&) const = default;
};

std::string_view transport_stage_phrase(TransportStage stage);
// The client's description: the phrase, then " for url (" + url + ")" when the URL is known.
std::string transport_error_text(const TransportError& error);

struct HttpClientOptions {
  std::string user_agent;
  std::chrono::milliseconds total_timeout{25'000};
  std::chrono::milliseconds connect_timeout{8'000};
  long max_redirects = 10;
  // PEM roots replacing curl's defaults (read from SSL_CERT_FILE and SSL_CERT_DIR by the
  // API client when it is built).
  std::optional<std::string> ca_file;
  std::optional<std::string> ca_path;
};

class HttpClient {
 public:
  // curl is opened and initialised, once per process, and the share handle made on the first
  // request; a curl that cannot be opened fails every request at the building stage.
  static Result<std::shared_ptr<HttpClient>> create(HttpClientOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // One exchange, blocking until the whole answer is read. Safe from any thread.
  std::expected<HttpResponse, TransportError> perform(const HttpRequest& request) const;

  const HttpClientOptions& options() const { return options_; }

 private:
  struct Shared;
  HttpClient(HttpClientOptions options, std::unique_ptr<Shared> shared);

  HttpClientOptions options_;
  std::unique_ptr<Shared> shared_;
};

}  // namespace velto
