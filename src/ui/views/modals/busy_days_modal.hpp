#pragma once
// The busy days dialog: the shown week's seven days, each a row that steps its capacity level
// on a press (normal, reduced, busy, off, normal again). Nothing to save or cancel.

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

Element render_busy_days_modal(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);

}  // namespace velto::ui
