/*
 * Reads a descriptor number from VELTO_FIRST_FRAME_FD. When it names an open descriptor, the
 * returned callback writes the timing line or "no frame" to it and ends the process. With no
 * usable descriptor the callback is empty, and nothing watches the first frame.
 */
#include "main/first_frame_probe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace velto {
namespace {

int probe_fd() {
  const char* text = std::getenv("VELTO_FIRST_FRAME_FD");
  if (text == nullptr || *text == '\0') return -1;
  int fd = -1;
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, fd);
  // The whole value must be decimal digits naming an open descriptor. "12x" fails because parsing
  // stops before the end, and a closed 12 fails F_GETFD.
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
[[noreturn]] void report_first_frame(int fd, bool painted) {
  std::string line = "no frame\n";
  if (painted) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
    line = std::to_string(ns) + " " + std::to_string(peak_resident_kib()) + "\n";
  }
  if (::write(fd, line.data(), line.size()) < 0) _exit(1);
  // _exit ends the process at once, without running destructors or exit handlers.
  _exit(painted ? 0 : 1);
}

}  // namespace

std::function<void(bool painted)> first_frame_report() {
  const int fd = probe_fd();
  if (fd < 0) return {};
  return [fd](bool painted) { report_first_frame(fd, painted); };
}

}  // namespace velto
