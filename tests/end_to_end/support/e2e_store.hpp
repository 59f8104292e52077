#pragma once
// The program's store seen from the test, before a start or after the program ended.

#include <optional>

#include "end_to_end/support/e2e_program.hpp"
#include "records/app_preferences.hpp"
#include "storage/snapshot.hpp"

namespace velto::test::e2e {

// Everything the store holds (fails the test and gives none when it cannot be read).
std::optional<LocalSnapshot> read_store(const ProgramHome& home);

// Stores preferences before the program starts, as an earlier run would have.
void store_prefs(const ProgramHome& home, const AppPreferences& prefs);

}  // namespace velto::test::e2e
