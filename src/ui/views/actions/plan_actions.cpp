#include "ui/views/actions/plan_actions.hpp"

#include <optional>
#include <utility>

#include "storage/prefs_store.hpp"
#include "ui/app/item_editing.hpp"

namespace velto::ui {

namespace {

template <class Act>
MouseListener acting(WeakEntity<VeltoApp> self, Act act) {
  return [self = std::move(self), act = std::move(act)](const MouseEvent&, EventContext&) mutable {
    self.update([&](VeltoApp& app, AppContext& cx) { act(app, cx); });
  };
}

}  // namespace

MouseListener on_add_item_for_day(WeakEntity<VeltoApp> self, std::string date) {
  return acting(std::move(self), [date = std::move(date)](VeltoApp& app, AppContext& cx) {
    open_new_item_editor(app, cx, date, std::nullopt, std::nullopt);
  });
}

MouseListener on_calendar_toggle(WeakEntity<VeltoApp> self) {
  return acting(std::move(self), [](VeltoApp& app, AppContext& cx) {
    app.prefs.calendar_system = app.prefs.calendar_system == CalendarSystem::Jalali
                                    ? CalendarSystem::Gregorian
                                    : CalendarSystem::Jalali;
    (void)save_prefs(app.store, app.prefs);
    apply_preferences_to_ui(app, cx);
    cx.notify();
  });
}

MouseListener on_item_check_click(WeakEntity<VeltoApp> self, std::string item_id) {
  return acting(std::move(self), [item_id = std::move(item_id)](VeltoApp& app, AppContext& cx) {
    toggle_item_done(app, cx, item_id);
  });
}

MouseListener on_item_edit_click(WeakEntity<VeltoApp> self, PlannerItem item) {
  return acting(std::move(self),
                [item = std::move(item)](VeltoApp& app, AppContext& cx) { open_item_editor(app, cx, item); });
}

}  // namespace velto::ui
