/*
 * Runs each HTTP exchange through a libcurl that is opened on first use. perform first makes sure
 * the library and the shared cache of connections, DNS answers and TLS sessions are ready, and
 * checks the URL with curl's own parser. It then builds one easy handle with its header list and
 * callbacks, and blocks in curl_easy_perform. The header, body and prerequest callbacks write into
 * an Exchange record on the caller's stack. After the transfer, those flags and curl's result code
 * decide between a response and a TransportError stage.
 */
#include "api/client/http_transport.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <array>
#include <mutex>

#include "core/library_symbols.hpp"

namespace velto {

namespace {

// Compares byte by byte, folding only ASCII A to Z, so header names match without letter case; any
// other byte must be equal, and different lengths never match.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// Strips spaces and tabs in front and, at the end, also the CR and LF that curl leaves on each
// header line; " text/html\r\n" becomes "text/html".
std::string_view trim_header_space(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// libcurl, opened on the first request: the library and the two dozen it links (TLS, Kerberos,
// LDAP, SSH and the rest) would otherwise load with the program and slow every start. The
// calls we make, looked up once.
struct Curl {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_free) free;
  decltype(&::curl_share_init) share_init;
  decltype(&::curl_share_cleanup) share_cleanup;
  decltype(&::curl_share_setopt) share_setopt;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_set) url_set;
};

// Zero-initialised; its members are written only inside curl_ready's call_once, so any code using
// them must come after curl_ready returned true.
Curl g_curl{};

// Opens libcurl and runs curl_global_init, once per process (curl_global_init must run before
// any other curl call and not alongside one). False when the library cannot be opened, lacks
// a call we make or cannot be initialised: then no request goes out. The library stays open
// for the life of the process.
bool curl_ready() {
  // With call_once, concurrent first callers wait for the one running the lambda; a failure is not
  // tried again, so ready stays false for the rest of the process.
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    // RTLD_NOW resolves the library's symbols at open time, so a broken library fails here instead
    // of in the middle of a request; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* library = dlopen(VELTO_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    Curl& c = g_curl;
    // The && chain stops at the first missing symbol and leaves later members null; ready is then
    // false, so none of them is ever called.
    const bool found =
        look_up(library, "curl_global_init", c.global_init) &&
        look_up(library, "curl_easy_init", c.easy_init) &&
        look_up(library, "curl_easy_cleanup", c.easy_cleanup) &&
        look_up(library, "curl_easy_setopt", c.easy_setopt) &&
        look_up(library, "curl_easy_perform", c.easy_perform) &&
        look_up(library, "curl_easy_getinfo", c.easy_getinfo) &&
        look_up(library, "curl_easy_strerror", c.easy_strerror) && look_up(library, "curl_free", c.free) &&
        look_up(library, "curl_share_init", c.share_init) &&
        look_up(library, "curl_share_cleanup", c.share_cleanup) &&
        look_up(library, "curl_share_setopt", c.share_setopt) &&
        look_up(library, "curl_slist_append", c.slist_append) &&
        look_up(library, "curl_slist_free_all", c.slist_free_all) && look_up(library, "curl_url", c.url) &&
        look_up(library, "curl_url_cleanup", c.url_cleanup) && look_up(library, "curl_url_get", c.url_get) &&
        look_up(library, "curl_url_set", c.url_set);
    ready = found && c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  });
  return ready;
}

struct CurlUrl {
  CURLU* handle = g_curl.url();
  ~CurlUrl() { g_curl.url_cleanup(handle); }
  // Copies the part out and releases curl's allocation; a part curl cannot give, or gives as null,
  // yields none.
  std::optional<std::string> get(CURLUPart part) const {
    char* out = nullptr;
    if (g_curl.url_get(handle, part, &out, 0) != CURLUE_OK || out == nullptr) return std::nullopt;
    std::string s(out);
    g_curl.free(out);
    return s;
  }
};

// ok starts false, so every early return in check_url means the URL was rejected.
struct UrlCheck {
  bool ok = false;
  bool https = false;
  std::string shown;  // the URL without user name and password
};

