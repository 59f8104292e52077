#pragma once
// A fake of the planner service for tests: a real HTTP (or HTTPS) server on 127.0.0.1 with
// an ephemeral port, started by the constructor and stopped by the destructor.
//
// Every request is logged (method, raw path, raw query, headers as they came, body bytes)
// before it is answered. An answer is chosen in this order:
//   1. the next scripted answer for the request's method and raw path (each script entry
//      answers one request, in the order they were scripted);
//   2. the route handler registered for that method and path (`on`), or the fallback
//      handler (`set_fallback`): the hook other modes of the fake plug into, for example an
//      account service with tokens and versioned records;
//   3. status 404 with {"error":"not_found"}.
// A scripted answer can carry any status, raw body bytes and headers, wait before it
// answers, wait until the test releases it, drop the connection in the middle of the body,
// or close the connection without sending a byte of it.
//
// By default a connection serves one request. With `Connections::KeepAlive` it stays open for
// the next one (the way a real service keeps connections alive), and each logged request
// tells which request of its connection it was.
//
// The HTTPS variant makes its own certificate authority when it starts (a fresh key pair;
// the server certificate names IP 127.0.0.1); `ca_file()` is the PEM file of that authority.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace velto::test {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string path;     // raw, as on the request line, without the query
  std::string query;    // raw, without the "?"; empty when none
  FakeHeaders headers;  // as received, in order
  std::string body;
  // 1 for the first request of its connection, 2 for the next one on the same connection...
  int connection_request = 1;

  // The first header of that name (compared without letter case).
  std::optional<std::string> header(std::string_view name) const;
  bool has_header(std::string_view name) const { return header(name).has_value(); }
  // name (lower case) -> value for every header but Host.
  std::map<std::string, std::string> header_map() const;
};

struct FakeAnswer {
  int status = 200;
  std::string body;  // raw bytes, sent as they are
  std::string content_type = "application/json";
  FakeHeaders headers;                 // extra headers, for example Location
  std::chrono::milliseconds delay{0};  // wait this long before answering
  bool hold = false;                   // wait until release() before answering
  // Announce the whole body's length, send only this many bytes of it, then close.
  std::optional<std::size_t> drop_after;
  // Announce the whole body's length, send this many bytes of it, then wait until
  // release() (or the end of the fake) and close.
  std::optional<std::size_t> stall_after;
  // Read the request, then close the connection without sending any byte of an answer.
  bool close_unanswered = false;

  static FakeAnswer json(int status, std::string body) {
    FakeAnswer a;
    a.status = status;
    a.body = std::move(body);
    return a;
  }
  static FakeAnswer closed() {
    FakeAnswer a;
    a.close_unanswered = true;
    return a;
  }
  static FakeAnswer redirect(int status, std::string location) {
    FakeAnswer a;
    a.status = status;
    a.content_type = "text/plain";
    a.headers.push_back({"Location", std::move(location)});
    return a;
  }
};

class FakeService {
 public:
  enum class Scheme { Http, Https };
  enum class Connections { OneRequest, KeepAlive };
  using Handler = std::function<FakeAnswer(const RecordedRequest&)>;
  // Returns none to let the 404 answer stand.
  using Fallback = std::function<std::optional<FakeAnswer>(const RecordedRequest&)>;

  explicit FakeService(Scheme scheme = Scheme::Http, Connections connections = Connections::OneRequest);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
  std::string base_url() const;
  int port() const { return port_; }
  bool is_https() const { return scheme_ == Scheme::Https; }
  // The PEM file of the test authority, and a folder holding it under its hashed name as
  // OpenSSL looks certificates up (HTTPS only; empty otherwise).
  const std::filesystem::path& ca_file() const { return ca_file_; }
  const std::filesystem::path& ca_dir() const { return ca_dir_; }

  // Queues one answer for the next request with this method and raw path.
  void script(std::string method, std::string path, FakeAnswer answer);
  // Answers every request with this method and raw path (after the script queue).
  void on(std::string method, std::string path, Handler handler);
  void set_fallback(Fallback fallback);
  // Every request to this path (any method) is redirected to itself with status 302.
  void redirect_loop(std::string path);

  // Scripted answers not yet used.
  std::size_t pending_scripts() const;

  // The log, oldest first.
  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  // Requests with this method and raw path.
  std::vector<RecordedRequest> requests_to(std::string_view method, std::string_view path) const;
  void clear_log();
  // Waits until at least `count` requests were logged; false after `deadline`.
  bool wait_for_requests(std::size_t count,
                         std::chrono::milliseconds deadline = std::chrono::seconds(20)) const;

  // Lets every held answer go (and every later one that is held: holding ends for good).
  void release();

  // Takes no connection from now on and waits until every request being answered has been
  // (held and stalled answers end at once): no handler runs after it. The destructor stops too.
  void stop();

 private:
  struct Impl;
  // Logs the request and chooses its answer.
  FakeAnswer answer_for(const RecordedRequest& request);
  void wait_before_answer(const FakeAnswer& answer);

  Scheme scheme_;
  Connections connections_;
  int port_ = 0;
  std::filesystem::path cert_dir_;
  std::filesystem::path ca_file_;
  std::filesystem::path ca_dir_;
  std::unique_ptr<Impl> impl_;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> log_;
  std::map<std::pair<std::string, std::string>, std::vector<FakeAnswer>> scripts_;
  std::map<std::pair<std::string, std::string>, Handler> handlers_;
  Fallback fallback_;
  std::map<unsigned long, int> connection_requests_;  // socket inode -> requests seen
  bool released_ = false;
  bool stopping_ = false;
};

}  // namespace velto::test
