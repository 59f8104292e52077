#pragma once
// The calendar-file buttons of the month view and the settings page: import an iCalendar file
// through the open-file prompt, export every planner item through the save-file prompt.

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"

namespace velto::ui {

// Asks for an .ics file and turns its events into planner items; the outcome shows in the notice.
MouseListener on_ics_import_click(WeakEntity<VeltoApp> self);

// Offers "velto-calendar-<today>.ics" in the downloads folder and writes every item there.
MouseListener on_ics_export_click(WeakEntity<VeltoApp> self);

}  // namespace velto::ui
