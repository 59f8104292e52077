/*
 * Creates and updates PlannerItem records: new items take a single clock reading for their id and
 * both timestamps, quick capture adds ordering, owner and importance on top of that, and the done
 * toggle and touch restamp updatedAt.
 */
#include "records/planner_item.hpp"

#include "core/clock.hpp"
#include "core/uuid.hpp"

namespace velto {

template ReadResult<PlannerItem> read_from_text<PlannerItem>(std::string_view);

JsonValue planner_item_to_value(const PlannerItem& item) { return write_value(item); }

ReadResult<PlannerItem> planner_item_from_text(std::string_view text) { return read_from_text<PlannerItem>(text); }

PlannerItem new_planner_item() {
  // One reading is shared, so the time in the id, createdAt and updatedAt all agree.
  const int64_t now = now_unix_ms();
  PlannerItem item;
  item.id = new_uuid_v7_at(now);
  item.created_at = now;
  item.updated_at = now;
  item.version = 1;
  return item;
}

PlannerItem new_captured_item(std::optional<std::string> owner_id, bool important) {
  PlannerItem item = new_planner_item();
  // Using createdAt means captured items sort in the order they were created.
  item.sort_order = item.created_at;
  item.owner_id = std::move(owner_id);
  item.status = ItemStatus::Todo;
  if (important) {
    item.priority = 2;
    item.is_pinned = true;
  }
  return item;
}

void touch_planner_item(PlannerItem& item) { item.updated_at = now_unix_ms(); }

void toggle_planner_item_done(PlannerItem& item) {
  // One reading, so completedAt and updatedAt are equal after marking done.
  const int64_t now = now_unix_ms();
  if (item.status == ItemStatus::Done) {
    item.status = ItemStatus::Todo;
    item.completed_at.reset();
  } else {
    item.status = ItemStatus::Done;
    item.completed_at = now;
  }
  item.updated_at = now;
}

}  // namespace velto
