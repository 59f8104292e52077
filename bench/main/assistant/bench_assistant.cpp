// Scrolling over a long assistant answer and typing beside a long conversation, in the real
// program: velto started on its main shell over the benchmark plan, in English (or Persian:
// --language fa), its assistant
// answered by the fake service, driven with real X input (XTEST) at elements found through its
// inspection channel.
//
// Scrolling: an answer of 100 KB and one of 1 MB, in paragraphs of about --paragraph letters of
// English words (1,200 by default; 0 for one paragraph), is asked for and shown whole; then the
// wheel turns over it at --rate notches a second (50 by default, 48 px a notch) from its top to
// its end. Printed for each: the program's CPU time for one notch alone (the mean of ten down
// and ten up, each painted before the next), then for the stream the notches, the CPU time a
// notch and a frame, the frames painted, the longest the window took to answer while the wheel
// turned (the channel's ping, answered once the input sent before it has been handled; sent
// again 2 ms after each answer) and the time from the first notch to a painted frame that shows
// the end (the notches themselves take notches / rate). The week page, wheeled down its length
// and up again as often, is the baseline.
//
// Resizing: the 1 MB answer (in paragraphs as above) shown and scrolled to its end, the window
// is made narrower and wider again by --steps steps, each to a width not used before (the edge
// dragged as a window manager would, 23 px a step); printed: the longest and the median step
// from the resize to the window's answer that the frames it asked for are painted (the step
// settled) and the program's CPU time a step.
//
// Typing: a conversation of 5 answers of about 2 KB each (one paragraph), then of 70: a key
// press in the assistant's input (scrolled into view) to the next painted frame, the median of
// --rounds presses, the line emptied every ten keys.
//
// Switching: the week page and the month view switched --rounds times each way, in the plan
// and with a 50 MB title today (see measure_switching).
//
// Needs a display with XTEST (run it under xvfb-run); pin it with taskset to measure on fixed
// cores (the program it starts inherits them).
//
//   bench_assistant [--part scroll|resize|typing|switch|lines|all] [--rate N] [--paragraph N]
//                   [--rounds N] [--steps N] [--language en|fa] [--renderer default|cairo]

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/support/e2e_program.hpp"
#include "end_to_end/support/e2e_store.hpp"
#include "records/planner_item.hpp"
#include "storage/entity_savers.hpp"
#include "storage/sqlite_store.hpp"
#include "support/answer_text.hpp"
#include "support/fake_service.hpp"
#include "support/measure.hpp"
#include "support/plan_store/plan_store.hpp"
#include "support/program_x11.hpp"
#include "ui/views/assistant/assistant_texts.hpp"

namespace {

using namespace std::chrono_literals;
using velto::test::FakeAnswer;
using velto::test::FakeService;
using velto::test::RecordedRequest;
using velto::test::e2e::Program;
namespace x11 = velto::test::x11;

constexpr const char* kChatPath = "/v1/ai/assistant/chat";
// The interface's language (--language), which ask() reads the send button's label in.
bool persian_ui = false;
constexpr float kNotch = 48;  // pixels a wheel notch scrolls

using velto::bench::median;
using velto::bench::monotonic_ms;

// CPU time the process has used, user and system, in milliseconds.
double cpu_ms(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14 || k == 15) ticks += std::atof(field.c_str());
  }
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

using velto::bench::answer_text;

std::string reply_body(const std::string& text) {
  velto::JsonValue body = velto::JsonValue::object();
  body["conversationId"] = "bench";
  body["reply"] = text;
  body["mode"] = "chat";
  return body.dump();
}

// The program on its assistant page over the plan, answered by `fake`.
struct Session {
  Session(const velto::test::e2e::ProgramHome& home, const FakeService& fake, const std::string& renderer)
      : program(home, options(fake, renderer)) {}
  static velto::test::e2e::LaunchOptions options(const FakeService& fake, const std::string& renderer) {
    velto::test::e2e::LaunchOptions o;
    o.api_url = fake.base_url();
    o.env = {{"VELTO_START_STAGE", "main"}, {"VELTO_START_VIEW", "assistant"}};
    if (!renderer.empty()) o.env["GSK_RENDERER"] = renderer;
    return o;
  }
  Program program;
};

