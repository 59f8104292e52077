/*
 * Starts the program under test as a child process with its own home and environment, then drives
 * it along two paths: a socket pair that carries one JSON line per request and one per answer, and
 * real X input sent at screen points worked out from those answers. Every query goes through
 * request, which keeps partial reads in received_. Every pointer or key input ends with settle,
 * which waits until the program has drawn a frame after it. The child is reaped lazily by
 * poll_exit, whose cached status_ makes running false, and the destructor kills and reaps a child
 * that is still alive.
 */
#include "end_to_end/support/e2e_program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "storage/sqlite_store.hpp"
#include "support/program_x11.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace velto::test::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Reads a rectangle from an inspection answer; a missing coordinate becomes 0, and anything that
// is not a JSON object gives none.
std::optional<ui::Bounds> bounds_from(const JsonValue& v) {
  if (!v.is_object()) return std::nullopt;
  return ui::Bounds{v.value("x", 0.0f), v.value("y", 0.0f), v.value("width", 0.0f), v.value("height", 0.0f)};
}

// Polls `done` every few milliseconds until it holds or the time is up.
template <class F>
bool poll_until(std::chrono::milliseconds timeout, F done) {
  // The condition is checked before the deadline, so a condition already true succeeds even with a
  // zero timeout, and one more check follows the last sleep.
  const auto until = Clock::now() + timeout;
  while (true) {
    if (done()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(15ms);
  }
}

}  // namespace

bool display_available() { return x11::available(); }

// The TempDir is held by a shared pointer, so copies of the home share one directory, which lasts
// as long as the last copy does.
ProgramHome::ProgramHome() : dir_(std::make_shared<TempDir>("velto-e2e")) {
  root = dir_->path();
  // Program sets XDG_DATA_HOME to root/data, and the store is looked for in its Velto folder.
  data_dir = root / "data" / "Velto";
  // All three XDG folders exist before any start, so writing into them never meets a missing
  // parent.
  for (const char* sub : {"data", "config", "state"}) std::filesystem::create_directories(root / sub);
}

std::filesystem::path ProgramHome::database() const { return data_dir / kDatabaseFileName; }

Program::Program(const ProgramHome& home, LaunchOptions options) {
  // The inherited environment is copied into a map keyed by name, so each later assignment
  // replaces the inherited value and the child gets each name once, in sorted order.
  std::map<std::string, std::string> all;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Variables that steer the program's start or its inspection are dropped from the inherited set,
  // so the runner's environment cannot change what a test sees; tests set them through
  // options.env.
  for (const char* name : {"VELTO_START_STAGE", "VELTO_START_VIEW", "VELTO_ONBOARDING_STEP",
                           "VELTO_FIRST_FRAME_FD", "VELTO_INSPECT_FD", "GTK_IM_MODULE"})
    all.erase(name);
  // Every per-user location points into the temporary home, so the program's files land there.
  all["HOME"] = home.root.string();
  all["XDG_DATA_HOME"] = (home.root / "data").string();
  all["XDG_CONFIG_HOME"] = (home.root / "config").string();
  all["XDG_STATE_HOME"] = (home.root / "state").string();
  all["VELTO_API_URL"] = options.api_url;
  // A bus address that leads nowhere and accessibility turned off keep the child away from the
  // desktop session bus and the accessibility layer.
  all["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/velto-tests-no-bus";
  all["GTK_A11Y"] = "none";

  int pair[2] = {-1, -1};
  // Both ends are close-on-exec; pair[0] stays with the test as channel_ and pair[1] reaches the
  // child through the dup2 below. On failure nothing starts, and pid_ and channel_ stay -1, so
  // running is false.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    ADD_FAILURE() << "socketpair: " << std::strerror(errno);
    return;
  }
  // The program's end becomes a descriptor without close-on-exec in the child only.
  const int child_fd = pair[1] == 3 ? 4 : 3;
  all["VELTO_INSPECT_FD"] = std::to_string(child_fd);
  // Applied after the defaults, so a test's own variables win, even over the inspection descriptor
  // set just above.
  for (auto& [k, v] : options.env) all[k] = v;
  std::vector<std::string> entries;
  for (const auto& [k, v] : all) entries.push_back(k + "=" + v);
  std::vector<char*> envp;
  // The pointers refer into entries, which must not change or grow until posix_spawn has returned.
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Counts starts in this test process, so a second start in the same home writes stderr-2.txt and
  // does not overwrite the first run's output.
  static int starts = 0;
  stderr_path_ = home.root / ("stderr-" + std::to_string(++starts) + ".txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, pair[1], child_fd);
  std::string program = VELTO_PROGRAM;
  char* argv[] = {program.data(), nullptr};
  // posix_spawn returns the error number itself and does not set errno, which is why
  // strerror(spawned) is used below.
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pair[1]);
  if (spawned != 0) {
    ::close(pair[0]);
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    return;
  }
  channel_ = pair[0];

  // The channel answers once the window exists; the window is shown once X says so.
  const auto window = request({{"op", "window"}}, 30s);
  if (!window) {
    ADD_FAILURE() << "the program's window never answered; its error output:\n" << stderr_text();
    return;
  }
  // Waits for the X server to list a window owned by pid_, or for the process to end; the trailing
  // status_ check fails the start when the wait stopped because the process ended.
  if (!poll_until(30s, [&] { return x11::window_of(pid_).has_value() || poll_exit().has_value(); }) ||
      status_) {
    ADD_FAILURE() << "the program's window was never shown; its error output:\n" << stderr_text();
  }
}

