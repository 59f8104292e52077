#pragma once
// Start-up: the services made once in `main`, and the launch step that opens the main window.

#include <future>
#include <memory>

#include "storage/snapshot.hpp"
#include "storage/sqlite_store.hpp"
#include "ui/framework/gtk/application.hpp"

namespace velto {

// The first snapshot, read on a worker thread while the platform starts up.
class InitialSnapshot {
 public:
  // Starts reading the snapshot of `store` (a copy of the handle is kept) on a worker thread.
  static std::shared_ptr<InitialSnapshot> start(const LocalStore& store);
  // Waits for the read and hands its result over; only once.
  Result<LocalSnapshot> take();

 private:
  std::future<Result<LocalSnapshot>> result_;
};

struct StartupServices {
  LocalStore store;
  ui::gtk::WindowBackdrop backdrop = ui::gtk::WindowBackdrop::Opaque;
  // The snapshot being read since `main` opened the store; none: the launch step reads it.
  std::shared_ptr<InitialSnapshot> initial_snapshot;
};

// The backdrop the stored preferences ask for; opaque when they cannot be read.
ui::gtk::WindowBackdrop backdrop_from_store(const LocalStore& store);

// The window options of the main window on a display with the given bounds (none: no display).
ui::gtk::WindowOptions main_window_options(std::optional<ui::Bounds> primary_display,
                                           ui::gtk::WindowBackdrop backdrop);

// Runs once on the UI thread when the platform has started: registers the fonts, takes the first
// snapshot, opens the main window and activates the application. A snapshot that cannot be
// read or a window that cannot be opened ends the process.
void launch_main_window(ui::gtk::Application& application, const StartupServices& services);

}  // namespace velto
