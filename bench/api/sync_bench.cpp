// The sync run against the loopback fake service: pushing 10,000 queued operations
// (100 requests of 100) and pulling 10,000 changes (50 pages of 200).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "api/client/api_client.hpp"
#include "api/sync/sync_run.hpp"
#include "records/planner_item.hpp"
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "support/fake_service.hpp"
#include "support/fake_sync_service.hpp"
#include "support/temp_dir.hpp"

namespace velto {
namespace {

// Both checks compare their counts with this; the pull check also expects 50 pages, which is
// 10,000 / 200, so changing this means changing that figure too.
constexpr int kRecords = 10'000;

// Members are built in declaration order, so the sync fake is wrapped around the fake service only
// after that service exists.
struct World {
  test::TempDir dir{"velto-bench-sync"};
  test::FakeService fake;
  test::FakeSyncService sync{fake};
  ApiClient api;
  std::optional<LocalStore> store;
  StoredCredentials credentials;

  // Each World has its own temporary directory and database, so every run starts with an empty
  // store and outbox.
  World() {
    api = api_client_build(fake.base_url()).value();
    store.emplace(open_store(dir.path() / "velto.db").value());
    auto session = sync.add_account("bench@example.com");
    credentials.access_token = session.access_token;
    credentials.refresh_token = session.refresh_token;
    credentials.user.id = session.user_id;
  }

  // Every call runs one sync over the same store and credentials; the callback passed returns
  // false without using its arguments.
  SyncResult run() {
    return sync_with_refresh(
        api, *store, credentials, false, SessionGuard(),
        [](const StoredCredentials&, const std::function<bool()>&) -> Result<bool> { return false; });
  }
};

// Each i gives a distinct id, and only the id and title depend on i. The same i always gives the
// same record, so calling this twice for one i is harmless.
PlannerItem item(int i) {
  PlannerItem p;
  p.id = "item-" + std::to_string(i);
  p.title = "Planned task number " + std::to_string(i);
  p.notes = "Some notes that make the record a realistic size.";
  p.scheduled_date = "2026-12-14";
  p.start_minute = 540;
  p.duration_minutes = 45;
  p.created_at = 1'765'000'000'000;
  p.updated_at = 1'765'000'000'000;
  return p;
}

void BM_PushTenThousandOps(benchmark::State& state) {
  std::unique_ptr<World> world;
  for (auto _ : state) {
    state.PauseTiming();
    world.reset();  // torn down outside the timing
    // A new World for each iteration also clears the fake's recorded requests, so the request
    // counts checked later cover only this run.
    world = std::make_unique<World>();
    World& w = *world;
    // The pull answers nothing, so only the push is measured.
    w.fake.on("GET", "/v1/sync/pull", [](const test::RecordedRequest&) {
      return test::FakeAnswer::json(200, R"({"changes":[],"nextCursor":"0","hasMore":false})");
    });
    // Queued in one transaction; the first failed save ends the loop and is returned.
    Status queued = w.store->transaction([&]() -> Status {
      for (int i = 0; i < kRecords; ++i) {
        if (auto s = save_planner_item(*w.store, item(i).id, item(i), 1, true); !s) return s;
      }
      return {};
    });
    if (!queued) state.SkipWithError("queueing failed");
    state.ResumeTiming();
    auto r = w.run();
    state.PauseTiming();
    // The push counts only when every record was accepted and the outbox is left empty.
    if (!r || r->counts.accepted != kRecords || count_outbox(*w.store).value() != 0) {
      state.SkipWithError("push did not empty the outbox");
    }
    state.ResumeTiming();
  }
}
// One iteration per repetition, so each of the three samples times a single sync run.
BENCHMARK(BM_PushTenThousandOps)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_PullTenThousandChanges(benchmark::State& state) {
  std::unique_ptr<World> world;
  for (auto _ : state) {
    state.PauseTiming();
    world.reset();
    world = std::make_unique<World>();
    World& w = *world;
    // Records are stored on the fake server under the account's user id, in the same JSON form the
    // client produces.
    for (int i = 0; i < kRecords; ++i) {
      w.sync.put_record(
          w.credentials.user.id, "planner_items", item(i).id,
          test::FakeSyncService::Json::parse(json_compact_text(planner_item_to_value(item(i)))));
    }
    state.ResumeTiming();
    auto r = w.run();
    state.PauseTiming();
    if (!r || r->counts.pulled != kRecords || w.fake.requests_to("GET", "/v1/sync/pull").size() != 50) {
      state.SkipWithError("pull did not bring 10,000 changes in 50 pages");
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PullTenThousandChanges)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace velto

BENCHMARK_MAIN();
