/*
 * Reads and settles the sync_outbox queue on one connection of the store. Each row's five head
 * columns are checked by read_op_head, and its payload by parse_payload. list_outbox hands out
 * readable rows oldest first and repairs payloads that do not read, from the entities table or the
 * deletion marker; count_outbox runs the same checks without writing. The settle and ack functions
 * remove, renew or rebase operations by op_id and write the record's confirmed version, each
 * reading what it needs from the row before changing anything.
 */
#include "storage/outbox.hpp"

#include <optional>
#include <utility>

#include "storage/entity_rows.hpp"
#include "storage/utf8_text.hpp"

namespace velto {
namespace {

// Ties on created_at fall back to rowid, so operations written in the same instant come out in the
// order they were inserted.
constexpr std::string_view kListOps =
    "SELECT op_id, entity_type, entity_id, operation, base_version, payload_json\n"
    "FROM sync_outbox ORDER BY created_at ASC, rowid ASC";
constexpr std::string_view kRecordOps =
    "SELECT op_id, entity_type, entity_id, operation, base_version FROM sync_outbox\n"
    "WHERE entity_type = ?1 AND entity_id = ?2";
constexpr std::string_view kTypeOps =
    "SELECT op_id, entity_type, entity_id, operation, base_version FROM sync_outbox WHERE entity_type = ?1";
constexpr std::string_view kRecordText =
    "SELECT payload_json FROM entities WHERE entity_type = ?1 AND entity_id = ?2";
constexpr std::string_view kMendPayload = "UPDATE sync_outbox SET payload_json = ?2 WHERE op_id = ?1";
constexpr std::string_view kRemoveOp = "DELETE FROM sync_outbox WHERE op_id = ?1";
constexpr std::string_view kOpRecord = "SELECT entity_type, entity_id FROM sync_outbox WHERE op_id = ?1";
constexpr std::string_view kOpKind = "SELECT operation, base_version FROM sync_outbox WHERE op_id = ?1";
constexpr std::string_view kRenewOp = "UPDATE sync_outbox SET op_id = ?2, base_version = 0 WHERE op_id = ?1";
constexpr std::string_view kDropRecordOps =
    "DELETE FROM sync_outbox WHERE entity_type = ?1 AND entity_id = ?2";
constexpr std::string_view kRecordFromZero =
    "UPDATE sync_outbox SET base_version = 0 WHERE entity_type = ?1 AND entity_id = ?2";
constexpr std::string_view kRebase =
    "UPDATE sync_outbox SET base_version = ?3 WHERE entity_type = ?1 AND entity_id = ?2 AND base_version < "
    "?3";

// None when the column gives no text or the text is not valid UTF-8; the result is a copied
// string, so it outlives the next step of the statement.
std::optional<std::string> text_column(const sqlite::Statement& stmt, int column) {
  auto text = stmt.column_text(column);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return std::string(*text);
}

// Three failures fold into none: no text, text that is not UTF-8, and text that does not parse as
// JSON.
std::optional<JsonValue> parse_payload(std::optional<std::string_view> text) {
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  auto value = parse_json_text(*text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// The stored record's text when it reads as JSON.
Result<std::optional<std::pair<std::string, JsonValue>>> stored_record(sqlite::Database& db,
                                                                       std::string_view type,
                                                                       std::string_view id) {
  using Found = std::optional<std::pair<std::string, JsonValue>>;
  auto stmt = db.prepare(kRecordText);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto b = stmt->bind_all(type, id); !b) return std::unexpected(b.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  // A missing row and a row whose payload does not parse both give an empty result, so callers
  // treat an unreadable record as gone; only database errors come back as errors.
  if (!*row) return Found();
  auto text = stmt->column_text(0);
  auto value = parse_payload(text);
  if (!value) return Found();
  // The stored text is kept as it is, beside the parsed value, so list_outbox can write exactly
  // that text back into the operation.
  return Found(std::pair<std::string, JsonValue>(std::string(*text), std::move(*value)));
}

// One repair found during the list scan, applied only once the scanning statement is finished.
struct Mend {
  std::string op_id;
  std::optional<std::string> payload_text;  // none: drop the operation
};

// The identifying columns (0..4) of a row of kListOps-like queries; none when the row
// cannot be read (not text, not UTF-8, an unknown operation, a base version that is not
// an integer). The payload is left empty.
std::optional<OutboxOp> read_op_head(const sqlite::Statement& stmt) {
  auto op_id = text_column(stmt, 0);
  auto type = text_column(stmt, 1);
  auto id = text_column(stmt, 2);
  auto operation = text_column(stmt, 3);
  // Column 4 must be stored as an integer: a base version kept as text, even as digits, makes the
  // whole row unreadable.
  if (!op_id || !type || !id || !operation || (*operation != kOpUpsert && *operation != kOpDelete) ||
      stmt.column_type(4) != SQLITE_INTEGER) {
    return std::nullopt;
  }
  OutboxOp op;
  op.op_id = std::move(*op_id);
  op.entity_type = std::move(*type);
  op.entity_id = std::move(*id);
  op.operation = std::move(*operation);
  op.base_version = stmt.column_int64(4);
  return op;
}

}  // namespace

Result<std::vector<OutboxOp>> list_outbox(const LocalStore& store, int64_t limit) {
  return store.with_connection([&](sqlite::Database& db) -> Result<std::vector<OutboxOp>> {
    std::vector<OutboxOp> ops;
    std::vector<Mend> mends;
    {
      auto stmt = db.prepare(kListOps);
      if (!stmt) return std::unexpected(stmt.error());
      // A negative limit never stops the loop, and limit 0 returns nothing. Skipped and dropped
      // rows do not count toward the limit, so up to `limit` operations are handed out even when
      // many rows before them are unreadable.
      while (limit < 0 || static_cast<int64_t>(ops.size()) < limit) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        auto head = read_op_head(*stmt);
        if (!head) continue;  // unreadable row: skipped, left in place
        OutboxOp op = std::move(*head);
        if (auto payload = parse_payload(stmt->column_text(5))) {
          op.payload = std::move(*payload);
        } else if (op.operation == kOpDelete) {
          op.payload = deletion_marker(op.entity_id);
          mends.push_back({op.op_id, json_compact_text(op.payload)});
        } else {
          auto record = stored_record(db, op.entity_type, op.entity_id);
          if (!record) return std::unexpected(record.error());
          // The record is gone or its text does not read, so the UPSERT has nothing to send: it is
          // removed and not handed out.
          if (!*record) {
            mends.push_back({op.op_id, std::nullopt});
            continue;
          }
          op.payload = std::move((*record)->second);
          mends.push_back({op.op_id, std::move((*record)->first)});
        }
        ops.push_back(std::move(op));
      }
    }
    // Mend after the scan so the table does not change under the running query.
    for (const Mend& m : mends) {
      // A mend with text rewrites the payload; one without removes the operation by op_id.
      Status s = m.payload_text ? db.execute(kMendPayload, m.op_id, *m.payload_text)
                                : db.execute(kRemoveOp, m.op_id);
      if (!s) return std::unexpected(s.error());
    }
    return ops;
  });
}

Result<int64_t> count_outbox(const LocalStore& store) {
  return store.with_connection([](sqlite::Database& db) -> Result<int64_t> {
    auto stmt = db.prepare(kListOps);
    if (!stmt) return std::unexpected(stmt.error());
    // Nothing is mended here, so a later list_outbox still finds the same unreadable payloads and
    // repairs them.
    int64_t n = 0;
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) return n;
      auto head = read_op_head(*stmt);
      if (!head) continue;
      // Counted exactly when the list would hand it out: a payload that does not read is
      // rebuilt, except an "UPSERT" whose record is gone, which the list drops.
      if (head->operation == kOpUpsert && !parse_payload(stmt->column_text(5))) {
        auto record = stored_record(db, head->entity_type, head->entity_id);
        if (!record) return std::unexpected(record.error());
        if (!*record) continue;
      }
      ++n;
    }
  });
}