// Window coordinates of the screen's top left corner and of the centre of an element's visible
// part on the screen.
std::optional<std::pair<int, int>> screen_centre(Program& p, const std::string& id) {
  auto window = p.request({{"op", "window"}});
  auto answer = p.request({{"op", "bounds"}, {"id", id}});
  if (!window || !answer || (*answer)["visible"].is_null()) return std::nullopt;
  const auto& v = (*answer)["visible"];
  return std::pair{window->value("x", 0) + static_cast<int>(v.value("x", 0.0) + v.value("width", 0.0) / 2),
                   window->value("y", 0) + static_cast<int>(v.value("y", 0.0) + v.value("height", 0.0) / 2)};
}

// Notches from here until the bottom of `id` reaches the bottom of the scrolled area (0 when it
// does); none when either is not in the frame.
std::optional<int> notches_to_end(Program& p, const std::string& id) {
  auto element = p.bounds(id);
  auto area = p.request({{"op", "bounds"}, {"id", "main-scroll-viewport"}});
  if (!element || !area || (*area)["visible"].is_null()) return std::nullopt;
  const auto& v = (*area)["visible"];
  const double bottom = v.value("y", 0.0) + v.value("height", 0.0);
  // The area's own padding below the element takes part of a notch more.
  const double left = element->bottom() - bottom;
  return left <= 0.5 ? 0 : static_cast<int>(std::ceil((left + 32) / kNotch));
}

// Waits until the program has handled the input sent so far and painted what it changed.
bool painted_after_input(Program& p) {
  if (!p.request({{"op", "ping"}}, 300s)) return false;
  auto frame = p.request({{"op", "frame"}});
  if (!frame) return false;
  if (!frame->value("requested", false)) return true;
  return p.request({{"op", "frame_after"}, {"painted", frame->value("painted", uint64_t{0})}}, 300s)
      .has_value();
}

struct StreamFigures {
  int notches = 0;
  double cpu = 0;          // ms of the program's CPU time
  double longest_gap = 0;  // ms
  uint64_t frames = 0;
  double to_end = 0;  // ms from the first notch to the frame after the last
  double stream = 0;  // ms the notches took to send
};

// Turns the wheel at (x, y) one notch for each of `directions` (1 down, -1 up), `rate` a second,
// while another thread asks the program to answer again and again.
StreamFigures stream(Program& p, int x, int y, const std::vector<int>& directions, int rate) {
  StreamFigures f;
  f.notches = static_cast<int>(directions.size());
  const uint64_t painted = p.request({{"op", "frame"}})->value("painted", uint64_t{0});
  const double cpu = cpu_ms(p.pid());
  std::atomic<bool> stop{false};
  double longest = 0;
  std::thread prober([&] {
    while (!stop) {
      const double t0 = monotonic_ms();
      if (!p.request({{"op", "ping"}}, 300s)) return;
      longest = std::max(longest, monotonic_ms() - t0);
      std::this_thread::sleep_for(2ms);
    }
  });
  const double start = monotonic_ms();
  const double step = 1000.0 / rate;
  for (size_t i = 0; i < directions.size(); ++i) {
    const double at = start + static_cast<double>(i) * step;
    const double now = monotonic_ms();
    if (at > now)
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>((at - now) * 1000)));
    x11::wheel(x, y, directions[i]);
  }
  f.stream = monotonic_ms() - start;
  stop = true;
  prober.join();
  painted_after_input(p);
  f.to_end = monotonic_ms() - start;
  f.longest_gap = longest;
  f.cpu = cpu_ms(p.pid()) - cpu;
  f.frames = p.request({{"op", "frame"}})->value("painted", uint64_t{0}) - painted;
  return f;
}

// The program's CPU time for one notch and the frame that shows it, the mean of `count` notches
// (1 down, -1 up) each left to be painted before the next.
double one_notch(Program& p, int x, int y, int count, int direction) {
  const double cpu = cpu_ms(p.pid());
  for (int i = 0; i < count; ++i) {
    x11::wheel(x, y, direction);
    painted_after_input(p);
  }
  return (cpu_ms(p.pid()) - cpu) / count;
}

