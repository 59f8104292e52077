#pragma once
// The local store: one SQLite connection behind one mutex, shared by every copy of the
// handle, and the key-value metadata kept beside the plan (sync cursor, device id). Long work
// that need not go through that connection (a read of the whole plan, a checkpoint) may use a
// short-lived connection of its own to the same file.
//
// Every store operation runs as one transaction (BEGIN IMMEDIATE ... COMMIT, rolled back
// on error) with the store's lock held. `LocalStore::transaction` groups several
// operations into one: operations called inside it, on the same thread, join it (each as
// a savepoint, so a failed inner operation leaves nothing behind), and the whole group
// commits or rolls back together.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/error.hpp"
#include "storage/sqlite_db.hpp"

namespace velto {

// The SQLite open flags of the store: read-write, create, URI names, no SQLite mutex.
inline constexpr int kStoreOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
inline constexpr int kStoreBusyTimeoutMs = 5000;
inline constexpr std::string_view kDatabaseFileName = "velto.db";

// Metadata keys.
inline constexpr std::string_view kMetaAppPrefs = "app_prefs";
inline constexpr std::string_view kMetaSyncCursor = "sync_cursor";
inline constexpr std::string_view kMetaDeviceId = "device_id";
inline constexpr std::string_view kMetaSeeded = "seeded_v1";
// The account whose plan the store holds (its records and queued changes): set by the sign-in
// that took the plan over, kept by sign-out; none for a plan that never belonged to an account.
inline constexpr std::string_view kMetaPlanAccount = "plan_account";
// The schedule this device owes the account (see owed_schedule.hpp); none when nothing is owed.
inline constexpr std::string_view kMetaScheduleOwed = "schedule_owed";
// A schedule went out beside a sync run, before a pull that may still change the blocks (see
// owed_schedule.hpp); none otherwise.
inline constexpr std::string_view kMetaScheduleSentBeforePull = "schedule_sent_before_pull";

// The error of an operation on a store that was closed (see `LocalStore::close`).
inline constexpr std::string_view kStoreClosedText = "the local store is closed";
// The error of a write that gave up waiting for the file another program holds (its cause is
// SQLite's own text).
inline constexpr std::string_view kStoreHeldText = "another program holds the store's file";
// Whether `error` is that of a write that met the file held by another program past its wait,
// rather than one refused for a reason of its own.
bool store_was_held(const Error& error);

// The rows of this connection's `entities` table that changed since the snapshot loader last
// took note: the row ids inserted, updated or deleted, as SQLite's pre-update hook reports
// them (which also reports rows deleted by REPLACE conflicts, and makes whole-table deletes go
// row by row). Kept so a reload can read the changed rows only; `overflow` says more rows
// changed than are kept.
struct EntityRowChanges {
  static constexpr std::size_t kMaxRows = 256;
  uint64_t connection_serial = 0;  // unique per connection within the process
  std::vector<int64_t> rows;       // capacity kMaxRows, reserved up front
  bool overflow = false;
};

class LocalStore {
 public:
  // The path the store was opened from.
  const std::filesystem::path& db_path() const { return db_path_; }

  // The change record of this connection. Only to be used inside `with_connection`.
  EntityRowChanges& entity_row_changes_locked() const;
  // Whether the running `with_connection` body is nested in an enclosing transaction
  // (whose later rollback could undo what the body read). Only inside `with_connection`.
  bool transaction_is_nested_locked() const;
  // The full name of the database file as SQLite opened it; empty when the store is no file.
  const std::string& file_name() const;

  // Runs `fn()` (returning Status or Result<T>) as one transaction: store operations it
  // calls on this thread join the transaction; an error (returned by `fn` or left by an
  // operation SQLite had to abort) rolls everything back. Other threads wait meanwhile.
  template <class F>
  auto transaction(F&& fn) const -> std::invoke_result_t<F&> {
    return with_connection([&](sqlite::Database&) { return fn(); });
  }

  // The same transaction, which waits at most `wait` (instead of the store's busy time) for a
  // file another program holds. Inside an enclosing transaction it simply joins it.
  template <class F>
  auto transaction_waiting(std::chrono::milliseconds wait, F&& fn) const -> std::invoke_result_t<F&> {
    const BusyWait scope(*this, wait);
    return with_connection([&](sqlite::Database&) { return fn(); });
  }

  // Runs `fn(connection)` as `with_connection` does, in a transaction that begins without
  // asking for the write lock, so it goes ahead while another program holds the file for
  // writing (the write-ahead log lets readers in). A write inside it fails when it cannot get
  // the lock within the busy time. Inside an enclosing transaction it simply joins it.
  template <class F>
  auto with_reading_connection(F&& fn) const -> std::invoke_result_t<F&, sqlite::Database&> {
    const ReadOnlyScope scope(*this);
    return with_connection(std::forward<F>(fn));
  }

