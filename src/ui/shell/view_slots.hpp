#pragma once
// The screens the root render places: the seven main views, the onboarding wizard and the three
// dialogs. Each slot is one call of the screen's render function.

#include <optional>

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/shown_band.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

// The content of the main column for `app.view`; `shown` tells the views with long lists which
// part of a list shows.
Element render_main_view_slot(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self,
                              const ShownBandOf& shown = {});
// The wizard, filling the window, with the notice banner over its step.
Element render_onboarding_slot(const VeltoApp& app, Window& window, const Palette& palette,
                               const WeakEntity<VeltoApp>& self, std::optional<Element> notice);
// The dialogs, each positioned over the whole window by itself.
Element render_task_modal_slot(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);
Element render_daily_hours_modal_slot(const VeltoApp& app, const Palette& palette,
                                      const WeakEntity<VeltoApp>& self);
Element render_busy_days_modal_slot(const VeltoApp& app, const Palette& palette,
                                    const WeakEntity<VeltoApp>& self);

}  // namespace velto::ui
