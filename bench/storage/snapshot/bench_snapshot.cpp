// Loading the whole plan, as the controller does after every change: a store of 10,000
// items, 5,000 subtasks, 200 goals with 1,000 steps, 20 boards (3 columns each), 300 busy
// days, 50 daily blocks and 100 wrap-ups.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "storage/entity_savers.hpp"
#include "storage/snapshot.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {
namespace {

std::string day(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "2025-%02d-%02d", 1 + (i / 28) % 12, 1 + i % 28);
  return buf;
}

std::string id_of(const char* kind, int i) { return std::string(kind) + "-" + std::to_string(100000 + i); }

PlannerItem make_item(int i) {
  PlannerItem item;
  item.id = id_of("item", i);
  item.title = "Planner item number " + std::to_string(i) + " with a realistic title";
  if (i % 3 == 0) item.notes = "Some notes for this item, a sentence or two long.";
  item.scheduled_date = day(i);
  if (i % 4 != 0) item.start_minute = (i * 15) % 1440;
  item.duration_minutes = 30 + (i % 6) * 15;
  item.priority = i % 3;
  if (i % 5 == 0) item.goal_id = id_of("goal", i % 200);
  item.sort_order = i;
  item.created_at = 1'750'000'000'000 + i;
  item.updated_at = item.created_at;
  return item;
}

struct BenchStore {
  std::filesystem::path dir;
  std::optional<LocalStore> store;
  PlannerItem edited;

  BenchStore() {
    char tmpl[] = "/tmp/velto-bench-snapshot-XXXXXX";
    dir = mkdtemp(tmpl);
    auto opened = open_store(dir / "velto.db");
    if (!opened) std::abort();
    store.emplace(*opened);
    const LocalStore& s = *store;
    auto ok = s.transaction([&]() -> Status {
      for (int i = 0; i < 10000; ++i) {
        if (auto r = save_planner_item(s, id_of("item", i), make_item(i), 1, false); !r) return r;
      }
      for (int i = 0; i < 5000; ++i) {
        ItemSubtask t{id_of("sub", i), id_of("item", i % 10000), "Subtask " + std::to_string(i), i % 2 == 0, i % 5,
                      1'750'000'000'000, 1};
        if (auto r = save_item_subtask(s, t.id, t, 1, false); !r) return r;
      }
      for (int i = 0; i < 200; ++i) {
        Goal g;
        g.id = id_of("goal", i);
        g.title = "Goal " + std::to_string(i);
        g.description = "Why this goal matters";
        g.target_date = day(i);
        g.sort_order = i;
        if (auto r = save_goal(s, g.id, g, 1, false); !r) return r;
      }
      for (int i = 0; i < 1000; ++i) {
        GoalStep st{id_of("step", i), id_of("goal", i % 200), "Step " + std::to_string(i), i % 3 == 0,
                    std::nullopt, i % 5};
        if (auto r = save_goal_step(s, st.id, st, 1, false); !r) return r;
      }
      for (int i = 0; i < 20; ++i) {
        Board b;
        b.id = id_of("board", i);
        b.title = "Board " + std::to_string(i);
        b.sort_order = i;
        if (auto r = save_board(s, b.id, b, 1, false); !r) return r;
        for (int c = 0; c < 3; ++c) {
          BoardColumn col{id_of("col", i * 3 + c), b.id, "Column " + std::to_string(c), std::nullopt, c};
          if (auto r = save_board_column(s, col.id, col, 1, false); !r) return r;
        }
      }
      for (int i = 0; i < 300; ++i) {
        BusyDay d{id_of("busy", i), day(i), BusyLevel::Reduced, 120, std::nullopt};
        if (auto r = save_busy_day(s, d.id, d, 1, false); !r) return r;
      }
      for (int i = 0; i < 50; ++i) {
        DailyTimeBlock b;
        b.id = id_of("block", i);
        b.title = "Block " + std::to_string(i);
        b.weekdays = {1, 2, 3, 4, 5};
        b.start_minute = 480 + i * 10;
        b.end_minute = 540 + i * 10;
        b.sort_order = i;
        if (auto r = save_daily_block(s, b.id, b, 1, false); !r) return r;
      }
      for (int i = 0; i < 100; ++i) {
        WrapUp w;
        w.id = id_of("wrap", i);
        w.period_start_date = day(i * 7);
        w.period_end_date = day(i * 7 + 6);
        w.wins_note = "Good week";
        w.mood_score = 4;
        if (auto r = save_wrap_up(s, w.id, w, 1, false); !r) return r;
      }
      return {};
    });
    if (!ok) std::abort();
    edited = make_item(4242);
  }
  ~BenchStore() {
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

BenchStore& bench_store() {
  static BenchStore s;
  return s;
}

// (a) One reload of an unchanged store (the parsed records of the previous load are reused).
void BM_LoadSnapshot(benchmark::State& state) {
  BenchStore& b = bench_store();
  (void)load_snapshot(*b.store);
  for (auto _ : state) {
    auto snap = load_snapshot(*b.store);
    if (!snap) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(snap);
  }
}
BENCHMARK(BM_LoadSnapshot)->Unit(benchmark::kMillisecond);

// (b) One saved change (a queued item edit, as for a signed-in user) followed by a reload.
void BM_SaveThenReload(benchmark::State& state) {
  BenchStore& b = bench_store();
  (void)load_snapshot(*b.store);
  int64_t n = 0;
  for (auto _ : state) {
    b.edited.title = "Edited title " + std::to_string(++n);
    if (!save_planner_item(*b.store, b.edited.id, b.edited, 1, true)) state.SkipWithError("save failed");
    auto snap = load_snapshot(*b.store);
    if (!snap) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(snap);
  }
}
BENCHMARK(BM_SaveThenReload)->Unit(benchmark::kMillisecond);

// (c) One change saved through another connection to the same file (as another process
// would), followed by a reload: every row is read again, parsed rows are reused.
void BM_OtherConnectionSaveThenReload(benchmark::State& state) {
  BenchStore& b = bench_store();
  auto other = open_store(b.store->db_path());
  if (!other) {
    state.SkipWithError("open failed");
    return;
  }
  (void)load_snapshot(*b.store);
  int64_t n = 0;
  for (auto _ : state) {
    b.edited.title = "Edited elsewhere " + std::to_string(++n);
    if (!save_planner_item(*other, b.edited.id, b.edited, 1, true)) state.SkipWithError("save failed");
    auto snap = load_snapshot(*b.store);
    if (!snap) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(snap);
  }
}
BENCHMARK(BM_OtherConnectionSaveThenReload)->Unit(benchmark::kMillisecond);

// For comparison: the same load parsing every row afresh.
void BM_LoadSnapshotUncached(benchmark::State& state) {
  BenchStore& b = bench_store();
  for (auto _ : state) {
    auto snap = load_snapshot_uncached(*b.store);
    if (!snap) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(snap);
  }
}
BENCHMARK(BM_LoadSnapshotUncached)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto

BENCHMARK_MAIN();