// curl's own URL parser decides whether the request can be built; only http and https go.
UrlCheck check_url(const std::string& url) {
  UrlCheck out;
  CurlUrl u;
  if (u.handle == nullptr || g_curl.url_set(u.handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return out;
  auto scheme = u.get(CURLUPART_SCHEME);
  if (!scheme || (*scheme != "http" && *scheme != "https")) return out;
  // Dropping the user, password and login options before reading the whole URL back gives the text
  // used in error reports, so credentials written into a URL never appear in a TransportError.
  g_curl.url_set(u.handle, CURLUPART_USER, nullptr, 0);
  g_curl.url_set(u.handle, CURLUPART_PASSWORD, nullptr, 0);
  g_curl.url_set(u.handle, CURLUPART_OPTIONS, nullptr, 0);
  auto shown = u.get(CURLUPART_URL);
  if (!shown) return out;
  out.ok = true;
  // The first URL's scheme later decides which schemes a redirect may use.
  out.https = *scheme == "https";
  out.shown = std::move(*shown);
  return out;
}

// Per-request state shared by the three callbacks through their user pointers; it lives on
// perform's stack for exactly the length of easy_perform.
struct Exchange {
  CURL* easy = nullptr;
  const HttpRequest* request = nullptr;
  long status = 0;
  HttpHeaders headers;
  std::string body;
  int completed_header_blocks = 0;  // final (non-1xx) header blocks whose end was seen
  bool https_seen = false;
  bool downgrade_refused = false;
  // Tells perform that the write error curl reports was the one on_body caused on purpose.
  bool skipped_body = false;
  bool over_limit = false;
};

bool is_success(long status) { return status >= 200 && status <= 299; }

// curl passes one header line per call: each status line, each header and the blank line ending a
// block, for every answer of a redirect chain and any 1xx interim answer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  // A status line starts a new answer, so headers of an earlier redirect or interim answer are
  // dropped. Digits after the first space are read until a non-digit: "HTTP/1.1 302 Found" gives
  // 302, and a line with no space leaves 0.
  if (line.starts_with("HTTP/")) {
    ex->headers.clear();
    ex->status = 0;
    auto sp = line.find(' ');
    if (sp != std::string_view::npos) {
      long code = 0;
      for (std::size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        code = code * 10 + (line[i] - '0');
      ex->status = code;
    }
    return n;
  }
  // A blank line ends a block; a block with status below 200 is not counted, so a 100 Continue
  // before the real answer does not count as an answer, while a 3xx block does.
  if (line == "\r\n" || line == "\n") {
    if (ex->status >= 200) ++ex->completed_header_blocks;
    return n;
  }
  // Lines without a colon are dropped.
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    ex->headers.push_back({std::string(trim_header_space(line.substr(0, colon))),
                           std::string(trim_header_space(line.substr(colon + 1)))});
  }
  return n;
}

// Returning a count other than n makes curl stop with CURLE_WRITE_ERROR; perform tells the reasons
// apart by the flags set here.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  if (ex->request->body_only_on_success && !is_success(ex->status)) {
    ex->skipped_body = true;
    return 0;  // stops the transfer; the status is all the caller wants
  }
  // With a 5 MB limit, 4 MB already held and a 2 MB chunk arriving, 6 MB exceeds it and the
  // transfer stops; a body of exactly the limit is accepted.
  if (ex->request->body_limit && ex->body.size() + n > *ex->request->body_limit) {
    ex->over_limit = true;
    return 0;
  }
  ex->body.append(data, n);
  return n;
}

// Runs before every request goes out, the first and each redirect: once a hop was https,
// a later hop may not be plain http.
int on_prerequest(void* user, char*, char*, int, int) {
  auto* ex = static_cast<Exchange*>(user);
  char* url = nullptr;
  // When curl cannot give the hop's URL, the hop is allowed.
  if (g_curl.easy_getinfo(ex->easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) {
    return CURL_PREREQFUNC_OK;
  }
  std::string_view u(url);
  // Once set, https_seen stays set, so every later hop must also be https.
  if (starts_with_ignoring_case(u, "https://")) {
    ex->https_seen = true;
  } else if (ex->https_seen) {
    ex->downgrade_refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

// slist_append returns null on failure and leaves the old list intact, so add keeps the old
// pointer and the destructor frees whatever was built.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { g_curl.slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = g_curl.slist_append(list, line.c_str());
    if (next == nullptr) return false;
    list = next;
    return true;
  }
};

}  // namespace

// The share handle plus one mutex per curl_lock_data kind, so different kinds of shared data lock
// independently; it lives as long as its HttpClient.
struct HttpClient::Shared {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  std::once_flag set_up_once;
  bool set_up = false;

