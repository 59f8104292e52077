// Loading the whole plan (the store of support/plan_store: 16,730 rows), at start-up and
// after every change. Figures that are compared are measured alternately in one run and
// reported as medians (counters in milliseconds) and their ratio.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "storage/entity_savers.hpp"
#include "storage/snapshot.hpp"
#include "storage/sqlite_store.hpp"
#include "support/plan_store/plan_store.hpp"

namespace velto {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// This thread's CPU time in milliseconds: on a shared machine it leaves out the time the
// thread waited for a core.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
    if (!bench::write_bench_plan(*store)) std::abort();
    edited = bench::plan_item(4242);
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

// The rows' text as SQLite hands it over, with no parsing: the floor of any load.
void raw_scan(const LocalStore& store) {
  auto ok = store.with_connection([](sqlite::Database& db) -> Status {
    auto stmt = db.prepare(
        "SELECT entity_type, payload_json, updated_at, rowid, entity_id FROM entities ORDER BY rowid ASC");
    if (!stmt) return std::unexpected(stmt.error());
    std::size_t bytes = 0;
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      bytes += stmt->column_text(0).value_or("").size() + stmt->column_text(1).value_or("").size() +
               stmt->column_text(4).value_or("").size() +
               static_cast<std::size_t>(stmt->column_int64(2) & 1) +
               static_cast<std::size_t>(stmt->column_int64(3) & 1);
    }
    benchmark::DoNotOptimize(bytes);
    return {};
  });
  if (!ok) std::abort();
}

// A fresh load_snapshot (every row read and parsed) against a raw scan of the same rows,
// alternately; the snapshot's teardown is timed apart.
void BM_FreshLoadVsRawScan(benchmark::State& state) {
  BenchStore& b = bench_store();
  raw_scan(*b.store);
  std::vector<double> raw, load, teardown, raw_cpu, load_cpu;
  for (auto _ : state) {
    auto t0 = Clock::now();
    double c0 = thread_cpu_ms();
    raw_scan(*b.store);
    raw_cpu.push_back(thread_cpu_ms() - c0);
    raw.push_back(ms_since(t0));
    t0 = Clock::now();
    c0 = thread_cpu_ms();
    std::optional<Result<LocalSnapshot>> snap(load_snapshot(*b.store));
    load_cpu.push_back(thread_cpu_ms() - c0);
    const double t = ms_since(t0);
    load.push_back(t);
    if (!*snap || (*snap)->items.size() != bench::kPlanItems) state.SkipWithError("load failed");
    state.SetIterationTime(t / 1000);
    t0 = Clock::now();
    snap.reset();
    teardown.push_back(ms_since(t0));
  }
  state.counters["raw_scan_ms"] = median(raw);
  state.counters["load_ms"] = median(load);
  state.counters["teardown_ms"] = median(teardown);
  state.counters["load_per_raw"] = median(load) / median(raw);
  state.counters["raw_scan_cpu_ms"] = median(raw_cpu);
  state.counters["load_cpu_ms"] = median(load_cpu);
  state.counters["load_per_raw_cpu"] = median(load_cpu) / median(raw_cpu);
}
BENCHMARK(BM_FreshLoadVsRawScan)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// The same load parsing every row with the exact reader alone (no quick pass).
void BM_LoadSnapshotUncached(benchmark::State& state) {
  BenchStore& b = bench_store();
  for (auto _ : state) {
    auto snap = load_snapshot_uncached(*b.store);
    if (!snap) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(snap);
  }
}
BENCHMARK(BM_LoadSnapshotUncached)->Unit(benchmark::kMillisecond);

// One saved change followed by a reload of the controller's snapshot: `edit` changes the
// edited item (and says whether to queue it, as for a signed-in user).
template <class Edit>
void save_then_reload(benchmark::State& state, Edit edit) {
  BenchStore& b = bench_store();
  auto loaded = load_snapshot(*b.store);
  if (!loaded) {
    state.SkipWithError("load failed");
    return;
  }
  LocalSnapshot snap = std::move(*loaded);
  std::vector<double> times;
  int64_t n = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    PlannerItem item = b.edited;
    edit(item, ++n);
    if (!save_planner_item(*b.store, item.id, item, 1, true)) state.SkipWithError("save failed");
    if (!reload_snapshot(*b.store, snap)) state.SkipWithError("reload failed");
    const double t = ms_since(t0);
    times.push_back(t);
    state.SetIterationTime(t / 1000);
  }
  if (snap.items.size() != bench::kPlanItems) state.SkipWithError("wrong item count");
  state.counters["median_ms"] = median(times);
}

// A queued title edit: the item keeps its place.
void BM_SaveThenReload(benchmark::State& state) {
  save_then_reload(state,
                   [](PlannerItem& item, int64_t n) { item.title = "Edited title " + std::to_string(n); });
}
BENCHMARK(BM_SaveThenReload)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// A queued edit of the start time: the item moves across a quarter of the list and back.
void BM_SaveMovedThenReload(benchmark::State& state) {
  save_then_reload(state, [](PlannerItem& item, int64_t n) {
    item.start_minute = (n % 2 == 0) ? 60 : 1380;
    item.title = "Moved " + std::to_string(n);
  });
}
BENCHMARK(BM_SaveMovedThenReload)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// The older way: one saved change, then a whole new snapshot from load_snapshot.
void BM_SaveThenLoadSnapshot(benchmark::State& state) {
  BenchStore& b = bench_store();
  int64_t n = 0;
  for (auto _ : state) {
    b.edited.title = "Edited title " + std::to_string(++n);
    if (!save_planner_item(*b.store, b.edited.id, b.edited, 1, true)) state.SkipWithError("save failed");
    auto snap = load_snapshot(*b.store);
    if (!snap) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(snap);
  }
}
BENCHMARK(BM_SaveThenLoadSnapshot)->Unit(benchmark::kMillisecond);

// One change saved through another connection to the same file (as another process would),
// followed by a reload: every row is read again.
void BM_OtherConnectionSaveThenReload(benchmark::State& state) {
  BenchStore& b = bench_store();
  auto other = open_store(b.store->db_path());
  auto loaded = load_snapshot(*b.store);
  if (!other || !loaded) {
    state.SkipWithError("open failed");
    return;
  }
  LocalSnapshot snap = std::move(*loaded);
  int64_t n = 0;
  for (auto _ : state) {
    b.edited.title = "Edited elsewhere " + std::to_string(++n);
    if (!save_planner_item(*other, b.edited.id, b.edited, 1, true)) state.SkipWithError("save failed");
    if (!reload_snapshot(*b.store, snap)) state.SkipWithError("reload failed");
  }
}
BENCHMARK(BM_OtherConnectionSaveThenReload)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto

BENCHMARK_MAIN();
