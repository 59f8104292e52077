/*
 * Generates the crowded-week benchmark's events from their index: the first kCrowdedWeekItems go
 * into the seven days from `week_start` and the rest scatter over ten years from 2020.
 * `write_crowded_plan` saves every event in one transaction and returns the first failing save's
 * status.
 */
#include "ui/crowded_week/crowded_plan.hpp"

#include "calendar/dates.hpp"
#include "storage/entity_savers.hpp"

namespace velto::bench {

PlannerItem crowded_item(int i, const std::string& week_start) {
  PlannerItem item;
  item.id = "crowd-" + std::to_string(1'000'000 + i);
  if (i < kCrowdedWeekItems) {
    // i % 7 spreads the week's items over its seven days; odd indexes get English titles, even
    // ones Persian.
    item.scheduled_date = add_days(week_start, i % 7);
    item.title = (i % 2 ? "Imported meeting " : "رویداد واردشده ") + std::to_string(i);
  } else {
    // Multiplying by 37 scatters the rest over 3,650 days: i = 10000 gives 370000 % 3650 = 1350
    // days after 2020-01-01.
    item.scheduled_date = add_days("2020-01-01", (i * 37) % 3650);
    item.title = "Event from another year " + std::to_string(i);
  }
  if (i % 4 != 0) item.start_minute = (i * 15) % 1440;
  item.duration_minutes = 30 + (i % 6) * 15;
  item.kind = ItemKind::Event;
  if (i % 9 == 0) item.status = ItemStatus::Done;
  item.sort_order = i;
  item.created_at = 1'750'000'000'000 + i;
  item.updated_at = item.created_at;
  return item;
}

Status write_crowded_plan(const LocalStore& store, const std::string& week_start) {
  return store.transaction([&]() -> Status {
    for (int i = 0; i < kCrowdedItems; ++i) {
      const PlannerItem item = crowded_item(i, week_start);
      if (auto r = save_planner_item(store, item.id, item, 1, false); !r) return r;
    }
    return {};
  });
}

}  // namespace velto::bench
