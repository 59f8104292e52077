// Cold start over a crowded week: the time from starting velto (on its main shell, the week page)
// to its first drawn frame and the peak resident memory by then, with 100,000 items in its store
// of which 10,000 fall in the current week (about 1,430 a day). Prints the medians, the goal
// (the first frame within 2 s) and the machine's load. Needs a display (run it under xvfb-run).
//
//   bench_crowded_startup [--runs N] [--cores LIST]
//     --runs N      measured runs (default 7), after one warm-up run
//     --cores LIST  CPU cores, as taskset takes them (default 4,5)
//     --elsewhere   the 10,000 items in a week of 2019 instead (the same plan, nothing crowded
//                   in view): what the plan's size alone costs

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "calendar/dates.hpp"
#include "main/startup/startup_runs.hpp"
#include "storage/sqlite_store.hpp"
#include "ui/crowded_week/crowded_plan.hpp"

namespace {

constexpr double kFirstFrameGoalMs = 2000;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Today's local date as "YYYY-MM-DD".
std::string local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velto;
  int runs = 7;
  std::string cores = "4,5";
  bool elsewhere = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (a == "--cores" && i + 1 < argc) {
      cores = argv[++i];
    } else if (a == "--elsewhere") {
      elsewhere = true;
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--cores LIST] [--elsewhere]\n", argv[0]);
      return 2;
    }
  }
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 2;
  }

  char tmpl[] = "/tmp/velto-bench-crowded-start-XXXXXX";
  const std::filesystem::path home = mkdtemp(tmpl);
  const std::filesystem::path data = home / "data";
  // The week the page opens on: the one holding today, starting on Saturday (the default).
  const std::string week = elsewhere ? std::string("2019-06-01") : week_start_date(local_today(), 6);
  {
    auto store = open_store(data / "Velto" / kDatabaseFileName);
    if (!store || !bench::write_crowded_plan(*store, week)) {
      std::fprintf(stderr, "cannot write the crowded plan\n");
      return 1;
    }
  }
  std::printf("store: 100,000 items, 10,000 in the week from %s\n", week.c_str());

  const std::map<std::string, std::string> env = {
      {"XDG_DATA_HOME", data.string()},
      {"XDG_CONFIG_HOME", (home / "config").string()},
      {"VELTO_START_STAGE", "main"},
      {"VELTO_API_URL", "http://127.0.0.1:9"},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velto-bench-no-bus"}};
  std::vector<double> ms, mb;
  int status = 0;
  for (int round = -1; round < runs; ++round) {
    auto run = bench::run_to_first_frame(VELTO_PROGRAM, env, cores, 60);
    if (!run) {
      std::fprintf(stderr, "velto drew no frame within 60 s\n");
      status = 1;
      break;
    }
    if (round < 0) continue;  // warm-up: files cached, font caches made
    ms.push_back(run->ms);
    mb.push_back(run->resident_mb);
  }
  if (status == 0) {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf(
        "runs %d  first frame: median %.1f ms, slowest %.1f ms (goal <= %.0f ms: %s)  peak resident: %.1f MB"
        "  load %.2f %.2f %.2f\n",
        runs, median(ms), *std::max_element(ms.begin(), ms.end()), kFirstFrameGoalMs,
        median(ms) <= kFirstFrameGoalMs ? "met" : "missed", median(mb), load[0], load[1], load[2]);
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return status;
}
