#include "main/launch.hpp"

#include <utility>

#include "main/first_frame_probe.hpp"
#include "storage/prefs_store.hpp"
#include "storage/snapshot.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/gtk/fonts.hpp"
#include "ui/framework/gtk/startup.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto {

std::shared_ptr<InitialSnapshot> InitialSnapshot::start(const LocalStore& store) {
  auto load = std::make_shared<InitialSnapshot>();
  load->result_ = std::async(std::launch::async, [store] { return load_snapshot(store); });
  return load;
}

Result<LocalSnapshot> InitialSnapshot::take() { return result_.get(); }

ui::gtk::WindowBackdrop backdrop_from_store(const LocalStore& store) {
  auto prefs = load_prefs(store);
  if (!prefs || !prefs->native_mica_backdrop) return ui::gtk::WindowBackdrop::Opaque;
  return ui::gtk::WindowBackdrop::Blurred;
}

ui::gtk::WindowOptions main_window_options(std::optional<ui::Bounds> primary_display,
                                           ui::gtk::WindowBackdrop backdrop) {
  ui::gtk::WindowOptions options;
  options.backdrop = backdrop;
  // Centred on the primary display; without one the window opens at the origin. The corner is
  // not clamped to the display.
  options.position = primary_display ? ui::gtk::centred_on(*primary_display, options.size) : ui::Point{0, 0};
  return options;
}

void launch_main_window(ui::gtk::Application& application, const StartupServices& services) {
  // Without the embedded fonts the text falls back to the system's; start-up goes on.
  (void)ui::register_embedded_fonts();

  // The plan the window will show; a store that cannot be read ends start-up here.
  auto snapshot =
      services.initial_snapshot ? services.initial_snapshot->take() : load_snapshot(services.store);
  if (!snapshot) ui::gtk::fatal_startup("load initial sqlite snapshot", &snapshot.error());
  auto plan = std::make_shared<LocalSnapshot>(std::move(*snapshot));

  ui::register_text_input_keys(application.keymap());
  const auto options = main_window_options(application.primary_display_bounds(), services.backdrop);
  auto window = application.open_window(options, [plan](ui::Window& w) {
    w.set_root([plan](ui::Window&) { return ui::div().id("velto-root").size_full(); });
  });
  if (!window) ui::gtk::fatal_startup("open the main window", &window.error());
  watch_first_frame((*window)->gtk_window());
  application.activate();
}

}  // namespace velto
