/*
 * Runs a GTK application for the framework's windows. The first "activate" creates the
 * MainLoopBridge and calls the callback given to run(); later activations only raise the open
 * windows. open_window creates the bridge if needed, then opens a HostWindow and attaches keyboard
 * handling and the keymap to it. The destructor tears down any remaining windows before the bridge
 * and the GtkApplication they depend on.
 */
#include "ui/framework/gtk/application.hpp"

#include <gtk/gtk.h>

#include "ui/framework/gtk/host_window.hpp"
#include "ui/framework/gtk/keyboard.hpp"
#include "ui/framework/gtk/x11_support.hpp"
#include "ui/framework/window_input.hpp"

namespace velto::ui::gtk {

std::optional<Bounds> primary_display_bounds(GdkDisplay* display) {
  if (display == nullptr) display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  // When no primary monitor is found, the first monitor in the list is used instead.
  GdkMonitor* monitor = x11::primary_monitor(display);
  GListModel* monitors = gdk_display_get_monitors(display);
  GdkMonitor* first = nullptr;
  if (monitor == nullptr && g_list_model_get_n_items(monitors) > 0) {
    first = GDK_MONITOR(g_list_model_get_item(monitors, 0));
    monitor = first;
  }
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle r;
  gdk_monitor_get_geometry(monitor, &r);
  // g_list_model_get_item returns a reference of its own, released once its geometry has been
  // read.
  if (first != nullptr) g_object_unref(first);
  return Bounds{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                static_cast<float>(r.height)};
}

Point centred_on(const Bounds& display, Size size) {
  Point c = display.center();
  return {c.x - size.width / 2, c.y - size.height / 2};
}

Application::Application(std::string_view application_id) : app_(std::make_unique<App>()) {
  std::string id(application_id);
  // An invalid id becomes nullptr, which GTK accepts as an application without an id. NON_UNIQUE
  // keeps each process independent.
  gtk_app_ = gtk_application_new(g_application_id_is_valid(id.c_str()) ? id.c_str() : nullptr,
                                 G_APPLICATION_NON_UNIQUE);
  g_signal_connect(gtk_app_, "activate", G_CALLBACK(on_activate), this);
}

Application::~Application() {
  // Windows still open (after quit()) go first: they draw through the bridge and the App.
  while (GList* windows = gtk_application_get_windows(gtk_app_)) gtk_window_destroy(GTK_WINDOW(windows->data));
  bridge_.reset();
  g_object_unref(gtk_app_);
}

void Application::on_activate(GtkApplication*, void* self) {
  auto* a = static_cast<Application*>(self);
  if (a->launched_) {
    a->activate();
    return;
  }
  a->launched_ = true;
  a->bridge_ = std::make_unique<MainLoopBridge>(*a->app_);
  if (a->on_launched_) a->on_launched_(*a);
}

int Application::run(std::function<void(Application&)> on_launched) {
  on_launched_ = std::move(on_launched);
  // No arguments are passed, so GTK parses no command line. The call blocks until quit().
  return g_application_run(G_APPLICATION(gtk_app_), 0, nullptr);
}

void Application::quit() { g_application_quit(G_APPLICATION(gtk_app_)); }

std::optional<Bounds> Application::primary_display_bounds() const { return gtk::primary_display_bounds(nullptr); }

Result<HostWindow*> Application::open_window(const WindowOptions& options,
                                             const std::function<void(Window&)>& build_root) {
  // A window opened before the first activation creates the bridge here.
  if (!bridge_) bridge_ = std::make_unique<MainLoopBridge>(*app_);
  auto host = HostWindow::open(*bridge_, gtk_app_, options, build_root);
  if (!host) return std::unexpected(host.error());
  attach_keyboard(**host);
  (*host)->window().input().set_keymap(keymap_);
  return host;
}

void Application::activate() {
  // Each open window is presented again.
  for (GList* l = gtk_application_get_windows(gtk_app_); l != nullptr; l = l->next) gtk_window_present(GTK_WINDOW(l->data));
}

}  // namespace velto::ui::gtk
