#pragma once
// Moving the plan through files: importing planner items from an iCalendar file, exporting all
// planner items as one, and writing a JSON backup of the whole store into the data folder.

#include "ui/app/app_state.hpp"

namespace velto::ui {

// Asks for one iCalendar file; the chosen file's events become planner items owned by the
// signed-in user (none for a guest). The outcome is shown in the notice.
void import_ics_dialog(VeltoApp& app, AppContext& cx);

// Builds the calendar of all planner items now, then proposes "velto-calendar-<today>.ics" in
// the downloads folder; the chosen path gets the calendar. The outcome is shown in the notice.
void export_calendar_ics(VeltoApp& app, AppContext& cx);

// Writes the backup of the whole store as "velto-backup-<today>.json" in the data folder,
// replacing a backup of the same day only once the new one is completely written.
void export_backup(VeltoApp& app, AppContext& cx);

}  // namespace velto::ui
