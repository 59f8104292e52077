#pragma once
// The month view: one month of the chosen calendar as a grid of day cells showing each day's
// load against its capacity, and beside it the panel of the selected day with its items.

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"
#include "ui/framework/shown_band.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

Element render_month_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);
// The same, where `shown` tells which part of a crowded day panel's list shows in the window, so
// that only those rows are built (the call above builds the first rows of such a list).
Element render_month_view_shown(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self,
                                const ShownBandOf& shown);

// The month-view listeners that only this view attaches.
MouseListener on_month_prev(WeakEntity<VeltoApp> self);
MouseListener on_month_next(WeakEntity<VeltoApp> self);
MouseListener on_month_today(WeakEntity<VeltoApp> self);
MouseListener on_month_cell_click(WeakEntity<VeltoApp> self, std::string date);
MouseListener on_cycle_busy_click(WeakEntity<VeltoApp> self, std::string date);

}  // namespace velto::ui
