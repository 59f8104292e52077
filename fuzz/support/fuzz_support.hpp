#pragma once
// What the fuzz targets share: a check that stops the run with its reason, and a private
// temporary folder (in memory-backed /dev/shm when there is one, so writes cost no disk),
// removed with its content when the process ends.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace velto::fuzz {

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

// A private temporary folder, removed with its content when the process ends.
inline const std::filesystem::path& scratch_folder() {
  // The clean-up runs after the path object below is destroyed (it is registered while that
  // object is made), so it reads the name from a buffer that needs no destruction.
  static char made[4096];
  static const std::filesystem::path folder = [] {
    std::string base = "/tmp";
    if (const char* t = std::getenv("TMPDIR"); t != nullptr && *t != '\0') base = t;
    if (::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string tmpl = base + "/velto-fuzz-XXXXXX";
    check(::mkdtemp(tmpl.data()) != nullptr && tmpl.size() < sizeof made, "make a scratch folder");
    std::snprintf(made, sizeof made, "%s", tmpl.c_str());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return std::filesystem::path(tmpl);
  }();
  return folder;
}

}  // namespace velto::fuzz
