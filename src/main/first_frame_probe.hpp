#pragma once
// For start-up measurements: when the environment names a file descriptor in
// VELTO_FIRST_FRAME_FD, the first frame drawn in a watched window writes one line to it,
// "<CLOCK_MONOTONIC nanoseconds> <peak resident set size in KiB>", and ends the process at once
// (status 0). Without the variable nothing is watched.

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <optional>

namespace velto {

void watch_first_frame(GtkWindow* window);

// Calls `then` once on the UI thread: after the window's first frame is painted, or once
// `latest` (when given) has passed without one (a window that is never shown).
void after_first_frame(GtkWindow* window, std::function<void()> then,
                       std::optional<std::chrono::milliseconds> latest);

}  // namespace velto
