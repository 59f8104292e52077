/*
 * Turns changes pulled from the sync service into local records and writes them.
 * apply_pulled_change drops a change whose version is not newer than the one already recorded.
 * apply_remote_change then chooses a reader by entity type inside a store transaction, builds the
 * record with the matching *_from_json function, and saves it through save_unless_queued, which
 * leaves alone any record that still has a queued local operation. The readers fill a missing or
 * ill-typed field with a default or leave it empty, and a few drop the whole change when a
 * required field is absent. change_from_conflict turns a conflict's server copy into a change for
 * the same path.
 */
#include "api/sync/remote_change.hpp"

#include <algorithm>
#include <utility>

#include "api/sync/lenient_json.hpp"
#include "core/case_map.hpp"
#include "core/utf8.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/prefs_store.hpp"

namespace velto {
namespace {

// Reads the value at 64 bits and then saturates it. For example, 5000000000 becomes 2147483647.
std::optional<int32_t> int32_by_keys(const JsonValue& payload, JsonKeys keys) {
  if (auto n = json_int_by_keys(payload, keys)) return saturate_i32(*n);
  return std::nullopt;
}

// An empty string counts as absent, so {"title": ""} on a goal gives "Untitled goal".
std::string text_or(const JsonValue& payload, JsonKeys keys, std::string_view fallback) {
  if (auto t = json_text_by_keys(payload, keys)) return std::move(*t);
  return std::string(fallback);
}

// Priority: a text names a level (after lower-casing), an integer is clamped to 0..3.
int32_t priority_of(const JsonValue& payload) {
  // Only the "priority" key is read. Examples: "URGENT" gives 3, "Normal" gives 1, an unknown word
  // gives 0, 7 gives 3 and -1 gives 0. A float such as 2.0 is not an exact integer, so it gives 0.
  const JsonValue* v = json_member(payload, "priority");
  if (!v) return 0;
  if (v->is_string()) {
    const std::string t = utf8_lower(v->get_ref<const std::string&>());
    if (t == "high") return 2;
    if (t == "critical" || t == "urgent") return 3;
    if (t == "medium" || t == "normal") return 1;
    return 0;
  }
  if (auto n = json_exact_int(*v)) return std::clamp(saturate_i32(*n), 0, 3);
  return 0;
}

// Saves through `save` unless the record still has a queued operation, whose push the
// service will answer; pulling its older copy now would undo the local edit.
template <class Save>
Status save_unless_queued(const LocalStore& store, std::string_view type, std::string_view id, Save&& save) {
  auto queued = has_queued_op(store, type, id);
  // When the queue cannot be read, its error is returned and save never runs.
  if (!queued) return std::unexpected(std::move(queued.error()));
  // A queued record counts as success with nothing written, so the caller treats the change as
  // handled.
  if (*queued) return {};
  return save();
}

Status merge_user_settings(const LocalStore& store, const SyncChangeItem& change) {
  auto prefs = load_prefs(store);
  // Without the stored preferences a merge would write defaults over them: keep them.
  if (!prefs) return std::unexpected(std::move(prefs.error()));
  const JsonValue& p = change.payload;
  // Any string other than exactly "gregorian" selects Jalali, including "Gregorian". A missing or
  // non-string member keeps the stored system.
  if (const JsonValue* v = json_member(p, "calendarSystem"); v && v->is_string()) {
    prefs->calendar_system =
        v->get_ref<const std::string&>() == "gregorian" ? CalendarSystem::Gregorian : CalendarSystem::Jalali;
  }
  if (const JsonValue* v = json_member(p, "defaultDailyCapacityMinutes")) {
    // Clamped to 60..720: 30 becomes 60 and 1000 becomes 720. A float or a string leaves the
    // stored value.
    if (auto n = json_exact_int(*v)) prefs->daily_capacity_minutes = std::clamp(saturate_i32(*n), 60, 720);
  }
  if (const JsonValue* v = json_member(p, "weekStartDay")) {
    // A day outside 1..7 is ignored and keeps the stored value; it is not clamped.
    if (auto n = json_exact_int(*v); n && *n >= 1 && *n <= 7)
      prefs->week_start_day = static_cast<uint8_t>(*n);
  }
  // The preferences are saved before the version is recorded. A failed save returns before that,
  // so no version is stored for a merge that did not land.
  if (auto saved = save_prefs(store, *prefs); !saved) return saved;
  return set_sync_version(store, entity_type::kUserSettings, change.entity_id, change.version);
}

}  // namespace

Goal goal_from_json(std::string_view id, const JsonValue& p, int64_t version) {
  Goal g;
  g.id = std::string(id);
  g.owner_id = json_text_by_keys(p, {"ownerId", "owner_id"});
  g.title = text_or(p, {"title"}, "Untitled goal");
  g.description = json_text_by_keys(p, {"description", "notes"});
  g.period_type = json_enum_by_keys(p, {"periodType", "period_type", "period"}, goal_period_from_str)
                      .value_or(GoalPeriod::Month);
  g.target_date = json_text_by_keys(p, {"targetDate", "target_date"});
  g.status = json_enum_by_keys(p, {"status"}, goal_status_from_str).value_or(GoalStatus::Active);
  // Unlike most flags, a missing pin defaults to true.
  g.is_pinned_to_week = json_flag_by_keys(p, {"isPinnedToWeek", "is_pinned_to_week"}).value_or(true);
  g.color_token = text_or(p, {"colorToken", "color_token"}, "jade");
  g.sort_order = json_int_by_keys(p, {"sortOrder", "sort_order"}).value_or(0);
  g.version = version;
  return g;
}

Board board_from_json(std::string_view id, const JsonValue& p, int64_t version) {
  Board b;
  b.id = std::string(id);
  b.owner_id = json_text_by_keys(p, {"ownerId", "owner_id"});
  b.title = text_or(p, {"title"}, "Board");
  b.description = json_text_by_keys(p, {"description"});
  b.icon_key = text_or(p, {"iconKey", "icon_key"}, "layers");
  b.color_token = text_or(p, {"colorToken", "color_token"}, "jade");
  auto view = json_text_by_keys(p, {"viewMode", "view_mode"});
  // Only the exact text "list" selects the list view. "List" or any other text gives Kanban.
  b.view_mode = view && *view == "list" ? BoardViewMode::List : BoardViewMode::Kanban;
  b.is_archived = json_flag_by_keys(p, {"isArchived", "is_archived"}).value_or(false);
  b.sort_order = json_int_by_keys(p, {"sortOrder", "sort_order"}).value_or(0);
  b.version = version;
  return b;
}

WrapUp wrap_up_from_json(std::string_view id, const JsonValue& p) {
  WrapUp w;
  w.id = std::string(id);
  auto period = json_text_by_keys(p, {"periodType", "period_type"});
  // Only the exact text "month" gives a monthly wrap-up. Anything else, or nothing, gives a week.
  w.period_type = period && *period == "month" ? WrapUpPeriod::Month : WrapUpPeriod::Week;
  w.period_start_date = text_or(p, {"periodStartDate", "period_start_date"}, "");
  w.period_end_date = text_or(p, {"periodEndDate", "period_end_date"}, "");
  w.planned_minutes = int32_by_keys(p, {"plannedMinutes", "planned_minutes"}).value_or(0);
  w.completed_minutes = int32_by_keys(p, {"completedMinutes", "completed_minutes"}).value_or(0);
  w.tasks_total = int32_by_keys(p, {"tasksTotal", "tasks_total"}).value_or(0);
  w.tasks_done = int32_by_keys(p, {"tasksDone", "tasks_done"}).value_or(0);
  w.wins_note = json_text_by_keys(p, {"winsNote", "wins_note"});
  w.blockers_note = json_text_by_keys(p, {"blockersNote", "blockers_note"});
  w.next_focus_note = json_text_by_keys(p, {"nextFocusNote", "next_focus_note"});
  // Mood and review time stay empty when absent, unlike the counters above, which default to 0.
  w.mood_score = int32_by_keys(p, {"moodScore", "mood_score"});
  w.reviewed_at = json_int_by_keys(p, {"reviewedAt", "reviewed_at"});
  return w;
}

int32_t pulled_busy_level_minutes(BusyLevel level) {
  switch (level) {
    case BusyLevel::Normal:
      return 240;
    case BusyLevel::Reduced:
      return 120;
    case BusyLevel::Busy:
      return 60;
    case BusyLevel::Unavailable:
      return 0;
  }
  // Reached only by a value that matches no listed enumerator.
  return 0;
}

std::optional<BusyDay> busy_day_from_json(std::string_view id, const JsonValue& p) {
  auto date = json_text_by_keys(p, {"date", "fromDate", "from_date"});
  // A busy day with no date is dropped: apply_remote_change reports success and saves nothing.
  if (!date) return std::nullopt;
  BusyDay d;
  d.id = std::string(id);
  d.date = std::move(*date);
  d.level = json_enum_by_keys(p, {"level", "status"}, busy_level_from_str).value_or(BusyLevel::Busy);
  // The minutes fall back by level, so the level must be read first. For example, "off" gives
  // Unavailable and 0 minutes, and a missing level gives Busy and 60 minutes.
  d.available_minutes = int32_by_keys(p, {"availableMinutes", "capacityMinutes", "capacity_minutes"})
                            .value_or(pulled_busy_level_minutes(d.level));
  d.label = json_text_by_keys(p, {"label"});
  return d;
}

GoalStep goal_step_from_json(std::string_view id, const JsonValue& p) {
  GoalStep s;
  s.id = std::string(id);
  // Missing links and titles become empty strings, not absent values.
  s.goal_id = text_or(p, {"goalId", "goal_id"}, "");
  s.title = text_or(p, {"title"}, "");
  s.is_done = json_flag_by_keys(p, {"isDone", "is_done"}).value_or(false);
  s.linked_item_id = json_text_by_keys(p, {"linkedItemId", "linked_item_id"});
  s.sort_order = json_int_by_keys(p, {"sortOrder", "sort_order"}).value_or(0);
  return s;
}

std::optional<DailyTimeBlock> daily_block_from_json(std::string_view id, const JsonValue& p, int64_t version,
                                                    int64_t updated_at) {
  auto title = json_text_by_keys(p, {"title"});
  if (!title) return std::nullopt;
  auto start = int32_by_keys(p, {"startMinute", "start_minute"});
  if (!start) return std::nullopt;
  auto end = int32_by_keys(p, {"endMinute", "end_minute"});
  // Checked before the clamping below. Start 600 with end 540 drops the block, while start 1500
  // with end 1600 passes and is clamped to 1439 and 1440.
  if (!end || *end <= *start) return std::nullopt;
  const JsonValue* days = json_member(p, "weekdays");
  if (!days || !days->is_array() || days->empty()) return std::nullopt;
  std::vector<uint8_t> weekdays;
  for (const JsonValue& d : *days) {
    auto n = json_exact_int(d);
    // Non-integer entries and days outside 1..7 are skipped one by one. The block is dropped only
    // when none remain after ascending_weekdays.
    if (n && *n >= 1 && *n <= 7) weekdays.push_back(static_cast<uint8_t>(*n));
  }
  weekdays = ascending_weekdays(std::move(weekdays));
  if (weekdays.empty()) return std::nullopt;

  DailyTimeBlock b;
  b.title = std::move(*title);
  b.start_minute = std::clamp(*start, 0, 1439);
  b.end_minute = std::clamp(*end, 1, 1440);
  b.weekdays = std::move(weekdays);
  b.kind = json_enum_by_keys(p, {"kind"}, daily_block_kind_from_str).value_or(BlockKind::Study);
  // The default depends on the kind, so the kind is read first.
  b.is_fixed = json_flag_by_keys(p, {"isFixed", "is_fixed"}).value_or(block_kind_is_fixed(b.kind));
  // An "id" inside the payload replaces the change's id. apply_remote_change then uses this id for
  // both the queue check and the save.
  b.id = text_or(p, {"id"}, id);
  b.goal_id = json_text_by_keys(p, {"goalId", "goal_id"});
  b.color_token = text_or(p, {"colorToken", "color_token"}, block_kind_color_token(b.kind));
  b.is_enabled = json_flag_by_keys(p, {"isEnabled", "is_enabled"}).value_or(true);
  b.sort_order = json_int_by_keys(p, {"sortOrder", "sort_order"}).value_or(0);
  // Both timestamps fall back to the change's updated_at. For a change from change_from_conflict,
  // that is the time it was built.
  b.created_at = json_int_by_keys(p, {"createdAt", "created_at"}).value_or(updated_at);
  b.updated_at = json_int_by_keys(p, {"updatedAt", "updated_at"}).value_or(updated_at);
  b.version = version;
  return b;
}

PlannerItem planner_item_from_json(std::string_view id, const JsonValue& p, int64_t version,
                                   int64_t updated_at) {
  PlannerItem item;
  item.id = std::string(id);
  if (auto status = json_enum_by_keys(p, {"status"}, item_status_from_str)) {
    item.status = *status;
  } else if (auto done = json_flag_by_keys(p, {"done", "isDone", "is_done"})) {
    item.status = *done ? ItemStatus::Done : ItemStatus::Todo;
  } else {
    item.status = ItemStatus::Todo;
  }
  item.kind = json_enum_by_keys(p, {"kind"}, item_kind_from_str).value_or(ItemKind::Task);
  item.owner_id = json_text_by_keys(p, {"ownerId", "owner_id"});
  item.title = text_or(p, {"title"}, "Untitled");
  item.notes = json_text_by_keys(p, {"notes"});
  item.scheduled_date = json_text_by_keys(p, {"scheduledDate", "scheduled_date"});
  item.end_date = json_text_by_keys(p, {"endDate", "end_date"});
  // A start minute the day does not hold means no start time.
  item.start_minute = int32_by_keys(p, {"startMinute", "start_minute"});
  // The range includes both ends: 0 and 1440 are kept, while -5 or 1500 clears the start time.
  if (item.start_minute && (*item.start_minute < 0 || *item.start_minute > 1440)) item.start_minute.reset();
  item.duration_minutes =
      std::max(int32_by_keys(p, {"durationMinutes", "duration_minutes"}).value_or(60), 15);
  item.due_at = json_int_by_keys(p, {"dueAt", "due_at"});
  item.reminder_at = json_int_by_keys(p, {"reminderAt", "reminder_at"});
  item.is_pinned = json_flag_by_keys(p, {"isPinned", "is_pinned"}).value_or(false);
  item.priority = priority_of(p);
  item.goal_id = json_text_by_keys(p, {"goalId", "goal_id"});
  item.board_id = json_text_by_keys(p, {"boardId", "board_id"});
  item.board_column_id = json_text_by_keys(p, {"boardColumnId", "board_column_id"});
  item.recurrence_rule = json_text_by_keys(p, {"recurrenceRule", "recurrence_rule"});
  item.sort_order = json_int_by_keys(p, {"sortOrder", "sort_order"}).value_or(0);
  item.completed_at = json_int_by_keys(p, {"completedAt", "completed_at"});
  item.created_at = json_int_by_keys(p, {"createdAt", "created_at"}).value_or(updated_at);
  item.updated_at = json_int_by_keys(p, {"updatedAt", "updated_at"}).value_or(updated_at);
  item.version = version;
  return item;
}

std::optional<ItemSubtask> item_subtask_from_json(std::string_view id, const JsonValue& p, int64_t version,
                                                  int64_t updated_at) {
  // The item id and title are both required, and so is an object payload. Without them the subtask
  // is dropped without an error.
  if (!p.is_object()) return std::nullopt;
  auto item_id = json_text_by_keys(p, {"itemId", "item_id"});
  if (!item_id) return std::nullopt;
  auto title = json_text_by_keys(p, {"title"});
  if (!title) return std::nullopt;
  ItemSubtask s;
  s.item_id = std::move(*item_id);
  s.title = std::move(*title);
  s.id = text_or(p, {"id"}, id);
  s.is_done = json_flag_by_keys(p, {"isDone", "is_done", "done"}).value_or(false);
  s.sort_order = json_int_by_keys(p, {"sortOrder", "sort_order"}).value_or(0);
  s.updated_at = json_int_by_keys(p, {"updatedAt", "updated_at"}).value_or(updated_at);
  s.version = version;
  return s;
}

BoardColumn board_column_from_json(std::string_view id, const JsonValue& p) {
  BoardColumn c;
  c.id = std::string(id);
  c.board_id = text_or(p, {"boardId", "board_id"}, "");
  c.title = text_or(p, {"title"}, "Column");
  // The limit stays empty when absent, with no default.
  c.wip_limit = int32_by_keys(p, {"wipLimit", "wip_limit"});
  c.sort_order = json_int_by_keys(p, {"sortOrder", "sort_order"}).value_or(0);
  return c;
}

Status apply_remote_change(const LocalStore& store, const SyncChangeItem& change) {
  const std::string& type = change.entity_type;
  const std::string& id = change.entity_id;
  // No local record can carry a type or an id that is not text.
  if (!is_valid_utf8(type) || !is_valid_utf8(id)) return {};
  const JsonValue& p = change.payload;
  const int64_t version = change.version;
  namespace et = entity_type;

  return store.transaction([&]() -> Status {
    // A deletion is handled before any type is matched, so it applies to any type, including one
    // that has no reader below.
    if (change.is_deletion()) {
      return save_unless_queued(store, type, id, [&] {
        return delete_entity(store, type, id, deletion_marker(id), false, version);
      });
    }
    if (type == et::kGoals) {
      return save_unless_queued(store, type, id, [&] {
        return save_goal(store, id, goal_from_json(id, p, version), version, false);
      });
    }
    if (type == et::kBoards) {
      return save_unless_queued(store, type, id, [&] {
        return save_board(store, id, board_from_json(id, p, version), version, false);
      });
    }
    if (type == et::kWrapUps) {
      return save_unless_queued(
          store, type, id, [&] { return save_wrap_up(store, id, wrap_up_from_json(id, p), version, false); });
    }
    if (type == et::kBusyDays) {
      auto day = busy_day_from_json(id, p);
      // An unreadable busy day is reported as success without saving. The same holds for daily
      // blocks and subtasks below.
      if (!day) return Status();
      return save_unless_queued(store, type, id,
                                [&] { return save_busy_day(store, id, *day, version, false); });
    }
    if (type == et::kGoalSteps) {
      return save_unless_queued(store, type, id, [&] {
        return save_goal_step(store, id, goal_step_from_json(id, p), version, false);
      });
    }
    if (type == et::kDailyBlocks) {
      auto block = daily_block_from_json(id, p, version, change.updated_at);
      if (!block) return Status();
      // Uses the id read from the payload, which may differ from change.entity_id.
      return save_unless_queued(store, type, block->id,
                                [&] { return save_daily_block(store, block->id, *block, version, false); });
    }
    if (type == et::kPlannerItems) {
      return save_unless_queued(store, type, id, [&] {
        return save_planner_item(store, id, planner_item_from_json(id, p, version, change.updated_at),
                                 version, false);
      });
    }
    if (type == et::kItemSubtasks) {
      auto subtask = item_subtask_from_json(id, p, version, change.updated_at);
      if (!subtask) return Status();
      return save_unless_queued(store, type, subtask->id, [&] {
        return save_item_subtask(store, subtask->id, *subtask, version, false);
      });
    }
    if (type == et::kBoardColumns) {
      return save_unless_queued(store, type, id, [&] {
        return save_board_column(store, id, board_column_from_json(id, p), version, false);
      });
    }
    if (type == et::kUserSettings) {
      // Settings are merged into the stored preferences rather than replaced, but only when
      // nothing is queued for them.
      return save_unless_queued(store, type, id, [&] { return merge_user_settings(store, change); });
    }
    // Success, so a run does not stop on a type it cannot store.
    return Status();  // a type this version does not keep
  });
}

Status apply_pulled_change(const LocalStore& store, const SyncChangeItem& change) {
  return store.transaction([&]() -> Status {
    // Deletions and daily blocks skip the version gate and always reach apply_remote_change.
    if (!change.is_deletion() && change.entity_type != entity_type::kDailyBlocks) {
      auto applied = find_sync_version(store, change.entity_type, change.entity_id);
      if (!applied) return std::unexpected(std::move(applied.error()));
      // Example: with version 7 recorded, a change at 7 or below is skipped as success, and a
      // change at 8 is applied. A record with no version yet is always applied.
      if (*applied && change.version <= **applied) return {};
    }
    return apply_remote_change(store, change);
  });
}

// A change built here has server_seq 0, and its updated_at is now_ms. Readers that fall back to
// updated_at for timestamps therefore stamp the record with the time of the conflict.
std::optional<SyncChangeItem> change_from_conflict(const SyncConflictOp& conflict, int64_t now_ms) {
  // The service has no copy to give: nothing of it is written (the run settles the record by
  // the conflict's version).
  if (conflict.server_payload.is_null()) return std::nullopt;
  SyncChangeItem change;
  change.entity_type = conflict.entity_type;
  change.entity_id = conflict.entity_id;
  change.version = conflict.server_version;
  change.server_seq = 0;
  change.payload = conflict.server_payload;
  change.updated_at = now_ms;
  return change;
}

}  // namespace velto
