#pragma once
// Waiting for a window's frames: its first painted one, or one after those painted so far.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

typedef struct _GtkWindow GtkWindow;

namespace velto::ui::gtk {

class HostWindow;

// Calls `then(true)` once on the UI thread when the window has painted a frame for which
// `ready` (when given) holds, right after the frame was rendered; or `then(false)` once the
// window is destroyed first, or `latest` (when given) has passed first. The wait follows the
// window through unrealize and realize: it holds the window's frame clock only while the window
// is realized, and keeps no reference to the window.
void after_frame(GtkWindow* window, std::function<bool()> ready, std::function<void(bool painted)> then,
                 std::optional<std::chrono::milliseconds> latest);

// The same for the window's first frame: `then(false)` tells that no frame came (a window that
// is never shown, or is closed first).
inline void after_first_frame(GtkWindow* window, std::function<void(bool painted)> then,
                              std::optional<std::chrono::milliseconds> latest) {
  after_frame(window, {}, std::move(then), latest);
}
// The same for a host window's GTK window (defined with the host window).
void after_first_frame(HostWindow& window, std::function<void(bool painted)> then,
                       std::optional<std::chrono::milliseconds> latest);

// Calls `then(true)` once the host window has painted more than `painted` frames in all, or
// `then(false)` once it is destroyed first (the host window is gone by then).
void after_frames_painted(HostWindow& window, uint64_t painted, std::function<void(bool painted)> then);

}  // namespace velto::ui::gtk
