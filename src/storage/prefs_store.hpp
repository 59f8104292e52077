#pragma once
// The installation's one preferences record, kept as compact JSON text under the
// metadata key "app_prefs".

#include "core/error.hpp"
#include "records/app_preferences.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// The stored preferences, or the built-in default when none are stored or the stored text
// does not read as the record (the text is left as it is). A database error is returned.
Result<AppPreferences> load_prefs(const LocalStore& store);

// Stores the whole record, replacing the earlier one.
Status save_prefs(const LocalStore& store, const AppPreferences& prefs);

}  // namespace velto
