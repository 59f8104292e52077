#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <csignal>
#include <regex>

#include "storage/entity_rows.hpp"
#include "storage/schema.hpp"
#include "store_fixture.hpp"

namespace velto {
namespace {

using namespace velto::testing;

std::string collapse_space(std::string s) { return std::regex_replace(s, std::regex("\\s+"), " "); }

// Opens a database file with plain SQLite (no store), for fixtures the store must refuse.
void make_raw_database(const fs::path& path, std::string_view sql) {
  auto db = sqlite::Database::open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db.has_value());
  auto s = db->execute_batch(sql);
  ASSERT_TRUE(s.has_value()) << s.error().full_text();
}

// Drops every capability so that file permissions bind even when the tests run as root.
void drop_capabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  syscall(SYS_capset, &header, data);
}

bool has_open_context(const Error& e, const fs::path& path) {
  return e.text() == "failed to open SQLite DB at " + path.string();
}

TEST(OpenStore, FreshPathGetsExactlyTheSchemaAndPragmas) {
  TempDir tmp;
  const fs::path path = tmp.path() / "a" / "b" / "velto.db";
  auto store = open_store(path);
  ASSERT_TRUE(store.has_value()) << store.error().full_text();
  EXPECT_EQ(store->db_path(), path);

  auto objects = query(*store, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
  std::vector<std::vector<std::string>> expected = {
      {"index", "idx_entities_type", "entities",
       "CREATE INDEX idx_entities_type ON entities(entity_type, updated_at DESC)"},
      {"index", "idx_outbox_created", "sync_outbox",
       "CREATE INDEX idx_outbox_created ON sync_outbox(created_at ASC)"},
      {"index", "idx_outbox_entity", "sync_outbox",
       "CREATE INDEX idx_outbox_entity ON sync_outbox(entity_type, entity_id)"},
      {"index", "sqlite_autoindex_entities_1", "entities", "NULL"},
      {"index", "sqlite_autoindex_meta_kv_1", "meta_kv", "NULL"},
      {"index", "sqlite_autoindex_sync_outbox_1", "sync_outbox", "NULL"},
      {"index", "sqlite_autoindex_sync_versions_1", "sync_versions", "NULL"},
      {"table", "entities", "entities",
       "CREATE TABLE entities ( entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, payload_json TEXT NOT "
       "NULL, "
       "version INTEGER NOT NULL DEFAULT 1, updated_at INTEGER NOT NULL, PRIMARY KEY (entity_type, "
       "entity_id) )"},
      {"table", "meta_kv", "meta_kv",
       "CREATE TABLE meta_kv ( key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL )"},
      {"table", "sync_outbox", "sync_outbox",
       "CREATE TABLE sync_outbox ( op_id TEXT PRIMARY KEY NOT NULL, entity_type TEXT NOT NULL, entity_id "
       "TEXT NOT "
       "NULL, operation TEXT NOT NULL, base_version INTEGER NOT NULL DEFAULT 0, payload_json TEXT NOT NULL, "
       "created_at INTEGER NOT NULL )"},
      {"table", "sync_versions", "sync_versions",
       "CREATE TABLE sync_versions ( entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, version INTEGER NOT "
       "NULL "
       "DEFAULT 0, PRIMARY KEY (entity_type, entity_id) )"},
  };
  for (auto& row : objects) row[3] = collapse_space(row[3]);
  EXPECT_EQ(objects, expected);

  EXPECT_EQ(single(*store, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(single(*store, "PRAGMA synchronous"), "1");  // NORMAL
  EXPECT_EQ(single(*store, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(single(*store, "PRAGMA busy_timeout"), "5000");
  EXPECT_EQ(single(*store, "PRAGMA user_version"), "0");
  EXPECT_EQ(kStoreOpenFlags, 0x8046);
}

TEST(OpenStore, ReopeningKeepsEveryRowAndChangesNothing) {
  TempDir tmp;
  const fs::path path = tmp.path() / "velto.db";
  {
    auto store = open_store(path);
    ASSERT_TRUE(store.has_value());
    ASSERT_TRUE(meta_set(*store, "k", "v").has_value());
    ASSERT_TRUE(
        upsert_entity(*store, "goals", "g1", JsonValue::parse(R"({"id":"g1"})"), 2, 5, true).has_value());
  }
  auto again = open_store(path);
  ASSERT_TRUE(again.has_value()) << again.error().full_text();
  EXPECT_EQ(single(*again, "SELECT value FROM meta_kv WHERE key = 'k'"), "v");
  EXPECT_EQ(query(*again, "SELECT entity_id, payload_json, version FROM entities"),
            (std::vector<std::vector<std::string>>{{"g1", R"({"id":"g1"})", "2"}}));
  EXPECT_EQ(single(*again, "SELECT COUNT(*) FROM sync_outbox"), "1");
  EXPECT_EQ(single(*again, "SELECT COUNT(*) FROM sqlite_master"), "11");
}

TEST(OpenStore, RefusesWhatItCannotSafelyWriteAndLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    std::string sql;  // makes the file with plain SQLite; empty: write `bytes`
    std::string bytes;
    bool context_expected;  // "failed to open SQLite DB at ..." or SQLite's own error
    std::string detail;     // part of the full error text
  };
  const Case cases[] = {
      {"not a database", "", std::string(4096, 'x'), false, "file is not a database"},
      {"newer format",
       "PRAGMA user_version = 3; CREATE TABLE entities (a, b); INSERT INTO entities VALUES (1, 2);", "", true,
       "newer version"},
      {"foreign table layout",
       "CREATE TABLE entities (entity_type TEXT, entity_id TEXT, payload_json TEXT, version INTEGER, "
       "updated_at INTEGER, owner TEXT); INSERT INTO entities VALUES ('goals', 'g', '{}', 1, 1, 'x');",
       "", true, "table entities"},
      // Another program's file: its own tables, format 0, nothing of ours.
      {"another program's file",
       "CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT); CREATE TABLE notes (body TEXT);"
       "INSERT INTO contacts (name) VALUES ('Sara'); INSERT INTO notes VALUES ('call back');",
       "", true, "not Velto's (contacts)"},
      // Our four tables, and one more that another program added.
      {"our tables beside another program's",
       std::string(kSchemaBatch) + "CREATE TABLE Entities_Archive (x); INSERT INTO Entities_Archive VALUES (1);",
       "", true, "not Velto's (Entities_Archive)"},
      // A table name is shown on one line and cut short.
      {"another program's table with a long name",
       "CREATE TABLE \"line\nbreak" + std::string(300, 'n') + "\" (x);", "", true,
       "not Velto's (line?break" + std::string(50, 'n') + "…)"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const fs::path path = tmp.path() / "velto.db";
    if (c.sql.empty()) {
      std::ofstream(path, std::ios::binary) << c.bytes;
    } else {
      make_raw_database(path, c.sql);
    }
    const std::string before = read_file_bytes(path);
    auto store = open_store(path);
    ASSERT_FALSE(store.has_value()) << c.name;
    EXPECT_EQ(has_open_context(store.error(), path), c.context_expected)
        << c.name << ": " << store.error().full_text();
    EXPECT_NE(store.error().full_text().find(c.detail), std::string::npos)
        << c.name << ": " << store.error().full_text();
    EXPECT_EQ(read_file_bytes(path), before) << c.name << ": file changed";
    EXPECT_FALSE(fs::exists(path.string() + "-wal")) << c.name;
    EXPECT_FALSE(fs::exists(path.string() + "-journal")) << c.name;
  }
}

// SQLite's own tables (statistics, AUTOINCREMENT counters) may sit beside ours.
TEST(OpenStore, SqlitesOwnTablesBesideOursAreAccepted) {
  TempDir tmp;
  const fs::path path = tmp.path() / "velto.db";
  {
    auto store = open_store(path);
    ASSERT_TRUE(store.has_value());
    ASSERT_TRUE(upsert_entity(*store, "goals", "g1", JsonValue::parse(R"({"id":"g1"})"), 1, 1, false));
    exec(*store, "ANALYZE");
    ASSERT_EQ(single(*store, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'"), "1");
  }
  auto again = open_store(path);
  ASSERT_TRUE(again.has_value()) << again.error().full_text();
  EXPECT_EQ(single(*again, "SELECT entity_id FROM entities"), "g1");
}

// A database a killed program left with committed pages still in its write-ahead log: what
// the log says counts, and a refusal leaves both files exactly as they were (no recovery
// written back, no checkpoint, the log not deleted).
TEST(OpenStore, RefusalWithALeftoverLogKeepsTheFileAndItsLogByteForByte) {
  struct Case {
    const char* name;
    bool ours_first;  // the file was one of ours before the change in the log
    const char* sql;  // run by the program that is killed
    const char* detail;
  };
  const Case cases[] = {
      {"marked by a later version", true, "PRAGMA user_version = 7;", "newer version"},
      {"another program's table", true, "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('x');",
       "not Velto's (contacts)"},
      {"a column this version does not know", true,
       "ALTER TABLE entities ADD COLUMN owner TEXT; UPDATE entities SET owner = 'o';", "table entities"},
      {"another program's file", false,
       "PRAGMA journal_mode = WAL; CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');",
       "not Velto's (notes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const fs::path path = tmp.path() / "velto.db";
    const fs::path log = path.string() + "-wal";
    if (c.ours_first) {
      auto store = open_store(path);
      ASSERT_TRUE(store.has_value());
      ASSERT_TRUE(upsert_entity(*store, "goals", "g1", JsonValue::parse(R"({"id":"g1"})"), 1, 1, false));
    }
    // The writer commits, then dies without closing its connection.
    const int status = run_in_child([&] {
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return 1;
      if (sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
      _exit(0);
    });
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(fs::exists(log));
    ASSERT_GT(fs::file_size(log), 0u);
    const std::string file_before = read_file_bytes(path);
    const std::string log_before = read_file_bytes(log);

    auto store = open_store(path);
    ASSERT_FALSE(store.has_value());
    EXPECT_TRUE(has_open_context(store.error(), path)) << store.error().full_text();
    EXPECT_NE(store.error().full_text().find(c.detail), std::string::npos) << store.error().full_text();
    ASSERT_TRUE(fs::exists(log)) << "the log was checkpointed away";
    EXPECT_EQ(read_file_bytes(path), file_before) << "the file changed";
    EXPECT_EQ(read_file_bytes(log), log_before) << "the log changed";
  }
}

// A killed writer of our own leaves its log; the next open takes its committed pages in.
TEST(OpenStore, OwnLeftoverLogIsTakenIn) {
  TempDir tmp;
  const fs::path path = tmp.path() / "velto.db";
  {
    auto store = open_store(path);
    ASSERT_TRUE(store.has_value());
  }
  const int status = run_in_child([&] {
    auto store = open_store(path);
    if (!store) return 1;
    if (!upsert_entity(*store, "goals", "g1", JsonValue::parse(R"({"id":"g1"})"), 1, 1, false)) return 2;
    _exit(0);
  });
  ASSERT_EQ(status, 0);
  ASSERT_GT(fs::file_size(path.string() + "-wal"), 0u);
  auto store = open_store(path);
  ASSERT_TRUE(store.has_value()) << store.error().full_text();
  EXPECT_EQ(single(*store, "SELECT entity_id FROM entities"), "g1");
}

TEST(OpenStore, UnusablePathsFail) {
  TempDir tmp;
  std::ofstream(tmp.path() / "file") << "x";
  // A folder that cannot be made, because a file stands where it or a folder above it should
  // be: the message names the folder and the system's reason.
  for (const fs::path& folder : {tmp.path() / "file", tmp.path() / "file" / "sub"}) {
    auto under_file = open_store(folder / "velto.db");
    ASSERT_FALSE(under_file.has_value());
    EXPECT_EQ(under_file.error().full_text(), "cannot create the folder " + folder.string() + ": Not a directory");
  }

  // A name that is not valid Unicode, and a folder given as the database.
  const fs::path bad_name = tmp.path() / std::string("velto-\xff.db");
  auto bad = open_store(bad_name);
  ASSERT_FALSE(bad.has_value());
  // The message shows the name with U+FFFD in place of the stray byte: it stays UTF-8.
  EXPECT_EQ(bad.error().text(), "failed to open SQLite DB at " + (tmp.path() / "velto-\uFFFD.db").string());
  EXPECT_FALSE(fs::exists(bad_name));

  auto folder = open_store(tmp.path());
  ASSERT_FALSE(folder.has_value());
  EXPECT_TRUE(has_open_context(folder.error(), tmp.path())) << folder.error().full_text();
}

TEST(OpenStore, ReadOnlyFileOrFolderIsRefusedWithoutLosingData) {
  struct Case {
    const char* name;
    bool make_db_first;
    bool lock_file;    // make the database file read-only
    bool lock_folder;  // make its folder read-only
  };
  const Case cases[] = {
      {"read-only file", true, true, false},
      {"read-only folder with a database", true, false, true},
      {"read-only folder without a database", false, false, true},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const fs::path folder = tmp.path() / "data";
    const fs::path path = folder / "velto.db";
    fs::create_directories(folder);
    if (c.make_db_first) {
      auto store = open_store(path);
      ASSERT_TRUE(store.has_value());
      ASSERT_TRUE(upsert_entity(*store, "goals", "g1", JsonValue::parse(R"({"id":"g1"})"), 1, 1, false));
    }
    const std::string before = c.make_db_first ? read_file_bytes(path) : "";
    if (c.lock_file) fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    if (c.lock_folder) fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    const int status = run_in_child([&] {
      drop_capabilities();
      auto store = open_store(path);
      if (store.has_value()) {
        // Opening may succeed only if nothing can be written over: a write must fail.
        auto w = upsert_entity(*store, "goals", "g2", JsonValue::parse(R"({"id":"g2"})"), 1, 2, false);
        return w.has_value() ? 2 : 10;
      }
      return has_open_context(store.error(), path) ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << c.name;

    fs::permissions(folder, fs::perms::owner_all);
    if (c.make_db_first) {
      fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(read_file_bytes(path), before) << c.name;
      auto store = open_store(path);
      ASSERT_TRUE(store.has_value()) << c.name;
      EXPECT_EQ(single(*store, "SELECT group_concat(entity_id) FROM entities"), "g1") << c.name;
    } else {
      EXPECT_FALSE(fs::exists(path)) << c.name;
    }
  }
}

TEST(OpenStore, FullDiskFailsTheWriteAndKeepsEverythingCommittedBefore) {
  TempDir tmp;
  const fs::path path = tmp.path() / "velto.db";
  const std::string pad(2000, 'p');
  {
    auto store = open_store(path);
    ASSERT_TRUE(store.has_value());
    for (int i = 0; i < 20; ++i) {
      JsonValue v = {{"id", "before-" + std::to_string(i)}, {"pad", pad}};
      ASSERT_TRUE(upsert_entity(*store, "goals", "before-" + std::to_string(i), v, 1, i, true));
    }
  }
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The child may grow no file past 256 KiB: the write-ahead log soon hits the limit,
  // as on a full disk.
  const int status = run_in_child([&] {
    close(pipe_fds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{256 * 1024, 256 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto store = open_store(path);
    if (!store) return 3;
    for (int i = 0; i < 100000; ++i) {
      JsonValue v = {{"id", "after-" + std::to_string(i)}, {"pad", pad}};
      auto w = upsert_entity(*store, "goals", "after-" + std::to_string(i), v, 1, 1000 + i, true);
      if (!w) return w.error().text().empty() ? 4 : 0;
      if (write(pipe_fds[1], &i, sizeof i) != sizeof i) return 5;
    }
    return 6;  // the limit never bit
  });
  close(pipe_fds[1]);
  int committed = -1;
  for (int i = 0; read(pipe_fds[0], &i, sizeof i) == sizeof i;) committed = i;
  close(pipe_fds[0]);
  ASSERT_EQ(status, 0);

  auto store = open_store(path);
  ASSERT_TRUE(store.has_value()) << store.error().full_text();
  EXPECT_EQ(single(*store, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(single(*store, "SELECT COUNT(*) FROM entities WHERE entity_id LIKE 'before-%'"), "20");
  EXPECT_EQ(single(*store, "SELECT COUNT(*) FROM entities WHERE entity_id LIKE 'after-%'"),
            std::to_string(committed + 1));
  // Every stored row has its queued operation: no half-written save.
  EXPECT_EQ(single(*store, "SELECT COUNT(*) FROM sync_outbox"), std::to_string(20 + committed + 1));
}

}  // namespace
}  // namespace velto