void print_stream(const char* what, double alone, const StreamFigures& f, int rate) {
  std::printf(
      "  %-24s one notch alone %.1f ms CPU; %d notches at %d/s (%.1f s): %.2f ms CPU a notch, %llu frames "
      "(%.1f ms CPU a frame), longest unanswered %.0f ms, top to end %.1f s\n",
      what, alone, f.notches, rate, f.stream / 1000, f.notches > 0 ? f.cpu / f.notches : 0.0,
      static_cast<unsigned long long>(f.frames), f.frames > 0 ? f.cpu / static_cast<double>(f.frames) : 0.0,
      f.longest_gap, f.to_end / 1000);
  std::fflush(stdout);
}

// Asks the assistant `question` and waits for its answer to be drawn.
bool ask(Program& p, const FakeService& fake, const std::string& question, size_t asked_before) {
  p.type(question);
  p.key("Return");
  for (int i = 0; i < 3000 && fake.requests_to("POST", kChatPath).size() <= asked_before; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  if (fake.requests_to("POST", kChatPath).size() <= asked_before) return false;
  return p.wait_text("ai-send-btn", std::string(velto::ui::assistant_texts::kSend.pick(persian_ui)), 300s) &&
         painted_after_input(p);
}

bool scroll_to_end(Program& p) {
  auto at = screen_centre(p, "main-scroll-viewport");
  auto left = notches_to_end(p, "assistant-view");
  if (!at || !left) return false;
  if (*left > 0) x11::wheel(at->first, at->second, *left);
  return painted_after_input(p);
}

bool measure_scrolling(const velto::test::e2e::ProgramHome& home, const std::string& renderer, int rate,
                       size_t paragraph) {
  const struct {
    const char* name;
    size_t bytes;
  } answers[] = {{"100 KB answer", 100 * 1024}, {"1 MB answer", 1024 * 1024}};
  int most_notches = 0;
  for (const auto& a : answers) {
    FakeService fake;
    fake.script("POST", kChatPath, FakeAnswer::json(200, reply_body(answer_text(a.bytes, paragraph, 1))));
    Session s(home, fake, renderer);
    Program& p = s.program;
    if (!p.running() || !p.wait_for("ai-prompt")) return false;
    p.click("ai-prompt");
    if (!ask(p, fake, "Plan my week in detail", 0)) return false;
    auto at = screen_centre(p, "main-scroll-viewport");
    if (!at) return false;
    // Ten notches down and back, one at a time, then from the top down to the end in as many
    // streams as the end takes to reach (the answer's height is estimated until its lines are
    // broken).
    const double alone =
        (one_notch(p, at->first, at->second, 10, 1) + one_notch(p, at->first, at->second, 10, -1)) / 2;
    StreamFigures all;
    const double start = monotonic_ms();
    for (int round = 0; round < 5; ++round) {
      auto left = notches_to_end(p, "assistant-view");
      if (!left) return false;
      if (*left == 0) break;
      const StreamFigures f =
          stream(p, at->first, at->second, std::vector<int>(static_cast<size_t>(*left), 1), rate);
      all.notches += f.notches;
      all.cpu += f.cpu;
      all.longest_gap = std::max(all.longest_gap, f.longest_gap);
      all.frames += f.frames;
      all.stream += f.stream;
    }
    all.to_end = monotonic_ms() - start;
    const bool reached = notches_to_end(p, "assistant-view") == 0;
    print_stream(a.name, alone, all, rate);
    if (!reached) std::printf("    (the end did not show)\n");
    most_notches = std::max(most_notches, all.notches / 10);
  }
  // The week page: down its length and up again, about as many notches as a tenth of the
  // megabyte's.
  FakeService fake;
  Session s(home, fake, renderer);
  Program& p = s.program;
  if (!p.running() || !p.wait_for("ai-prompt")) return false;
  p.click("nav-Week");
  if (!p.wait_for("wk-next")) return false;
  p.settle();
  auto at = screen_centre(p, "main-scroll-viewport");
  auto length = notches_to_end(p, "week-view");
  if (!at || !length) return false;
  if (*length == 0) {
    std::printf("  week page: does not scroll at this size\n");
    return true;
  }
  std::vector<int> directions;
  while (static_cast<int>(directions.size()) < std::max(most_notches, 4 * *length)) {
    directions.insert(directions.end(), static_cast<size_t>(*length), 1);
    directions.insert(directions.end(), static_cast<size_t>(*length), -1);
  }
  const double alone =
      (one_notch(p, at->first, at->second, 10, 1) + one_notch(p, at->first, at->second, 10, -1)) / 2;
  print_stream("week page (down and up)", alone, stream(p, at->first, at->second, directions, rate), rate);
  return true;
}

// Waits until the frames the program asked for are painted (a frame may ask for another).
bool settled(Program& p) {
  for (int i = 0; i < 8; ++i) {
    if (!painted_after_input(p)) return false;
    auto frame = p.request({{"op", "frame"}});
    if (!frame) return false;
    if (!frame->value("requested", false)) return true;
  }
  return true;
}

bool measure_resizing(const velto::test::e2e::ProgramHome& home, const std::string& renderer, size_t paragraph,
                      int steps) {
  FakeService fake;
  fake.script("POST", kChatPath, FakeAnswer::json(200, reply_body(answer_text(1024 * 1024, paragraph, 1))));
  Session s(home, fake, renderer);
  Program& p = s.program;
  if (!p.running() || !p.wait_for("ai-prompt")) return false;
  p.click("ai-prompt");
  if (!ask(p, fake, "Plan my week in detail", 0)) return false;
  for (int round = 0; round < 5; ++round) {
    if (!scroll_to_end(p) || !settled(p)) return false;
    if (notches_to_end(p, "assistant-view") == 0) break;
  }
  const auto top = x11::window_of(p.pid());
  if (!top) return false;
  auto area_width = [&]() -> std::optional<double> {
    auto area = p.request({{"op", "bounds"}, {"id", "main-scroll-viewport"}});
    if (!area || (*area)["visible"].is_null()) return std::nullopt;
    return (*area)["visible"].value("width", 0.0);
  };
  // Narrower for the first half of the steps, then wider again between the widths used.
  constexpr int kStep = 23;
  const int narrowest = std::max(top->min_width, top->width - kStep * ((steps + 1) / 2));
  std::vector<int> widths;
  for (int k = 1; k <= (steps + 1) / 2; ++k) widths.push_back(std::max(narrowest, top->width - kStep * k));
  for (int k = static_cast<int>(widths.size()) - 1; k-- > 0 && static_cast<int>(widths.size()) < steps;) {
    widths.push_back(widths[static_cast<size_t>(k)] + kStep / 2);
  }
  // Widths held at the window's narrowest are a step once: a resize to the width it has asks
  // for no frame.
  widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
  std::vector<double> times;
  const double cpu = cpu_ms(p.pid());
  bool ok = true;
  for (int width : widths) {
    const std::optional<double> before = area_width();
    auto frame = p.request({{"op", "frame"}});
    if (!before || !frame) return false;
    uint64_t painted = frame->value("painted", uint64_t{0});
    const double t0 = monotonic_ms();
    x11::resize(top->window, width, top->height);
    // Frame by frame until one is laid out at the new width; then until what it asked for is
    // painted.
    bool laid_out = false;
    for (int i = 0; i < 100 && !laid_out; ++i) {
      frame = p.request({{"op", "frame_after"}, {"painted", painted}}, 300s);
      if (!frame) break;
      painted = frame->value("painted", uint64_t{0});
      const std::optional<double> now = area_width();
      laid_out = now && *now != *before;
    }
    if (!laid_out || !settled(p)) {
      ok = false;
      break;
    }
    times.push_back(monotonic_ms() - t0);
  }
  const double cpu_used = cpu_ms(p.pid()) - cpu;
  if (!ok || times.empty()) return false;
  std::printf(
      "  resize beside the 1 MB answer: %zu steps to new widths (%d to %d px): longest step %.0f ms, median %.0f ms, "
      "%.1f ms CPU a step\n",
      times.size(), *std::min_element(widths.begin(), widths.end()), top->width,
      *std::max_element(times.begin(), times.end()), median(times), cpu_used / static_cast<double>(times.size()));
  std::fflush(stdout);
  return true;
}

// Milliseconds from a key press to the channel's answer that a frame after it was painted.
std::optional<double> key_to_frame(Program& p) {
  const uint64_t last = p.request({{"op", "frame"}})->value("painted", uint64_t{0});
  const double t0 = monotonic_ms();
  x11::key("a");
  auto answer = p.request({{"op", "frame_after"}, {"painted", last}}, 5000ms);
  if (!answer) return std::nullopt;
  return monotonic_ms() - t0;
}

bool measure_typing(const velto::test::e2e::ProgramHome& home, const std::string& renderer, int rounds) {
  FakeService fake;
  std::atomic<unsigned> answered{0};
  fake.on("POST", kChatPath, [&](const RecordedRequest&) {
    return FakeAnswer::json(200, reply_body(answer_text(2048, 0, ++answered)));
  });
  Session s(home, fake, renderer);
  Program& p = s.program;
  if (!p.running() || !p.wait_for("ai-prompt")) return false;
  p.click("ai-prompt");
  size_t asked = 0;
  for (size_t answers : {size_t{5}, size_t{70}}) {
    for (; asked < answers; ++asked) {
      if (!ask(p, fake, "Question " + std::to_string(asked + 1), asked)) return false;
    }
    if (!scroll_to_end(p)) return false;
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
      if (r % 10 == 0) {
        p.key("ctrl+a");
        p.key("BackSpace");
      }
      auto t = key_to_frame(p);
      if (!t) return false;
      times.push_back(*t);
      p.settle();
    }
    std::printf("  key press beside %2zu answers of 2 KB: %.2f ms (median of %d)\n", answers, median(times),
                rounds);
    std::fflush(stdout);
    p.key("ctrl+a");
    p.key("BackSpace");
  }
  return true;
}

