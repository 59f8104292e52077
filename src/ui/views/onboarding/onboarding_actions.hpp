#pragma once
// The wizard's own click listeners: moving between the steps, leaving as a guest, the use-case
// cards and the daily-hours step's block editing. (Preference and sign-in listeners are shared
// with the settings page: ui/views/actions/preference_actions.hpp.)

#include <cstdint>
#include <string>

#include "records/enums.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"

namespace velto::ui {

MouseListener on_step_dot_click(WeakEntity<VeltoApp> self, uint8_t step);
MouseListener on_onboarding_skip(WeakEntity<VeltoApp> self);  // to the sign-in step
MouseListener on_onboarding_back(WeakEntity<VeltoApp> self);  // never below the first step
MouseListener on_onboarding_next(WeakEntity<VeltoApp> self);  // never past the sign-in step
// Ends the wizard without an account.
MouseListener on_continue_as_guest(WeakEntity<VeltoApp> self);

// Stores the use case and replaces the daily blocks by its preset (also on the selected card).
MouseListener on_use_case_card_click(WeakEntity<VeltoApp> self, UseCase use_case);

MouseListener on_remove_block_click(WeakEntity<VeltoApp> self, std::string block_id);
// The preset of the stored use case, or of work and study when none is stored.
MouseListener on_reset_preset_click(WeakEntity<VeltoApp> self);
MouseListener on_block_kind_chip_click(WeakEntity<VeltoApp> self, BlockKind kind);
MouseListener on_add_block_click(WeakEntity<VeltoApp> self);

}  // namespace velto::ui
