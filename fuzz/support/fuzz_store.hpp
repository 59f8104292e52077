#pragma once
// The one store a fuzz target works on for the life of its process: a database in the
// target's scratch folder, opened once and emptied between inputs with a few deletes.

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "storage/sqlite_store.hpp"
#include "support/fuzz_support.hpp"

namespace velto::fuzz {

// Runs `sql` (fixed text, no parameters) on the store's connection inside its own transaction.
inline void run_sql(const LocalStore& store, const char* sql) {
  Status ran = store.with_connection([&](sqlite::Database& db) { return db.execute_batch(sql); });
  check(ran.has_value(), sql);
}

class FuzzStore {
 public:
  // `prepare` (when given) runs on a bare connection to the new file before the store opens it,
  // so a target can lay out tables of its own making; when the store refuses that file, a new
  // file of the store's own making is used.
  explicit FuzzStore(const char* prepare_sql = nullptr) {
    const std::filesystem::path path = scratch_folder() / "store" / "velto.db";
    if (prepare_sql != nullptr) {
      std::filesystem::create_directories(path.parent_path());
      sqlite3* raw = nullptr;
      check(sqlite3_open(path.c_str(), &raw) == SQLITE_OK, "open the bare file");
      check(sqlite3_exec(raw, prepare_sql, nullptr, nullptr, nullptr) == SQLITE_OK, prepare_sql);
      sqlite3_close(raw);
      if (auto prepared = open_store(path)) {
        store_.emplace(std::move(*prepared));
        return;
      }
      std::error_code ec;
      std::filesystem::remove_all(path.parent_path(), ec);
    }
    auto opened = open_store(path);
    if (!opened) std::fprintf(stderr, "open the fuzz store: %s\n", opened.error().full_text().c_str());
    check(opened.has_value(), "open the fuzz store");
    store_.emplace(std::move(*opened));
  }

  const LocalStore& store() const { return *store_; }

  // Empties every table: the plan, the confirmed versions, the outbox and the metadata.
  void reset() const {
    run_sql(*store_,
            "DELETE FROM entities; DELETE FROM sync_versions; DELETE FROM sync_outbox; DELETE FROM meta_kv;");
  }

 private:
  std::optional<LocalStore> store_;
};

}  // namespace velto::fuzz
