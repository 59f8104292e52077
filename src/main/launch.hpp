#pragma once
// Start-up: the services made once in `main`, and the launch step that opens the main window.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "api/client/api_client.hpp"
#include "platform/session_protection.hpp"
#include "storage/snapshot.hpp"
#include "storage/sqlite_store.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/gtk/application.hpp"

namespace velto {

struct StartupServices {
  LocalStore store;
  ApiClient api;
  ui::gtk::WindowBackdrop backdrop = ui::gtk::WindowBackdrop::Opaque;
  std::filesystem::path data_dir;  // the session file and the cached photo live here
  std::shared_ptr<const SessionProtection> protection;
  ui::StartVariables start;  // read once, when the process started
  // The plan's first load, begun before the window system started (see
  // `begin_first_snapshot`); empty: the window's state loads it.
  std::function<Result<LocalSnapshot>()> first_snapshot;
  // The stored interface language, whose fonts are made ready while the window opens.
  Locale interface_locale = AppPreferences{}.locale;
};

// Starts reading the plan (`load_snapshot`) on a worker thread, so that it overlaps the window
// system's start; the function returned waits for the read to end and hands its result over.
// Call it once. Nothing else may use `store` on the calling thread until then, or it waits.
std::function<Result<LocalSnapshot>()> begin_first_snapshot(const LocalStore& store);

// VELTO_START_STAGE, VELTO_START_VIEW and VELTO_ONBOARDING_STEP as the process received them.
ui::StartVariables start_variables_from_environment();

// What start-up takes from the stored preferences, read once: the window backdrop, and the
// interface language, which only chooses the fonts made ready early. Opaque and the built-in
// language when the preferences cannot be read.
struct StartupPreferences {
  ui::gtk::WindowBackdrop backdrop = ui::gtk::WindowBackdrop::Opaque;
  Locale interface_locale = AppPreferences{}.locale;
};
StartupPreferences startup_preferences_from_store(const LocalStore& store);

// The window options of the main window on a display with the given bounds (none: no display).
// The window stays on the display: on a display smaller than 1240 × 800 it takes the display's
// size (never below the minimum of 960 × 640), and a corner that centring puts above or left of
// the display moves onto it.
ui::gtk::WindowOptions main_window_options(std::optional<ui::Bounds> primary_display,
                                           ui::gtk::WindowBackdrop backdrop);

// Runs once on the UI thread when the platform has started: registers the fonts and the text
// field's keys, opens the main window with the window's state as its root view and activates
// the application. A window that cannot be opened or a plan that cannot be read ends the process.
void launch_main_window(ui::gtk::Application& application, const StartupServices& services);

}  // namespace velto
