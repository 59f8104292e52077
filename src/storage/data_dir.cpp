/*
 * Chooses the data folder from the known folders and creates it; the downloads folder falls back
 * to the data folder.
 */
#include "storage/data_dir.hpp"

#include <system_error>

namespace velto {

std::filesystem::path app_data_dir(const KnownFolders& folders) {
  auto profile = folders.profile();
  auto roaming = folders.roaming_app_data();
  auto local = folders.local_app_data();
  // The relative fallback resolves against the process's current directory.
  std::filesystem::path dir =
      (profile && roaming && local) ? *roaming / "Velto" : std::filesystem::path(".velto-data");
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

std::filesystem::path app_data_dir() { return app_data_dir(known_folders()); }

std::filesystem::path downloads_dir(const KnownFolders& folders) {
  // Taking the fallback also creates the data folder.
  if (auto dir = folders.downloads()) return *dir;
  return app_data_dir(folders);
}

std::filesystem::path downloads_dir() { return downloads_dir(known_folders()); }

}  // namespace velto
