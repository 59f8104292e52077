#include "support/fake_service.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "support/test_certificates.hpp"

namespace velto::test {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Headers cpp-httplib adds to a request itself; they never came over the wire.
bool added_by_server(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

RecordedRequest record(const httplib::Request& req) {
  RecordedRequest out;
  out.method = req.method;
  const std::string& target = req.target;
  auto q = target.find('?');
  out.path = target.substr(0, q);
  if (q != std::string::npos) out.query = target.substr(q + 1);
  for (const auto& [name, value] : req.headers) {
    if (!added_by_server(name)) out.headers.emplace_back(name, value);
  }
  out.body = req.body;
  return out;
}

int port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// The server's socket of the connection between these two ports, or -1. The server library
// does not hand its sockets to a handler, so they are looked up among the process's files
// (the client's end, when the client runs in this process, has the ports the other way round).
int server_socket(int local_port, int remote_port) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int found = -1;
  while (dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
    sockaddr_storage mine{};
    sockaddr_storage peer{};
    socklen_t mine_size = sizeof mine;
    socklen_t peer_size = sizeof peer;
    if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&mine), &mine_size) != 0) continue;
    if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
    if (port_of(mine) == local_port && port_of(peer) == remote_port) {
      found = static_cast<int>(fd);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

unsigned long socket_inode(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return 0;
  return static_cast<unsigned long>(info.st_ino);
}

// Ends the connection at once, before a byte of the answer: the peer reads the end of the
// stream. The descriptor then points at /dev/null, so that the server library's answer goes
// nowhere and its own close closes that.
void close_unanswered(int fd) {
  if (fd < 0) return;
  ::shutdown(fd, SHUT_RDWR);
  const int null_file = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_file < 0) return;
  ::dup3(null_file, fd, O_CLOEXEC);
  ::close(null_file);
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  const std::string wanted = lower(name);
  for (const auto& [n, v] : headers) {
    if (lower(n) == wanted) return v;
  }
  return std::nullopt;
}

std::map<std::string, std::string> RecordedRequest::header_map() const {
  std::map<std::string, std::string> out;
  for (const auto& [n, v] : headers) {
    std::string key = lower(n);
    if (key != "host") out.emplace(std::move(key), v);
  }
  return out;
}

struct FakeService::Impl {
  std::unique_ptr<httplib::Server> server;
};

