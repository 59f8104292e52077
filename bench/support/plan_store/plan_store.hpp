#pragma once
// The plan the benchmarks load: 10,000 items, 5,000 subtasks, 200 goals with 1,000 steps,
// 20 boards (3 columns each), 300 busy days, 50 daily blocks and 100 wrap-ups (16,730 rows,
// about 5.6 MB of record text).

#include "records/plan_records.hpp"
#include "storage/sqlite_store.hpp"

namespace velto::bench {

inline constexpr int kPlanItems = 10000;
inline constexpr int kPlanRows = 16730;

// Item `i` of the plan (0 <= i < kPlanItems), as it is stored.
PlannerItem plan_item(int i);

// Writes the whole plan into `store` in one transaction (rows already there stay).
Status write_bench_plan(const LocalStore& store);

}  // namespace velto::bench
