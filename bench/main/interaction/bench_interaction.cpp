// Input to the painted frame that shows its effect, in the real program: velto started on its
// main shell over the benchmark plan (10,000 items dated around today, 49 in the shown week),
// driven with real X input (XTEST) at elements found through its inspection channel. Timed from
// the input's sending to the channel's answer that a frame showing the effect (the new week's
// dates, the new view; for a key press, the next frame) has been painted after the input: the
// channel answers a waiting request right after each painted frame, as the entry window reports
// its frames, and its own delay counts against velto. Measured, per renderer (the
// default and GSK_RENDERER=cairo):
// - a key press in quick capture against the same key press in a plain GTK window of the main
//   window's size holding one text entry at its natural size (its cursor not blinking), which
//   reports its painted frames itself;
// - one week step (the next-week arrow) and the switches between the views (month, goals,
//   boards, wrap-up and back to the week);
// - the daily-hours dialog opened from the week, and its reopening after the store refused its
//   save (a second connection holds the file with BEGIN EXCLUSIVE until the refusal): the
//   longest interval between answers to a ping every 20 ms, from the click until 300 ms after
//   the dialog shows (goal: the reopening within the opening); over the benchmark plan, and as
//   a new guest meets it (a fresh home with the starter plan, the dialog's last block removed,
//   the file held 8 s from the save).
// Prints medians, the key press's ratio, the goals (key press at most 3 times the entry window;
// week step at most 33 ms and every view switch at most 50 ms under cairo) and the load.
// Needs a display with XTEST (run it under xvfb-run); pin it with taskset to measure on fixed
// cores (the programs it starts inherit the cores).
//
//   bench_interaction [--rounds N] [--hours-rounds N] [--hours-only] [--renderer default|cairo]
//
// --hours-only measures the daily-hours dialog alone.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/support/e2e_program.hpp"
#include "storage/sqlite_db.hpp"
#include "storage/sqlite_store.hpp"
#include "support/measure.hpp"
#include "support/plan_store/plan_store.hpp"
#include "support/program_x11.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using velto::test::e2e::Program;
namespace x11 = velto::test::x11;

constexpr double kKeyRatioGoal = 3.0;
constexpr double kWeekStepGoalMs = 33.0;
constexpr double kViewSwitchGoalMs = 50.0;

using velto::bench::median;
using velto::bench::monotonic_ms;

uint64_t painted(Program& p) {
  auto answer = p.request({{"op", "frame"}});
  return answer ? answer->value("painted", uint64_t{0}) : 0;
}

// Velto's own work on its frames so far (built, laid out and painted into render nodes, not
// rendered by the toolkit), in milliseconds.
double frame_work_ms(Program& p) {
  auto answer = p.request({{"op", "frame"}});
  return answer ? answer->value("work_ms", 0.0) : 0.0;
}

// Milliseconds from `act` to the first answer of the channel from a frame painted after it in
// which `shown` holds; none when none came in 5 s.
std::optional<double> to_frame_showing(Program& p, const std::function<void()>& act,
                                       const std::function<bool()>& shown) {
  uint64_t last = painted(p);
  const double t0 = monotonic_ms();
  act();
  for (;;) {
    // The channel answers once a frame after `last` has been painted: velto is not kept busy
    // answering polls while it works on the frame.
    auto answer = p.request({{"op", "frame_after"}, {"painted", last}}, std::chrono::milliseconds(5000));
    const double t = monotonic_ms();
    if (!answer || !answer->contains("painted") || t - t0 > 5000) return std::nullopt;
    last = answer->value("painted", last);
    if (shown()) return t - t0;
  }
}

// The screen position of the centre of an element's visible part.
std::optional<std::pair<int, int>> centre_of(Program& p, const std::string& id) {
  auto window = p.request({{"op", "window"}});
  auto b = p.bounds(id);
  if (!window || !b) return std::nullopt;
  return std::pair{window->value("x", 0) + static_cast<int>(b->x + b->width / 2),
                   window->value("y", 0) + static_cast<int>(b->y + b->height / 2)};
}