  ~Shared() {
    if (share != nullptr) g_curl.share_cleanup(share);
  }

  // Opens curl and makes the share handle on the first request; false when either fails.
  bool ready() {
    // A failed set-up is not tried again: every later perform fails at the builder stage.
    std::call_once(set_up_once, [this] {
      if (!curl_ready()) return;
      share = g_curl.share_init();
      if (share == nullptr) return;
      // The lock and unlock functions and `this` as their user data are installed before any data
      // kind is shared, because requests on several threads use the handle at once.
      set_up = g_curl.share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock) == CURLSHE_OK &&
               g_curl.share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock) == CURLSHE_OK &&
               g_curl.share_setopt(share, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
               g_curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
               g_curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
               g_curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    });
    return set_up;
  }

  // The access kind is ignored: shared and exclusive access take the same mutex for that data
  // kind.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  }
};

// A linear scan where the first match wins, so with a repeated header the later ones are not seen.
std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (equal_ignoring_case(h.name, name)) return std::string_view(h.value);
  }
  return std::nullopt;
}

// The final return only covers a value outside the enumeration.
std::string_view transport_stage_phrase(TransportStage stage) {
  switch (stage) {
    case TransportStage::Builder:
      return "builder error";
    case TransportStage::Request:
      return "error sending request";
    case TransportStage::Redirect:
      return "error following redirect";
    case TransportStage::Body:
      return "request or response body error";
    case TransportStage::Decode:
      return "error decoding response body";
    case TransportStage::Upgrade:
      return "error upgrading connection";
  }
  return "error sending request";
}

std::string transport_error_text(const TransportError& error) {
  std::string out(transport_stage_phrase(error.stage));
  if (error.url) out += " for url (" + *error.url + ")";
  return out;
}

Result<std::shared_ptr<HttpClient>> HttpClient::create(HttpClientOptions options) {
  // Cannot fail here: curl is not touched until the first perform.
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(options), std::make_unique<Shared>()));
}

HttpClient::HttpClient(HttpClientOptions options, std::unique_ptr<Shared> shared)
    : options_(std::move(options)), shared_(std::move(shared)) {}

HttpClient::~HttpClient() = default;

