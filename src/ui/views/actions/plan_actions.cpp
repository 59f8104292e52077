#include "ui/views/actions/plan_actions.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "ui/app/item_editing.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::ui {

MouseListener on_add_item_for_day(WeakEntity<VeltoApp> self, std::string date) {
  return run_op(std::move(self), [date = std::move(date)](VeltoApp& app, AppContext& cx) {
    open_new_item_editor(app, cx, date, std::nullopt, std::nullopt);
  });
}

MouseListener on_calendar_toggle(WeakEntity<VeltoApp> self) {
  return run_op(std::move(self), [](VeltoApp& app, AppContext& cx) {
    app.prefs.calendar_system = app.prefs.calendar_system == CalendarSystem::Jalali
                                    ? CalendarSystem::Gregorian
                                    : CalendarSystem::Jalali;
    save_preferences(app, cx);
    apply_preferences_to_ui(app, cx);
    cx.notify();
  });
}

MouseListener on_item_check_click(WeakEntity<VeltoApp> self, std::string item_id) {
  return run_op(std::move(self), [item_id = std::move(item_id)](VeltoApp& app, AppContext& cx) {
    toggle_item_done(app, cx, item_id);
  });
}

MouseListener on_item_edit_click(WeakEntity<VeltoApp> self, std::string item_id) {
  // The listener keeps the id only: a copy of the item would copy its title, of any length,
  // into every frame that shows it.
  return run_op(std::move(self), [item_id = std::move(item_id)](VeltoApp& app, AppContext& cx) {
    const auto found = std::find_if(app.items.begin(), app.items.end(),
                                    [&](const PlannerItem& item) { return item.id == item_id; });
    if (found == app.items.end()) return;
    const PlannerItem item = *found;  // the editor's own copy, apart from the list it may change
    open_item_editor(app, cx, item);
  });
}

}  // namespace velto::ui
