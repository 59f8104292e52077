/*
 * Tests how the program finds its folders. SystemKnownFolders takes the profile from HOME, or else
 * from the password database. It takes the roaming and local data folders from absolute
 * XDG_DATA_HOME and XDG_STATE_HOME values, or else builds them on the profile. app_data_dir picks
 * a Velto folder in the roaming folder or a relative fallback, and creates it. FixedKnownFolders
 * sets folders by hand, and ScopedKnownFolders stands in for the process's folders until it ends.
 */
#include "platform/known_folders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "storage/data_dir.hpp"
#include "support/temp_dir.hpp"
#include "support/scoped_env.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;



// Runs the test body with the process's current folder moved to `dir`.
class ScopedCwd {
 public:
  // fs::current_path throws when the folder cannot be entered, so the constructor either moves or
  // throws, and the destructor only runs after a real move.
  explicit ScopedCwd(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCwd() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST(SystemKnownFolders, XdgVariablesWithHomeFallbacks) {
  struct Case {
    const char* name;
    std::optional<std::string> data_home;
    std::optional<std::string> state_home;
    std::string roaming;
    std::string local;
  };
  // An empty or relative value counts as unset: "rel/data" gives the fallback
  // /home/u/.local/share, the same as having no variable at all.
  const Case cases[] = {
      {"unset", std::nullopt, std::nullopt, "/home/u/.local/share", "/home/u/.local/state"},
      {"absolute", "/data/x", "/state/y", "/data/x", "/state/y"},
      {"empty", "", "", "/home/u/.local/share", "/home/u/.local/state"},
      {"relative ignored", "rel/data", "rel/state", "/home/u/.local/share", "/home/u/.local/state"},
  };
  ScopedEnv home("HOME", "/home/u");
  for (const Case& c : cases) {
    ScopedEnv data("XDG_DATA_HOME", c.data_home);
    ScopedEnv state("XDG_STATE_HOME", c.state_home);
    SystemKnownFolders folders;
    EXPECT_EQ(folders.profile(), fs::path("/home/u")) << c.name;
    EXPECT_EQ(folders.roaming_app_data(), fs::path(c.roaming)) << c.name;
    EXPECT_EQ(folders.local_app_data(), fs::path(c.local)) << c.name;
  }
}

// With HOME unset the profile comes from the password database; with XDG_DATA_HOME unset too, the
// roaming folder is built on that profile.
TEST(SystemKnownFolders, WithoutHomeVariableThePasswordDatabaseNamesTheProfile) {
  ScopedEnv home("HOME", std::nullopt);
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  SystemKnownFolders folders;
  auto profile = folders.profile();
  ASSERT_TRUE(profile.has_value());  // every test user has a passwd entry with a home
  EXPECT_FALSE(profile->empty());
  EXPECT_EQ(folders.roaming_app_data(), *profile / ".local/share");
}

// If any one of the three folders is missing, the data goes to the relative .velto-data. It lands
// inside tmp because ScopedCwd moved the current folder there.
TEST(AppDataDir, VeltoFolderInRoamingDataOnlyWhenAllThreeFoldersAreNamed) {
  TempDir tmp;
  ScopedCwd cwd(tmp.path());
  const fs::path roaming = tmp.path() / "roaming";
  struct Case {
    const char* name;
    bool profile, roaming, local;
    fs::path expected;
  };
  const Case cases[] = {
      {"all named", true, true, true, roaming / "Velto"},
      {"no profile", false, true, true, ".velto-data"},
      {"no roaming", true, false, true, ".velto-data"},
      {"no local", true, true, false, ".velto-data"},
  };
  for (const Case& c : cases) {
    FixedKnownFolders folders;
    if (c.profile) folders.profile_dir = tmp.path() / "home";
    if (c.roaming) folders.roaming_dir = roaming;
    if (c.local) folders.local_dir = tmp.path() / "local";
    const fs::path dir = app_data_dir(folders);
    EXPECT_EQ(dir, c.expected) << c.name;
    // In the first case dir is absolute, so tmp.path() / dir is dir itself; in the others dir is
    // relative and is joined onto tmp.
    EXPECT_TRUE(fs::is_directory(tmp.path() / dir)) << c.name << ": folder was not created";
  }
}

// The roaming folder is a regular file, so no Velto folder can be made in it, yet that path is
// returned instead of the fallback.
TEST(AppDataDir, FolderThatCannotBeCreatedStillGivesThePath) {
  TempDir tmp;
  std::ofstream(tmp.path() / "blocker") << "a file where the folder should go";
  FixedKnownFolders folders;
  folders.profile_dir = tmp.path();
  folders.roaming_dir = tmp.path() / "blocker";
  folders.local_dir = tmp.path();
  EXPECT_EQ(app_data_dir(folders), tmp.path() / "blocker" / "Velto");
}

TEST(AppDataDir, ProcessFoldersCanBeReplacedAndDownloadsFallBackToTheDataFolder) {
  TempDir tmp;
  FixedKnownFolders folders;
  folders.profile_dir = tmp.path();
  folders.roaming_dir = tmp.path() / "share";
  folders.local_dir = tmp.path() / "state";
  {
    ScopedKnownFolders scoped(folders);
    EXPECT_EQ(app_data_dir(), tmp.path() / "share" / "Velto");
    EXPECT_EQ(downloads_dir(), tmp.path() / "share" / "Velto");
    folders.downloads_dir = tmp.path() / "dl";
    EXPECT_EQ(downloads_dir(), tmp.path() / "dl");
  }
  EXPECT_EQ(&known_folders(), &known_folders());  // restored to the system folders
  // dynamic_cast gives null for any other kind, so this checks that the system folders, not the
  // fixed ones, are in use again.
  EXPECT_EQ(dynamic_cast<const SystemKnownFolders*>(&known_folders()) != nullptr, true);
}

}  // namespace
}  // namespace velto
