#include "main/launch.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <utility>

#include "main/first_frame_probe.hpp"
#include "main/inspection_channel.hpp"
#include "storage/prefs_store.hpp"
#include "ui/app/window_close.hpp"
#include "ui/framework/gtk/end_signals.hpp"
#include "ui/framework/gtk/first_frame.hpp"
#include "ui/framework/gtk/fonts.hpp"
#include "ui/framework/gtk/host_access.hpp"
#include "ui/framework/gtk/startup.hpp"
#include "ui/shell/first_screen_fonts.hpp"
#include "ui/shell/root_render.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto {

namespace {

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

ui::StartVariables start_variables_from_environment() {
  return {environment_value("VELTO_START_STAGE"), environment_value("VELTO_START_VIEW"),
          environment_value("VELTO_ONBOARDING_STEP")};
}

StartupPreferences startup_preferences_from_store(const LocalStore& store) {
  StartupPreferences out;
  auto prefs = load_prefs(store);
  if (!prefs) return out;
  if (prefs->native_mica_backdrop) out.backdrop = ui::gtk::WindowBackdrop::Blurred;
  out.interface_locale = prefs->locale;
  return out;
}

std::function<Result<LocalSnapshot>()> begin_first_snapshot(const LocalStore& store) {
  auto pending = std::make_shared<std::future<Result<LocalSnapshot>>>(
      std::async(std::launch::async, [store] { return load_snapshot(store); }));
  return [pending]() -> Result<LocalSnapshot> { return pending->get(); };
}

ui::gtk::WindowOptions main_window_options(std::optional<ui::Bounds> primary_display,
                                           ui::gtk::WindowBackdrop backdrop) {
  ui::gtk::WindowOptions options;
  options.backdrop = backdrop;
  if (!primary_display) {
    options.position = ui::Point{0, 0};
    return options;
  }
  const ui::Bounds& display = *primary_display;
  // A small display gets a window of its own size, but never one below the minimum.
  options.size.width = std::max(std::min(options.size.width, display.width), options.min_size.width);
  options.size.height = std::max(std::min(options.size.height, display.height), options.min_size.height);
  ui::Point corner = ui::gtk::centred_on(display, options.size);
  corner.x = std::max(corner.x, display.x);
  corner.y = std::max(corner.y, display.y);
  options.position = corner;
  return options;
}

void launch_main_window(ui::gtk::Application& application, const StartupServices& services) {
  // The embedded fonts are registered, and then the first screen's fonts loaded, on a worker
  // thread while the window opens; the first text laid out waits for both. Without the
  // embedded fonts the text falls back to the system's; start-up goes on.
  ui::gtk::prepare_fonts(ui::first_screen_text_styles(services.interface_locale),
                         ui::first_screen_sample(services.interface_locale),
                         [] { (void)ui::register_embedded_fonts(); });
  ui::register_text_input_keys(application.keymap());

  const auto options = main_window_options(application.primary_display_bounds(), services.backdrop);
  auto host = application.open_window(options, {});
  if (!host) ui::gtk::fatal_startup("open the main window", &host.error());

  // Driven from outside: the channel answers the file prompts instead of the desktop.
  const auto inspect_fd = inspection_fd_from_environment();
  std::shared_ptr<ui::ScriptedFilePrompts> scripted_prompts;
  if (inspect_fd) scripted_prompts = make_inspection_prompts(application.app());
  std::shared_ptr<ui::FilePrompts> prompts = scripted_prompts;
  if (!prompts) prompts = ui::gtk::desktop_file_prompts(**host);

  // Background work (the first requests to the service, pictures) waits for the window's first
  // frame, so that it neither slows that frame down nor loads its libraries before it.
  application.app().background().hold();
  ui::gtk::after_first_frame(
      **host, [&application](bool) { application.app().background().resume(); }, std::chrono::seconds(2));

  // The window's state; building it loads the plan, and a store that cannot be read ends
  // start-up here.
  ui::AppServices app_services{services.store,         services.api,       services.data_dir,
                               services.protection,    std::move(prompts), services.start,
                               services.first_snapshot};
  auto state = ui::velto_app_new(application.app(), std::move(app_services));
  if (!state) ui::gtk::fatal_startup("load initial sqlite snapshot", &state.error());
  ui::Window& window = ui::gtk::framework_window(**host);
  ui::mount_velto_app(window, *state);
  // The system's request to end closes the window as its ✕ does: the saves waiting end stored
  // or refused first, and the program then ends as after any close.
  ui::gtk::on_end_signals([weak = state->downgrade()] {
    weak.update([](ui::VeltoApp& app, ui::AppContext& cx) { ui::request_close_by_signal(app, cx); });
  });
  window.request_redraw();

  watch_first_frame(**host);
  if (inspect_fd) open_inspection_channel(*inspect_fd, **host, std::move(scripted_prompts));
  application.activate();
}

}  // namespace velto
