#pragma once
// The sync run's side of the outbox: listing queued operations oldest first, counting
// them, acknowledging the ones the service accepted and dropping the ones it refused.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "records/json_text.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// One queued operation, members in the order the push request writes them.
struct OutboxOp {
  std::string op_id;        // version-7 UUID text
  std::string entity_type;  // one of the nine entity types
  std::string entity_id;
  std::string operation;  // "UPSERT" or "DELETE"
  int64_t base_version = 0;
  JsonValue payload;  // the record's JSON object, or the deletion marker
  bool operator==(const OutboxOp&) const = default;
};

// The oldest `limit` operations (a negative limit gives all), oldest first. A row that
// cannot be read is skipped (it stays in the table). A payload that does not read as
// JSON is never handed out as an empty object: an "UPSERT" takes the stored record's
// text, a "DELETE" the marker {"id": id}, and the stored payload is mended; an "UPSERT"
// whose record is gone (or unreadable) is dropped from the outbox. One transaction.
Result<std::vector<OutboxOp>> list_outbox(const LocalStore& store, int64_t limit);

// The number of operations `list_outbox` would hand out: rows that cannot be read, and
// "UPSERT"s whose payload does not read and whose record is gone, are not counted.
// Changes nothing.
Result<int64_t> count_outbox(const LocalStore& store);

// Removes the operation `op_id` (no error when it is gone). One transaction.
Status delete_outbox_op(const LocalStore& store, std::string_view op_id);

// Whether a readable operation is queued for the record.
Result<bool> has_queued_op(const LocalStore& store, std::string_view entity_type, std::string_view entity_id);

// Whether a readable operation is queued for any record of the type.
Result<bool> has_queued_ops_of(const LocalStore& store, std::string_view entity_type);

// The service answered the operation `op_id`, made for the record (`entity_type`,
// `entity_id`), with a conflict that holds no copy of the record:
// - `server_version` 0: the service never had it. Every operation queued for the record is made
//   against version 0, 0 is recorded as confirmed, and the operation goes out again as a new
//   one (a new op id), so the service takes the record, or the deletion as a record that the
//   account's other devices pull. One that was already made against 0 was refused as new: an
//   "UPSERT" stays queued as it is, for the next run (sending it again at once would be refused
//   again); a "DELETE" is dropped, there being nothing to delete there.
// - above 0: the service holds a deletion of the record (a pull may have passed it over while
//   the operation waited, and would not bring it again). The record is deleted here as a pulled
//   deletion deletes it, `server_version` recorded as confirmed, and every operation queued for
//   it dropped.
// - below 0 (no version a service gives): the operation is dropped and the record stays.
// Returns whether the operation `op_id` left the outbox (dropped, renewed, or gone already).
// One transaction.
Result<bool> settle_conflict_without_copy(const LocalStore& store, std::string_view op_id,
                                          std::string_view entity_type, std::string_view entity_id,
                                          int64_t server_version);

// The service accepted the operation `op_id`: removes it (no error when it is gone) and
// records `version` as confirmed for the record it was made for. Pass the entity type and
// id of the operation that was sent; when the operation is still queued its own stored
// type and id are used. An operation queued since for the same record is rebased: its
// base version is raised to `version`. One transaction.
Status ack_outbox_op(const LocalStore& store, std::string_view op_id, std::string_view entity_type,
                     std::string_view entity_id, int64_t version);

}  // namespace velto
