#include "storage/sqlite_store.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>

#include "core/uuid.hpp"
#include "records/sync_records.hpp"
#include "storage/data_dir.hpp"
#include "storage/schema.hpp"
#include "storage/utf8_text.hpp"

namespace velto {

// The one connection shared by every copy of a LocalStore. The mutex is recursive so
// that operations called inside `LocalStore::transaction` on the owning thread join the
// open transaction.
struct LocalStore::Connection {
  std::recursive_mutex mutex;
  EntityRowChanges changes;  // declared before `db`, so it outlives the connection's hook
  sqlite::Database db;
  int depth = 0;                     // transactions open on this connection (outer + savepoints)
  std::string file_name;             // sqlite3_db_filename of the main database
  int checkpoint_deferrals = 0;      // CheckpointDeferral objects alive
  int auto_checkpoint_pages = 0;     // the connection's setting before the first of them
  std::optional<Error> abort_error;  // set when SQLite rolled the outer transaction back
  bool shut = false;                 // the connection is closed (LocalStore::shut_down)

  Status run_outer(const std::function<Status(sqlite::Database&)>& body);
  Status run_nested(const std::function<Status(sqlite::Database&)>& body);
  void rollback_if_open() {
    if (db.in_transaction()) (void)db.execute_batch("ROLLBACK");
  }
};

namespace {

// How the next outer transaction of this thread waits for a held file and whether it asks for
// the write lock up front (set by LocalStore::BusyWait and LocalStore::ReadOnlyScope).
thread_local std::optional<int> t_busy_wait_ms;
thread_local bool t_read_only = false;

// The connection's busy time as set now.
int busy_timeout_ms(sqlite::Database& db) {
  auto stmt = db.prepare("PRAGMA busy_timeout");
  if (stmt && stmt->step().value_or(false)) return static_cast<int>(stmt->column_int64(0));
  return kStoreBusyTimeoutMs;
}

// A failed BEGIN or COMMIT: told apart when another program held the file past the wait.
Status held_or(sqlite::Database& db, Status failed) {
  if ((db.last_result_code() & 0xff) != SQLITE_BUSY) return failed;
  return fail(std::string(kStoreHeldText), std::move(failed.error()));
}

}  // namespace

bool store_was_held(const Error& error) { return error.text() == kStoreHeldText; }

LocalStore::BusyWait::BusyWait(const LocalStore&, std::chrono::milliseconds wait) : before_(t_busy_wait_ms) {
  const auto ms = static_cast<int>(std::clamp<int64_t>(wait.count(), 0, kStoreBusyTimeoutMs));
  t_busy_wait_ms = before_ ? std::min(*before_, ms) : ms;
}
LocalStore::BusyWait::~BusyWait() { t_busy_wait_ms = before_; }

LocalStore::ReadOnlyScope::ReadOnlyScope(const LocalStore&) : before_(t_read_only) { t_read_only = true; }
LocalStore::ReadOnlyScope::~ReadOnlyScope() { t_read_only = before_; }

// The handles whose use ends together, and their operations running now.
struct LocalStore::Gate {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
  bool closed = false;
};

Status LocalStore::Connection::run_outer(const std::function<Status(sqlite::Database&)>& body) {
  // A shorter wait asked for this transaction holds while it runs; the connection's own comes
  // back after it.
  std::optional<int> restore;
  if (t_busy_wait_ms) {
    const int usual = busy_timeout_ms(db);
    if (*t_busy_wait_ms < usual) {
      restore = usual;
      sqlite3_busy_timeout(db.handle(), *t_busy_wait_ms);
    }
  }
  struct Restore {
    sqlite::Database& db;
    std::optional<int> ms;
    ~Restore() {
      if (ms) sqlite3_busy_timeout(db.handle(), *ms);
    }
  } restore_after{db, restore};
  if (auto begin = db.execute_batch(t_read_only ? "BEGIN" : "BEGIN IMMEDIATE"); !begin)
    return held_or(db, begin);
  depth = 1;
  abort_error.reset();
  Status status;
  try {
    status = body(db);
  } catch (...) {
    depth = 0;
    rollback_if_open();
    throw;
  }
  depth = 0;
  if (status && abort_error) status = std::unexpected(*abort_error);
  abort_error.reset();
  if (!status) {
    rollback_if_open();
    return status;
  }
  if (!db.in_transaction()) return fail("the transaction ended before it could be committed");
  if (auto commit = db.execute_batch("COMMIT"); !commit) {
    commit = held_or(db, commit);
    rollback_if_open();
    return commit;
  }
  return {};
}

Status LocalStore::Connection::run_nested(const std::function<Status(sqlite::Database&)>& body) {
  if (!abort_error && !db.in_transaction())
    abort_error = Error("the transaction was rolled back after a failure");
  if (abort_error) return std::unexpected(*abort_error);
  if (auto sp = db.execute_batch("SAVEPOINT velto_step"); !sp) return sp;
  ++depth;
  Status status;
  try {
    status = body(db);
  } catch (...) {
    --depth;
    if (db.in_transaction()) {
      (void)db.execute_batch("ROLLBACK TO velto_step");
      (void)db.execute_batch("RELEASE velto_step");
    }
    throw;
  }
  --depth;
  if (!db.in_transaction()) {
    // SQLite gave up the whole transaction (disk full, I/O error, ...): nothing more may
    // run in it, and the outer transaction must fail.
    abort_error = status ? Error("the transaction was rolled back after a failure") : status.error();
    return std::unexpected(*abort_error);
  }
  if (!status) {
    (void)db.execute_batch("ROLLBACK TO velto_step");
    (void)db.execute_batch("RELEASE velto_step");
    return status;
  }
  return db.execute_batch("RELEASE velto_step");
}

EntityRowChanges& LocalStore::entity_row_changes_locked() const { return connection_->changes; }
bool LocalStore::transaction_is_nested_locked() const { return connection_->depth > 1; }
const std::string& LocalStore::file_name() const { return connection_->file_name; }

Status LocalStore::run_in_transaction(const std::function<Status(sqlite::Database&)>& body) const {
  Connection& c = *connection_;
  std::lock_guard lock(c.mutex);
  if (c.shut) return fail(std::string(kStoreClosedText));
  // Asked once the connection is this thread's: a close waits for the operations inside, not
  // for those still waiting their turn, which find the gate closed when it comes.
  Gate& gate = *gate_;
  {
    std::lock_guard gate_lock(gate.mutex);
    if (gate.closed) return fail(std::string(kStoreClosedText));
    ++gate.running;
  }
  struct Leave {
    Gate& gate;
    ~Leave() {
      std::lock_guard gate_lock(gate.mutex);
      if (--gate.running == 0) gate.idle.notify_all();
    }
  } leave{gate};
  if (c.depth == 0) return c.run_outer(body);
  return c.run_nested(body);
}

LocalStore LocalStore::with_own_gate() const {
  LocalStore copy = *this;
  copy.gate_ = std::make_shared<Gate>();
  return copy;
}

void LocalStore::close() const {
  if (!gate_) return;  // moved from
  Gate& gate = *gate_;
  std::unique_lock lock(gate.mutex);
  gate.closed = true;
  gate.idle.wait(lock, [&] { return gate.running == 0; });
}

void LocalStore::shut_down() const {
  close();
  Connection& c = *connection_;
  std::lock_guard lock(c.mutex);
  if (c.shut || c.depth != 0) return;
  c.shut = true;
  c.db = sqlite::Database();
}

bool LocalStore::is_closed() const {
  if (!gate_) return true;  // moved from
  Gate& gate = *gate_;
  std::lock_guard lock(gate.mutex);
  return gate.closed;
}

namespace {

// The path as shown to people: bytes that are not UTF-8 become U+FFFD, so the message
// stays text even for a name that is not valid Unicode.
std::string open_context(const std::filesystem::path& path) {
  return "failed to open SQLite DB at " + make_valid_utf8(path.string());
}

// Errors met while first reading the file that mean it could not be opened at all (as
// opposed to a file that opened and is not a database).
bool is_open_failure(int extended_code) {
  switch (sqlite::primary_code(extended_code)) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_AUTH:
      return true;
    default:
      return false;
  }
}

// Runs the layout check on `db` and gives the error as start-up shows it: a file that
// cannot be read at all, or one this version must not write to, under the open context; a
// file that is not a database (or is damaged) with SQLite's own error. `result_code` receives
// the extended code of a SQLite error.
Status judge_schema(sqlite::Database& db, const std::filesystem::path& path, int* result_code = nullptr) {
  int code = SQLITE_OK;
  auto ok = check_schema_compatible(db, &code);
  if (result_code != nullptr) *result_code = code;
  if (ok) return {};
  if (code == SQLITE_OK || is_open_failure(code)) return fail(open_context(path), ok.error());
  return std::unexpected(ok.error());
}

// `path` as an SQLite URI ("file:" and the path with every byte that could end it or start
// a parameter escaped), for opening it with parameters.
std::string file_uri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // An absolute path goes after an empty authority ("file:///..."), so that a path starting
  // with two slashes is not read as a host name.
  std::string out = !path.empty() && path[0] == '/' ? "file://" : "file:";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// Looks at a database file that is already there, on a connection that cannot write: a
// database this version must not use is refused before any connection that could write
// (and so recover, roll back or checkpoint a leftover log) is opened. With a -wal beside the
// file the committed pages in it count, so the log is read read-only (SQLite may build its
// shared-memory index, which holds no data); without one (nor a rollback journal) the file
// alone is the database and is read as it is, so that no -wal or -shm file appears beside it.
Status inspect_existing_database(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return {};  // made or refused by the open
  const std::string path_text = path.string();
  const bool has_log = std::filesystem::exists(path_text + "-wal", ec) && !ec;
  const bool has_journal = std::filesystem::exists(path_text + "-journal", ec) && !ec;

  constexpr int kReadOnlyFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const std::string name = file_uri(path_text) + (has_log || has_journal ? "" : "?immutable=1");
  auto db = sqlite::Database::open(name, kReadOnlyFlags);
  if (!db) return fail(open_context(path), db.error());
  sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db->handle(), kStoreBusyTimeoutMs);

