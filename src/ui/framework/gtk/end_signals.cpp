#include "ui/framework/gtk/end_signals.hpp"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <utility>

namespace velto::ui::gtk {

namespace {

// The handler lives as long as the program: the sources that call it are never removed.
std::function<void()>& end_handler() {
  static std::function<void()>* handler = new std::function<void()>();
  return *handler;
}

gboolean on_signal(gpointer) {
  if (end_handler()) end_handler()();
  return G_SOURCE_CONTINUE;
}

}  // namespace

void on_end_signals(std::function<void()> handler) {
  static const bool watched = [] {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_signal, nullptr);
    return true;
  }();
  (void)watched;
  end_handler() = std::move(handler);
}

}  // namespace velto::ui::gtk
