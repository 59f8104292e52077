#pragma once
// Applying a change the planning assistant proposed: a busy day, a new goal, or a new or changed
// planner item, saved like every local change (queued for sync when signed in), then the plan is
// reloaded and the proposal (or the picked slot) is marked as applied.

#include <cstddef>
#include <string>
#include <string_view>

#include "records/assistant_records.hpp"
#include "ui/app/app_state.hpp"

namespace velto::ui {

// The key of a proposal: "<entry id>-<action id>-<position in the entry's actions>".
std::string assistant_action_key(std::string_view entry_id, std::string_view action_id, std::size_t position);
// The key of one of its slots: "<proposal key>-c<position in the candidates>".
std::string assistant_slot_key(std::string_view action_key, std::size_t position);

// Applies `action` (with the picked slot when `candidate` is given): the record shows at once
// and is stored beside the window; once the store took it `key` is marked applied and the
// applied notice shows. The same key applied twice applies the proposal twice (a second new
// goal or item). A save the store refuses takes the record back out, leaves the key unmarked
// and shows the "could not save" notice instead; no sync starts then.
void apply_assistant_action(VeltoApp& app, AppContext& cx, std::string_view key,
                            const AssistantAction& action, const AssistantSlotCandidate* candidate);

}  // namespace velto::ui
