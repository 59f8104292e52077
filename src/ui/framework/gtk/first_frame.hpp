#pragma once
// Waiting for a window's first painted frame.

#include <chrono>
#include <functional>
#include <optional>

typedef struct _GtkWindow GtkWindow;

namespace velto::ui::gtk {

class HostWindow;

// Calls `then` once on the UI thread: after the window's first frame is painted, or once
// `latest` (when given) has passed without one (a window that is never shown, or is closed
// first). Without `latest`, a window closed before its first frame never calls `then`.
void after_first_frame(GtkWindow* window, std::function<void()> then,
                       std::optional<std::chrono::milliseconds> latest);
// The same for a host window's GTK window (defined with the host window).
void after_first_frame(HostWindow& window, std::function<void()> then,
                       std::optional<std::chrono::milliseconds> latest);

}  // namespace velto::ui::gtk
