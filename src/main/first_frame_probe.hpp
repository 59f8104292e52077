#pragma once
// For start-up measurements: when the environment names a file descriptor in
// VELTO_FIRST_FRAME_FD, the first frame drawn in a watched window writes one line to it,
// "<CLOCK_MONOTONIC nanoseconds> <peak resident set size in KiB>", and ends the process at once
// (status 0). A window closed before its first frame writes "no frame" instead and ends the
// process with status 1. Without the variable nothing is watched.

#include <functional>
#include <utility>

#include "ui/framework/gtk/first_frame.hpp"

namespace velto {

// The probe's report when VELTO_FIRST_FRAME_FD names an open descriptor: it writes the line (of
// the frame painted, or that none came) and ends the process. None otherwise.
std::function<void(bool painted)> first_frame_report();

inline void watch_first_frame(ui::gtk::HostWindow& window) {
  if (auto report = first_frame_report()) ui::gtk::after_first_frame(window, std::move(report), std::nullopt);
}

}  // namespace velto
