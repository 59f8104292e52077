#pragma once
// The plan the benchmarks load: 10,000 items, 5,000 subtasks, 200 goals with 1,000 steps,
// 20 boards (3 columns each), 300 busy days, 50 daily blocks and 100 wrap-ups (16,730 rows,
// about 5.6 MB of record text).
//
// The plan is dated around the clock's today: the items spread evenly over the 1,428 days
// (204 weeks) centred on today, seven a day, so any week near today (the first screen's)
// holds 49 of the 10,000 items. Larger plans (for the growth of a load) keep the same span and
// the same other rows, with more items a day.

#include <filesystem>
#include <string>

#include "records/plan_records.hpp"
#include "storage/sqlite_store.hpp"

namespace velto::bench {

inline constexpr int kPlanItems = 10000;
inline constexpr int kPlanOtherRows = 6730;
inline constexpr int kPlanRows = kPlanItems + kPlanOtherRows;
inline constexpr int kPlanDays = 1428;

// The date the plan is centred on: the clock's today when the plan is first used.
const std::string& plan_today();

// Item `i` of the plan (0 <= i < the plan's item count), as it is stored.
PlannerItem plan_item(int i);

// Writes the whole plan, with `items` items, into `store` in one transaction (rows already
// there stay).
Status write_bench_plan(const LocalStore& store, int items = kPlanItems);

// Opens (or makes) the store at `database` and writes the whole plan into it; on failure says
// so on stderr and returns false.
bool write_bench_plan_file(const std::filesystem::path& database);

}  // namespace velto::bench
