/*
 * Wraps the iCalendar import and export operations as press listeners; each keeps only a weak
 * handle to the app and runs its operation inside an update of that app.
 */
#include "ui/views/actions/calendar_file_actions.hpp"

#include <utility>

#include "ui/app/calendar_files.hpp"

namespace velto::ui {

MouseListener on_ics_import_click(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([](VeltoApp& app, AppContext& cx) { import_ics_dialog(app, cx); });
  };
}

MouseListener on_ics_export_click(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([](VeltoApp& app, AppContext& cx) { export_calendar_ics(app, cx); });
  };
}

}  // namespace velto::ui
