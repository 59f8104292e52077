#pragma once
// PlannerItem: one task, trip, event or routine of the plan (entity type "planner_items").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/enums.hpp"
#include "records/json_record.hpp"

namespace velto {

inline constexpr std::string_view kPlannerItemsEntity = "planner_items";

struct PlannerItem {
  std::string id;
  std::optional<std::string> owner_id;
  std::string title;
  std::optional<std::string> notes;
  ItemKind kind = ItemKind::Task;
  ItemStatus status = ItemStatus::Todo;
  std::optional<std::string> scheduled_date;
  std::optional<std::string> end_date;
  std::optional<int32_t> start_minute;
  int32_t duration_minutes = 45;
  std::optional<int64_t> due_at;
  std::optional<int64_t> reminder_at;
  bool is_pinned = false;
  int32_t priority = 0;
  std::optional<std::string> goal_id;
  std::optional<std::string> board_id;
  std::optional<std::string> board_column_id;
  std::optional<std::string> recurrence_rule;
  int64_t sort_order = 0;
  std::optional<int64_t> completed_at;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  int64_t version = 1;

  bool operator==(const PlannerItem&) const = default;
};

template <>
struct RecordTraits<PlannerItem> {
  static constexpr std::string_view name = "PlannerItem";
  static constexpr std::size_t array_min = 3;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &PlannerItem::id),
      optional_field("ownerId", &PlannerItem::owner_id),
      required_field("title", &PlannerItem::title),
      optional_field("notes", &PlannerItem::notes),
      default_field("kind", &PlannerItem::kind),
      default_field("status", &PlannerItem::status),
      optional_field("scheduledDate", &PlannerItem::scheduled_date),
      optional_field("endDate", &PlannerItem::end_date),
      optional_field("startMinute", &PlannerItem::start_minute),
      default_field("durationMinutes", &PlannerItem::duration_minutes),
      optional_field("dueAt", &PlannerItem::due_at),
      optional_field("reminderAt", &PlannerItem::reminder_at),
      default_field("isPinned", &PlannerItem::is_pinned),
      default_field("priority", &PlannerItem::priority),
      optional_field("goalId", &PlannerItem::goal_id),
      optional_field("boardId", &PlannerItem::board_id),
      optional_field("boardColumnId", &PlannerItem::board_column_id),
      optional_field("recurrenceRule", &PlannerItem::recurrence_rule),
      default_field("sortOrder", &PlannerItem::sort_order),
      optional_field("completedAt", &PlannerItem::completed_at),
      default_field("createdAt", &PlannerItem::created_at),
      default_field("updatedAt", &PlannerItem::updated_at),
      default_field("version", &PlannerItem::version));
};

// The JSON object of an item: all 23 members in declaration order, none as null.
JsonValue planner_item_to_value(const PlannerItem& item);
// One item from record text (object or array form).
ReadResult<PlannerItem> planner_item_from_text(std::string_view text);

// A new item: a new version-7 id, createdAt = updatedAt = now, version 1, everything else
// at the reader's defaults (title empty, kind task, status todo, 45 minutes).
PlannerItem new_planner_item();
// A quick-captured item: a new item that also takes sortOrder = now, the signed-in owner
// (none for the local guest) and, when marked important, priority 2 and the pin.
PlannerItem new_captured_item(std::optional<std::string> owner_id, bool important);
// Stamps updatedAt with the current instant (every change before a save).
void touch_planner_item(PlannerItem& item);
// The done toggle: done goes back to todo with completedAt none; any other status becomes
// done with completedAt = now. Also stamps updatedAt.
void toggle_planner_item_done(PlannerItem& item);

// The text readers are compiled once, in planner_item.cpp, rather than in every file that reads.
extern template ReadResult<PlannerItem> read_from_text<PlannerItem>(std::string_view);

}  // namespace velto
