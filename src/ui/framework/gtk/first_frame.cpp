#include "ui/framework/gtk/first_frame.hpp"

// Only GTK itself: the start-up benchmark's bare window builds this file alone.

#include <gtk/gtk.h>

#include <utility>

namespace velto::ui::gtk {
namespace {

// One wait for a window's first frame; it frees itself once it has fired. The frame clock
// belongs to the window's surface, which goes when the window is unrealized (and takes its
// handlers with it), so the wait lets go of the clock then and waits for the next realize.
// The window is watched, not kept: a window closed before its first frame goes when its
// owners let it go (while what it belongs to is still there), and the wait fires then.
struct FirstFrameWait {
  std::function<void()> then;
  GtkWidget* widget = nullptr;  // none once the window is gone
  GdkFrameClock* clock = nullptr;
  gulong realize_handler = 0;
  gulong unrealize_handler = 0;
  gulong paint_handler = 0;
  guint timer = 0;

  void fire() {
    if (widget != nullptr) {
      // A destroyed window has already dropped its handlers.
      for (gulong* id : {&realize_handler, &unrealize_handler}) {
        if (*id != 0 && g_signal_handler_is_connected(widget, *id)) g_signal_handler_disconnect(widget, *id);
        *id = 0;
      }
      g_object_weak_unref(G_OBJECT(widget), &FirstFrameWait::window_gone, this);
    }
    release_clock();
    if (timer != 0) g_source_remove(timer);
    auto run = std::move(then);
    delete this;
    run();
  }

  static void window_gone(gpointer data, GObject*) {
    auto* w = static_cast<FirstFrameWait*>(data);
    w->widget = nullptr;  // its handlers went with it
    w->fire();
  }

  void watch_clock() {
    GdkFrameClock* current = gtk_widget_get_frame_clock(widget);
    if (current == nullptr || current == clock) return;
    release_clock();
    clock = GDK_FRAME_CLOCK(g_object_ref(current));
    paint_handler = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](gpointer data) { static_cast<FirstFrameWait*>(data)->fire(); }), this);
  }

  void release_clock() {
    if (clock == nullptr) return;
    if (g_signal_handler_is_connected(clock, paint_handler)) g_signal_handler_disconnect(clock, paint_handler);
    paint_handler = 0;
    g_object_unref(clock);
    clock = nullptr;
  }
};

}  // namespace

void after_first_frame(GtkWindow* window, std::function<void()> then,
                       std::optional<std::chrono::milliseconds> latest) {
  auto* wait = new FirstFrameWait{std::move(then), GTK_WIDGET(window)};
  g_object_weak_ref(G_OBJECT(window), &FirstFrameWait::window_gone, wait);
  if (latest) {
    wait->timer = g_timeout_add(
        static_cast<guint>(latest->count()),
        +[](gpointer data) -> gboolean {
          auto* w = static_cast<FirstFrameWait*>(data);
          w->timer = 0;  // this source ends with the call
          w->fire();
          return G_SOURCE_REMOVE;
        },
        wait);
  }
  wait->realize_handler = g_signal_connect_swapped(
      wait->widget, "realize", G_CALLBACK(+[](gpointer data) { static_cast<FirstFrameWait*>(data)->watch_clock(); }),
      wait);
  wait->unrealize_handler = g_signal_connect_swapped(
      wait->widget, "unrealize",
      G_CALLBACK(+[](gpointer data) { static_cast<FirstFrameWait*>(data)->release_clock(); }), wait);
  if (gtk_widget_get_realized(wait->widget)) wait->watch_clock();
}

}  // namespace velto::ui::gtk