Status delete_outbox_op(const LocalStore& store, std::string_view op_id) {
  // Deleting an op_id that is not there changes no row and still succeeds.
  return store.with_connection([&](sqlite::Database& db) -> Status { return db.execute(kRemoveOp, op_id); });
}

Result<bool> has_queued_op(const LocalStore& store, std::string_view entity_type,
                           std::string_view entity_id) {
  return store.with_connection([&](sqlite::Database& db) -> Result<bool> {
    auto stmt = db.prepare(kRecordOps);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto b = stmt->bind_all(entity_type, entity_id); !b) return std::unexpected(b.error());
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) return false;
      // Unreadable rows are passed over, so a record whose only rows are unreadable gives false,
      // as the list would hand out none of them.
      if (read_op_head(*stmt)) return true;
    }
  });
}

Result<bool> has_queued_ops_of(const LocalStore& store, std::string_view entity_type) {
  return store.with_connection([&](sqlite::Database& db) -> Result<bool> {
    auto stmt = db.prepare(kTypeOps);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto b = stmt->bind_all(entity_type); !b) return std::unexpected(b.error());
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) return false;
      // Same rule as has_queued_op, over every record of the type.
      if (read_op_head(*stmt)) return true;
    }
  });
}

Result<bool> settle_conflict_without_copy(const LocalStore& store, std::string_view op_id,
                                          std::string_view entity_type, std::string_view entity_id,
                                          int64_t server_version) {
  return store.with_connection([&](sqlite::Database& db) -> Result<bool> {
    // Read before anything changes: kRecordFromZero below zeroes every base version of the record,
    // which would otherwise hide whether this operation was already made against 0.
    std::optional<std::pair<std::string, int64_t>> queued;  // operation and base version
    {
      auto stmt = db.prepare(kOpKind);
      if (!stmt) return std::unexpected(stmt.error());
      if (auto b = stmt->bind_all(op_id); !b) return std::unexpected(b.error());
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (*row) {
        auto operation = text_column(*stmt, 0);
        // An operation text that does not read becomes empty, which the base-0 branch below treats
        // as not an UPSERT, so that operation is removed.
        queued.emplace(operation.value_or(""), stmt->column_int64(1));
      }
    }
    if (server_version > 0) {
      // The service holds a deletion of the record, which a pull may have passed over while
      // this operation waited: it goes here as a pulled deletion would take it, with whatever
      // else was queued for it.
      if (auto d = db.execute(kDropRecordOps, entity_type, entity_id); !d) return std::unexpected(d.error());
      // The record's queued rows, this op_id among them, are dropped before the deletion is
      // applied, which is why true is returned.
      if (auto d =
              delete_entity(store, entity_type, entity_id, deletion_marker(entity_id), false, server_version);
          !d) {
        return std::unexpected(d.error());
      }
      return true;
    }
    if (server_version < 0) {
      // No version the service can hold: nothing is known of its side, and ours stays.
      if (auto r = db.execute(kRemoveOp, op_id); !r) return std::unexpected(r.error());
      return true;
    }
    // Version 0: the confirmed version is written as 0, then every operation queued for the record
    // is made against 0.
    if (auto w = db.execute(kWriteConfirmed, entity_type, entity_id, int64_t{0}); !w) {
      return std::unexpected(w.error());
    }
    if (auto r = db.execute(kRecordFromZero, entity_type, entity_id); !r) return std::unexpected(r.error());
    // The op_id row was not found when read above, so it has already left the outbox.
    if (!queued) return true;  // replaced by a later change, which now goes as new
    if (queued->second == 0) {
      // Refused as new already. An "UPSERT" waits for the next run, as it is; a "DELETE" has
      // nothing left to delete there.
      if (queued->first == kOpUpsert) return false;
      if (auto r = db.execute(kRemoveOp, op_id); !r) return std::unexpected(r.error());
      return true;
    }
    // A new op id lets the service take the operation as a fresh one. Its base version is already
    // 0 after kRecordFromZero and is set again here; the old op_id no longer exists, so true is
    // returned.
    if (auto r = db.execute(kRenewOp, op_id, new_uuid_string()); !r) return std::unexpected(r.error());
    return true;
  });
}

Status ack_outbox_op(const LocalStore& store, std::string_view op_id, std::string_view entity_type,
                     std::string_view entity_id, int64_t version) {
  return store.with_connection([&](sqlite::Database& db) -> Status {
    // Fallbacks: the caller's type and id are used when the row is gone or its columns do not read
    // as UTF-8 text.
    std::string type(entity_type);
    std::string id(entity_id);
    {
      auto stmt = db.prepare(kOpRecord);
      if (!stmt) return std::unexpected(stmt.error());
      if (auto b = stmt->bind_all(op_id); !b) return b;
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (*row) {
        auto stored_type = text_column(*stmt, 0);
        auto stored_id = text_column(*stmt, 1);
        if (stored_type && stored_id) {
          type = std::move(*stored_type);
          id = std::move(*stored_id);
        }
      }
    }
    // Removed before the rebase, so kRebase reaches only operations queued later for the record.
    // kRebase only raises: with version 5, a base of 3 becomes 5 and a base of 7 stays.
    if (auto r = db.execute(kRemoveOp, op_id); !r) return r;
    if (auto w = db.execute(kWriteConfirmed, type, id, version); !w) return w;
    return db.execute(kRebase, type, id, version);
  });
}

}  // namespace velto
