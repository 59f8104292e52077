#pragma once
// Turning one change proposed by the planning assistant into the record it proposes: a busy
// day, a new goal, or a new or changed planner item. Pure: the caller saves the record (a
// busy day and a goal with version 1, an item with its own version), marks the proposal as
// applied and reloads.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "records/app_preferences.hpp"
#include "records/assistant_records.hpp"
#include "records/busy_day_wrap_up.hpp"
#include "records/goal_board.hpp"
#include "records/planner_item.hpp"

namespace velto {

// Which record an action's type leads to: "busy_day" and "set_busy_day" mark a busy day,
// "create_goal" creates a goal, every other type creates or edits a planner item.
enum class AssistantRoad : uint8_t { BusyDay, Goal, Item };
AssistantRoad assistant_action_road(std::string_view type);

// What applying needs besides the action.
struct AssistantApplyContext {
  std::string today;                    // the controller's today, "YYYY-MM-DD"
  int64_t now_ms = 0;                   // the current time, Unix milliseconds
  std::optional<std::string> owner_id;  // the signed-in account; none for the local guest
  std::string new_id;                   // a fresh id for a new goal or item
};

using AssistantProposal = std::variant<BusyDay, Goal, PlannerItem>;

// The record the action proposes, combined with the chosen slot when one was picked.
//  - Every date is taken only when it is a real "YYYY-MM-DD" date; an empty or invalid one
//    falls through to the next key. Item: slot date, toDate, scheduledDate, date, else today
//    for a new item and the item's own date for an edited one. Busy day: date, fromDate,
//    else today.
//  - Start minute: the slot's, else the action's, clamped to 0..1439.
//  - Duration: clamped to 15..720; a new item without one lasts 60 minutes.
//  - A busy day without availableMinutes gets its level's capacity from the preferences.
//  - Language of the built-in titles: the preferences' locale.
// An action with an itemId naming a loaded item edits that item; otherwise a new item is
// made (with the itemId as its id when one is given).
AssistantProposal assistant_proposal(const AssistantAction& action,
                                     const std::optional<AssistantSlotCandidate>& candidate,
                                     std::span<const PlannerItem> loaded_items, const AppPreferences& prefs,
                                     const AssistantApplyContext& context);

// Lenient readers of the action's texts, compared after ASCII lower-casing, no trimming:
// "normal", "reduced", "unavailable"/"off", anything else busy; "trip", "event", "routine",
// anything else task.
BusyLevel assistant_busy_level(std::string_view text);
ItemKind assistant_item_kind(std::string_view text);

// Built-in texts.
std::string_view assistant_default_item_title(Locale locale);
std::string_view assistant_default_goal_title(Locale locale);

}  // namespace velto
