#pragma once
// The user's known folders (profile, roaming and local application data, downloads).
//
// Product code asks `known_folders()`; tests replace the answer with ScopedKnownFolders.
// A folder that cannot be named is none.

#include <filesystem>
#include <optional>

namespace velto {

class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  // The user's home folder.
  virtual std::optional<std::filesystem::path> profile() const = 0;
  // Where per-user application data lives (roams with the user).
  virtual std::optional<std::filesystem::path> roaming_app_data() const = 0;
  // Per-machine application state.
  virtual std::optional<std::filesystem::path> local_app_data() const = 0;
  // The user's downloads folder, when one is configured or present.
  virtual std::optional<std::filesystem::path> downloads() const = 0;
};

// The XDG folders of the running user:
//   profile           $HOME, else the home folder of the password database;
//   roaming app data  $XDG_DATA_HOME (absolute), else <home>/.local/share;
//   local app data    $XDG_STATE_HOME (absolute), else <home>/.local/state;
//   downloads         the XDG download folder, else <home>/Downloads when it is a folder.
// The environment is read on every call.
class SystemKnownFolders final : public KnownFolders {
 public:
  std::optional<std::filesystem::path> profile() const override;
  std::optional<std::filesystem::path> roaming_app_data() const override;
  std::optional<std::filesystem::path> local_app_data() const override;
  std::optional<std::filesystem::path> downloads() const override;
};

// Fixed answers (tests, and callers that already know their folders).
class FixedKnownFolders final : public KnownFolders {
 public:
  std::optional<std::filesystem::path> profile_dir;
  std::optional<std::filesystem::path> roaming_dir;
  std::optional<std::filesystem::path> local_dir;
  std::optional<std::filesystem::path> downloads_dir;

  std::optional<std::filesystem::path> profile() const override { return profile_dir; }
  std::optional<std::filesystem::path> roaming_app_data() const override { return roaming_dir; }
  std::optional<std::filesystem::path> local_app_data() const override { return local_dir; }
  std::optional<std::filesystem::path> downloads() const override { return downloads_dir; }
};

// The known folders in force for the process.
const KnownFolders& known_folders();

// Replaces the process's known folders for the lifetime of this object (tests).
class ScopedKnownFolders {
 public:
  explicit ScopedKnownFolders(const KnownFolders& folders);
  ~ScopedKnownFolders();
  ScopedKnownFolders(const ScopedKnownFolders&) = delete;
  ScopedKnownFolders& operator=(const ScopedKnownFolders&) = delete;

 private:
  const KnownFolders* previous_;
};

}  // namespace velto