// --- Actions beside an answer of many short lines ---
//
// An answer of 1 MB in ~69,000 lines of one or two words (each its own line of the message), and
// the control: 1 MB as one paragraph. For each, in the interface's language (--language): the
// answer's arrival (Return to the painted answer), the return to the assistant from the week,
// a language switch and a theme switch (on the settings page, the assistant then returned to),
// and a resize of the window by 23 px; each --rounds times (the arrival once). Printed for each
// action: the longest time the window took to answer a ping sent every 20 ms during it (its
// longest freeze; the most of the rounds and their median) and the time to its painted frame.

// 1 MB of lines of one or two words.
std::string short_lines_text(size_t bytes) {
  static const char* const kWords[] = {"plan",   "the",  "morning", "focus",    "block",  "lunch",
                                       "review", "rest", "errands", "thursday", "gently", "hour"};
  std::string out;
  out.reserve(bytes + 32);
  unsigned k = 7;
  while (out.size() < bytes) {
    k = k * 1103515245u + 12345u;
    out += kWords[(k >> 16) % std::size(kWords)];
    if ((k >> 8) % 2 == 0) {
      out += ' ';
      out += kWords[(k >> 20) % std::size(kWords)];
    }
    out += '\n';
  }
  out.pop_back();
  return out;
}

