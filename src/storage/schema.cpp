#include "storage/schema.hpp"

#include <array>
#include <string>
#include <vector>

#include "core/utf8.hpp"

namespace velto {

// The write-ahead log is used again from its start after a checkpoint, and otherwise keeps the
// size of the largest transaction it held (an import's): the first commit after a checkpoint
// cuts it back to 4 MiB, about what the automatic checkpoint lets it reach.
const std::string_view kJournalSizeLimit = "PRAGMA journal_size_limit = 4194304;";

const std::string_view kSchemaBatch =
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = NORMAL;\n"
    "PRAGMA foreign_keys = ON;\n"
    "PRAGMA busy_timeout = 5000;\n"
    "CREATE TABLE IF NOT EXISTS meta_kv (\n"
    "  key TEXT PRIMARY KEY NOT NULL,\n"
    "  value TEXT NOT NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS entities (\n"
    "  entity_type TEXT NOT NULL,\n"
    "  entity_id TEXT NOT NULL,\n"
    "  payload_json TEXT NOT NULL,\n"
    "  version INTEGER NOT NULL DEFAULT 1,\n"
    "  updated_at INTEGER NOT NULL,\n"
    "  PRIMARY KEY (entity_type, entity_id)\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS idx_entities_type ON entities(entity_type, updated_at DESC);\n"
    "CREATE TABLE IF NOT EXISTS sync_versions (\n"
    "  entity_type TEXT NOT NULL,\n"
    "  entity_id TEXT NOT NULL,\n"
    "  version INTEGER NOT NULL DEFAULT 0,\n"
    "  PRIMARY KEY (entity_type, entity_id)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS sync_outbox (\n"
    "  op_id TEXT PRIMARY KEY NOT NULL,\n"
    "  entity_type TEXT NOT NULL,\n"
    "  entity_id TEXT NOT NULL,\n"
    "  operation TEXT NOT NULL,\n"
    "  base_version INTEGER NOT NULL DEFAULT 0,\n"
    "  payload_json TEXT NOT NULL,\n"
    "  created_at INTEGER NOT NULL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS idx_outbox_created ON sync_outbox(created_at ASC);\n"
    "CREATE INDEX IF NOT EXISTS idx_outbox_entity ON sync_outbox(entity_type, entity_id);\n";

namespace {

struct TableLayout {
  std::string_view name;
  std::vector<std::string_view> columns;
};

const std::array<TableLayout, 4>& layouts() {
  static const std::array<TableLayout, 4> kLayouts{{
      {"meta_kv", {"key", "value"}},
      {"entities", {"entity_type", "entity_id", "payload_json", "version", "updated_at"}},
      {"sync_versions", {"entity_type", "entity_id", "version"}},
      {"sync_outbox",
       {"op_id", "entity_type", "entity_id", "operation", "base_version", "payload_json", "created_at"}},
  }};
  return kLayouts;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// SQLite keeps names case-insensitively (ASCII only), and reserves every name that starts
// with "sqlite_" for its own tables.
bool is_own_table(std::string_view name) {
  if (name.size() >= 7 && ascii_iequal(name.substr(0, 7), "sqlite_")) return true;
  for (const TableLayout& table : layouts()) {
    if (ascii_iequal(name, table.name)) return true;
  }
  return false;
}

// A table name as a message shows it: one line of UTF-8, at most about 60 bytes.
std::string shown_name(std::string_view raw) {
  constexpr std::size_t kMaxBytes = 60;
  const std::string text = make_valid_utf8(raw.substr(0, kMaxBytes * 2));
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bad = 0;
    std::size_t n = utf8_well_formed_length(text, i, bad);
    if (n == 0) n = bad > 0 ? bad : 1;  // cannot happen after the repair; keeps the loop finite
    if (out.size() + n > kMaxBytes) return out + "…";
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (n == 1 && (c < 0x20 || c == 0x7f)) {
      out += '?';
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return raw.size() > kMaxBytes * 2 ? out + "…" : out;
}

}  // namespace

Status check_schema_compatible(sqlite::Database& db, int* result_code) {
  auto sqlite_fail = [&](Error e) -> Status {
    if (result_code != nullptr) *result_code = db.last_result_code();
    return std::unexpected(std::move(e));
  };

  auto version_stmt = db.prepare("PRAGMA user_version");
  if (!version_stmt) return sqlite_fail(version_stmt.error());
  auto row = version_stmt->step();
  if (!row) return sqlite_fail(row.error());
  const int64_t user_version = *row ? version_stmt->column_int64(0) : 0;
  if (user_version != kSchemaUserVersion) {
    return fail("the database was written by a newer version of Velto (format " +
                std::to_string(user_version) + ") and is left unchanged");
  }

  // A table that is neither ours nor SQLite's belongs to another program: the file is not ours.
  {
    auto stmt = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    if (!stmt) return sqlite_fail(stmt.error());
    for (;;) {
      auto next = stmt->step();
      if (!next) return sqlite_fail(next.error());
      if (!*next) break;
      const std::string_view name = stmt->column_text(0).value_or(std::string_view());
      if (!is_own_table(name)) {
        return fail("the database holds a table that is not Velto's (" + shown_name(name) +
                    "): it belongs to another program and is left unchanged");
      }
    }
  }

  for (const TableLayout& table : layouts()) {
    auto stmt = db.prepare("SELECT name FROM pragma_table_info(?1)");
    if (!stmt) return sqlite_fail(stmt.error());
    if (auto b = stmt->bind_all(table.name); !b) return sqlite_fail(b.error());
    std::vector<std::string> found;
    for (;;) {
      auto next = stmt->step();
      if (!next) return sqlite_fail(next.error());
      if (!*next) break;
      auto name = stmt->column_text(0);
      found.emplace_back(name ? *name : std::string_view());
    }
    if (found.empty()) continue;  // created by the schema batch
    bool same = found.size() == table.columns.size();
    for (std::size_t i = 0; same && i < found.size(); ++i) same = found[i] == table.columns[i];
    if (!same) {
      return fail("the database's table " + std::string(table.name) +
                  " has a layout this version of Velto does not know; the database is left unchanged");
    }
  }
  return {};
}

}  // namespace velto
