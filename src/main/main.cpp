// Velto start-up: open the local store, choose the window backdrop, then hand the main thread to
// the UI framework's message loop until the last window closes.
#include <memory>

#include "main/embedded_assets.hpp"
#include "main/launch.hpp"
#include "storage/sqlite_store.hpp"
#include "ui/framework/gtk/application.hpp"
#include "ui/framework/gtk/startup.hpp"

int main() {
  using namespace velto;

  auto store = open_default_store();
  if (!store) ui::gtk::fatal_startup("open local SQLite database", &store.error());

  StartupServices services{*store, backdrop_from_store(*store)};
  // The plan is read while the platform starts; the launch step waits for it.
  services.initial_snapshot = InitialSnapshot::start(*store);

  ui::gtk::Application application;
  application.set_asset_source(std::make_shared<EmbeddedAssets>());
  application.app().leave_jobs_running_at_exit(true);
  return application.run([&services](ui::gtk::Application& app) { launch_main_window(app, services); });
}
