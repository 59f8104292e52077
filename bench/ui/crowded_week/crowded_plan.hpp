#pragma once
// The crowded plan of the crowded-week benchmarks: 100,000 events, 10,000 of them in the week
// that starts on a given date (about 1,430 a day, a ninth of them done, titles in English and
// Persian), the rest spread over the ten years from 2020.

#include <string>

#include "records/planner_item.hpp"
#include "storage/sqlite_store.hpp"

namespace velto::bench {

inline constexpr int kCrowdedItems = 100'000;
inline constexpr int kCrowdedWeekItems = 10'000;

// Item `i` of the plan whose crowded week starts on `week_start` ("YYYY-MM-DD").
PlannerItem crowded_item(int i, const std::string& week_start);

// Writes the whole plan into `store` in one transaction.
Status write_crowded_plan(const LocalStore& store, const std::string& week_start);

}  // namespace velto::bench
