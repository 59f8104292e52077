#pragma once
// A fresh folder under /tmp for one test, removed with everything in it afterwards (even when a
// test took away its write or search permission).

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace velto::test {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "velto-test") {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (const char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace velto::test
