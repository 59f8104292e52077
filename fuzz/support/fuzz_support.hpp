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
  static const std::filesystem::path folder = [] {
    std::string base = "/tmp";
    if (const char* t = std::getenv("TMPDIR"); t != nullptr && *t != '\0') base = t;
    if (::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string tmpl = base + "/velto-fuzz-XXXXXX";
    check(::mkdtemp(tmpl.data()) != nullptr, "make a scratch folder");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch_folder(), ec);
    });
    return std::filesystem::path(tmpl);
  }();
  return folder;
}

}  // namespace velto::fuzz
