#pragma once
// The per-user data folder that holds the database, the session file, the cached photo
// and the backups.

#include <filesystem>

#include "platform/known_folders.hpp"

namespace velto {

// "<roaming app data>/Velto" when the profile, roaming and local folders can all be
// named, else the relative folder ".velto-data". The folder is created when missing;
// a failure to create it is ignored (it surfaces when a file in it is written).
std::filesystem::path app_data_dir();
std::filesystem::path app_data_dir(const KnownFolders& folders);

// Where exports are proposed: the downloads folder, else the data folder.
std::filesystem::path downloads_dir();
std::filesystem::path downloads_dir(const KnownFolders& folders);

}  // namespace velto
