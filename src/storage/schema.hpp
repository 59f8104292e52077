#pragma once
// The database layout: the batch run at every open, and the check that refuses a
// database whose layout this program does not know.

#include <string_view>

#include "core/error.hpp"
#include "storage/sqlite_db.hpp"

namespace velto {

// The statements run at every open, in order, one line each (column lines on their own).
extern const std::string_view kSchemaBatch;

// The log size limit every connection that writes sets (a connection's setting).
extern const std::string_view kJournalSizeLimit;

// The `user_version` this program writes and reads. A database stamped with any other
// value was made by a different (newer) program version.
inline constexpr int64_t kSchemaUserVersion = 0;

// Checks, without writing, that the database at `db` can be used: its `user_version` is
// ours, it holds no table but ours and SQLite's own, and every table of ours that exists has
// exactly our columns. SQLite errors (for
// example a file that is not a database) are returned as they are; a foreign layout gives
// an error naming what is wrong. `result_code` receives the extended code of a SQLite error.
Status check_schema_compatible(sqlite::Database& db, int* result_code);

}  // namespace velto
