// Saves made through the controller while the store makes them wait, with the UI thread
// turning as the window's loop does (it runs its queue about every millisecond). Reported:
// - press_max_ms: the longest press (the operation itself, run on the UI thread);
// - ui_step_max_ms: the longest single turn of the UI thread from the first press until every
//   save was answered, the presses included (no input waits longer than that for the thread to
//   be free; the goal is 100 ms);
// - answer_ms: from the first press until the last answer was shown;
// - load1: the machine's load average over the last minute.
//
// Cases: Add Goal, Add Step, New Board and Add Card pressed one after another while another
// program holds the database's write lock for longer than the store waits (each save ends in
// the could-not-save notice); and "carry all to next week" of a week holding 10,045 unfinished
// items, in a plan of 10,000 more.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "api/client/api_client.hpp"
#include "storage/entity_savers.hpp"
#include "storage/sqlite_db.hpp"
#include "storage/sqlite_store.hpp"
#include "support/plan_store/plan_store.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/testing.hpp"
#include "support/measure.hpp"

namespace velto::ui {
namespace {

using bench::Clock;
using bench::load_average;
using bench::ms_since;

// The window's state on a store of its own in a temporary folder, the local guest on the main
// stage with the starter content.
struct Window {
  std::filesystem::path dir;
  TestApp t;
  std::optional<LocalStore> store;
  Entity<VeltoApp> app;

  Window() {
    char tmpl[] = "/tmp/velto-bench-saves-XXXXXX";
    dir = mkdtemp(tmpl);
    auto opened = open_store(dir / "velto.db");
    auto api = api_client_build("http://127.0.0.1:9");
    if (!opened || !api) std::abort();
    store.emplace(std::move(*opened));
    StartVariables start;
    start.stage = "main";
    AppServices services{*store,
                         *api,
                         dir,
                         std::make_shared<SodiumSessionProtection>(SessionKeyPlaces{nullptr, dir / "session.key"}),
                         std::make_shared<ScriptedFilePrompts>(t.app().foreground()),
                         start};
    auto made = velto_app_new(t.app(), std::move(services));
    if (!made) std::abort();
    app = std::move(*made);
    t.run_until_parked();
  }
  ~Window() {
    t.run_until_parked(std::chrono::minutes(1));
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // Presses each of `presses` in turn, then turns the UI thread until every save was answered.
  void measure(benchmark::State& state, const std::vector<std::function<void(VeltoApp&, AppContext&)>>& presses) {
    double press_max = 0, step_max = 0;
    const auto first = Clock::now();
    for (const auto& press : presses) {
      const auto turn = Clock::now();
      app.update([&](VeltoApp& a, AppContext& cx) { press(a, cx); });
      press_max = std::max(press_max, ms_since(turn));
    }
    step_max = press_max;
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    while (!app.read().pending_changes.empty() && Clock::now() < deadline) {
      const auto turn = Clock::now();
      t.app().run_pending();
      step_max = std::max(step_max, ms_since(turn));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double answer = ms_since(first);
    if (!app.read().pending_changes.empty()) state.SkipWithError("a save was not answered");
    state.counters["press_max_ms"] = press_max;
    state.counters["ui_step_max_ms"] = step_max;
    state.counters["answer_ms"] = answer;
    state.counters["load1"] = load_average();
  }

  void type(const Entity<TextInput>& input, const std::string& text) { set_input(input, text); }
};

void BM_RefusedSavesOfAHeldFile(benchmark::State& state) {
  for (auto _ : state) {
    Window w;
    const VeltoApp& a = w.app.read();
    if (!a.selected_board || a.goals.empty()) std::abort();
    const std::string board = *a.selected_board;
    const std::string goal = a.goals.front().id;
    std::string column;
    for (const auto& c : a.board_columns) {
      if (c.board_id == board && column.empty()) column = c.id;
    }
    // Another program holds the file's write lock, longer than the store waits for it.
    auto holder = sqlite::Database::open((w.dir / "velto.db").string(), SQLITE_OPEN_READWRITE);
    if (!holder || !holder->execute_batch("BEGIN EXCLUSIVE")) std::abort();
    w.type(a.goal_title_input, "Read more");
    w.type(a.goal_step_input, "Pick a book");
    w.type(a.board_name_input, "Garden");
    w.type(a.card_title_input, "Plant tulips");
    w.measure(state, {[](VeltoApp& x, AppContext& cx) { add_goal(x, cx); },
                      [goal](VeltoApp& x, AppContext& cx) { add_goal_step(x, cx, goal); },
                      [](VeltoApp& x, AppContext& cx) { add_board(x, cx); },
                      [board, column](VeltoApp& x, AppContext& cx) { add_board_card(x, cx, board, column); }});
    if (!w.app.read().notice) state.SkipWithError("no could-not-save notice");
    (void)holder->execute_batch("ROLLBACK");
  }
}
BENCHMARK(BM_RefusedSavesOfAHeldFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

constexpr int kWeekItems = 10'045;

void BM_CarryOverOfTenThousandItems(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Window w;
    const std::string today = w.app.read().today;
    const Status written = w.store->transaction([&]() -> Status {
      if (auto plan = bench::write_bench_plan(*w.store); !plan) return plan;
      for (int i = 0; i < kWeekItems; ++i) {
        PlannerItem item;
        item.id = "week-item-" + std::to_string(i);
        item.title = "Unfinished task " + std::to_string(i);
        item.status = i % 3 == 0 ? ItemStatus::InProgress : ItemStatus::Todo;
        item.scheduled_date = today;
        item.sort_order = i;
        item.version = 1;
        if (auto saved = save_planner_item(*w.store, item.id, item, 1, false); !saved) return saved;
      }
      return {};
    });
    if (!written) std::abort();
    w.app.update([&](VeltoApp& a, AppContext& cx) {
      reload_snapshot(a, cx);
      a.wrapup_anchor = today;
      a.notice.reset();
    });
    state.ResumeTiming();
    w.measure(state, {[](VeltoApp& x, AppContext& cx) { carry_over_unfinished_items(x, cx); }});
    const auto& notice = w.app.read().notice;
    if (!notice || *notice == kCouldNotSaveNotice.pick(true) || *notice == kCouldNotSaveNotice.pick(false))
      state.SkipWithError(notice.value_or("no notice").c_str());
  }
}
BENCHMARK(BM_CarryOverOfTenThousandItems)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace velto::ui

BENCHMARK_MAIN();