struct Freeze {
  double longest = 0;  // ms between a ping and its answer, at most
  double took = 0;     // ms from the action to its painted frame
};

// Sends `input` (real input, which returns at once), then pings the program every 20 ms until
// `done` says the action showed and the frames it asked for are painted; every request's time
// to its answer counts.
std::optional<Freeze> frozen_for(Program& p, const std::function<bool()>& input,
                                 const std::function<bool()>& done) {
  Freeze f;
  const double start = monotonic_ms();
  if (!input()) return std::nullopt;
  for (;;) {
    const double t0 = monotonic_ms();
    if (!p.request({{"op", "ping"}}, 300s)) return std::nullopt;
    const bool shown = done();
    auto frame = p.request({{"op", "frame"}}, 300s);
    if (!frame) return std::nullopt;
    const double t = monotonic_ms();
    f.longest = std::max(f.longest, t - t0);
    if (shown && !frame->value("requested", false)) break;
    if (t - start > 60000) return std::nullopt;
    if (t - t0 < 20)
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>((20 - (t - t0)) * 1000)));
  }
  f.took = monotonic_ms() - start;
  return f;
}

// Clicks `id` with the real pointer.
bool click_at(Program& p, const std::string& id) {
  auto at = screen_centre(p, id);
  if (!at) return false;
  x11::click(at->first, at->second);
  return true;
}

