#pragma once
// The signals by which the system asks the program to end: SIGTERM (a logout, a shutdown, a
// service manager), SIGINT (Ctrl+C in the terminal that started it) and SIGHUP (that terminal
// closed). Taken on the main loop instead of ending the process there and then, so the program
// ends the way its window's close does.

#include <functional>

namespace velto::ui::gtk {

// From now on each of those signals runs `handler` on the UI thread, from the main loop, and
// no longer ends the process by itself. Call on the UI thread; a later call replaces the
// handler.
void on_end_signals(std::function<void()> handler);

}  // namespace velto::ui::gtk
