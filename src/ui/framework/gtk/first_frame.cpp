#include "ui/framework/gtk/first_frame.hpp"

// Only GTK itself: the start-up benchmark's bare window builds this file alone.

#include <gtk/gtk.h>

#include <utility>

namespace velto::ui::gtk {
namespace {

// One wait for a window's frame; it frees itself once it has fired. The frame clock belongs to
// the window's surface, which goes when the window is unrealized (and takes its handlers with
// it), so the wait lets go of the clock then and waits for the next realize. The window is
// watched, not kept: a window closed before the frame fires the wait when it is destroyed, or
// at the latest when its owners let it go.
struct FrameWait {
  std::function<bool()> ready;
  std::function<void(bool)> then;
  GtkWidget* widget = nullptr;  // none once the window is gone
  GdkFrameClock* clock = nullptr;
  gulong realize_handler = 0;
  gulong unrealize_handler = 0;
  gulong destroy_handler = 0;
  gulong paint_handler = 0;
  guint timer = 0;

  void fire(bool painted) {
    if (widget != nullptr) {
      // A destroyed window has already dropped its handlers.
      for (gulong* id : {&realize_handler, &unrealize_handler, &destroy_handler}) {
        if (*id != 0 && g_signal_handler_is_connected(widget, *id)) g_signal_handler_disconnect(widget, *id);
        *id = 0;
      }
      g_object_weak_unref(G_OBJECT(widget), &FrameWait::window_gone, this);
    }
    release_clock();
    if (timer != 0) g_source_remove(timer);
    auto run = std::move(then);
    delete this;
    run(painted);
  }

  static void window_gone(gpointer data, GObject*) {
    auto* w = static_cast<FrameWait*>(data);
    w->widget = nullptr;  // its handlers went with it
    w->fire(false);
  }

  void painted() {
    if (!ready || ready()) fire(true);
  }

  void watch_clock() {
    GdkFrameClock* current = gtk_widget_get_frame_clock(widget);
    if (current == nullptr || current == clock) return;
    release_clock();
    clock = GDK_FRAME_CLOCK(g_object_ref(current));
    paint_handler = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](gpointer data) { static_cast<FrameWait*>(data)->painted(); }), this);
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

void after_frame(GtkWindow* window, std::function<bool()> ready, std::function<void(bool painted)> then,
                 std::optional<std::chrono::milliseconds> latest) {
  auto* wait = new FrameWait{std::move(ready), std::move(then), GTK_WIDGET(window)};
  g_object_weak_ref(G_OBJECT(window), &FrameWait::window_gone, wait);
  if (latest) {
    wait->timer = g_timeout_add(
        static_cast<guint>(latest->count()),
        +[](gpointer data) -> gboolean {
          auto* w = static_cast<FrameWait*>(data);
          w->timer = 0;  // this source ends with the call
          w->fire(false);
          return G_SOURCE_REMOVE;
        },
        wait);
  }
  wait->realize_handler = g_signal_connect_swapped(
      wait->widget, "realize", G_CALLBACK(+[](gpointer data) { static_cast<FrameWait*>(data)->watch_clock(); }),
      wait);
  wait->unrealize_handler = g_signal_connect_swapped(
      wait->widget, "unrealize",
      G_CALLBACK(+[](gpointer data) { static_cast<FrameWait*>(data)->release_clock(); }), wait);
  wait->destroy_handler = g_signal_connect_swapped(
      wait->widget, "destroy", G_CALLBACK(+[](gpointer data) { static_cast<FrameWait*>(data)->fire(false); }),
      wait);
  if (gtk_widget_get_realized(wait->widget)) wait->watch_clock();
}

}  // namespace velto::ui::gtk
