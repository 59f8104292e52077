#include "storage/entity_stage.hpp"

#include <atomic>

#include "core/clock.hpp"
#include "storage/entity_rows.hpp"

namespace velto {
namespace {

std::atomic<uint64_t> g_stage_serial{0};

constexpr std::string_view kPublishedStageError = "the staged records were published already";

std::string create_stage_table(const std::string& table) {
  return "CREATE TEMP TABLE " + table +
         " (entity_id TEXT NOT NULL, payload_json TEXT NOT NULL, updated_at INTEGER NOT NULL,"
         " op_id TEXT NOT NULL, staged_again INTEGER NOT NULL); CREATE INDEX temp." + table + "_ids ON " + table + " (entity_id)";
}

}  // namespace

Result<EntityStage> EntityStage::open(const LocalStore& store, std::string_view entity_type) {
  std::string table = "velto_stage_" + std::to_string(++g_stage_serial);
  Status made = store.with_connection([&](sqlite::Database& db) -> Status {
    return db.execute_batch(create_stage_table(table));
  });
  if (!made) return std::unexpected(made.error());
  return EntityStage(store, std::string(entity_type), std::move(table));
}

EntityStage::EntityStage(EntityStage&& other) noexcept
    : store_(other.store_),
      type_(std::move(other.type_)),
      table_(std::exchange(other.table_, {})),
      size_(std::exchange(other.size_, 0)),
      published_(other.published_) {}

// The staged rows go with their table: dropping it frees their pages without reading each row
// as a DELETE would (the store watches every row its connection deletes).
EntityStage::~EntityStage() {
  if (table_.empty()) return;
  (void)store_.with_connection([&](sqlite::Database& db) -> Status {
    return db.execute_batch("DROP TABLE IF EXISTS temp." + table_);
  });
}

Status EntityStage::add(const std::vector<std::pair<std::string, JsonValue>>& rows, int64_t updated_at) {
  if (published_) return fail(std::string(kPublishedStageError));
  std::vector<std::string> texts;
  texts.reserve(rows.size());
  for (const auto& [id, payload] : rows) {
    auto text = storable_text(payload);
    if (!text) return std::unexpected(text.error());
    texts.push_back(std::move(*text));
  }
  // A record staged again replaces what was staged of it and takes its place at the end, as a
  // later upsert replaces the row and the queued operation of an earlier one.
  const std::string forget = "DELETE FROM temp." + table_ + " WHERE entity_id = ?1";
  const std::string insert = "INSERT INTO temp." + table_ +
                             " (entity_id, payload_json, updated_at, op_id, staged_again) VALUES (?1, ?2, ?3, ?4, ?5)";
  size_t added = 0;
  Status kept = store_.with_connection([&](sqlite::Database& db) -> Status {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (auto d = db.execute(forget, rows[i].first); !d) return d;
      const bool again = sqlite3_changes(db.handle()) > 0;
      if (!again) ++added;
      if (auto w = db.execute(insert, rows[i].first, texts[i], updated_at, new_uuid_string(), int64_t{again}); !w)
        return w;
    }
    return {};
  });
  if (kept) size_ += added;
  return kept;
}

Status EntityStage::publish(int64_t version, bool enqueue) {
  if (published_) return fail(std::string(kPublishedStageError));
  const std::string confirmed =
      "COALESCE((SELECT v.version FROM sync_versions v WHERE v.entity_type = ?1 AND v.entity_id = "
      "s.entity_id), 0)";
  // Recorded as confirmed, a record's earlier write makes `version` its confirmed version, so a
  // record staged again takes `version` as it is, as one by one.
  const std::string written_version =
      enqueue ? "MAX(" + confirmed + ", ?2)" : "CASE WHEN s.staged_again THEN ?2 ELSE MAX(" + confirmed + ", ?2) END";
  const std::string rows =
      "INSERT OR REPLACE INTO entities (entity_type, entity_id, payload_json, version, updated_at)"
      " SELECT ?1, s.entity_id, s.payload_json, " +
      written_version + ", s.updated_at FROM temp." + table_ + " s ORDER BY s.rowid";
  Status published = store_.with_connection([&](sqlite::Database& db) -> Status {
    if (enqueue) {
      // The base versions are read before the rows are written, as one by one.
      if (auto d = db.execute("DELETE FROM sync_outbox WHERE entity_type = ?1 AND entity_id IN"
                              " (SELECT entity_id FROM temp." +
                                  table_ + ")",
                              type_);
          !d) {
        return d;
      }
      if (auto q =
              db.execute("INSERT INTO sync_outbox (op_id, entity_type, entity_id, operation, base_version,"
                         " payload_json, created_at) SELECT s.op_id, ?1, s.entity_id, 'UPSERT', " +
                             confirmed + ", s.payload_json, ?2 FROM temp." + table_ + " s ORDER BY s.rowid",
                         type_, now_unix_ms());
          !q) {
        return q;
      }
      if (auto w = db.execute(rows, type_, version); !w) return w;
    } else {
      if (auto w = db.execute(rows, type_, version); !w) return w;
      // In id order, so that they go into the table's key index one after another instead of
      // each into a page of its own (which rows the table holds does not depend on the order).
      if (auto c = db.execute("INSERT OR REPLACE INTO sync_versions (entity_type, entity_id, version)"
                              " SELECT ?1, entity_id, ?2 FROM temp." +
                                  table_ + " ORDER BY entity_id",
                              type_, version);
          !c) {
        return c;
      }
    }
    return {};
  });
  if (published) {
    size_ = 0;
    published_ = true;
  }
  return published;
}

}  // namespace velto
