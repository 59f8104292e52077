// Saves made through the controller while the store makes them wait, with the UI thread
// turning as the window's loop does (it runs its queue about every millisecond and builds a
// frame of the whole window, headless, whenever one was asked for). Reported:
// - press_max_ms: the longest press (the operation itself, run on the UI thread);
// - ui_step_max_ms: the longest single turn of the UI thread from the first press until every
//   store job was answered (and a sync or sign-in ended), the presses and frames included (no
//   input waits longer than that for the thread to be free; the goal is 100 ms);
// - answer_ms: from the first press until the last answer was shown;
// - load1: the machine's load average over the last minute.
//
// Cases:
// - Add Goal, Add Step, New Board and Add Card pressed one after another while another program
//   holds the database's write lock for longer than the store waits (each save ends in the
//   could-not-save notice);
// - "carry all to next week" of a week holding 10,045 unfinished items, in a plan of 10,000 more;
// - while a quick capture waits on a file another program holds for 1.5 s: Sync Now of a
//   signed-in account (the run and the plan it pulled come in), and an e-mail sign-in into an
//   account of the loopback service (its backup, the emptied plan, the account's plan and sync);
// - the task editor saved while another program holds the file past the store's wait: the
//   refusal reopens the dialog on its draft;
// - the window's ✕ while a 100,000-event calendar import commits (the close waits for it).
// - the daily-hours dialog opened, and saved while another program holds the file past the
//   store's wait: the refusal reopens it on its draft (the goal: no longer than opening it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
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
#include "ui/app/calendar_files.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "platform/session_protection.hpp"
#include "storage/session_file.hpp"
#include "support/fake_service.hpp"
#include "support/fake_sync_service.hpp"
#include "support/calendar_file.hpp"
#include "support/measure.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/testing.hpp"
#include "ui/framework/window.hpp"
#include "ui/shell/root_render.hpp"

namespace velto::ui {
namespace {

using bench::Clock;
using bench::load_average;
using bench::ms_since;

// The window's state on a store of its own in a temporary folder, on the main stage with the
// starter content, drawn in a headless window of the default size: the local guest, or an
// account of the loopback service.
struct Window {
  std::filesystem::path dir;
  test::FakeService fake;
  test::FakeSyncService sync{fake};
  TestApp t;
  std::optional<LocalStore> store;
  Entity<VeltoApp> app;
  ui::Window* window = nullptr;