bool fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return false;
}

struct Figures {
  std::vector<double> key, week_step;
  std::map<std::string, std::vector<double>> views;
  // The longest wait for an answer to a ping every 20 ms: the daily-hours dialog opened, and
  // its reopening after the store refused its save, over the benchmark plan and over the
  // starter plan.
  std::vector<double> hours_open, hours_reopen;
  std::vector<double> starter_open, starter_reopen;
  // Velto's own frame work in those spans.
  std::vector<double> hours_open_work, hours_reopen_work;
  std::vector<double> starter_open_work, starter_reopen_work;
};

// The figures of one plan's daily-hours rounds.
struct HoursFigures {
  std::vector<double>&open, &reopen, &open_work, &reopen_work;
};

// How the daily-hours dialog is saved into a refusal.
struct HoursSetup {
  bool remove_last = false;  // the dialog's last block removed before the save
  // How long the second connection holds the file from the save; none: until the refusal.
  std::optional<std::chrono::milliseconds> hold;
};

// Pings velto every 20 ms, does `act` `phase_ms` after an answer and goes on until `done` holds
// and 300 ms after; the longest interval between two answers (ms), or none when `done` did not
// come within `limit`. What comes of itself (the refusal) falls anywhere between two answers:
// the interval it holds counts the time since the last answer before it too, so acts are
// measured at phases spread over the ping's period alike.
std::optional<double> longest_ping_interval(Program& p, const std::function<void()>& act,
                                            const std::function<bool()>& done, double limit_ms,
                                            double phase_ms) {
  (void)p.request({{"op", "ping"}});
  double last = monotonic_ms();
  const double t0 = last;
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(phase_ms * 1000)));
  act();
  double longest = 0, next = t0, done_at = -1;
  for (;;) {
    next += 20;
    const double now = monotonic_ms();
    if (next > now)
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>((next - now) * 1000)));
    if (done_at < 0 && done())
      done_at = monotonic_ms();
    else if (!p.request({{"op", "ping"}}))
      return std::nullopt;
    const double t = monotonic_ms();
    longest = std::max(longest, t - last);
    last = t;
    if (done_at >= 0 && t - done_at > 300) return longest;
    if (done_at < 0 && t - t0 > limit_ms) return std::nullopt;
  }
}