std::expected<HttpResponse, TransportError> HttpClient::perform(const HttpRequest& request) const {
  if (!shared_->ready()) {
    return std::unexpected(TransportError{TransportStage::Builder, std::nullopt, "curl could not be loaded"});
  }
  // A rejected URL is reported without a URL, since its shown form was never built.
  UrlCheck url = check_url(request.url);
  if (!url.ok) return std::unexpected(TransportError{TransportStage::Builder, std::nullopt, "URL rejected"});
  // Every failure after the URL check carries the URL without credentials.
  auto failure = [&](TransportStage stage, std::string detail) {
    return std::unexpected(TransportError{stage, url.shown, std::move(detail)});
  };

  CURL* easy = g_curl.easy_init();
  if (easy == nullptr) return failure(TransportStage::Builder, "curl_easy_init failed");
  struct EasyGuard {
    CURL* h;
    ~EasyGuard() { g_curl.easy_cleanup(h); }
  } guard{easy};

  HeaderList headers;
  bool has_content_type = false;
  for (const auto& h : request.headers) {
    // A caller's own Content-Type keeps out the empty one added below, which otherwise removes
    // curl's form content type.
    if (equal_ignoring_case(h.name, "Content-Type")) has_content_type = true;
    if (!headers.add(h.name + ": " + h.value)) return failure(TransportStage::Builder, "out of memory");
  }
  // The User-Agent is the only header of our own: curl's Accept and Expect stay out, and
  // a body never gets curl's form content type.
  if (!headers.add("Accept:") || !headers.add("Expect:"))
    return failure(TransportStage::Builder, "out of memory");
  // A POST without a body counts too, because it is sent below as an empty POST.
  const bool sends_body = request.body.has_value() || request.method == "POST";
  if (sends_body && !has_content_type && !headers.add("Content-Type:")) {
    return failure(TransportStage::Builder, "out of memory");
  }

  // Its address goes to all three callbacks, so it must outlive easy_perform.
  Exchange ex;
  ex.easy = easy;
  ex.request = &request;
  // curl writes its failure message here; perform prefers it to the generic easy_strerror text.
  char errbuf[CURL_ERROR_SIZE] = {0};

  g_curl.easy_setopt(easy, CURLOPT_SHARE, shared_->share);
  g_curl.easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // Keeps curl from using signals, which multi-threaded use of libcurl requires.
  g_curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  g_curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
  g_curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  g_curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  g_curl.easy_setopt(easy, CURLOPT_MAXREDIRS, options_.max_redirects);
  // A request that starts on https may only be redirected to https. One that starts on http may go
  // to either, and on_prerequest then refuses a later step back to http.
  g_curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, url.https ? "https" : "http,https");
  g_curl.easy_setopt(easy, CURLOPT_PREREQFUNCTION, &on_prerequest);
  g_curl.easy_setopt(easy, CURLOPT_PREREQDATA, &ex);
  g_curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.total_timeout.count()));
  g_curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
  g_curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  g_curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options_.ca_file) g_curl.easy_setopt(easy, CURLOPT_CAINFO, options_.ca_file->c_str());
  if (options_.ca_path) g_curl.easy_setopt(easy, CURLOPT_CAPATH, options_.ca_path->c_str());
  g_curl.easy_setopt(easy, CURLOPT_USERAGENT, options_.user_agent.c_str());
  g_curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
  g_curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
  g_curl.easy_setopt(easy, CURLOPT_HEADERDATA, &ex);
  g_curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
  g_curl.easy_setopt(easy, CURLOPT_WRITEDATA, &ex);
  // curl sends a request again when a reused connection closes before the answer starts;
  // on a connection of its own a request is never repeated.
  if (!request.may_resend) g_curl.easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);

  // POSTFIELDS does not copy the data, so the request's body string must stay alive through
  // easy_perform; setting it also switches curl to POST.
  if (request.body) {
    g_curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    g_curl.easy_setopt(easy, CURLOPT_POSTFIELDS, request.body->data());
  }
  // Because POSTFIELDS turns the request into a POST, a GET with a body keeps the body but names
  // the method GET by a custom request.
  if (request.method == "GET") {
    if (!request.body)
      g_curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else
      g_curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
  } else if (request.method == "POST") {
    // A body-less POST is sent with an explicit empty body of size zero.
    if (!request.body) {
      g_curl.easy_setopt(easy, CURLOPT_POST, 1L);
      g_curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      g_curl.easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    }
  } else {
    // Other methods only change the method word; any body set above still goes out.
    g_curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  const CURLcode rc = g_curl.easy_perform(easy);
  long status = 0;
  // Reports the last answer's code; a failed getinfo leaves status and redirects at 0.
  g_curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  long redirects = 0;
  g_curl.easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);

  // A write error caused on purpose by body_only_on_success counts as a finished exchange: the
  // status and headers come back with an empty body.
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && ex.skipped_body)) {
    HttpResponse out;
    // A code outside the uint16_t range becomes 0.
    out.status = static_cast<uint16_t>(status < 0 || status > 65535 ? 0 : status);
    out.headers = std::move(ex.headers);
    if (!ex.skipped_body) out.body = std::move(ex.body);
    return out;
  }

  std::string detail = errbuf[0] != '\0' ? std::string(errbuf) : std::string(g_curl.easy_strerror(rc));
  // Both flags are checked before curl's code, since they end the transfer with a write error or
  // abort code that the later checks would take for a body or request failure.
  if (ex.over_limit) {
    return failure(TransportStage::Body,
                   "answer body larger than " + std::to_string(*request.body_limit) + " bytes");
  }
  if (ex.downgrade_refused) return failure(TransportStage::Redirect, "redirect from https to http refused");
  if (rc == CURLE_TOO_MANY_REDIRECTS) return failure(TransportStage::Redirect, detail);
  // When some final header block ended, a URL or scheme error can only come from a redirect's
  // target, so it counts as a redirect error.
  const bool answered = ex.completed_header_blocks > 0;
  if (answered && (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT)) {
    return failure(TransportStage::Redirect, detail);
  }
  if (rc == CURLE_BAD_CONTENT_ENCODING) return failure(TransportStage::Decode, detail);
  // The end of the final answer's headers was seen when more header blocks ended than
  // redirects were followed: then the body failed, otherwise the request did.
  if (ex.completed_header_blocks > redirects) return failure(TransportStage::Body, detail);
  // Name resolution, connection, TLS and time-outs before the final headers all end here.
  return failure(TransportStage::Request, detail);
}

}  // namespace velto
