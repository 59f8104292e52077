// Cold start: the time from starting the process to its first drawn frame, and the peak resident
// memory by then, for velto opening straight on its main shell (VELTO_START_STAGE=main) with the
// benchmark plan in its store, against a bare GTK 4 window, run alternately, under the default
// renderer and under GSK_RENDERER=cairo. Prints the medians, their ratios and the goals (at most
// 1.2 times the bare window under cairo and 1.3 times under the default renderer; at most 150 MB,
// and under cairo at most 25 MB more than the bare window). Needs a display (run it under
// xvfb-run).
//
//   bench_startup [--runs N] [--cores LIST] [--empty] [--program PATH]
//     --runs N      rounds per renderer (default 15), after two warm-up rounds
//     --cores LIST  CPU cores for both programs, as taskset takes them (default 4)
//     --empty       an empty store instead of the benchmark plan
//     --program P   the program measured against the bare window (default: velto)

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "main/startup/startup_runs.hpp"
#include "storage/sqlite_store.hpp"
#include "support/plan_store/plan_store.hpp"

namespace {

constexpr double kCairoRatioGoal = 1.2;    // velto's first frame against the bare window's
constexpr double kDefaultRatioGoal = 1.3;  // the same under the default (GL) renderer
constexpr double kResidentGoalMb = 150.0;  // peak resident memory by that frame
constexpr double kCairoExtraGoalMb = 25.0;  // more than the bare window's, under cairo

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velto;
  int runs = 15;
  std::string cores = "4";
  bool empty = false;
  std::string program = VELTO_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (a == "--cores" && i + 1 < argc) {
      cores = argv[++i];
    } else if (a == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else if (a == "--empty") {
      empty = true;
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--cores LIST] [--empty] [--program PATH]\n", argv[0]);
      return 2;
    }
  }
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 2;
  }

  char tmpl[] = "/tmp/velto-bench-startup-XXXXXX";
  const std::filesystem::path home = mkdtemp(tmpl);
  const std::filesystem::path data = home / "data";
  {
    auto store = open_store(data / "Velto" / kDatabaseFileName);
    if (!store) {
      std::fprintf(stderr, "cannot make the store: %s\n", store.error().full_text().c_str());
      return 1;
    }
    if (!empty && !bench::write_bench_plan(*store)) {
      std::fprintf(stderr, "cannot write the plan\n");
      return 1;
    }
  }
  std::printf("store: %s (%s)\n", (data / "Velto" / kDatabaseFileName).c_str(),
              empty ? "empty" : "16,730 rows of the benchmark plan");

  int status = 0;
  for (const std::string renderer : {"", "cairo"}) {
    // The first frame is the main shell's: the splash would show before the plan matters.
    std::map<std::string, std::string> env = {
        {"XDG_DATA_HOME", data.string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"VELTO_START_STAGE", "main"},
        {"VELTO_API_URL", "http://127.0.0.1:9"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velto-bench-no-bus"},
        {"GSK_RENDERER", renderer}};
    std::vector<double> app_ms, bare_ms, app_mb, bare_mb, round_ratio;
    bool failed = false;
    for (int round = -2; round < runs && !failed; ++round) {
      auto app = bench::run_to_first_frame(program, env, cores);
      auto bare = bench::run_to_first_frame(VELTO_BARE_WINDOW_PROGRAM, env, cores);
      if (!app || !bare) {
        std::fprintf(stderr, "a program drew no frame (%s)\n", !app ? "velto" : "bare window");
        failed = true;
        break;
      }
      if (round < 0) continue;  // warm-up: files cached, font caches made
      app_ms.push_back(app->ms);
      bare_ms.push_back(bare->ms);
      app_mb.push_back(app->resident_mb);
      bare_mb.push_back(bare->resident_mb);
      round_ratio.push_back(app->ms / bare->ms);
    }
    if (failed) {
      status = 1;
      continue;
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    const double ratio = median(app_ms) / median(bare_ms);
    const bool cairo = renderer == "cairo";
    const double ratio_goal = cairo ? kCairoRatioGoal : kDefaultRatioGoal;
    const double extra_mb = median(app_mb) - median(bare_mb);
    std::string extra_goal;
    if (cairo) {
      char text[64];
      std::snprintf(text, sizeof text, " (goal <= %.0f MB: %s)", kCairoExtraGoalMb,
                    extra_mb <= kCairoExtraGoalMb ? "met" : "missed");
      extra_goal = text;
    }
    std::printf(
        "renderer %-7s runs %d  first frame: velto %.1f ms, bare %.1f ms, ratio %.3f (median of round ratios "
        "%.3f; goal <= %.1f: %s)  peak resident: velto %.1f MB (goal <= %.0f MB: %s), bare %.1f MB, "
        "difference %.1f MB%s  load %.2f %.2f %.2f\n",
        renderer.empty() ? "default" : renderer.c_str(), runs, median(app_ms), median(bare_ms), ratio,
        median(round_ratio), ratio_goal, ratio <= ratio_goal ? "met" : "missed", median(app_mb), kResidentGoalMb,
        median(app_mb) <= kResidentGoalMb ? "met" : "missed", median(bare_mb), extra_mb, extra_goal.c_str(), load[0],
        load[1], load[2]);
    std::fflush(stdout);
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return status;
}
