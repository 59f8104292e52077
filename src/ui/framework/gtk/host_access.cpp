/*
 * Toolkit-free calls forwarded to HostWindow, GtkFilePrompts, the X11 helpers and PangoTextSystem;
 * frame_work_ms turns the host's summed frame duration into fractional milliseconds.
 */
#include "ui/framework/gtk/host_access.hpp"

#include <gtk/gtk.h>

#include <utility>

#include "ui/framework/gtk/file_chooser.hpp"
#include "ui/framework/gtk/host_window.hpp"
#include "ui/framework/gtk/text_system.hpp"
#include "ui/framework/gtk/x11_support.hpp"

namespace velto::ui::gtk {

Window& framework_window(HostWindow& host) { return host.window(); }

uint64_t frames_painted(const HostWindow& host) { return host.frames_painted(); }

double frame_work_ms(const HostWindow& host) {
  return std::chrono::duration<double, std::milli>(host.frame_work()).count();
}

Status save_screenshot(HostWindow& host, const std::string& path) { return host.save_screenshot(path); }

std::optional<ScreenFrame> frame_on_screen(HostWindow& host) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(host.gtk_window()));
  // No surface yet (the window is not realized) gives none, as does an x11::surface_frame that
  // reports nothing.
  if (surface == nullptr) return std::nullopt;
  const auto frame = x11::surface_frame(surface);
  if (!frame) return std::nullopt;
  return ScreenFrame{frame->x, frame->y, frame->width, frame->height};
}

std::shared_ptr<FilePrompts> desktop_file_prompts(HostWindow& host) {
  // Each call makes a new prompts object, modal over the window while that window lives.
  return std::make_shared<GtkFilePrompts>(host.gtk_window());
}

void when_closed(HostWindow& host, std::function<void()> closed) {
  // The handler owns the call and frees it when it is disconnected, which the window's
  // destruction does.
  g_signal_connect_data(
      host.gtk_window(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* call = static_cast<std::function<void()>*>(data);
        // exchange empties the stored call before running it, so a second destroy emission finds
        // it empty and `closed` runs only once.
        if (*call) std::exchange(*call, {})();
      }),
      new std::function<void()>(std::move(closed)),
      +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
      static_cast<GConnectFlags>(0));
}

void prepare_fonts(std::vector<TextStyle> styles, std::string sample, std::function<void()> first) {
  PangoTextSystem::prepare_fonts(std::move(styles), std::move(sample), std::move(first));
}

}  // namespace velto::ui::gtk