  explicit Window(bool signed_in = false) {
    char tmpl[] = "/tmp/velto-bench-saves-XXXXXX";
    dir = mkdtemp(tmpl);
    auto opened = open_store(dir / "velto.db");
    auto api = api_client_build(fake.base_url());
    if (!opened || !api) std::abort();
    store.emplace(std::move(*opened));
    auto protection = std::make_shared<SodiumSessionProtection>(SessionKeyPlaces{nullptr, dir / "session.key"});
    if (signed_in) {
      const auto account = sync.add_account("sara@example.com");
      StoredCredentials session;
      session.access_token = account.access_token;
      session.refresh_token = account.refresh_token;
      session.session_id = account.session_id;
      session.user.id = account.user_id;
      session.user.email = "sara@example.com";
      if (!save_credentials(dir, *protection, session)) std::abort();
    }
    StartVariables start;
    start.stage = "main";
    AppServices services{*store, *api, dir, protection, std::make_shared<ScriptedFilePrompts>(t.app().foreground()),
                         start};
    auto made = velto_app_new(t.app(), std::move(services));
    if (!made) std::abort();
    app = std::move(*made);
    window = &t.open_window({1240, 800});
    mount_velto_app(*window, app);
    draw();
    t.run_until_parked();
    draw();
  }
  ~Window() {
    t.run_until_parked(std::chrono::minutes(1));
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  void draw() {
    window->draw();
    t.app().frame_drawn();
  }

  // Whether the state still waits for a store job, a sync or a sign-in.
  bool waiting() const {
    const VeltoApp& a = app.read();
    return store_jobs_waiting(a) || a.sync_in_flight || a.auth_busy;
  }

  // Presses each of `presses` in turn, then turns the UI thread (drawing a frame when one was
  // asked for) until nothing waits.
  void measure(benchmark::State& state, const std::vector<std::function<void(VeltoApp&, AppContext&)>>& presses) {
    double press_max = 0, step_max = 0;
    const auto first = Clock::now();
    for (const auto& press : presses) {
      const auto turn = Clock::now();
      app.update([&](VeltoApp& a, AppContext& cx) { press(a, cx); });
      if (t.app().frame_requested()) draw();
      press_max = std::max(press_max, ms_since(turn));
    }
    step_max = press_max;
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    while (waiting() && Clock::now() < deadline) {
      const auto turn = Clock::now();
      t.app().run_pending();
      if (t.app().frame_requested()) draw();
      step_max = std::max(step_max, ms_since(turn));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double answer = ms_since(first);
    if (waiting()) state.SkipWithError("a store job was not answered");
    state.counters["press_max_ms"] = press_max;
    state.counters["ui_step_max_ms"] = step_max;
    state.counters["answer_ms"] = answer;
    state.counters["load1"] = load_average();
  }

  void type(const Entity<TextInput>& input, const std::string& text) { set_input(input, text); }

  // Another program takes the file's write lock (and, when `for_ms` is given, lets it go then).
  struct Holder {
    std::optional<sqlite::Database> db;
    std::thread releaser;
    ~Holder() {
      if (releaser.joinable()) releaser.join();
      if (db && db->in_transaction()) (void)db->execute_batch("ROLLBACK");
    }
  };
  std::unique_ptr<Holder> hold_file(std::optional<int> for_ms = std::nullopt) {
    auto holder = std::make_unique<Holder>();
    auto db = sqlite::Database::open((dir / "velto.db").string(), SQLITE_OPEN_READWRITE);
    if (!db || !db->execute_batch("BEGIN EXCLUSIVE")) std::abort();
    holder->db.emplace(std::move(*db));
    if (for_ms) {
      holder->releaser = std::thread([h = holder.get(), ms = *for_ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        (void)h->db->execute_batch("ROLLBACK");
      });
    }
    return holder;
  }
};

constexpr int kHeldMs = 1500;

void capture(VeltoApp& a, AppContext& cx) {
  set_input(a.quick_capture_input, "Captured while the file is held");
  quick_capture_submit(a, cx);
}

void BM_SyncEndsWhileASaveWaitsOnAHeldFile(benchmark::State& state) {
  for (auto _ : state) {
    Window w(true);
    w.sync.put_record(w.app.read().user.id, "planner_items", "from-phone",
                      test::FakeSyncService::task_payload("from-phone", "From the phone", w.app.read().today));
    auto holder = w.hold_file(kHeldMs);
    w.measure(state, {capture, [](VeltoApp& a, AppContext& cx) { start_sync(a, cx, true); }});
    const VeltoApp& a = w.app.read();
    const bool pulled = std::any_of(a.items.begin(), a.items.end(), [](const auto& i) { return i.id == "from-phone"; });
    if (!a.sync_status.is<SyncStatus::Synced>() || !pulled) state.SkipWithError("the sync did not end with the pull");
  }
}
BENCHMARK(BM_SyncEndsWhileASaveWaitsOnAHeldFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SignInWhileASaveWaitsOnAHeldFile(benchmark::State& state) {
  for (auto _ : state) {
    Window w;
    const auto account = w.sync.add_account("omid@example.com", "secret");
    w.sync.put_record(account.user_id, "planner_items", "omids-own",
                      test::FakeSyncService::task_payload("omids-own", "Omid's own", w.app.read().today));
    w.type(w.app.read().email_input, "omid@example.com");
    w.type(w.app.read().password_input, "secret");
    auto holder = w.hold_file(kHeldMs);
    w.measure(state, {capture, [](VeltoApp& a, AppContext& cx) { submit_email_auth(a, cx, false); }});
    if (w.app.read().user.id != account.user_id) state.SkipWithError("the sign-in did not complete");
  }
}
BENCHMARK(BM_SignInWhileASaveWaitsOnAHeldFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The window's ✕ while a 100,000-event calendar import commits its items: the close waits for
// the commit and the plan's load after it, then the window closes. The commit's first write
// into the plan waits until the close was asked for, so the close always meets it.
// Reported besides ui_step_max_ms (from the ✕ until the window's state was dropped) and load1:
// close_press_ms (the ✕ itself), close_ms (from the ✕ until the window closed) and drop_ms (the
// drop of the window's state once it closed).
constexpr int kImportEvents = 100'000;

struct CommitGate {
  std::promise<void> reached;
  std::shared_future<void> opened;
  bool first = true;
  static void hold(sqlite3_context* context, int, sqlite3_value**) {
    auto* gate = static_cast<CommitGate*>(sqlite3_user_data(context));
    if (gate->first) {
      gate->first = false;
      gate->reached.set_value();
      gate->opened.wait();
    }
    sqlite3_result_null(context);
  }
};

void BM_CloseDuringTheCommitOfA100kImport(benchmark::State& state) {
  static const bench::CalendarFile file(kImportEvents);
  for (auto _ : state) {
    state.PauseTiming();
    Window w;
    bool closed = false;
    auto prompts = std::make_shared<ScriptedFilePrompts>(w.t.app().foreground());
    w.app.update([&](VeltoApp& a, AppContext&) {
      a.prompts = prompts;
      a.close_window = [&closed] { closed = true; };
      a.notice.reset();
    });
    std::promise<void> open;
    CommitGate gate;
    gate.opened = open.get_future().share();
    const Status made = w.store->with_connection([&](sqlite::Database& db) -> Status {
      if (sqlite3_create_function(db.handle(), "hold_commit", 0, SQLITE_UTF8, &gate, &CommitGate::hold, nullptr,
                                  nullptr) != SQLITE_OK)
        return fail(std::string("no function"));
      return db.execute_batch(
          "CREATE TEMP TRIGGER hold_import BEFORE INSERT ON entities WHEN NEW.entity_type = 'planner_items' "
          "BEGIN SELECT hold_commit(); END;");
    });
    if (!made) std::abort();
    prompts->script(std::optional<std::filesystem::path>(file.path));
    w.app.update([](VeltoApp& a, AppContext& cx) { import_ics_dialog(a, cx); });
    // The file is read and kept aside beside the window until its commit begins.
    std::future<void> reached = gate.reached.get_future();
    while (reached.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) w.t.app().run_pending();
    state.ResumeTiming();

    const auto asked = Clock::now();
    w.window->close();
    if (w.t.app().frame_requested()) w.draw();
    const double press = ms_since(asked);
    open.set_value();
    double step_max = press;
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    while (!closed && Clock::now() < deadline) {
      const auto turn = Clock::now();
      w.t.app().run_pending();
      if (w.t.app().frame_requested()) w.draw();
      step_max = std::max(step_max, ms_since(turn));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double close_ms = ms_since(asked);
    // The window goes, and the state with it, on the UI thread.
    const auto dropped = Clock::now();
    w.window->set_root([](ui::Window&) { return div(); });
    w.app = {};
    w.t.app().run_pending();
    const double drop_ms = ms_since(dropped);
    step_max = std::max(step_max, drop_ms);
    state.PauseTiming();
    const auto stored = load_planner_items(*w.store);
    if (!closed) state.SkipWithError("the window did not close");
    if (!stored || stored->size() < static_cast<std::size_t>(kImportEvents))
      state.SkipWithError("the import was not stored");
    state.counters["close_press_ms"] = press;
    state.counters["ui_step_max_ms"] = step_max;
    state.counters["close_ms"] = close_ms;
    state.counters["drop_ms"] = drop_ms;
    state.counters["load1"] = load_average();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CloseDuringTheCommitOfA100kImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_RefusedTaskEditorReopens(benchmark::State& state) {
  for (auto _ : state) {
    Window w;
    const PlannerItem item = w.app.read().items.front();
    w.app.update([&](VeltoApp& a, AppContext& cx) { open_item_editor(a, cx, item); });
    w.draw();
    w.type(w.app.read().item_title_input, "Renamed while the file is held");
    auto holder = w.hold_file();
    w.measure(state, {[](VeltoApp& a, AppContext& cx) { save_item_editor(a, cx); }});
    const VeltoApp& a = w.app.read();
    if (!a.item_editor || !a.item_editor->message) state.SkipWithError("the editor did not reopen");
  }
}
BENCHMARK(BM_RefusedTaskEditorReopens)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The daily-hours dialog opened from the week, and its reopening after the store refused its
// save (with a block added to the dialog's working copy), over the benchmark plan.
void add_evening_block(VeltoApp& a, AppContext& cx) {
  set_input(a.block_title_input, "Evening reading");
  set_input(a.block_start_input, "20:00");
  set_input(a.block_end_input, "21:30");
  add_daily_hours_block(a, cx);
}

// The benchmark plan (10,000 items) taken into the window, as a plan of long use holds.
void load_bench_plan(Window& w) {
  if (!bench::write_bench_plan(*w.store)) std::abort();
  w.app.update([](VeltoApp& a, AppContext& cx) { reload_plan(a, cx); });
  w.t.run_until_parked(std::chrono::minutes(1));
  w.draw();
}

void BM_DailyHoursDialogOpens(benchmark::State& state) {
  for (auto _ : state) {
    Window w;
    load_bench_plan(w);
    w.measure(state, {[](VeltoApp& a, AppContext& cx) { open_daily_hours_modal(a, cx); }});
    if (!w.app.read().daily_hours) state.SkipWithError("the dialog did not open");
  }
}
BENCHMARK(BM_DailyHoursDialogOpens)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_RefusedDailyHoursDialogReopens(benchmark::State& state) {
  for (auto _ : state) {
    Window w;
    load_bench_plan(w);
    w.app.update([](VeltoApp& a, AppContext& cx) {
      open_daily_hours_modal(a, cx);
      add_evening_block(a, cx);
    });
    w.draw();
    auto holder = w.hold_file();
    w.measure(state, {[](VeltoApp& a, AppContext& cx) { save_daily_hours_modal(a, cx); }});
    const VeltoApp& a = w.app.read();
    if (!a.daily_hours || !a.daily_hours->message) state.SkipWithError("the dialog did not reopen");
  }
}
BENCHMARK(BM_RefusedDailyHoursDialogReopens)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
      reload_plan(a, cx);
      a.wrapup_anchor = today;
      a.notice.reset();
    });
    w.t.run_until_parked(std::chrono::minutes(1));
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
