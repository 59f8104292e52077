// Importing an .ics file of 100,000 events (about 53 MB) into an empty plan, the way the month
// view's import button does, while the UI thread keeps turning: it runs its queue about every
// millisecond and answers a ping that another thread posts every 2 ms (standing in for input).
// Reported, besides the whole import's time:
// - ui_step_max_ms: the longest single turn of the UI thread during the import (no input waits
//   longer than that for the thread to be free; the goal is 100 ms);
// - ping_max_ms: the longest time from posting a ping to its running on the UI thread, in the
//   first run, where the UI thread does not touch the store;
// - store_wait_max_ms and save_wait_max_ms: in the second run, the UI thread also uses the
//   store every 125 ms, in turn reading it and making a small write through it (what an input
//   that saves does): the longest such a read, and such a write, waited (the import puts its
//   items into the plan in one transaction);
// - card_press_max_ms: in the second run, also every 250 ms a press of Add Card (the card is
//   shown at once, its save waits for the import's commit beside the window); the longest press.
//   The presses count among the UI thread's turns;
// - peak_above_mb: the process's peak resident memory during the import above what it held
//   before (the goal: at most twice the file's size), next to file_mb, and retained_mb: what it
//   holds above that once the import is done (mostly the 100,000 new items of the plan);
// - load1: the machine's load average over the last minute.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "api/client/api_client.hpp"
#include "storage/sqlite_store.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/calendar_files.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/testing.hpp"
#include "support/calendar_file.hpp"
#include "support/measure.hpp"

namespace velto::ui {
namespace {

constexpr int kEvents = 100'000;

using bench::Clock;
using bench::load_average;
using bench::ms_since;

// Resident memory now, and the peak since the last reset, in MiB.
double status_mb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field)) return std::atof(line.c_str() + std::string(field).size()) / 1024.0;
  }
  return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_CalendarImportBesideTheWindow(benchmark::State& state) {
  static const bench::CalendarFile file(kEvents);
  double step_max = 0, ping_max = 0, peak_above = 0, retained = 0, store_wait = 0, save_wait = 0, card_press = 0;
  size_t items = 0;
  std::string failure;
  int run = 0;
  for (auto _ : state) {
    const bool probe_store = run++ == 1;
    state.PauseTiming();
    char tmpl[] = "/tmp/velto-bench-import-store-XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    {
      TestApp t;
      auto store = open_store(dir / "velto.db");
      auto api = api_client_build("http://127.0.0.1:9");
      if (!store || !api) std::abort();
      auto prompts = std::make_shared<ScriptedFilePrompts>(t.app().foreground());
      StartVariables start;
      start.stage = "main";
      AppServices services{
          *store,  *api,
          dir,     std::make_shared<SodiumSessionProtection>(SessionKeyPlaces{nullptr, dir / "session.key"}),
          prompts, start};
      auto made = velto_app_new(t.app(), std::move(services));
      if (!made) std::abort();
      Entity<VeltoApp> app = std::move(*made);
      t.run_until_parked();
      app.update([](VeltoApp& a, AppContext&) { a.notice.reset(); });
      const double before = status_mb("VmRSS:");
      reset_peak();
      state.ResumeTiming();

      prompts->script(std::optional<std::filesystem::path>(file.path));
      app.update([](VeltoApp& a, AppContext& cx) { import_ics_dialog(a, cx); });
      std::atomic<bool> done{false};
      std::atomic<double> worst_ping{0};
      ForegroundExecutor::Sender sender = t.app().foreground().sender();
      std::thread pinger([&] {
        while (!done.load()) {
          const auto posted = Clock::now();
          sender.post([posted, &worst_ping] {
            const double waited = ms_since(posted);
            double seen = worst_ping.load();
            while (waited > seen && !worst_ping.compare_exchange_weak(seen, waited)) {
            }
          });
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      });
      const auto deadline = Clock::now() + std::chrono::minutes(5);
      auto last_store_use = Clock::now();
      auto last_press = Clock::now();
      const std::string board = app.read().selected_board.value_or("");
      std::string column;
      for (const auto& c : app.read().board_columns) {
        if (c.board_id == board && column.empty()) column = c.id;
      }
      int probes = 0;
      while (!app.read().notice && Clock::now() < deadline) {
        const auto turn = Clock::now();
        t.app().run_pending();
        step_max = std::max(step_max, ms_since(turn));
        if (probe_store && ms_since(last_store_use) >= 125) {
          // What an input would wait for the store: a read and a small write in turn, each kind
          // every 250 ms, so that either may meet the import's longest hold.
          const auto asked = Clock::now();
          if (probes % 2 == 0) {
            (void)meta_get(*store, "bench-probe");
            store_wait = std::max(store_wait, ms_since(asked));
          } else {
            if (!meta_set(*store, "bench-probe", std::to_string(probes))) std::abort();
            save_wait = std::max(save_wait, ms_since(asked));
          }
          ++probes;
          last_store_use = Clock::now();
        }
        if (probe_store && ms_since(last_press) >= 250) {
          const auto pressed = Clock::now();
          set_input(app.read().card_title_input, "Card made during the import");
          app.update([&](VeltoApp& a, AppContext& cx) { add_board_card(a, cx, board, column); });
          const double took = ms_since(pressed);
          card_press = std::max(card_press, took);
          step_max = std::max(step_max, took);
          last_press = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      done = true;
      pinger.join();
      t.app().run_pending();

      state.PauseTiming();
      if (!probe_store) ping_max = std::max(ping_max, worst_ping.load());
      peak_above = std::max(peak_above, status_mb("VmHWM:") - before);
      retained = std::max(retained, status_mb("VmRSS:") - before);
      items = app.read().items.size();
      if (!app.read().notice || app.read().notice->find("100000") == std::string::npos) {
        failure = app.read().notice.value_or("the import did not finish");
      }
    }
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  if (!failure.empty()) state.SkipWithError(failure.c_str());
  state.counters["ui_step_max_ms"] = step_max;
  state.counters["ping_max_ms"] = ping_max;
  state.counters["peak_above_mb"] = peak_above;
  state.counters["retained_mb"] = retained;
  state.counters["store_wait_max_ms"] = store_wait;
  state.counters["save_wait_max_ms"] = save_wait;
  state.counters["card_press_max_ms"] = card_press;
  state.counters["file_mb"] = file.mb;
  state.counters["items"] = static_cast<double>(items);
  state.counters["load1"] = load_average();
}
BENCHMARK(BM_CalendarImportBesideTheWindow)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace velto::ui

BENCHMARK_MAIN();
