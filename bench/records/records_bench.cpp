// Reading and writing the stored record text: the snapshot load reads every row of the
// plan once per change, so these paths set how fast a large plan reloads.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "records/plan_records.hpp"

namespace {

using namespace velto;

PlannerItem typical_item() {
  PlannerItem i;
  i.id = "0193b7e0-7c1a-7000-8000-000000000001";
  i.owner_id = "0193b7e0-0000-7000-8000-00000000aaaa";
  i.title = "جلسه\u200Cی هفتگی با تیم طراحی";
  i.notes = "bring the slides\nand the numbers";
  i.kind = ItemKind::Event;
  i.scheduled_date = "2024-12-01";
  i.start_minute = 600;
  i.duration_minutes = 90;
  i.is_pinned = true;
  i.priority = 2;
  i.sort_order = 1733000000000;
  i.created_at = 1733000000000;
  i.updated_at = 1733000000500;
  return i;
}

void BM_PlannerItemFromText(benchmark::State& state) {
  const std::string text = write_compact_text(typical_item());
  for (auto _ : state) {
    auto item = planner_item_from_text(text);
    benchmark::DoNotOptimize(item);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlannerItemFromText);

// The same text read by way of a parsed value tree, for comparison with the direct reader.
void BM_PlannerItemViaParsedValue(benchmark::State& state) {
  const std::string text = write_compact_text(typical_item());
  for (auto _ : state) {
    auto value = parse_json_text(text);
    auto item = read_from_value<PlannerItem>(*value);
    benchmark::DoNotOptimize(item);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlannerItemViaParsedValue);

void BM_PlannerItemToCompactText(benchmark::State& state) {
  const PlannerItem item = typical_item();
  for (auto _ : state) {
    std::string text = json_compact_text(planner_item_to_value(item));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_PlannerItemToCompactText);

void BM_PlannerItemWrittenDirectly(benchmark::State& state) {
  const PlannerItem item = typical_item();
  for (auto _ : state) {
    std::string text = write_compact_text(item);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_PlannerItemWrittenDirectly);

// A whole plan of 5000 item rows, as the snapshot load reads it.
void BM_FiveThousandItemRows(benchmark::State& state) {
  std::vector<std::string> rows;
  PlannerItem item = typical_item();
  for (int i = 0; i < 5000; ++i) {
    item.sort_order = i;
    rows.push_back(write_compact_text(item));
  }
  for (auto _ : state) {
    std::vector<PlannerItem> items;
    items.reserve(rows.size());
    for (const auto& r : rows) {
      if (auto it = planner_item_from_text(r)) items.push_back(std::move(*it));
    }
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(BM_FiveThousandItemRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
