#pragma once
// The first-run wizard: a top bar (brand, language, step dots, skip, window buttons), the
// current step in a scrolling column, and a footer (back, continue or the guest button).
// Steps: 0 look, 1 main use, 2 daily hours, 3 sign-in. A step value above 3 shows step 3.

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

Element render_onboarding(const VeltoApp& app, Window& window, const Palette& palette,
                          const WeakEntity<VeltoApp>& self);

}  // namespace velto::ui
