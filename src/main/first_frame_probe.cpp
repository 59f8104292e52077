#include "main/first_frame_probe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

namespace velto {
namespace {

int probe_fd() {
  const char* text = std::getenv("VELTO_FIRST_FRAME_FD");
  if (text == nullptr || *text == '\0') return -1;
  int fd = -1;
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, fd);
  if (ec != std::errc() || ptr != end || fd < 0 || fcntl(fd, F_GETFD) < 0) return -1;
  return fd;
}

// The peak resident set size so far (VmHWM), in KiB; 0 when it cannot be read.
long peak_resident_kib() {
  long kib = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(f);
  }
  return kib;
}

// Writes the probe's line to `fd` and ends the process.
[[noreturn]] void report_first_frame(int fd) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
  const std::string line = std::to_string(ns) + " " + std::to_string(peak_resident_kib()) + "\n";
  if (::write(fd, line.data(), line.size()) < 0) _exit(1);
  _exit(0);
}

// One wait for a window's first frame; it frees itself once it has fired.
struct FirstFrameWait {
  std::function<void()> then;
  GtkWidget* widget = nullptr;  // kept alive by a reference while waiting
  GdkFrameClock* clock = nullptr;
  gulong realize_handler = 0;
  gulong paint_handler = 0;
  guint timer = 0;

  void fire() {
    if (realize_handler != 0) g_signal_handler_disconnect(widget, realize_handler);
    if (paint_handler != 0) g_signal_handler_disconnect(clock, paint_handler);
    if (timer != 0) g_source_remove(timer);
    auto run = std::move(then);
    if (clock != nullptr) g_object_unref(clock);
    g_object_unref(widget);
    delete this;
    run();
  }

  void watch_clock() {
    clock = gtk_widget_get_frame_clock(widget);
    if (clock == nullptr) return;
    g_object_ref(clock);
    paint_handler = g_signal_connect(
        clock, "after-paint",
        G_CALLBACK(+[](GdkFrameClock*, gpointer data) { static_cast<FirstFrameWait*>(data)->fire(); }), this);
  }
};

}  // namespace

void after_first_frame(GtkWindow* window, std::function<void()> then,
                       std::optional<std::chrono::milliseconds> latest) {
  auto* wait = new FirstFrameWait{std::move(then), GTK_WIDGET(g_object_ref(window))};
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
  if (gtk_widget_get_realized(wait->widget)) {
    wait->watch_clock();
  } else {
    wait->realize_handler =
        g_signal_connect(wait->widget, "realize", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                           auto* w = static_cast<FirstFrameWait*>(data);
                           g_signal_handler_disconnect(w->widget, w->realize_handler);
                           w->realize_handler = 0;
                           w->watch_clock();
                         }),
                         wait);
  }
}

void watch_first_frame(GtkWindow* window) {
  const int fd = probe_fd();
  if (fd < 0 || window == nullptr) return;
  after_first_frame(
      window, [fd] { report_first_frame(fd); }, std::nullopt);
}

}  // namespace velto
