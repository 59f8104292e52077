#pragma once
// The press listeners of the shell's regions. Each holds a weak handle of the state (or none,
// for the window buttons) and does nothing once the state is gone.

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/views/actions/window_actions.hpp"

namespace velto::ui {

// Shows `view`. Entering the wrap-up view loads the saved review of its week (a press while it
// is already shown keeps what was typed); entering settings while signed in loads the devices.
MouseListener on_sidebar_nav(WeakEntity<VeltoApp> self, MainView view);
// Shows the settings page (the account card and the sign-in button).
MouseListener on_open_account_settings(WeakEntity<VeltoApp> self);
// Asks for an incremental sync; start_sync decides whether one may run.
MouseListener on_sidebar_sync_click(WeakEntity<VeltoApp> self);
MouseListener on_dismiss_banner(WeakEntity<VeltoApp> self);
// The notice's offer after a close that stayed for refused typed changes: close without them.
MouseListener on_close_without_drafts(WeakEntity<VeltoApp> self);
// Dark becomes light; light and system become dark. Stored (a failure is ignored) and applied.
MouseListener on_toggle_theme(WeakEntity<VeltoApp> self);
// Persian becomes English with the Gregorian calendar and Latin digits, and back with the
// Jalali calendar and Persian digits. Stored (a failure is ignored) and applied.
MouseListener on_toggle_language(WeakEntity<VeltoApp> self);

// Moves the window with the pointer (the title bar's drag area).
MouseListener on_window_drag();

}  // namespace velto::ui