  int code = SQLITE_OK;
  auto judged = judge_schema(*db, path, &code);
  // An interrupted transaction of a file in rollback-journal mode (never one of ours, which
  // keeps a write-ahead log) must be rolled back before the file can be read; the connection
  // that writes does that and then checks again.
  if (!judged && code == SQLITE_READONLY_ROLLBACK) return {};
  return judged;
}

std::atomic<uint64_t> g_connection_serial{0};

// SQLite's own default for `wal_autocheckpoint`.
constexpr int kSqliteDefaultAutoCheckpointPages = 1000;

void note_row(EntityRowChanges& changes, sqlite3_int64 rowid) {
  if (changes.rows.size() < changes.rows.capacity()) {
    changes.rows.push_back(rowid);
  } else {
    changes.overflow = true;
  }
}

// Runs inside SQLite before every row a statement of the connection inserts, updates or
// deletes (rows deleted by REPLACE conflicts included); it must not allocate (the row list was
// reserved) nor touch the connection.
void note_row_change(void* arg, sqlite3*, int op, const char* database, const char* table,
                     sqlite3_int64 old_rowid, sqlite3_int64 new_rowid) {
  if (std::strcmp(database, "main") != 0 || std::strcmp(table, "entities") != 0) return;
  auto& changes = *static_cast<EntityRowChanges*>(arg);
  if (op != SQLITE_INSERT) note_row(changes, old_rowid);
  if (op != SQLITE_DELETE && (op == SQLITE_INSERT || new_rowid != old_rowid)) note_row(changes, new_rowid);
}

}  // namespace