// A set status_ means the child was already reaped and its pid may have been reused, so it is not
// signalled. The blocking waitpid after SIGKILL reaps it so no zombie is left.
Program::~Program() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (channel_ >= 0) ::close(channel_);
}

// Does not block: WNOHANG gives 0 while the child runs, and the first reap is cached because a pid
// can be reaped only once. A normal exit keeps its code and a signal maps to 128 plus its number,
// e.g. SIGKILL (9) gives 137.
std::optional<int> Program::poll_exit() {
  if (!status_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  return status_;
}

// One line out, one line in: the request goes as its dump plus a newline, and the answer is the
// next complete line; bytes after that line stay in received_ for the next call.
std::optional<JsonValue> Program::request(const JsonValue& request, std::chrono::milliseconds timeout) {
  if (channel_ < 0) return std::nullopt;
  const std::string line = request.dump() + "\n";
  for (size_t sent = 0; sent < line.size();) {
    // MSG_NOSIGNAL makes a closed peer return an error and not raise SIGPIPE in the test process;
    // the loop resends the rest after a partial send and retries after an interrupt.
    const ssize_t n = ::send(channel_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    sent += static_cast<size_t>(n);
  }
  const auto until = Clock::now() + timeout;
  while (true) {
    // A complete line already buffered is answered without touching the socket.
    if (const auto end = received_.find('\n'); end != std::string::npos) {
      const std::string answer = received_.substr(0, end);
      received_.erase(0, end + 1);
      auto parsed = parse_json_text(answer);
      // An unreadable line fails the test, but it has already left received_, so the next request
      // starts at the following line.
      if (!parsed) {
        ADD_FAILURE() << "unreadable answer from the program: " << answer;
        return std::nullopt;
      }
      return *parsed;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{channel_, POLLIN, 0};
    // Waits at most 200 ms at a time so the child's exit is noticed between slices; e.g. with 650
    // ms left, three waits of 200 ms and then one of 50 ms.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 200)));
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0) {
      // An empty slice checks whether the child ended and then gives none at once, without waiting
      // out the whole budget.
      if (poll_exit()) return std::nullopt;
      continue;
    }
    char buffer[8192];
    const ssize_t n = ::read(channel_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;  // the program ended
    received_.append(buffer, static_cast<size_t>(n));
  }
}

void Program::settle() {
  // Events the X server has sent reach the program alongside this request; the program handles
  // window-system events before it answers. What they changed is drawn in the next frame.
  std::this_thread::sleep_for(20ms);
  // The frame answer says whether a frame is still requested and counts the frames painted; when
  // nothing is pending, the input is already drawn.
  const auto first = request({{"op", "frame"}});
  if (!first || !first->value("requested", false)) return;
  // Otherwise it polls until the count passes this first reading, e.g. painted 41 returns once a
  // later answer says 42 or more, or after 3 s.
  const auto painted = first->value("painted", uint64_t{0});
  poll_until(3s, [&] {
    const auto now = request({{"op", "frame"}});
    // A missing answer also ends the wait, so an ended program does not hold settle for the full 3
    // s.
    return !now || !now->value("requested", false) || now->value("painted", uint64_t{0}) > painted;
  });
}

std::optional<ui::Bounds> Program::bounds(std::string_view id) {
  auto answer = request({{"op", "bounds"}, {"id", std::string(id)}});
  if (!answer) return std::nullopt;
  // The whole rectangle, which may reach past what is visible; press_at_centre uses the visible
  // part.
  return bounds_from((*answer)["bounds"]);
}

std::optional<std::string> Program::text(std::string_view id) {
  auto answer = request({{"op", "text"}, {"id", std::string(id)}});
  if (!answer || !(*answer)["text"].is_string()) return std::nullopt;
  return (*answer)["text"].get<std::string>();
}

bool Program::exists(std::string_view id) {
  auto answer = request({{"op", "drawn"}, {"id", std::string(id)}});
  // No answer, or an absent or false drawn flag, counts as not drawn.
  return answer && answer->value("drawn", false);
}

std::vector<std::string> Program::ids_with_prefix(std::string_view prefix) {
  std::vector<std::string> ids;
  auto answer = request({{"op", "ids"}, {"prefix", std::string(prefix)}});
  if (answer && (*answer)["ids"].is_array()) {
    for (const auto& id : (*answer)["ids"]) ids.push_back(id.get<std::string>());
  }
  return ids;
}

bool Program::wait_for(std::string_view id, std::chrono::milliseconds timeout) {
  // The poll also stops once the program has ended, and the trailing running check turns that stop
  // into a failure.
  const bool ok = poll_until(timeout, [&] { return exists(id) || !running(); }) && running();
  if (!ok) show_failure("waited for " + std::string(id));
  return ok;
}

bool Program::wait_gone(std::string_view id, std::chrono::milliseconds timeout) {
  // No running check here: once the program has ended, exists gets no answer and gives false, so
  // the wait succeeds.
  const bool ok = poll_until(timeout, [&] { return !exists(id); });
  if (!ok) show_failure("waited for " + std::string(id) + " to go");
  return ok;
}

bool Program::wait_text(std::string_view id, std::string_view wanted, std::chrono::milliseconds timeout) {
  const bool ok = poll_until(timeout,
                             [&] {
                               const auto t = text(id);
                               // A substring match, so wanted may be part of a longer text.
                               return (t && t->find(wanted) != std::string::npos) || !running();
                             }) &&
                  running();
  if (!ok) show_failure("waited for \"" + std::string(wanted) + "\" in " + std::string(id));
  return ok;
}

void Program::show_failure(const std::string& what) {
  // An ended program cannot take a screenshot, so its error output is printed instead.
  if (!running()) {
    std::cerr << what << ": the program has ended; its error output:\n" << stderr_text() << "\n";
    return;
  }
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name =
      test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
  // Parameterised test names contain slashes, which would otherwise become subfolders in the path.
  std::replace(name.begin(), name.end(), '/', '_');
  // failures_ numbers each failure of this Program, so several failed waits in one test give
  // -1.png, -2.png and so on.
  const auto path = screens_dir() / "failed" / (name + "-" + std::to_string(++failures_) + ".png");
  std::filesystem::create_directories(path.parent_path());
  (void)request({{"op", "screenshot"}, {"path", path.string()}}, 30s);
  std::cerr << what << ": the window as it was is in " << path.string() << "\n";
}

void Program::press_at_centre(std::string_view id, int button) {
  auto answer = request({{"op", "bounds"}, {"id", std::string(id)}});
  // Uses the visible part, so a partly clipped element is pressed where it shows; a zero or
  // negative width or height means nothing of it is drawn.
  const auto visible = answer ? bounds_from((*answer)["visible"]) : std::nullopt;
  if (!visible || visible->width <= 0 || visible->height <= 0) {
    ADD_FAILURE() << "cannot press \"" << id << "\": it is not drawn";
    return;
  }
  // The window answer gives its position on the screen, which is added to the element's window
  // coordinates. Example: a window at 100,50 and a centre at 20.7,10.2 give a press at 120,60,
  // since the casts truncate.
  auto window = request({{"op", "window"}});
  if (!window) {
    ADD_FAILURE() << "cannot press \"" << id << "\": the window does not answer";
    return;
  }
  const ui::Point centre = visible->center();
  // Raised first so the press lands on this window and not on one covering it.
  to_front();
  x11::click(window->value("x", 0) + static_cast<int>(centre.x),
             window->value("y", 0) + static_cast<int>(centre.y), button);
  settle();
}

void Program::scroll_into_view(std::string_view id, std::string_view area) {
  // Each turn reads all three rectangles again, because the wheel moved them; after 60 turns the
  // test fails.
  for (int turn = 0; turn < 60; ++turn) {
    const auto element = request({{"op", "bounds"}, {"id", std::string(id)}});
    const auto place = request({{"op", "bounds"}, {"id", std::string(area)}});
    const auto window = request({{"op", "window"}});
    std::optional<ui::Bounds> b;
    std::optional<ui::Bounds> a;
    if (element) b = bounds_from((*element)["bounds"]);
    if (place) a = bounds_from((*place)["visible"]);
    if (!b || !a || !window) {
      ADD_FAILURE() << "cannot scroll to \"" << id << "\" in \"" << area
                    << "\": one of them is not in the frame";
      return;
    }
    // Wholly inside, or taller than the area and filling it.
    const bool above = b->y < a->y;
    const bool below = b->bottom() > a->bottom();
    // Example: with the area spanning 100 to 500 and the element 120 to 180, the element is wholly
    // inside and the loop ends.
    if (!above && !below) return;
    // Both flags true means the element hangs over both edges, so no scrolling can show more of
    // it.
    if (above && below) return;
    const ui::Point centre = a->center();
    to_front();
    x11::wheel(window->value("x", 0) + static_cast<int>(centre.x),
               window->value("y", 0) + static_cast<int>(centre.y), below ? 1 : -1);
    settle();
  }
  show_failure("scrolled to " + std::string(id));
  ADD_FAILURE() << "\"" << id << "\" never came into view in \"" << area << "\"";
}

void Program::to_front() {
  // Does nothing when no window of pid_ is found.
  if (const auto top = x11::window_of(pid_)) x11::activate(top->window);
}

void Program::click(std::string_view id) { press_at_centre(id, 1); }
void Program::right_click(std::string_view id) { press_at_centre(id, 3); }

void Program::type(std::string_view utf8) {
  // settle is handed to x11::type as a callback and also runs once after all the typing.
  if (!x11::type(utf8, [this] { settle(); })) ADD_FAILURE() << "no spare keycode to type \"" << utf8 << "\"";
  settle();
}

void Program::key(std::string_view chord) {
  // An unknown chord fails the test, but settle still runs.
  if (!x11::key(chord)) ADD_FAILURE() << "unknown key \"" << chord << "\"";
  settle();
}

void Program::answer_next_open(const std::filesystem::path& path) {
  // Checks only that an answer came, not what it says.
  EXPECT_TRUE(request({{"op", "answer_open"}, {"path", path.string()}}));
}

void Program::answer_next_save(const std::filesystem::path& path) {
  EXPECT_TRUE(request({{"op", "answer_save"}, {"path", path.string()}}));
}

void Program::cancel_next_prompt() { EXPECT_TRUE(request({{"op", "cancel"}})); }

std::filesystem::path Program::screens_dir() {
  // Set at build time by VELTO_E2E_BUILD_DIR, so screenshots land in the build tree and not in the
  // temporary home.
  return std::filesystem::path(VELTO_E2E_BUILD_DIR) / "screens";
}

void Program::screenshot(const std::string& name) {
  std::filesystem::create_directories(screens_dir());
  const auto path = screens_dir() / (name + ".png");
  auto answer = request({{"op", "screenshot"}, {"path", path.string()}}, 30s);
  // ASSERT_TRUE returns from this function only, not from the calling test.
  ASSERT_TRUE(answer) << "no answer to the screenshot " << name;
  EXPECT_TRUE(answer->value("ok", false)) << name << ": " << answer->dump();
}

int Program::close_with_button() {
  // Tried in this order, and the first drawn id is clicked, so the main title bar's button wins
  // when more than one shows.
  for (const char* id : {"win-btn-close", "ob-win-close", "splash-close-btn"}) {
    if (exists(id)) {
      click(id);
      return wait_exit(20s);
    }
  }
  ADD_FAILURE() << "no close button is drawn";
  return -1;
}

int Program::wait_exit(std::chrono::milliseconds timeout) {
  poll_until(timeout, [&] { return poll_exit().has_value(); });
  // -1 on timeout; the child is left running until the destructor kills it.
  return status_.value_or(-1);
}

std::string Program::stderr_text() const {
  // A missing file gives an empty string.
  std::ifstream in(stderr_path_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace velto::test::e2e
