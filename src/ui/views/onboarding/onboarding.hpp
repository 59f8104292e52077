#pragma once
// The first-run wizard: a top bar (brand, language, step dots, skip, window buttons), the
// current step in a scrolling column, and a footer (back, continue or the guest button).
// Steps: 0 look, 1 main use, 2 daily hours, 3 sign-in. A step value above 3 shows step 3.
// `notice`, the notice banner the shell draws (a refused save, a refused paste, a close that
// waits), stands between the top bar and the step, as wide as the step's column.

#include <optional>

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

Element render_onboarding(const VeltoApp& app, Window& window, const Palette& palette,
                          const WeakEntity<VeltoApp>& self, std::optional<Element> notice = std::nullopt);

}  // namespace velto::ui
