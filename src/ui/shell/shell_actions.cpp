#include "ui/shell/shell_actions.hpp"

#include <utility>

#include "ui/app/account_profile.hpp"
#include "ui/app/drafts_at_exit.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui {

namespace {

// Stores the preferences as they now stand beside the window and pushes them into the inputs;
// the change holds for the session even when the store refuses it (with the could-not-save
// notice).
void keep_preferences(VeltoApp& app, AppContext& cx) {
  save_preferences(app, cx);
  apply_preferences_to_ui(app, cx);
  cx.notify();
}

// The settings page, with the signed-in account's devices loading.
void show_settings(VeltoApp& app, AppContext& cx) {
  app.view = MainView::Settings;
  if (acts_signed_in(app)) load_active_sessions(app, cx);
  cx.notify();
}

}  // namespace

MouseListener on_sidebar_nav(WeakEntity<VeltoApp> self, MainView view) {
  return [self = std::move(self), view](const MouseEvent&, EventContext&) {
    self.update([view](VeltoApp& app, AppContext& cx) {
      const bool already_shown = app.view == view;
      app.view = view;
      // Notes typed in the wrap-up view and not saved survive a press on its own entry.
      if (view == MainView::WrapUp && !already_shown) load_wrapup_draft(app, cx);
      if (view == MainView::Settings && acts_signed_in(app)) load_active_sessions(app, cx);
      cx.notify();
    });
  };
}

MouseListener on_open_account_settings(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([](VeltoApp& app, AppContext& cx) { show_settings(app, cx); });
  };
}

MouseListener on_sidebar_sync_click(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext& ecx) {
    // The connection pill sits in the title bar's drag area: its press must not move the window.
    ecx.stop_propagation();
    self.update([](VeltoApp& app, AppContext& cx) { start_sync(app, cx, false); });
  };
}

MouseListener on_dismiss_banner(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([](VeltoApp& app, AppContext& cx) {
      dismiss_notice(app);
      cx.notify();
    });
  };
}

MouseListener on_close_without_drafts(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([](VeltoApp& app, AppContext& cx) { close_without_drafts(app, cx); });
  };
}

MouseListener on_toggle_theme(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([](VeltoApp& app, AppContext& cx) {
      app.prefs.theme_mode = app.prefs.theme_mode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark;
      keep_preferences(app, cx);
    });
  };
}

MouseListener on_toggle_language(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([](VeltoApp& app, AppContext& cx) {
      const bool to_english = app.prefs.locale == Locale::Fa;
      app.prefs.locale = to_english ? Locale::En : Locale::Fa;
      app.prefs.calendar_system = to_english ? CalendarSystem::Gregorian : CalendarSystem::Jalali;
      app.prefs.numeral_system = to_english ? NumeralSystem::Latin : NumeralSystem::Persian;
      keep_preferences(app, cx);
    });
  };
}

MouseListener on_window_drag() {
  return [](const MouseEvent&, EventContext& cx) { cx.window().begin_move(); };
}

}  // namespace velto::ui
