/*
 * Names the user's home, data, state and downloads folders from the environment, the password
 * database and GLib's user folders, reading them afresh on each call. A process-wide atomic
 * pointer chooses which KnownFolders answers known_folders(). It starts at a static system
 * instance, and ScopedKnownFolders swaps in another and puts back the one it replaced when
 * destroyed, so nested scopes must end in the reverse order of their start.
 */
#include "platform/known_folders.hpp"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace velto {
namespace {

const SystemKnownFolders kSystemFolders;
std::atomic<const KnownFolders*> g_folders{&kSystemFolders};

// A non-empty environment value, or none.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

std::optional<std::filesystem::path> home_dir() {
  if (auto home = env_text("HOME")) return std::filesystem::path(*home);
  // sysconf gives -1 when the system sets no bound, and 16384 bytes are then used; an entry that
  // does not fit makes getpwuid_r fail, which gives none.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) return std::nullopt;
  if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

// An XDG base folder: the variable when it holds an absolute path (relative values are
// ignored, as the XDG rules ask), else the fallback below the home folder.
std::optional<std::filesystem::path> xdg_base(const char* var, const char* below_home) {
  // For example XDG_DATA_HOME=data is relative, so it is passed over and the answer is
  // <home>/.local/share.
  if (auto v = env_text(var)) {
    std::filesystem::path p(*v);
    if (p.is_absolute()) return p;
  }
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / below_home;
}

}  // namespace

std::optional<std::filesystem::path> SystemKnownFolders::profile() const { return home_dir(); }

std::optional<std::filesystem::path> SystemKnownFolders::roaming_app_data() const {
  return xdg_base("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> SystemKnownFolders::local_app_data() const {
  return xdg_base("XDG_STATE_HOME", ".local/state");
}

std::optional<std::filesystem::path> SystemKnownFolders::downloads() const {
  if (const gchar* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir != nullptr && *dir != '\0') {
    return std::filesystem::path(dir);
  }
  // Unlike the XDG fallbacks, this one is returned only when the folder exists; an error from
  // is_directory counts as absent.
  auto home = home_dir();
  if (!home) return std::nullopt;
  std::filesystem::path candidate = *home / "Downloads";
  std::error_code ec;
  if (std::filesystem::is_directory(candidate, ec)) return candidate;
  return std::nullopt;
}

const KnownFolders& known_folders() { return *g_folders.load(std::memory_order_acquire); }

ScopedKnownFolders::ScopedKnownFolders(const KnownFolders& folders)
    : previous_(g_folders.exchange(&folders)) {}
ScopedKnownFolders::~ScopedKnownFolders() { g_folders.store(previous_); }

}  // namespace velto
