#pragma once
// The program's store seen from the test, before a start or after the program ended.

#include <cstddef>
#include <optional>
#include <string_view>

#include "end_to_end/support/e2e_program.hpp"
#include "records/app_preferences.hpp"
#include "storage/snapshot.hpp"
#include "storage/sqlite_db.hpp"

namespace velto::test::e2e {

// Everything the store holds (fails the test and gives none when it cannot be read).
std::optional<LocalSnapshot> read_store(const ProgramHome& home);

// How many items titled `title` the store holds (-1 when it cannot be read: the test fails).
long stored_items_titled(const ProgramHome& home, std::string_view title);
// How many daily blocks titled `title` the store holds (-1 when it cannot be read: the test fails).
long stored_blocks_titled(const ProgramHome& home, std::string_view title);

// Holds the store's file as another program does (a backup or file-sync tool): the connection
// keeps the write lock until it rolls back or is closed. Fails the test and gives none when the
// lock cannot be taken.
std::optional<sqlite::Database> hold_store(const ProgramHome& home);

// Stores preferences before the program starts, as an earlier run would have.
void store_prefs(const ProgramHome& home, const AppPreferences& prefs);

}  // namespace velto::test::e2e
