#include "storage/schema.hpp"

#include <array>
#include <string>
#include <vector>

namespace velto {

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
