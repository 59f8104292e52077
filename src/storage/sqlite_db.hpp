#pragma once
// A thin layer over the SQLite C interface: one owned connection, prepared statements
// with positional parameters, and typed column reads. SQL texts are fixed strings of
// the program; values always travel as bound parameters.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.hpp"

namespace velto::sqlite {

class Database;

// One prepared statement. Parameters are numbered from 1 (?1, ?2, ...), columns from 0.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Status bind(int index, int64_t value);
  Status bind(int index, std::string_view text);
  Status bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Status bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Status bind(int index, std::nullptr_t) { return bind_null(index); }
  Status bind_null(int index);

  // Binds the arguments to ?1, ?2, ... in order.
  template <class... Args>
  Status bind_all(const Args&... args) {
    int index = 0;
    Status status;
    ((status = status ? bind(++index, args) : status), ...);
    return status;
  }

  // Runs to the next row: true when a row is ready, false when the statement is done.
  Result<bool> step();
  // Runs the statement to its end, ignoring any rows.
  Status run();

  int column_count() const { return sqlite3_column_count(stmt_); }
  int column_type(int column) const;  // SQLITE_INTEGER, SQLITE_TEXT, SQLITE_NULL, ...
  int64_t column_int64(int column) const;
  // The column's bytes when it is stored as text, else none. Valid until the next step.
  std::optional<std::string_view> column_text(int column) const;

 private:
  friend class Database;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// One owned connection. Not thread-safe by itself: the caller serialises all use.
class Database {
 public:
  Database() = default;
  Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Opens `path` with the given SQLite open flags. On failure the error holds SQLite's
  // message and `result_code` (when given) its extended result code.
  static Result<Database> open(const std::string& path, int flags, int* result_code = nullptr);

  Result<Statement> prepare(std::string_view sql);
  // Runs every statement of a fixed SQL text in order; rows are ignored.
  Status execute_batch(std::string_view sql);
  // Runs one statement that takes the given parameters and returns no rows of interest.
  template <class... Args>
  Status execute(std::string_view sql, const Args&... args) {
    auto stmt = prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto b = stmt->bind_all(args...); !b) return b;
    return stmt->run();
  }

  // The error for the connection's last failure.
  Error last_error() const;
  int last_result_code() const;  // extended code
  bool in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }
  bool read_only() const { return db_ != nullptr && sqlite3_db_readonly(db_, "main") == 1; }
  sqlite3* handle() const { return db_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// The primary result code of an extended one (SQLITE_IOERR for SQLITE_IOERR_WRITE, ...).
inline int primary_code(int extended) { return extended & 0xFF; }

}  // namespace velto::sqlite
