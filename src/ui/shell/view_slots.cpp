// One call per screen.
#include "ui/shell/view_slots.hpp"

#include <string>

#include "ui/views/assistant/assistant_view.hpp"
#include "ui/views/boards/boards_view.hpp"
#include "ui/views/goals/goals_view.hpp"
#include "ui/views/modals/busy_days_modal.hpp"
#include "ui/views/modals/daily_hours_modal.hpp"
#include "ui/views/modals/task_modal.hpp"
#include "ui/views/month/month_view.hpp"
#include "ui/views/onboarding/onboarding.hpp"
#include "ui/views/settings/settings_view.hpp"
#include "ui/views/week/week_view.hpp"
#include "ui/views/wrapup/wrapup_view.hpp"

namespace velto::ui {

namespace {

// Week and Month also receive `shown`. The other five views are drawn from the state, palette and
// handle alone.
Element week_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self,
                  const ShownBandOf& shown) {
  return render_week_view_shown(app, palette, self, shown);
}
Element month_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self,
                   const ShownBandOf& shown) {
  return render_month_view_shown(app, palette, self, shown);
}
Element assistant_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  return render_assistant(app, palette, self);
}
Element goals_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  return render_goals_view(app, palette, self);
}
Element boards_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  return render_boards_view(app, palette, self);
}
Element wrap_up_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  return render_weekly_wrapup(app, palette, self);
}
Element settings_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  return render_settings(app, palette, self);
}

}  // namespace

// Picks exactly one view for the main column from `app.view`. Each `MainView` enumerator has a
// case that returns.
Element render_main_view_slot(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self,
                              const ShownBandOf& shown) {
  switch (app.view) {
    case MainView::Week:
      return week_view(app, palette, self, shown);
    case MainView::Month:
      return month_view(app, palette, self, shown);
    case MainView::Assistant:
      return assistant_view(app, palette, self);
    case MainView::Goals:
      return goals_view(app, palette, self);
    case MainView::Boards:
      return boards_view(app, palette, self);
    case MainView::WrapUp:
      return wrap_up_view(app, palette, self);
    case MainView::Settings:
      return settings_view(app, palette, self);
  }
  // This is reached only when `app.view` holds a value outside the listed enumerators, in which
  // case the Week view is drawn.
  return week_view(app, palette, self, shown);
}

// Passes the window and the optional notice on to the wizard, which shows the notice itself
// because it has no shell banner.
Element render_onboarding_slot(const VeltoApp& app, Window& window, const Palette& palette,
                               const WeakEntity<VeltoApp>& self, std::optional<Element> notice) {
  return render_onboarding(app, window, palette, self, std::move(notice));
}

// The task, daily hours and busy days dialogs each forward the state, palette and handle to their
// own renderer.
Element render_task_modal_slot(const VeltoApp& app, const Palette& palette,
                               const WeakEntity<VeltoApp>& self) {
  return render_task_modal(app, palette, self);
}

Element render_daily_hours_modal_slot(const VeltoApp& app, const Palette& palette,
                                      const WeakEntity<VeltoApp>& self) {
  return render_daily_hours_modal(app, palette, self);
}

Element render_busy_days_modal_slot(const VeltoApp& app, const Palette& palette,
                                    const WeakEntity<VeltoApp>& self) {
  return render_busy_days_modal(app, palette, self);
}

}  // namespace velto::ui
