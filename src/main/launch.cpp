#include "main/launch.hpp"

#include "storage/prefs_store.hpp"
#include "storage/snapshot.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/gtk/fonts.hpp"
#include "ui/framework/gtk/startup.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto {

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
  auto snapshot = load_snapshot(services.store);
  if (!snapshot) ui::gtk::fatal_startup("load initial sqlite snapshot", &snapshot.error());

  ui::register_text_input_keys(application.keymap());
  const auto options = main_window_options(application.primary_display_bounds(), services.backdrop);
  auto window = application.open_window(options, [](ui::Window& w) {
    w.set_root([](ui::Window&) { return ui::div().id("velto-root").size_full(); });
  });
  if (!window) ui::gtk::fatal_startup("open the main window", &window.error());
  application.activate();
}

}  // namespace velto