FakeService::FakeService(Scheme scheme, Connections connections)
    : scheme_(scheme), connections_(connections), impl_(std::make_unique<Impl>()) {
  if (scheme_ == Scheme::Https) {
    std::string pattern = "/tmp/velto-fake-tls-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("fake service: no temporary folder");
    cert_dir_ = pattern;
    TestCertificateFiles files;
    if (!make_test_certificates(cert_dir_, files))
      throw std::runtime_error("fake service: certificates failed");
    ca_file_ = files.ca_cert;
    ca_dir_ = files.ca_dir;
    impl_->server = std::make_unique<httplib::SSLServer>(files.server_cert.c_str(), files.server_key.c_str());
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  httplib::Server& server = *impl_->server;
  if (!server.is_valid()) throw std::runtime_error("fake service: server could not be set up");

  if (connections_ == Connections::OneRequest) {
    // One request per connection: the server never sits on an idle connection, so stopping
    // it is immediate, and a client never reuses a connection the fake is about to close.
    server.set_keep_alive_max_count(1);
  } else {
    // An idle connection is kept this long, far longer than a test takes between two requests.
    // A client that still holds one when the fake stops makes the stop wait up to as long, so
    // clients of this mode end before their fake (and curl then closes its connections).
    server.set_keep_alive_timeout(20);
  }

  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec = record(req);
    int fd = -1;
    if (connections_ == Connections::KeepAlive) {
      fd = server_socket(req.local_port, req.remote_port);
      std::lock_guard lock(mutex_);
      rec.connection_request = ++connection_requests_[socket_inode(fd)];
    }
    FakeAnswer answer = answer_for(rec);
    if (answer.close_unanswered) {
      close_unanswered(fd >= 0 ? fd : server_socket(req.local_port, req.remote_port));
      res.status = 500;  // goes to /dev/null
      return;
    }
    wait_before_answer(answer);
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name.c_str(), value.c_str());
    if (answer.drop_after || answer.stall_after) {
      auto body = std::make_shared<std::string>(std::move(answer.body));
      const bool stall = !answer.drop_after;
      const std::size_t cut =
          std::min(answer.drop_after ? *answer.drop_after : *answer.stall_after, body->size());
      res.set_content_provider(
          body->size(), answer.content_type.c_str(),
          [this, body, cut, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset < cut) {
              sink.write(body->data() + offset, cut - offset);
              return true;
            }
            if (stall) {
              std::unique_lock lock(mutex_);
              changed_.wait(lock, [&] { return released_ || stopping_; });
            }
            return false;  // closes the connection mid-body
          });
    } else {
      res.set_content(answer.body, answer.content_type.c_str());
    }
  };
  const std::string any = ".*";
  server.Get(any, handle);
  server.Post(any, handle);
  server.Put(any, handle);
  server.Patch(any, handle);
  server.Delete(any, handle);
  server.Options(any, handle);

  port_ = server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake service: no port");
  thread_ = std::thread([&server] { server.listen_after_bind(); });
  // A stop() that comes before the loop runs would be lost and the join would hang.
  for (int waited = 0; !server.is_running(); ++waited) {
    if (waited > 20000) {
      server.stop();
      thread_.join();
      throw std::runtime_error("fake service: the server did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

FakeService::~FakeService() {
  stop();
  if (!cert_dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(cert_dir_, ec);
  }
}

void FakeService::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // The listening loop ends once the server's threads have finished the connections they took.
  impl_->server->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeService::base_url() const {
  return std::string(scheme_ == Scheme::Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FakeService::script(std::string method, std::string path, FakeAnswer answer) {
  std::lock_guard lock(mutex_);
  scripts_[{std::move(method), std::move(path)}].push_back(std::move(answer));
}

void FakeService::on(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[{std::move(method), std::move(path)}] = std::move(handler);
}

void FakeService::set_fallback(Fallback fallback) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(fallback);
}

void FakeService::redirect_loop(std::string path) {
  std::string location = base_url() + path;
  for (const char* method : {"GET", "POST", "PATCH", "DELETE"}) {
    on(method, path, [location](const RecordedRequest&) { return FakeAnswer::redirect(302, location); });
  }
}

std::size_t FakeService::pending_scripts() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [key, queue] : scripts_) n += queue.size();
  return n;
}

std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::size_t FakeService::request_count() const {
  std::lock_guard lock(mutex_);
  return log_.size();
}

std::vector<RecordedRequest> FakeService::requests_to(std::string_view method, std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> out;
  for (const auto& r : log_) {
    if (r.method == method && r.path == path) out.push_back(r);
  }
  return out;
}

void FakeService::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

bool FakeService::wait_for_requests(std::size_t count, std::chrono::milliseconds deadline) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, deadline, [&] { return log_.size() >= count; });
}

void FakeService::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

FakeAnswer FakeService::answer_for(const RecordedRequest& request) {
  Handler handler;
  Fallback fallback;
  std::optional<FakeAnswer> scripted;
  {
    // Logging and taking the scripted answer are one step: a request logged first also
    // takes its answer first, whatever the threads do in between.
    std::lock_guard lock(mutex_);
    log_.push_back(request);
    auto key = std::make_pair(request.method, request.path);
    if (auto it = scripts_.find(key); it != scripts_.end() && !it->second.empty()) {
      scripted = std::move(it->second.front());
      it->second.erase(it->second.begin());
    } else {
      if (auto h = handlers_.find(key); h != handlers_.end()) handler = h->second;
      fallback = fallback_;
    }
  }
  changed_.notify_all();
  if (scripted) return std::move(*scripted);
  // Handlers run without the lock: they may take time or use the fake themselves.
  if (handler) return handler(request);
  if (fallback) {
    if (auto a = fallback(request)) return std::move(*a);
  }
  return FakeAnswer::json(404, R"({"error":"not_found"})");
}

void FakeService::wait_before_answer(const FakeAnswer& answer) {
  std::unique_lock lock(mutex_);
  if (answer.delay.count() > 0) {
    changed_.wait_for(lock, answer.delay, [&] { return stopping_; });
  }
  if (answer.hold) changed_.wait(lock, [&] { return released_ || stopping_; });
}

}  // namespace velto::test