bool measure_lines(const velto::test::e2e::ProgramHome& home, const std::string& renderer, int rounds) {
  const struct {
    const char* name;
    std::string text;
  } answers[] = {{"one paragraph of 1 MB", answer_text(1024 * 1024, 0, 1)},
                 {"1 MB of short lines", short_lines_text(1024 * 1024)}};
  for (const auto& a : answers) {
    // Each program starts in the language and theme the benchmark set (the last one switched
    // them).
    velto::AppPreferences prefs;
    prefs.locale = persian_ui ? velto::Locale::Fa : velto::Locale::En;
    prefs.calendar_system = persian_ui ? velto::CalendarSystem::Jalali : velto::CalendarSystem::Gregorian;
    prefs.onboarding_completed = true;
    velto::test::e2e::store_prefs(home, prefs);
    FakeService fake;
    fake.script("POST", kChatPath, FakeAnswer::json(200, reply_body(a.text)));
    Session s(home, fake, renderer);
    Program& p = s.program;
    auto failed = [&](const char* what) {
      std::fprintf(stderr, "lines, %s: %s did not come\n%s\n", a.name, what, p.stderr_text().c_str());
      p.screenshot("bench_lines_failed");
      return false;
    };
    if (!p.running() || !p.wait_for("ai-prompt")) return failed("the assistant");
    p.click("ai-prompt");
    p.settle();
    std::vector<std::pair<std::string, std::vector<Freeze>>> actions;
    auto add = [&](const std::string& action, const std::optional<Freeze>& f) {
      if (!f) return false;
      auto it =
          std::find_if(actions.begin(), actions.end(), [&](const auto& e) { return e.first == action; });
      if (it == actions.end()) it = actions.insert(actions.end(), {action, {}});
      it->second.push_back(*f);
      return true;
    };
    p.type("Plan my week in detail");
    const std::string send(velto::ui::assistant_texts::kSend.pick(persian_ui));
    if (!add("arrival", frozen_for(
                            p,
                            [&] {
                              p.key("Return");
                              return true;
                            },
                            [&] {
                              return !fake.requests_to("POST", kChatPath).empty() &&
                                     p.bounds("name-row").has_value() &&
                                     p.text("ai-send-btn").value_or("").find(send) != std::string::npos;
                            }))) {
      return failed("the answer");
    }
    const auto top = x11::window_of(p.pid());
    if (!top) return failed("the window");
    bool persian = persian_ui;
    bool dark = false;
    for (int r = 0; r < rounds; ++r) {
      auto back_to_assistant = [&] {
        return frozen_for(
            p, [&] { return click_at(p, "nav-Assistant"); }, [&] { return p.exists("assistant-view"); });
      };
      if (!click_at(p, "nav-Week") || !p.wait_for("week-view") || !settled(p)) return failed("the week");
      if (!add("return to the assistant", back_to_assistant())) return failed("the assistant again");
      for (const char* what : {"language switch", "theme switch"}) {
        if (!click_at(p, "nav-Settings") || !p.wait_for("settings-page") || !settled(p)) {
          return failed("the settings");
        }
        const bool language = std::string(what) == "language switch";
        const std::string chip = language ? (persian ? "st-en" : "st-fa") : (dark ? "st-light" : "st-dark");
        p.scroll_into_view(chip);
        if (!settled(p) ||
            !frozen_for(
                p, [&] { return click_at(p, chip); }, [&] { return p.exists("settings-page"); })) {
          return failed(what);
        }
        (language ? persian : dark) = !(language ? persian : dark);
        // The switch costs the assistant when it is shown again in the new language or theme.
        if (!add(what, back_to_assistant())) return failed("the assistant after a switch");
      }
      // Narrower and wider again by turns, until the area is laid out at the new width.
      const int width = top->width - (r % 2 == 0 ? 23 : 0);
      auto area_width = [&] {
        auto area = p.request({{"op", "bounds"}, {"id", "main-scroll-viewport"}}, 300s);
        return area && !(*area)["visible"].is_null() ? (*area)["visible"].value("width", 0.0) : 0.0;
      };
      const double before = area_width();
      if (!add("resize", frozen_for(
                             p,
                             [&] {
                               x11::resize(top->window, width, top->height);
                               return true;
                             },
                             [&] { return area_width() != before; }))) {
        return failed("a resized frame");
      }
    }
    std::printf("  %s (%s):\n", a.name, persian_ui ? "Persian" : "English");
    for (const auto& [action, figures] : actions) {
      std::vector<double> longest, took;
      for (const Freeze& f : figures) {
        longest.push_back(f.longest);
        took.push_back(f.took);
      }
      std::printf(
          "    %-24s longest unanswered %4.0f ms (median %4.0f of %zu), to painted %5.0f ms (median %5.0f)\n",
          action.c_str(), *std::max_element(longest.begin(), longest.end()), median(longest), longest.size(),
          *std::max_element(took.begin(), took.end()), median(took));
    }
    std::fflush(stdout);
  }
  return true;
}

