#pragma once
// The goals screen: the form that creates a goal, and one card per goal with its progress, its
// steps (done marks, "+ Today"), the add-step form, the pin to the week and the delete button.

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

Element render_goals_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);

// One period chip of the create card ("gp-Month" …), selected when it is the new-goal period.
Element goal_period_chips_next(const VeltoApp& app, GoalPeriod period, const Palette& palette,
                               const WeakEntity<VeltoApp>& self);

}  // namespace velto::ui
