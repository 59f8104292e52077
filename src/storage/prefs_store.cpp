/*
 * Reads and writes the preferences record through meta_get and meta_set, falling back to the
 * built-in default when nothing readable is stored.
 */
#include "storage/prefs_store.hpp"

namespace velto {

Result<AppPreferences> load_prefs(const LocalStore& store) {
  auto stored = meta_get(store, kMetaAppPrefs);
  if (!stored) return std::unexpected(std::move(stored.error()));
  if (!*stored) return builtin_app_preferences();
  auto prefs = app_preferences_from_text(**stored);
  if (!prefs) return builtin_app_preferences();
  return std::move(*prefs);
}

Status save_prefs(const LocalStore& store, const AppPreferences& prefs) {
  return meta_set(store, kMetaAppPrefs, app_preferences_to_text(prefs));
}

}  // namespace velto
