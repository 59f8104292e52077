// Loading the whole plan (the store of support/plan_store: 16,730 rows), at start-up and
// after every change. Figures that are compared are measured alternately in one run and
// reported as medians (counters in milliseconds) and their ratio:
// - a warm load against a raw scan of the rows, and a warm load of the plan against the
//   same plan with ten times the items (the load should grow with the plan, not faster);
// - the first load in a fresh process (this program started again with `--first-load PATH`,
//   which opens the store, loads it once and prints the time) against a warm load of the
//   same store in this process (goal: at most 3 times).
// `--write-store PATH [ITEMS]` writes the plan into a new store, to time loads from outside
// (`--first-load PATH` under perf stat, for instance).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/entity_savers.hpp"
#include "storage/snapshot.hpp"
#include "storage/sqlite_store.hpp"
#include "support/plan_store/plan_store.hpp"
#include "support/measure.hpp"

namespace velto {
namespace {

using bench::Clock;
using bench::ms_since;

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
  int items = 0;

  explicit BenchStore(int item_count) : items(item_count) {
    char tmpl[] = "/tmp/velto-bench-snapshot-XXXXXX";
    dir = mkdtemp(tmpl);
    auto opened = open_store(dir / "velto.db");
    if (!opened) std::abort();
    store.emplace(*opened);
    if (!bench::write_bench_plan(*store, items)) std::abort();
    edited = bench::plan_item(4242);
  }
  ~BenchStore() {
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The store of the plan with `items` items (made once per run).
BenchStore& bench_store(int items = bench::kPlanItems) {
  static std::map<int, std::unique_ptr<BenchStore>> stores;
  auto& s = stores[items];
  if (!s) s = std::make_unique<BenchStore>(items);
  return *s;
}

// One warm load of `b`'s store in milliseconds (the snapshot's teardown not counted).
double timed_load(BenchStore& b) {
  const auto t0 = Clock::now();
  std::optional<Result<LocalSnapshot>> snap(load_snapshot(*b.store));
  const double t = ms_since(t0);
  if (!*snap || (*snap)->items.size() != static_cast<std::size_t>(b.items)) std::abort();
  return t;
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
    if (!*snap || (*snap)->items.size() != static_cast<std::size_t>(bench::kPlanItems)) {
      state.SkipWithError("load failed");
    }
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

// Warm loads of the plan and of the same plan with ten times the items, alternately: the
// growth should stay near ten.
void BM_WarmLoadGrowth(benchmark::State& state) {
  BenchStore& small = bench_store(bench::kPlanItems);
  BenchStore& large = bench_store(10 * bench::kPlanItems);
  (void)timed_load(small);
  (void)timed_load(large);
  std::vector<double> small_ms, large_ms;
  for (auto _ : state) {
    small_ms.push_back(timed_load(small));
    const double t = timed_load(large);
    large_ms.push_back(t);
    state.SetIterationTime(t / 1000);
  }
  state.counters["load_10k_ms"] = median(small_ms);
  state.counters["load_100k_ms"] = median(large_ms);
  state.counters["growth_for_10x"] = median(large_ms) / median(small_ms);
}
BENCHMARK(BM_WarmLoadGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5);

struct FirstLoad {
  double ms = -1;  // negative: the fresh process failed
  double cpu_ms = 0;
  double faults = 0;
};

// The time (and page faults) of a fresh process's first load of the store at `db` (this
// program started with `--first-load`).
FirstLoad first_load_in_fresh_process(const std::filesystem::path& db) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string flag = "--first-load";
  std::string path = db.string();
  char* argv[] = {self.data(), flag.data(), path.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  if (spawned != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  FirstLoad r;
  if (std::sscanf(text.c_str(), "%lf %lf %lf", &r.ms, &r.cpu_ms, &r.faults) != 3) return {};
  return r;
}

// The first load in a fresh process against a warm load of the same store in this one,
// alternately (the process's start and the store's opening are not counted).
void BM_FirstLoadInFreshProcess(benchmark::State& state) {
  BenchStore& b = bench_store();
  (void)timed_load(b);
  std::vector<double> first, warm, faults, first_cpu, warm_cpu;
  for (auto _ : state) {
    const FirstLoad fresh = first_load_in_fresh_process(b.store->db_path());
    if (fresh.ms < 0) {
      state.SkipWithError("the fresh process failed");
      return;
    }
    first.push_back(fresh.ms);
    faults.push_back(fresh.faults);
    first_cpu.push_back(fresh.cpu_ms);
    const double c0 = thread_cpu_ms();
    warm.push_back(timed_load(b));
    warm_cpu.push_back(thread_cpu_ms() - c0);
    state.SetIterationTime(fresh.ms / 1000);
  }
  state.counters["first_load_ms"] = median(first);
  state.counters["first_load_faults"] = median(faults);
  state.counters["warm_load_ms"] = median(warm);
  state.counters["first_per_warm"] = median(first) / median(warm);
  state.counters["first_cpu_ms"] = median(first_cpu);
  state.counters["warm_cpu_ms"] = median(warm_cpu);
  state.counters["first_per_warm_cpu"] = median(first_cpu) / median(warm_cpu);
}
BENCHMARK(BM_FirstLoadInFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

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
  if (snap.items.size() != static_cast<std::size_t>(bench::kPlanItems)) state.SkipWithError("wrong item count");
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

// `--first-load PATH`: opens the store at PATH, loads it once and prints the load's time in
// milliseconds (wall and this thread's CPU) and its page faults (the fresh process of
// BM_FirstLoadInFreshProcess).
int first_load_main(const char* path) {
  auto store = velto::open_store(path);
  if (!store) return 1;
  rusage r0{}, r1{};
  getrusage(RUSAGE_SELF, &r0);
  const auto t0 = velto::Clock::now();
  const double c0 = velto::thread_cpu_ms();
  auto snap = velto::load_snapshot(*store);
  const double cpu = velto::thread_cpu_ms() - c0;
  const double t = velto::ms_since(t0);
  getrusage(RUSAGE_SELF, &r1);
  if (!snap) return 1;
  std::printf("%.3f %.3f %ld\n", t, cpu, r1.ru_minflt - r0.ru_minflt);
  std::fflush(stdout);
  std::_Exit(0);  // the process ends here: its teardown is not the load's
}

// `--write-store PATH [ITEMS]`: writes the benchmark plan (with ITEMS items) into a new store
// at PATH, for timing loads from outside.
int write_store_main(const char* path, int items) {
  auto store = velto::open_store(path);
  if (!store || !velto::bench::write_bench_plan(*store, items)) return 1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--first-load") == 0) return first_load_main(argv[2]);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--write-store") == 0) {
    return write_store_main(argv[2], argc == 4 ? std::atoi(argv[3]) : velto::bench::kPlanItems);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
