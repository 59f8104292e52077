/*
 * Stores records as JSON rows in entities, keyed by type and id, beside their versions in
 * sync_versions and the operations waiting in sync_outbox. Upserts and deletes change the row and,
 * when asked to queue, replace the entity's pending operation with one based on the recorded
 * version. queue_plan_for_new_account requeues the whole plan from base 0. Every operation runs
 * its statements inside store.with_connection.
 */
#include "storage/entity_rows.hpp"

#include <algorithm>
#include <exception>

#include "core/clock.hpp"
#include "core/uuid.hpp"
#include "storage/change_time.hpp"
#include "storage/utf8_text.hpp"

namespace velto {
namespace {

constexpr std::string_view kReadConfirmed =
    "SELECT version FROM sync_versions WHERE entity_type = ?1 AND entity_id = ?2";
constexpr std::string_view kWriteRow =
    "INSERT OR REPLACE INTO entities (entity_type, entity_id, payload_json, version, updated_at)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr std::string_view kRemoveRow = "DELETE FROM entities WHERE entity_type = ?1 AND entity_id = ?2";
constexpr std::string_view kDropPending = "DELETE FROM sync_outbox WHERE entity_type = ?1 AND entity_id = ?2";
constexpr std::string_view kQueueUpsert =
    "INSERT INTO sync_outbox (op_id, entity_type, entity_id, operation, base_version, payload_json, "
    "created_at)\n"
    "VALUES (?1, ?2, ?3, 'UPSERT', ?4, ?5, ?6)";
constexpr std::string_view kQueueDelete =
    "INSERT INTO sync_outbox (op_id, entity_type, entity_id, operation, base_version, payload_json, "
    "created_at)\n"
    "VALUES (?1, ?2, ?3, 'DELETE', ?4, ?5, ?6)";
// Oldest change first; rowid breaks ties between equal updated_at values.
constexpr std::string_view kListRows =
    "SELECT payload_json FROM entities WHERE entity_type = ?1 ORDER BY updated_at ASC, rowid ASC";

// Gives none when sync_versions has no row for the entity; only the first row's version is read.
Result<std::optional<int64_t>> read_recorded(sqlite::Database& db, std::string_view type,
                                             std::string_view id) {
  auto stmt = db.prepare(kReadConfirmed);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto b = stmt->bind_all(type, id); !b) return std::unexpected(b.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<int64_t>();
  return std::optional(stmt->column_int64(0));
}

// Folds a missing version into 0, so callers cannot tell it apart from a recorded 0;
// find_sync_version keeps that difference.
Result<int64_t> read_confirmed(sqlite::Database& db, std::string_view type, std::string_view id) {
  auto recorded = read_recorded(db, type, id);
  if (!recorded) return std::unexpected(std::move(recorded.error()));
  return recorded->value_or(0);
}

}  // namespace

// Makes compact JSON text for the payload column. A throw from the writer becomes a failure
// carrying its message, and text that is not valid UTF-8 is refused.
Result<std::string> storable_text(const JsonValue& value) {
  std::string text;
  try {
    text = json_compact_text(value);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!is_valid_utf8(text)) return fail("the record's JSON text is not valid UTF-8");
  return text;
}

Status upsert_entity(const LocalStore& store, std::string_view entity_type, std::string_view entity_id,
                     const JsonValue& payload, int64_t version, int64_t updated_at, bool enqueue) {
  // The payload is serialised before the connection is taken, so a payload that cannot be stored
  // fails without touching the database.
  auto text = storable_text(payload);
  if (!text) return std::unexpected(text.error());
  return store.with_connection([&](sqlite::Database& db) -> Status {
    auto base = read_confirmed(db, entity_type, entity_id);
    if (!base) return std::unexpected(base.error());
    // The row never holds a version below the recorded one: base 5 with version 3 stores 5, and
    // base 2 with version 7 stores 7.
    if (auto w = db.execute(kWriteRow, entity_type, entity_id, *text, std::max(*base, version), updated_at);
        !w) {
      return w;
    }
    // Without queueing, the given version goes to kWriteConfirmed and no outbox entry is made.
    if (!enqueue) return db.execute(kWriteConfirmed, entity_type, entity_id, version);
    const std::string op_id = new_uuid_string();
    // Every operation still pending for the entity is dropped first, so the outbox keeps only this
    // newest one, whose base is the recorded version.
    if (auto d = db.execute(kDropPending, entity_type, entity_id); !d) return d;
    // The stamp is change_time(), which is the moment the change was made while a ChangeTime is
    // held.
    return db.execute(kQueueUpsert, op_id, entity_type, entity_id, *base, *text, change_time());
  });
}

Status delete_entity(const LocalStore& store, std::string_view entity_type, std::string_view entity_id,
                     const JsonValue& marker, bool enqueue, std::optional<int64_t> server_version) {
  // The marker is serialised only when a delete is queued; otherwise it is never read.
  std::string marker_text;
  if (enqueue) {
    auto text = storable_text(marker);
    if (!text) return std::unexpected(text.error());
    marker_text = std::move(*text);
  }
  return store.with_connection([&](sqlite::Database& db) -> Status {
    // This is read before the row is removed, and it is the base the queued delete carries.
    auto base = read_confirmed(db, entity_type, entity_id);
    if (!base) return std::unexpected(base.error());
    if (auto r = db.execute(kRemoveRow, entity_type, entity_id); !r) return r;
    // A given server version goes to kWriteConfirmed whether or not the delete is queued.
    if (server_version) {
      if (auto w = db.execute(kWriteConfirmed, entity_type, entity_id, *server_version); !w) return w;
    }
    if (!enqueue) return {};
    const std::string op_id = new_uuid_string();
    if (auto d = db.execute(kDropPending, entity_type, entity_id); !d) return d;
    return db.execute(kQueueDelete, op_id, entity_type, entity_id, *base, marker_text, change_time());
  });
}

namespace {

// The nine types in the order a new account receives them: records before their parts.
constexpr std::string_view kUploadOrder[] = {
    entity_type::kPlannerItems, entity_type::kGoals,     entity_type::kBoards,
    entity_type::kItemSubtasks, entity_type::kGoalSteps, entity_type::kBoardColumns,
    entity_type::kBusyDays,     entity_type::kWrapUps,   entity_type::kDailyBlocks,
};

// These are the types whose payloads get the new account's ownerId; the other types are queued
// unchanged.
bool has_owner(std::string_view type) {
  return type == entity_type::kPlannerItems || type == entity_type::kGoals || type == entity_type::kBoards;
}

constexpr std::string_view kListTypeRows =
    "SELECT rowid, entity_id, payload_json FROM entities WHERE entity_type = ?1 "
    "ORDER BY updated_at ASC, rowid ASC";
constexpr std::string_view kRewritePayload = "UPDATE entities SET payload_json = ?1 WHERE rowid = ?2";

// A row gathered before any write: its rowid for the rewrite, its id, and its current JSON text.
struct PlanRow {
  int64_t rowid = 0;
  std::string id;
  std::string text;
};

}  // namespace

// Clears the versions and the outbox and sets the cursor to '0', then queues every readable row as
// an upsert from base 0, taking the types in kUploadOrder.
Status queue_plan_for_new_account(const LocalStore& store, std::string_view owner_id) {
  return store.with_connection([&](sqlite::Database& db) -> Status {
    if (auto cleared =
            db.execute_batch("DELETE FROM sync_versions;\n"
                             "DELETE FROM sync_outbox;\n"
                             "INSERT OR REPLACE INTO meta_kv (key, value) VALUES ('sync_cursor', '0');\n");
        !cleared) {
      return cleared;
    }
    // A single time stamps every queued operation of the batch, and it is taken from the clock
    // rather than from change_time().
    const int64_t queued_at = now_unix_ms();
    for (const std::string_view type : kUploadOrder) {
      // Rows are gathered first, and the listing statement is released at the end of the block,
      // before the same table is updated.
      std::vector<PlanRow> rows;
      {
        auto stmt = db.prepare(kListTypeRows);
        if (!stmt) return std::unexpected(stmt.error());
        if (auto b = stmt->bind_all(type); !b) return b;
        for (;;) {
          auto row = stmt->step();
          if (!row) return std::unexpected(row.error());
          if (!*row) break;
          auto id = stmt->column_text(1);
          auto text = stmt->column_text(2);
          // Rows with no id or text, or whose text is not valid UTF-8, are skipped rather than
          // failed.
          if (!id || !text || !is_valid_utf8(*text)) continue;
          rows.push_back({stmt->column_int64(0), std::string(*id), std::string(*text)});
        }
      }
      for (PlanRow& row : rows) {
        auto payload = parse_json_text(row.text);
        // Text that does not parse to an object is skipped too; it stays in the table but is not
        // queued.
        if (!payload || !payload->is_object()) continue;
        if (has_owner(type)) {
          (*payload)["ownerId"] = std::string(owner_id);
          auto text = storable_text(*payload);
          if (!text) return std::unexpected(text.error());
          row.text = std::move(*text);
          // The stored row gets the same text as the queued operation, so the local and queued
          // copies agree.
          if (auto w = db.execute(kRewritePayload, row.text, row.rowid); !w) return w;
        }
        // Base 0 matches what read_confirmed gives after the clear above.
        if (auto q =
                db.execute(kQueueUpsert, new_uuid_string(), type, row.id, int64_t{0}, row.text, queued_at);
            !q) {
          return q;
        }
      }
    }
    return {};
  });
}

Status set_sync_version(const LocalStore& store, std::string_view entity_type, std::string_view entity_id,
                        int64_t version) {
  return store.with_connection([&](sqlite::Database& db) -> Status {
    return db.execute(kWriteConfirmed, entity_type, entity_id, version);
  });
}

Result<int64_t> get_sync_version(const LocalStore& store, std::string_view entity_type,
                                 std::string_view entity_id) {
  return store.with_connection(
      [&](sqlite::Database& db) -> Result<int64_t> { return read_confirmed(db, entity_type, entity_id); });
}

Result<std::optional<int64_t>> find_sync_version(const LocalStore& store, std::string_view entity_type,
                                                 std::string_view entity_id) {
  return store.with_connection([&](sqlite::Database& db) -> Result<std::optional<int64_t>> {
    return read_recorded(db, entity_type, entity_id);
  });
}

// Op ids are UUID version 7 text, which begins with a millisecond timestamp.
std::string new_uuid_string() { return new_uuid_v7(); }

// A delete's payload is an object whose only member is "id".
JsonValue deletion_marker(std::string_view entity_id) {
  JsonValue marker = JsonValue::object();
  marker["id"] = std::string(entity_id);
  return marker;
}

Status for_each_entity_text(const LocalStore& store, std::string_view entity_type,
                            const std::function<void(std::string_view)>& visit) {
  // Visits every row, because it never asks to stop.
  return for_each_entity_text_while(store, entity_type, [&](std::string_view text) {
    visit(text);
    return true;
  });
}

Status for_each_entity_text_while(const LocalStore& store, std::string_view entity_type,
                                  const std::function<bool(std::string_view)>& visit) {
  return store.with_connection([&](sqlite::Database& db) -> Status {
    auto stmt = db.prepare(kListRows);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto b = stmt->bind_all(entity_type); !b) return b;
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) return {};
      auto text = stmt->column_text(0);
      if (!text || !is_valid_utf8(*text)) continue;  // unreadable row: left alone, skipped
      // A false from visit ends the walk early with success, and the rows after it are not read.
      if (!visit(*text)) return {};
    }
  });
}

}  // namespace velto