Result<LocalStore> open_store(const std::filesystem::path& path) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      return fail("cannot create the folder " + make_valid_utf8(path.parent_path().string()),
                  Error(ec.message()));
    }
  }

  const std::string path_text = path.string();
  if (path_text.find('\0') != std::string::npos)
    return fail(open_context(path), Error("path holds a NUL character"));
  if (!is_valid_utf8(path_text)) return fail(open_context(path), Error("path is not valid Unicode"));

  // A file that is there is judged before anything may write to it.
  if (auto judged = inspect_existing_database(path); !judged) return std::unexpected(judged.error());

  auto db = sqlite::Database::open(path_text, kStoreOpenFlags);
  if (!db) return fail(open_context(path), db.error());
  sqlite3_busy_timeout(db->handle(), kStoreBusyTimeoutMs);
  if (db->read_only()) {
    return fail(open_context(path), Error("the database file is read-only; nothing was written"));
  }

  // The same check again on the connection that will write (the file may have changed since,
  // or held an interrupted transaction the read-only look could not see past). Until it
  // passes, closing this connection must not move the write-ahead log into the file.
  sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (auto ok = judge_schema(*db, path); !ok) return std::unexpected(ok.error());
  sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  if (auto batch = db->execute_batch(kSchemaBatch); !batch) return std::unexpected(batch.error());
  if (auto limit = db->execute_batch(kJournalSizeLimit); !limit) return std::unexpected(limit.error());

  LocalStore store;
  store.db_path_ = path;
  store.connection_ = std::make_shared<LocalStore::Connection>();
  store.gate_ = std::make_shared<LocalStore::Gate>();
  store.connection_->db = std::move(*db);
  // A reload reads only the rows that changed, so the page cache need not hold the whole
  // plan: a cache that did would keep every page of the first load in memory for the life
  // of the program. Reading every row again (rare) takes its pages from the system's cache.
  (void)store.connection_->db.execute_batch("PRAGMA cache_size = -2048");  // KiB
  EntityRowChanges& changes = store.connection_->changes;
  changes.connection_serial = ++g_connection_serial;
  changes.rows.reserve(EntityRowChanges::kMaxRows);
  sqlite3_preupdate_hook(store.connection_->db.handle(), note_row_change, &changes);
  const char* file = sqlite3_db_filename(store.connection_->db.handle(), "main");
  store.connection_->file_name = file != nullptr ? file : "";
  return store;
}

