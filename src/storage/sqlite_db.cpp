/*
 * RAII wrappers around SQLite handles. A Database owns one connection, and each Statement it
 * prepares keeps that raw connection pointer so its failures can report the connection's message.
 * Every SQLite failure becomes an Error, and no failure code escapes unconverted. execute_batch
 * runs a multi-statement text one statement at a time, finalizing each before the next.
 */
#include "storage/sqlite_db.hpp"

#include <climits>

namespace velto::sqlite {
namespace {

// The connection's message describes the latest failure in detail. With no connection, as after a
// failed open that left none, the generic text for the code is used.
Error error_of(sqlite3* db, int rc) {
  if (db != nullptr) return Error(sqlite3_errmsg(db));
  return Error(sqlite3_errstr(rc));
}

}  // namespace

// The self-check keeps a self-move from finalizing the handle it would then keep. The source is
// left null, so its destructor finalizes nothing.
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Status Statement::bind(int index, int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value));
  if (rc != SQLITE_OK) return std::unexpected(error_of(db_, rc));
  return {};
}

Status Statement::bind(int index, std::string_view text) {
  // SQLite takes the length as an int, so a longer text would wrap.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return fail("string or blob too big");
  // An empty view may have no data pointer; SQLite reads a null pointer as NULL, so
  // give it a real empty string instead.
  const char* data = text.data() != nullptr ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view may end once bind returns.
  int rc = sqlite3_bind_text(stmt_, index, data, static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) return std::unexpected(error_of(db_, rc));
  return {};
}

Status Statement::bind_null(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) return std::unexpected(error_of(db_, rc));
  return {};
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The error is captured first, and the reset then rewinds the statement so it can be stepped
  // again.
  Error e = error_of(db_, rc);
  sqlite3_reset(stmt_);
  return std::unexpected(std::move(e));
}

Status Statement::run() {
  for (;;) {
    auto r = step();
    if (!r) return std::unexpected(r.error());
    if (!*r) return {};
  }
}

int Statement::column_type(int column) const { return sqlite3_column_type(stmt_, column); }

int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::optional<std::string_view> Statement::column_text(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return std::nullopt;
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  if (p == nullptr) return std::nullopt;  // out of memory while converting
  // The length is read after the text so it measures the same UTF-8 form.
  int n = sqlite3_column_bytes(stmt_, column);
  return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Database::~Database() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

Result<Database> Database::open(const std::string& path, int flags, int* result_code) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // Open may allocate a handle even when it fails. That handle holds the extended code, and it
    // must still be closed.
    if (result_code != nullptr) *result_code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    Error e = error_of(db, rc);
    sqlite3_close_v2(db);
    return std::unexpected(std::move(e));
  }
  // Extended codes make step errors and last_result_code distinguish cases such as
  // SQLITE_IOERR_WRITE, which primary_code reduces.
  sqlite3_extended_result_codes(db, 1);
  return Database(db);
}

Result<Statement> Database::prepare(std::string_view sql) {
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return fail("SQL text too long");
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    Error e = error_of(db_, rc);
    sqlite3_finalize(stmt);
    return std::unexpected(std::move(e));
  }
  return Statement(db_, stmt);
}

Status Database::execute_batch(std::string_view sql) {
  const char* p = sql.data();
  const char* end = sql.data() + sql.size();
  while (p < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // The tail points just past the compiled statement. For "A; B;", A runs first, then the loop
    // resumes at " B;".
    int rc = sqlite3_prepare_v2(db_, p, static_cast<int>(end - p), &raw, &tail);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(raw);
      return std::unexpected(error_of(db_, rc));
    }
    if (raw == nullptr) break;  // only white space or comments remain
    Statement stmt(db_, raw);
    if (auto r = stmt.run(); !r) return r;
    p = tail;
  }
  return {};
}

Error Database::last_error() const {
  // With no connection, the text for SQLITE_MISUSE is reported.
  return error_of(db_, db_ != nullptr ? sqlite3_errcode(db_) : SQLITE_MISUSE);
}

int Database::last_result_code() const {
  return db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
}

}  // namespace velto::sqlite
