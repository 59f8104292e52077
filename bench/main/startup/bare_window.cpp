// The yardstick of the start-up benchmark: a bare GTK 4 application that opens one empty
// undecorated window of the main window's size and reports its first drawn frame.

#include <gtk/gtk.h>

#include <utility>

#include "main/first_frame_probe.hpp"

namespace {

void on_activate(GtkApplication* app, gpointer) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "Bare window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1240, 800);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_present(GTK_WINDOW(window));
  if (auto report = velto::first_frame_report())
    velto::ui::gtk::after_first_frame(GTK_WINDOW(window), std::move(report), std::nullopt);
}

}  // namespace

int main() {
  GtkApplication* app = gtk_application_new("app.velto.BareWindow", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
  const int status = g_application_run(G_APPLICATION(app), 0, nullptr);
  g_object_unref(app);
  return status;
}