Result<std::optional<sqlite::Database>> open_side_connection(const LocalStore& store, bool writable) {
  if (store.is_closed()) return fail(std::string(kStoreClosedText));
  {
    std::lock_guard lock(store.connection_->mutex);
    if (store.connection_->shut) return fail(std::string(kStoreClosedText));
  }
  const std::string& file = store.file_name();
  if (file.empty()) return std::optional<sqlite::Database>();
  const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
  auto db = sqlite::Database::open(file, flags);
  if (!db) return std::unexpected(db.error());
  sqlite3_busy_timeout(db->handle(), kStoreBusyTimeoutMs);
  // The store's connection is the one that moves the log into the file when it closes.
  sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // A long read goes through the file once; the system's cache keeps its pages.
  if (auto small = db->execute_batch("PRAGMA cache_size = -2048"); !small)
    return std::unexpected(small.error());
  // A connection that writes cuts the log as the store's own does.
  if (writable) {
    if (auto limit = db->execute_batch(kJournalSizeLimit); !limit) return std::unexpected(limit.error());
  }
  return std::optional<sqlite::Database>(std::move(*db));
}

Status checkpoint_beside(const LocalStore& store) {
  auto side = open_side_connection(store, true);
  if (!side) return std::unexpected(side.error());
  if (!*side) return {};
  sqlite::Database& db = **side;
  if (sqlite3_wal_checkpoint_v2(db.handle(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) !=
      SQLITE_OK)
    return std::unexpected(db.last_error());
  return {};
}

CheckpointDeferral::CheckpointDeferral(LocalStore store) : store_(std::move(store)) {
  LocalStore::Connection& c = *store_.connection_;
  std::lock_guard lock(c.mutex);
  if (c.shut) return;
  if (c.checkpoint_deferrals++ == 0) {
    // Called with 0 the setting is turned off; the call returns nothing, so the value in force
    // is read first.
    c.auto_checkpoint_pages = kSqliteDefaultAutoCheckpointPages;
    if (auto stmt = c.db.prepare("PRAGMA wal_autocheckpoint"); stmt && stmt->step().value_or(false))
      c.auto_checkpoint_pages = static_cast<int>(stmt->column_int64(0));
    sqlite3_wal_autocheckpoint(c.db.handle(), 0);
  }
}

CheckpointDeferral::~CheckpointDeferral() {
  // A checkpoint that fails or stops short leaves the rest to the next commit's.
  (void)checkpoint_beside(store_);
  LocalStore::Connection& c = *store_.connection_;
  std::lock_guard lock(c.mutex);
  if (c.shut) return;
  if (--c.checkpoint_deferrals == 0) sqlite3_wal_autocheckpoint(c.db.handle(), c.auto_checkpoint_pages);
}

Result<LocalStore> open_default_store() { return open_store(app_data_dir() / kDatabaseFileName); }

Result<std::optional<std::string>> meta_get(const LocalStore& store, std::string_view key) {
  return store.with_connection([&](sqlite::Database& db) -> Result<std::optional<std::string>> {
    auto stmt = db.prepare("SELECT value FROM meta_kv WHERE key = ?1");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto b = stmt->bind_all(key); !b) return std::unexpected(b.error());
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<std::string>();
    auto text = stmt->column_text(0);
    if (!text || !is_valid_utf8(*text)) return std::optional<std::string>();
    return std::optional<std::string>(std::string(*text));
  });
}