// The daily-hours dialog opened from the week `rounds` times (after a first opening that is not
// counted), each time saved while a second connection holds the file, so that the store refuses
// the save and the dialog opens again by itself; false when something did not answer.
bool measure_hours(Program& p, const velto::test::e2e::ProgramHome& home, int rounds, const HoursSetup& setup,
                   const HoursFigures& out) {
  if (!p.wait_for("wk-daily-hours")) return false;
  for (int r = -1; r < rounds; ++r) {
    // Phases spread evenly over the ping's period, round by round.
    const double phase = r < 0 ? 0 : 20.0 * r / rounds;
    auto opener = centre_of(p, "wk-daily-hours");
    if (!opener) return fail("no daily-hours button");
    double work = frame_work_ms(p);
    auto t = longest_ping_interval(
        p, [&] { x11::click(opener->first, opener->second); }, [&] { return p.exists("sched-modal-card"); },
        5000, phase);
    if (!t) return fail("the daily-hours dialog did not open");
    if (r >= 0) {  // the first round opens it for the first time
      out.open.push_back(*t);
      out.open_work.push_back(frame_work_ms(p) - work);
    }
    p.settle();
    if (r < 0) {
      p.click("close-sched-modal");
      if (!p.wait_gone("sched-modal-card")) return false;
      p.settle();
      continue;
    }
    if (setup.remove_last) {
      int blocks = 0;
      while (p.exists("rm-blk-" + std::to_string(blocks))) ++blocks;
      if (blocks == 0) return fail("no block to remove");
      const std::string last = "rm-blk-" + std::to_string(blocks - 1);
      p.scroll_into_view(last);
      p.click(last);
      if (!p.wait_gone(last)) return fail("the last block was not removed");
      p.settle();
    }
    auto holder = velto::sqlite::Database::open(home.database().string(), SQLITE_OPEN_READWRITE);
    if (!holder || !holder->execute_batch("BEGIN EXCLUSIVE")) return fail("could not hold the file");
    // The bench plan's many blocks put the dialog's footer below its visible part.
    for (int turn = 0; turn < 400; ++turn) {
      auto b = p.bounds("save-sched");
      auto card = p.bounds("sched-modal-card");
      auto at = centre_of(p, "sched-modal-card");
      if (!b || !card || !at) return fail("no daily-hours footer");
      if (b->y + b->height <= card->y + card->height) break;
      x11::wheel(at->first, at->second, 1);
      if (turn % 8 == 7) p.settle();
    }
    p.settle();
    auto save = centre_of(p, "save-sched");
    if (!save) return fail("no save button");
    // The save closes the dialog; the refusal opens it again at its top (its message by the
    // footer, out of view). A hold of its own length lets the file go that long after the save,
    // from another thread, as another program would.
    std::thread release;
    bool closed = false;
    work = frame_work_ms(p);
    t = longest_ping_interval(
        p,
        [&] {
          x11::click(save->first, save->second);
          if (setup.hold) {
            release = std::thread([&holder, hold = *setup.hold] {
              std::this_thread::sleep_for(hold);
              (void)holder->execute_batch("ROLLBACK");
            });
          }
        },
        [&] {
          const bool shown = p.exists("sched-modal-card");
          closed = closed || !shown;
          return closed && shown;
        },
        30000, 0);
    if (release.joinable()) {
      release.join();
    } else {
      (void)holder->execute_batch("ROLLBACK");
    }
    if (!t) return fail("the refused dialog did not open again");
    out.reopen.push_back(*t);
    out.reopen_work.push_back(frame_work_ms(p) - work);
    p.settle();
    p.click("close-sched-modal");
    if (!p.wait_gone("sched-modal-card")) return false;
    p.settle();
  }
  return true;
}

// The daily-hours dialog as a new guest meets it: velto started on a fresh home (the starter
// plan), the dialog's last block removed and the save made while the file is held 8 s.
bool measure_starter_hours(const std::string& renderer, int rounds, Figures& out) {
  velto::test::e2e::ProgramHome home;
  velto::test::e2e::LaunchOptions options;
  options.env = {{"VELTO_START_STAGE", "main"}, {"GSK_RENDERER", renderer}};
  Program p(home, options);
  if (!p.running()) return false;
  return measure_hours(
      p, home, rounds, HoursSetup{.remove_last = true, .hold = 8000ms},
      {out.starter_open, out.starter_reopen, out.starter_open_work, out.starter_reopen_work});
}

