#pragma once
// The week page, the home screen: the shown week's header and navigation, today's time blocks
// and budget, quick capture, the week's summary, the seven-day grid and the pinned goals.

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/shown_band.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

Element render_week_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);
// The same, where `shown` tells which part of a crowded day's list shows in the window, so that
// only those rows are built (the call above builds the first rows of such a list).
Element render_week_view_shown(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self,
                               const ShownBandOf& shown);

}  // namespace velto::ui