Status meta_set(const LocalStore& store, std::string_view key, std::string_view value) {
  return store.with_connection([&](sqlite::Database& db) -> Status {
    return db.execute("INSERT OR REPLACE INTO meta_kv (key, value) VALUES (?1, ?2)", key, value);
  });
}

Result<int64_t> get_sync_cursor(const LocalStore& store) {
  auto value = meta_get(store, kMetaSyncCursor);
  if (!value) return std::unexpected(value.error());
  if (!*value) return 0;
  // The stored text reads like a pulled cursor; anything else counts as 0.
  return parse_sync_cursor(**value).value_or(0);
}

Status set_sync_cursor(const LocalStore& store, int64_t cursor) {
  return meta_set(store, kMetaSyncCursor, std::to_string(cursor));
}

Result<std::string> get_or_create_device_id(const LocalStore& store) {
  return store.transaction([&]() -> Result<std::string> {
    auto stored = meta_get(store, kMetaDeviceId);
    if (!stored) return std::unexpected(stored.error());
    if (*stored && !is_unicode_blank(**stored)) return **stored;
    std::string id = "win-" + new_uuid_v7();
    if (auto w = meta_set(store, kMetaDeviceId, id); !w) return std::unexpected(w.error());
    return id;
  });
}

Status reset_local_data(const LocalStore& store) {
  return store.with_connection([](sqlite::Database& db) -> Status {
    return db.execute_batch(
        "DELETE FROM entities;\n"
        "DELETE FROM sync_versions;\n"
        "DELETE FROM sync_outbox;\n"
        "INSERT OR REPLACE INTO meta_kv (key, value) VALUES ('sync_cursor', '0');\n"
        "INSERT OR REPLACE INTO meta_kv (key, value) VALUES ('seeded_v1', '1');\n"
        "DELETE FROM meta_kv WHERE key IN ('schedule_owed', 'schedule_sent_before_pull');\n");
  });
}

}  // namespace velto