// --- Switching between the week and the month beside a long title ---
//
// The sidebar's Month and Week entries clicked in turn, each switch timed from the click to the
// channel's answer from the first painted frame that shows the view, in the benchmark plan and
// in the same plan with one more item today whose title is 50 MB of English words: the title is
// in today's day card (wrapped; the week page opens at its top, the cards below) and shows in
// the month's panel of the selected day (today, cut to a line). Goal: the switches beside the
// title within twice those without it.

constexpr size_t kLongTitleBytes = 50 * 1024 * 1024;
constexpr double kLongTitleSwitchGoal = 2.0;

// Adds today's item with a title of `bytes` bytes of words to the store at `database`; its id.
std::optional<std::string> add_long_title_item(const std::filesystem::path& database, size_t bytes) {
  auto store = velto::open_store(database);
  if (!store) return std::nullopt;
  velto::PlannerItem item = velto::new_planner_item();
  item.title = answer_text(bytes, 0, 7);
  item.scheduled_date = velto::bench::plan_today();
  item.start_minute = 8 * 60;
  item.duration_minutes = 30;
  if (!velto::save_planner_item(*store, item.id, item, 1, false)) return std::nullopt;
  return item.id;
}

struct SwitchFigures {
  std::vector<double> to_month, to_week;
};

// Switches `rounds` times to the month and back, after one unmeasured round. The item `shown`
// (when given) is in each frame that shows a view: drawn in the month's panel, and laid out in
// its day card on the week page (which opens at its top, the day cards below it).
bool switch_rounds(Program& p, int rounds, const std::string& shown, SwitchFigures& out) {
  const auto switch_to = [&](const std::string& nav, const std::string& view) -> std::optional<double> {
    auto at = screen_centre(p, nav);
    if (!at) return std::nullopt;
    uint64_t last = p.request({{"op", "frame"}})->value("painted", uint64_t{0});
    const double t0 = monotonic_ms();
    x11::click(at->first, at->second);
    for (;;) {
      auto answer = p.request({{"op", "frame_after"}, {"painted", last}}, 10000ms);
      const double t = monotonic_ms();
      if (!answer || !answer->contains("painted") || t - t0 > 10000) return std::nullopt;
      last = answer->value("painted", last);
      if (p.exists(view)) return t - t0;
    }
  };
  for (int r = -1; r < rounds; ++r) {
    auto month = switch_to("nav-Month", "month-view");
    if (!month || (!shown.empty() && !p.exists("mo-item-" + shown))) return false;
    p.settle();
    auto week = switch_to("nav-Week", "week-view");
    if (!week || (!shown.empty() && !p.bounds("row-" + shown))) return false;
    p.settle();
    if (r < 0) continue;
    out.to_month.push_back(*month);
    out.to_week.push_back(*week);
  }
  return true;
}

