/*
 * Builds the record a planning-assistant action proposes, without touching storage.
 * assistant_proposal routes the action's type through assistant_action_road to one of three
 * builders. Each builder reads the action's optional fields, falls back to the preferences and the
 * context, and clamps numbers to fixed ranges. Dates pass through first_valid_date, so an absent
 * or invalid date gives way to the next key in priority order. The item builder edits a copy of a
 * loaded item when the action's item id matches one; otherwise it fills every field of a fresh
 * item, preferring the action's texts to the chosen slot's.
 */
#include "calendar/assistant_apply.hpp"

#include <algorithm>

#include "calendar/dates.hpp"

namespace velto {

namespace {

// Bounds in minutes for a proposed duration; both the edit path and the new-item path clamp an
// action's duration into 15..720.
constexpr int32_t kMinProposedDuration = 15;
constexpr int32_t kMaxProposedDuration = 720;
// Default for a new item whose action gives no duration; it is used as is, without passing through
// the clamp.
constexpr int32_t kNewItemDuration = 60;
// A start of 2000 becomes 1439, and a negative start becomes 0.
constexpr int32_t kLastStartMinute = 1439;
// A proposed goal's target date is this many days after the context's today.
constexpr int64_t kGoalHorizonDays = 30;

// Only A to Z change; every byte of a multibyte UTF-8 sequence is at or above 0x80 and passes
// through, so non-ASCII letters keep their case.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The first of the given dates that is a real date.
std::optional<std::string> first_valid_date(std::initializer_list<const std::optional<std::string>*> dates) {
  // The list order is the priority: with an empty first entry, an invalid second and a valid
  // third, the third is returned.
  for (const auto* d : dates) {
    if (d->has_value() && is_valid_ymd(**d)) return **d;
  }
  return std::nullopt;
}

int32_t clamp_duration(int32_t minutes) { return std::clamp(minutes, kMinProposedDuration, kMaxProposedDuration); }

BusyDay propose_busy_day(const AssistantAction& action, const AppPreferences& prefs,
                         const AssistantApplyContext& context) {
  BusyDay day;
  // The action's date, then its fromDate, then the context's today; the id is built from whichever
  // date won.
  day.date = first_valid_date({&action.date, &action.from_date}).value_or(context.today);
  day.id = busy_day_id(day.date);
  // With no level the day counts as Busy, and an unrecognised level text also reads as Busy.
  day.level = action.level ? assistant_busy_level(*action.level) : BusyLevel::Busy;
  // The fallback capacity uses the final level, so an action with neither level nor minutes gets
  // Busy's capacity from the preferences.
  day.available_minutes = action.available_minutes.value_or(busy_level_capacity(day.level, prefs));
  day.label = action.label;
  return day;
}

Goal propose_goal(const AssistantAction& action, const AppPreferences& prefs, const AssistantApplyContext& context) {
  Goal goal;
  // A guest context, which has no owner_id, yields a goal with no owner.
  goal.id = context.new_id;
  goal.owner_id = context.owner_id;
  goal.title = action.title ? *action.title : std::string(assistant_default_goal_title(prefs.locale));
  goal.description = action.notes;
  goal.period_type = GoalPeriod::Month;
  goal.target_date = add_days(context.today, kGoalHorizonDays);
  goal.status = GoalStatus::Active;
  goal.is_pinned_to_week = true;
  goal.color_token = "mint";
  goal.sort_order = context.now_ms;
  goal.version = 1;
  return goal;
}

PlannerItem propose_item(const AssistantAction& action, const std::optional<AssistantSlotCandidate>& candidate,
                         std::span<const PlannerItem> loaded_items, const AppPreferences& prefs,
                         const AssistantApplyContext& context) {
  std::optional<std::string> candidate_date;
  // The slot's date is copied into a local optional so it can lead the date candidates, ahead of
  // toDate, scheduledDate and date.
  if (candidate) candidate_date = candidate->date;
  const std::optional<std::string> date =
      first_valid_date({&candidate_date, &action.to_date, &action.scheduled_date, &action.date});

  std::optional<int32_t> start = action.start_minute;
  // A slot's start overrides the action's start, and the clamp applies to whichever one wins.
  if (candidate && candidate->start_minute) start = candidate->start_minute;
  if (start) start = std::clamp(*start, int32_t{0}, kLastStartMinute);

  // Only an item already loaded is edited; an item id with no match falls through to the new-item
  // path and becomes the new item's id.
  if (action.item_id) {
    auto found = std::find_if(loaded_items.begin(), loaded_items.end(),
                              [&](const PlannerItem& item) { return item.id == *action.item_id; });
    if (found != loaded_items.end()) {
      // Fields the action leaves absent keep the loaded values, and the version stays as loaded.
      PlannerItem item = *found;
      if (action.title) item.title = *action.title;
      // On this path a missing date keeps the item's own scheduled date instead of falling back to
      // today.
      if (date) item.scheduled_date = *date;
      if (start) item.start_minute = start;
      if (action.duration_minutes) item.duration_minutes = clamp_duration(*action.duration_minutes);
      if (action.is_pinned) item.is_pinned = *action.is_pinned;
      item.updated_at = context.now_ms;
      return item;
    }
  }

  PlannerItem item;
  item.id = action.item_id ? *action.item_id : context.new_id;
  item.owner_id = context.owner_id;
  // Title priority: the action's title, then its itemTitle, then the slot's label, then the
  // locale's built-in text.
  if (action.title) {
    item.title = *action.title;
  } else if (action.item_title) {
    item.title = *action.item_title;
  } else if (candidate) {
    item.title = candidate->label;
  } else {
    item.title = std::string(assistant_default_item_title(prefs.locale));
  }
  // The action's notes are used whenever it has them or no slot was chosen, even if they are
  // empty; otherwise the slot's reason is used when it is non-empty, and the notes are left as
  // constructed.
  if (action.notes || !candidate) {
    item.notes = action.notes;
  } else if (!candidate->reason.empty()) {
    item.notes = candidate->reason;
  }
  item.kind = action.kind ? assistant_item_kind(*action.kind) : ItemKind::Task;
  // Only an explicit done of true marks the item done, and completed_at stays empty even then.
  item.status = action.done.value_or(false) ? ItemStatus::Done : ItemStatus::Todo;
  item.completed_at.reset();
  item.scheduled_date = date.value_or(context.today);
  item.end_date.reset();
  item.start_minute = start;
  // A given 5 becomes 15, a given 1000 becomes 720, and no duration gives 60.
  item.duration_minutes = action.duration_minutes ? clamp_duration(*action.duration_minutes) : kNewItemDuration;
  item.is_pinned = action.is_pinned.value_or(false);
  item.priority = 1;
  item.sort_order = context.now_ms;
  item.created_at = context.now_ms;
  item.updated_at = context.now_ms;
  item.version = 1;
  return item;
}

}  // namespace

// The comparison is exact and case-sensitive; any unmatched type, including an empty one, routes
// to the item builder.
AssistantRoad assistant_action_road(std::string_view type) {
  if (type == "busy_day" || type == "set_busy_day") return AssistantRoad::BusyDay;
  if (type == "create_goal") return AssistantRoad::Goal;
  return AssistantRoad::Item;
}

BusyLevel assistant_busy_level(std::string_view text) {
  const std::string t = ascii_lower(text);
  if (t == "normal") return BusyLevel::Normal;
  if (t == "reduced") return BusyLevel::Reduced;
  if (t == "unavailable" || t == "off") return BusyLevel::Unavailable;
  return BusyLevel::Busy;
}

ItemKind assistant_item_kind(std::string_view text) {
  const std::string t = ascii_lower(text);
  if (t == "trip") return ItemKind::Trip;
  if (t == "event") return ItemKind::Event;
  if (t == "routine") return ItemKind::Routine;
  return ItemKind::Task;
}

std::string_view assistant_default_item_title(Locale locale) {
  // Every locale other than En gets the second text; the goal title below follows the same rule.
  return locale == Locale::En ? "AI Suggested Task" : "کار پیشنهادی دستیار";
}

std::string_view assistant_default_goal_title(Locale locale) {
  return locale == Locale::En ? "Suggested Goal" : "هدف پیشنهادی";
}

AssistantProposal assistant_proposal(const AssistantAction& action,
                                     const std::optional<AssistantSlotCandidate>& candidate,
                                     std::span<const PlannerItem> loaded_items, const AppPreferences& prefs,
                                     const AssistantApplyContext& context) {
  // The two special roads return directly; the item road breaks out of the switch so that it
  // reaches the call below.
  switch (assistant_action_road(action.type)) {
    case AssistantRoad::BusyDay:
      return propose_busy_day(action, prefs, context);
    case AssistantRoad::Goal:
      return propose_goal(action, prefs, context);
    case AssistantRoad::Item:
      break;
  }
  return propose_item(action, candidate, loaded_items, prefs, context);
}

}  // namespace velto