// Runs the rounds in velto; false when something did not answer.
bool measure_velto(const velto::test::e2e::ProgramHome& home, const std::string& renderer, int rounds,
                   int hours_rounds, bool hours_only, Figures& out) {
  velto::test::e2e::LaunchOptions options;
  options.env = {{"VELTO_START_STAGE", "main"}, {"GSK_RENDERER", renderer}};
  Program p(home, options);
  if (!p.running() || !p.wait_for("wk-next")) return false;

  // Week steps: the pointer rests on the arrow (a first click), so each timed click is the
  // press alone, with no hover change.
  auto arrow = centre_of(p, "wk-next");
  if (!arrow) return false;
  x11::click(arrow->first, arrow->second);
  p.settle();
  for (int r = 0; r < (hours_only ? 0 : rounds); ++r) {
    const std::string title = p.text("wk-subtitle").value_or("");
    auto t = to_frame_showing(
        p, [&] { x11::click(arrow->first, arrow->second); },
        [&] { return p.text("wk-subtitle").value_or(title) != title; });
    if (!t) return fail("no frame showed the next week");
    out.week_step.push_back(*t);
    p.settle();
  }
  p.click("wk-today");

  // View switches, round the views and back to the week.
  const std::vector<std::pair<std::string, std::string>> views = {{"nav-Month", "month-view"},
                                                                  {"nav-Goals", "goals-view"},
                                                                  {"nav-Boards", "boards-view"},
                                                                  {"nav-WrapUp", "wrapup-view"},
                                                                  {"nav-Week", "week-view"}};
  for (int r = -1; r < (hours_only ? -1 : rounds); ++r) {
    for (const auto& [view, page] : views) {
      auto at = centre_of(p, view);
      if (!at) return false;
      auto t = to_frame_showing(
          p, [&] { x11::click(at->first, at->second); }, [&, page = page] { return p.exists(page); });
      if (!t) return fail("no frame showed " + page);
      if (r >= 0) out.views[view].push_back(*t);  // the first round shows each view for the first time
      p.settle();
    }
  }

  // The daily-hours dialog: opened from the week, then saved while a second connection holds
  // the file, so that the store refuses the save and the dialog opens again by itself.
  if (!measure_hours(p, home, hours_rounds, HoursSetup{},
                     {out.hours_open, out.hours_reopen, out.hours_open_work, out.hours_reopen_work})) {
    return false;
  }
  if (hours_only) return true;

  // Key presses in quick capture; the line is emptied every ten keys.
  if (!p.wait_for("wk-next")) return false;
  p.scroll_into_view("quick-capture-field");
  p.click("quick-capture-field");
  for (int r = 0; r < rounds; ++r) {
    if (r % 10 == 0) {
      p.key("ctrl+a");
      p.key("BackSpace");
    }
    // The line's text is painted by the text field itself, out of the channel's sight; with no
    // pointer move and no blinking cursor, the frame after the press is the one it asked for.
    auto t = to_frame_showing(
        p, [] { x11::key("a"); }, [] { return true; });
    if (!t) return fail("no frame showed the typed letter");
    out.key.push_back(*t);
    p.settle();
  }
  return true;
}

// The entry window: started with its painted frames' times on a pipe.
class EntryWindow {
 public:
  explicit EntryWindow(const std::string& renderer) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("GSK_RENDERER=", 0) != 0) env.emplace_back(*e);
    }
    if (!renderer.empty()) env.push_back("GSK_RENDERER=" + renderer);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VELTO_ENTRY_WINDOW_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    fd_ = out[0];
  }
  ~EntryWindow() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  // The next painted frame's time (ms, CLOCK_MONOTONIC) within `timeout`.
  std::optional<double> next_frame(std::chrono::milliseconds timeout) {
    const double until = monotonic_ms() + static_cast<double>(timeout.count());
    for (;;) {
      const size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        const double ns = std::atof(buffer_.substr(0, nl).c_str());
        buffer_.erase(0, nl + 1);
        return ns / 1e6;
      }
      const double left = until - monotonic_ms();
      if (left <= 0) return std::nullopt;
      pollfd pfd{fd_, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(left) + 1) <= 0) return std::nullopt;
      char chunk[512];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  // Drops the frames painted so far (waiting `quiet` for late ones).
  void drain(std::chrono::milliseconds quiet) {
    while (next_frame(quiet)) {
    }
  }
  int pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
};

bool measure_entry(const std::string& renderer, int rounds, std::vector<double>& out) {
  EntryWindow w(renderer);
  if (w.pid() <= 0 || !w.next_frame(20s)) return false;
  std::optional<x11::TopLevel> top;
  for (int i = 0; i < 200 && !(top = x11::window_of(w.pid())); ++i) std::this_thread::sleep_for(50ms);
  if (!top) return false;
  x11::click(top->x + top->width / 2, top->y + top->height / 2);
  w.drain(300ms);
  for (int r = 0; r < rounds; ++r) {
    if (r % 10 == 0) {
      x11::key("ctrl+a");
      x11::key("BackSpace");
      w.drain(300ms);
    }
    const double t0 = monotonic_ms();
    x11::key("a");
    std::optional<double> t;
    while ((t = w.next_frame(5s)) && *t < t0) {
    }
    if (!t) return false;
    out.push_back(*t - t0);
    w.drain(100ms);
  }
  return true;
}

}  // namespace

