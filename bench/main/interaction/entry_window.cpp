// The baseline of a key press: a plain GTK 4 window of the main window's size holding one text
// entry as an application shows one (at its natural size, with margins, at the window's top
// start), its cursor not blinking. Every painted frame writes one line to stdout, the
// CLOCK_MONOTONIC time in nanoseconds after the frame's paint.
#include <gtk/gtk.h>

#include <cstdio>
#include <ctime>

namespace {

void on_after_paint(GdkFrameClock*, gpointer) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  std::printf("%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
  std::fflush(stdout);
}

void on_map(GtkWidget* window, gpointer) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
  g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), nullptr);
}

void on_activate(GtkApplication* app, gpointer) {
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(window), 1240, 800);
  GtkWidget* entry = gtk_entry_new();
  // Filling the window, the entry would be as large as it (and cost four times as much a frame).
  gtk_widget_set_halign(entry, GTK_ALIGN_START);
  gtk_widget_set_valign(entry, GTK_ALIGN_START);
  gtk_widget_set_margin_top(entry, 24);
  gtk_widget_set_margin_bottom(entry, 24);
  gtk_widget_set_margin_start(entry, 24);
  gtk_widget_set_margin_end(entry, 24);
  gtk_window_set_child(GTK_WINDOW(window), entry);
  g_signal_connect(window, "map", G_CALLBACK(on_map), nullptr);
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(entry);
}

}  // namespace

int main(int argc, char** argv) {
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