bool measure_switching(const std::string& renderer, int rounds) {
  SwitchFigures figures[2];
  for (int with_title = 0; with_title < 2; ++with_title) {
    velto::test::e2e::ProgramHome home;
    if (!velto::bench::write_bench_plan_file(home.database())) return false;
    std::optional<std::string> titled;
    if (with_title == 1 && !(titled = add_long_title_item(home.database(), kLongTitleBytes))) return false;
    velto::AppPreferences prefs;
    prefs.locale = velto::Locale::En;
    prefs.calendar_system = velto::CalendarSystem::Gregorian;
    prefs.onboarding_completed = true;
    velto::test::e2e::store_prefs(home, prefs);
    velto::test::e2e::LaunchOptions o;
    o.env = {{"VELTO_START_STAGE", "main"}};
    if (!renderer.empty()) o.env["GSK_RENDERER"] = renderer;
    Program p(home, o);
    if (!p.running() || !p.wait_for("wk-next", 120s)) return false;
    p.settle();
    if (!switch_rounds(p, rounds, titled.value_or(""), figures[with_title])) return false;
  }
  const double plain = median(figures[0].to_month) + median(figures[0].to_week);
  const double titled = median(figures[1].to_month) + median(figures[1].to_week);
  const double ratio = plain > 0 ? titled / plain : 0;
  for (int with_title = 0; with_title < 2; ++with_title) {
    const SwitchFigures& f = figures[with_title];
    std::printf("  %-28s to month %.1f ms, to week %.1f ms (medians of %d; longest %.1f and %.1f ms)\n",
                with_title == 1 ? "with a 50 MB title today:" : "benchmark plan:", median(f.to_month),
                median(f.to_week), rounds, *std::max_element(f.to_month.begin(), f.to_month.end()),
                *std::max_element(f.to_week.begin(), f.to_week.end()));
  }
  std::printf("  week/month switch beside the title: %.2f times the switch without it (goal <= %.0f: %s)\n", ratio,
              kLongTitleSwitchGoal, ratio <= kLongTitleSwitchGoal ? "met" : "missed");
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string part = "all";
  std::string renderer = "cairo";
  int rate = 50;
  int rounds = 30;
  int steps = 10;
  size_t paragraph = 1200;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--part" && i + 1 < argc) {
      part = argv[++i];
    } else if (a == "--rate" && i + 1 < argc) {
      rate = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--steps" && i + 1 < argc) {
      steps = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--paragraph" && i + 1 < argc) {
      paragraph = static_cast<size_t>(std::max(0, std::atoi(argv[++i])));
    } else if (a == "--language" && i + 1 < argc) {
      persian_ui = std::string(argv[++i]) == "fa";
    } else if (a == "--renderer" && i + 1 < argc) {
      const std::string r = argv[++i];
      renderer = r == "default" ? "" : r;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--part scroll|resize|typing|switch|lines|all] [--rate N] [--paragraph N] "
                   "[--rounds N] [--steps N] [--language en|fa] [--renderer default|cairo]\n",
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
  velto::AppPreferences prefs;
  prefs.locale = persian_ui ? velto::Locale::Fa : velto::Locale::En;
  prefs.calendar_system = persian_ui ? velto::CalendarSystem::Jalali : velto::CalendarSystem::Gregorian;
  prefs.onboarding_completed = true;
  velto::test::e2e::store_prefs(home, prefs);

  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("renderer %s, rate %d/s, paragraphs of %zu letters, load %.2f %.2f %.2f\n",
              renderer.empty() ? "default" : renderer.c_str(), rate, paragraph, load[0], load[1], load[2]);
  int status = 0;
  if ((part == "all" || part == "scroll") && !measure_scrolling(home, renderer, rate, paragraph)) {
    std::fprintf(stderr, "scrolling: the program did not answer\n");
    status = 1;
  }
  if ((part == "all" || part == "resize") && !measure_resizing(home, renderer, paragraph, steps)) {
    std::fprintf(stderr, "resizing: the program did not answer\n");
    status = 1;
  }
  if ((part == "all" || part == "typing") && !measure_typing(home, renderer, rounds)) {
    std::fprintf(stderr, "typing: the program did not answer\n");
    status = 1;
  }
  if ((part == "all" || part == "lines") && !measure_lines(home, renderer, std::min(rounds, 5))) {
    std::fprintf(stderr, "lines: the program did not answer\n");
    status = 1;
  }
  if ((part == "all" || part == "switch") && !measure_switching(renderer, rounds)) {
    std::fprintf(stderr, "switching: the program did not answer\n");
    status = 1;
  }
  getloadavg(load, 3);
  std::printf("load after %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  return status;
}