  // A handle to the same store whose use can be ended apart from the others (see close); its
  // copies share that.
  LocalStore with_own_gate() const;
  // Ends the use of the store through this handle and its copies: waits for their operations
  // running now to end (at most the store's busy time, or a commit), and from then on each of
  // their operations fails with kStoreClosedText and opens no side connection. The file keeps
  // what the last commit wrote. For the end of whoever holds the handle (the window's state,
  // the program).
  void close() const;
  bool is_closed() const;
  // Ends the program's use of the store's file, on every handle: closes this handle's gate, waits
  // for the operation inside the store, then closes the connection, which moves the write-ahead
  // log into the file. Every later operation fails with kStoreClosedText. For the program's end.
  void shut_down() const;

  // Runs `fn(connection)` (returning Status or Result<T>) as one transaction with the
  // lock held. The building block of the store's operations.
  template <class F>
  auto with_connection(F&& fn) const -> std::invoke_result_t<F&, sqlite::Database&> {
    using R = std::invoke_result_t<F&, sqlite::Database&>;
    if constexpr (std::is_same_v<R, Status>) {
      return run_in_transaction(std::function<Status(sqlite::Database&)>(std::ref(fn)));
    } else {
      std::optional<typename R::value_type> out;
      Status status = run_in_transaction([&](sqlite::Database& db) -> Status {
        R r = fn(db);
        if (!r) return std::unexpected(std::move(r.error()));
        out.emplace(std::move(*r));
        return {};
      });
      if (!status) return std::unexpected(std::move(status.error()));
      return R(std::move(*out));
    }
  }

 private:
  struct Connection;
  friend Result<LocalStore> open_store(const std::filesystem::path& path);
  friend class CheckpointDeferral;
  friend Result<std::optional<sqlite::Database>> open_side_connection(const LocalStore& store, bool writable);
  LocalStore() = default;

  Status run_in_transaction(const std::function<Status(sqlite::Database&)>& body) const;

  // How the next outer transaction begun on this thread waits and locks (see above).
  class BusyWait {
   public:
    BusyWait(const LocalStore& store, std::chrono::milliseconds wait);
    ~BusyWait();
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

   private:
    std::optional<int> before_;
  };
  class ReadOnlyScope {
   public:
    explicit ReadOnlyScope(const LocalStore& store);
    ~ReadOnlyScope();
    ReadOnlyScope(const ReadOnlyScope&) = delete;
    ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

   private:
    bool before_;
  };

  struct Gate;

  std::filesystem::path db_path_;
  std::shared_ptr<Connection> connection_;
  std::shared_ptr<Gate> gate_;
};

// A connection of its own to the store's database file, for long work that must not hold the
// store: a read, which sees the file as it was when its transaction began while the store goes
// on writing (the write-ahead log allows that), or moving the log into the file. Read-only
// unless `writable`; it never creates the file. None when the store is no file on disk.
Result<std::optional<sqlite::Database>> open_side_connection(const LocalStore& store, bool writable);

// While one of these is held, the store's commits leave the write-ahead log as it is, where
// SQLite would otherwise move the log into the database file at the commit that grows it past
// about 1,000 pages (the mover's commit takes as long as copying the whole log). Its end moves
// the log into the file with a passive checkpoint on a connection of its own, so the store is
// not held meanwhile, and then lets commits move the log again: the log grows only while one
// is held. For one large write, not for long stretches of time.
class CheckpointDeferral {
 public:
  explicit CheckpointDeferral(LocalStore store);
  CheckpointDeferral(const CheckpointDeferral&) = delete;
  CheckpointDeferral& operator=(const CheckpointDeferral&) = delete;
  ~CheckpointDeferral();

 private:
  LocalStore store_;
};

// Moves what the write-ahead log holds into the database file as far as no reader still needs
// it, on a connection of its own: it neither holds the store nor waits for its writers.
Status checkpoint_beside(const LocalStore& store);

// Opens (creating folders and file when missing) the database at `path` and runs the
// schema batch. A file that cannot be opened, a read-only file or one written by a newer
// version fails with "failed to open SQLite DB at <path>"; a file that is not a database
// fails with SQLite's own error; a folder that cannot be made fails with the I/O error.
// Nothing existing is changed on failure.
Result<LocalStore> open_store(const std::filesystem::path& path);
// The store at "velto.db" in the data folder.
Result<LocalStore> open_default_store();

// The value stored under `key`, or none. A value that is not UTF-8 text counts as none.
Result<std::optional<std::string>> meta_get(const LocalStore& store, std::string_view key);
// Stores `value` under `key`, replacing any earlier value.
Status meta_set(const LocalStore& store, std::string_view key, std::string_view value);

// The pull cursor: the stored decimal int64 text, or 0 when none is stored or the text
// is not exactly an optional sign and digits within the int64 range.
Result<int64_t> get_sync_cursor(const LocalStore& store);
Status set_sync_cursor(const LocalStore& store, int64_t cursor);

// The device id ("win-" and a version-7 UUID), made and stored on first use; a stored
// value that is blank (Unicode white space only) is replaced. Read and write are atomic.
Result<std::string> get_or_create_device_id(const LocalStore& store);

// Empties the plan, the confirmed versions, the outbox and the schedule owed to the account;
// the cursor goes back to "0" and the starter content counts as settled. Preferences and device
// id stay.
Status reset_local_data(const LocalStore& store);

}  // namespace velto
