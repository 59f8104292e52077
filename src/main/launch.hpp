#pragma once
// Start-up: the services made once in `main`, and the launch step that opens the main window.

#include "storage/sqlite_store.hpp"
#include "ui/framework/gtk/application.hpp"

namespace velto {

struct StartupServices {
  LocalStore store;
  ui::gtk::WindowBackdrop backdrop = ui::gtk::WindowBackdrop::Opaque;
};

// The backdrop the stored preferences ask for; opaque when they cannot be read.
ui::gtk::WindowBackdrop backdrop_from_store(const LocalStore& store);

// The window options of the main window on a display with the given bounds (none: no display).
ui::gtk::WindowOptions main_window_options(std::optional<ui::Bounds> primary_display,
                                           ui::gtk::WindowBackdrop backdrop);

// Runs once on the UI thread when the platform has started: registers the fonts, opens the main
// window and activates the application. A failure to open the window ends the process.
void launch_main_window(ui::gtk::Application& application, const StartupServices& services);

}  // namespace velto