namespace {

void print_hours(const char* plan, const std::vector<double>& open, const std::vector<double>& reopen,
                 const std::vector<double>& open_work, const std::vector<double>& reopen_work) {
  const double o = median(open), r = median(reopen);
  std::printf(
      "  daily-hours dialog, %s, longest ping interval (every 20 ms, %zu rounds): open %.1f ms (max %.1f), "
      "refused reopen %.1f ms (max %.1f) (goal: reopen within open: %s)\n",
      plan, reopen.size(), o, *std::max_element(open.begin(), open.end()), r,
      *std::max_element(reopen.begin(), reopen.end()), r <= o ? "met" : "missed");
  std::printf(
      "    velto's own frame work in those spans (built, laid out, painted; the rest is the toolkit's "
      "rendering): open %.1f ms (max %.1f), refused reopen %.1f ms (max %.1f)\n",
      median(open_work), *std::max_element(open_work.begin(), open_work.end()), median(reopen_work),
      *std::max_element(reopen_work.begin(), reopen_work.end()));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  int hours_rounds = 8;
  bool hours_only = false;
  std::vector<std::string> renderers = {"", "cairo"};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--hours-rounds" && i + 1 < argc) {
      hours_rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--hours-only") {
      hours_only = true;
    } else if (a == "--renderer" && i + 1 < argc) {
      const std::string r = argv[++i];
      renderers = {r == "default" ? "" : r};
    } else {
      std::fprintf(stderr,
                   "usage: %s [--rounds N] [--hours-rounds N] [--hours-only] [--renderer default|cairo]\n",
                   argv[0]);
      return 2;
    }
  }
  if (!x11::available()) {
    std::fprintf(stderr, "no display with XTEST: run under xvfb-run\n");
    return 2;
  }
  velto::test::e2e::ProgramHome home;
  if (!velto::bench::write_bench_plan_file(home.database())) return 1;
  int status = 0;
  for (const std::string& renderer : renderers) {
    const char* name = renderer.empty() ? "default" : renderer.c_str();
    Figures f;
    std::vector<double> entry;
    if (!measure_velto(home, renderer, rounds, hours_rounds, hours_only, f) ||
        !measure_starter_hours(renderer, hours_rounds, f) ||
        (!hours_only && !measure_entry(renderer, rounds, entry))) {
      std::fprintf(stderr, "renderer %s: a program did not answer\n", name);
      status = 1;
      continue;
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    const bool cairo = renderer == "cairo";
    std::printf("renderer %-7s rounds %d  load %.2f %.2f %.2f\n", name, rounds, load[0], load[1], load[2]);
    if (!hours_only) {
      const double key_ratio = median(f.key) / median(entry);
      std::printf("  key press: velto %.1f ms, entry window %.1f ms, ratio %.2f (goal <= %.0f: %s)\n",
                  median(f.key), median(entry), key_ratio, kKeyRatioGoal,
                  key_ratio <= kKeyRatioGoal ? "met" : "missed");
      std::printf("  week step: %.1f ms%s\n", median(f.week_step),
                  cairo ? (median(f.week_step) <= kWeekStepGoalMs ? " (goal <= 33 ms: met)"
                                                                  : " (goal <= 33 ms: missed)")
                        : "");
      for (const auto& [view, times] : f.views) {
        std::printf("  switch to %-10s %.1f ms%s\n", view.c_str() + 4, median(times),
                    cairo ? (median(times) <= kViewSwitchGoalMs ? " (goal <= 50 ms: met)"
                                                                : " (goal <= 50 ms: missed)")
                          : "");
      }
    }
    print_hours("benchmark plan, file held until the refusal", f.hours_open, f.hours_reopen,
                f.hours_open_work, f.hours_reopen_work);
    print_hours("starter plan, last block removed, file held 8 s", f.starter_open, f.starter_reopen,
                f.starter_open_work, f.starter_reopen_work);
    std::fflush(stdout);
  }
  return status;
}
