// Velto start-up: open the local store, choose the window backdrop, build the service client,
// then hand the main thread to the UI framework's message loop until the last window closes.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include <memory>

#include "main/embedded_assets.hpp"
#include "main/launch.hpp"
#include "storage/data_dir.hpp"
#include "storage/sqlite_store.hpp"
#include "ui/framework/gtk/application.hpp"
#include "ui/framework/gtk/startup.hpp"

int main() {
  using namespace velto;

#ifdef M_ARENA_MAX
  // One heap for every thread: the plan is read, and fonts loaded, on workers while GTK starts,
  // and a heap of each worker's own would keep what its thread freed aside from the rest of the
  // program (about 1.5 MB at the first frame). The threads seldom allocate at the same time.
  (void)mallopt(M_ARENA_MAX, 1);
#endif
  auto store = open_default_store();
  if (!store) ui::gtk::fatal_startup("open local SQLite database", &store.error());

  const StartupPreferences prefs = startup_preferences_from_store(*store);
  StartupServices services{
      *store, api_client_new(), prefs.backdrop, app_data_dir(),
      // The process's protection, which lives as long as the program.
      std::shared_ptr<const SessionProtection>(&session_protection(), [](const SessionProtection*) {}),
      start_variables_from_environment()};
  // The stored language only chooses which fonts start loading early (see launch_main_window).
  services.interface_locale = prefs.interface_locale;
  // The plan is read while GTK starts; the window's state waits for it, and a plan that cannot
  // be read still ends start-up there.
  services.first_snapshot = begin_first_snapshot(services.store);

  ui::gtk::Application application;
  application.set_asset_source(std::make_shared<EmbeddedAssets>());
  application.app().leave_jobs_running_at_exit(true);
  const int status =
      application.run([&services](ui::gtk::Application& app) { launch_main_window(app, services); });
  // The window waited for its saves; work that may outlive it (a sync, a download) touches the
  // store no more from here on, and the database file is closed.
  services.store.shut_down();
  // Such work may still be inside the network or TLS libraries, whose exit handlers would tear
  // their state down under it: the process ends here, without running them. Nothing is left to
  // keep: the store has every change, and files are written whole and renamed into place.
  std::fflush(nullptr);
  std::_Exit(status);
}
