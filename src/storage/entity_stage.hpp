#pragma once
// Many new records of one type, written without holding the store for long: they are first
// kept in a table of the store's connection that is no part of the plan (each `add` one short
// transaction, so other users of the store get their turn in between), then `publish` writes
// them all into the plan in one transaction of a few statements, exactly as `upsert_entity`
// would one by one. Until then nothing of them is in the plan; a stage that is dropped, or a
// process that ends, leaves the plan as it was. The kept rows are let go when the stage is
// dropped, in a transaction of their own (so a publish holds the store only for its writes).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "records/json_text.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

class EntityStage {
 public:
  // A new, empty stage for records of `entity_type`.
  static Result<EntityStage> open(const LocalStore& store, std::string_view entity_type);
  EntityStage(EntityStage&& other) noexcept;
  EntityStage& operator=(EntityStage&&) = delete;
  EntityStage(const EntityStage&) = delete;
  EntityStage& operator=(const EntityStage&) = delete;
  // Drops what is staged, published or not (the plan is not touched).
  ~EntityStage();

  // Keeps (id, payload) rows in order, stamped `updated_at`; one transaction. A record staged
  // again (in this call or an earlier one) replaces what was staged of it and moves to the end,
  // as upserting it again would. A payload whose text is not valid UTF-8 fails before anything
  // is kept, and so does a published stage.
  Status add(const std::vector<std::pair<std::string, JsonValue>>& rows, int64_t updated_at);
  // Writes every staged row into the plan in the order it was added, with `version` (or the
  // record's confirmed version when higher); with `enqueue` each gets a queued "UPSERT" in place
  // of its pending operation, otherwise `version` is recorded as confirmed (and a record staged
  // again takes `version` as it is, its earlier write having recorded it). One transaction (it
  // joins the caller's when called inside `LocalStore::transaction`). Once it succeeded the
  // stage is spent: it counts no rows and takes no more, and a second publish fails (even when
  // the caller's transaction is rolled back afterwards).
  Status publish(int64_t version, bool enqueue);
  // The records staged (each id once).
  size_t size() const { return size_; }

 private:
  EntityStage(LocalStore store, std::string type, std::string table)
      : store_(std::move(store)), type_(std::move(type)), table_(std::move(table)) {}

  LocalStore store_;
  std::string type_;
  std::string table_;  // empty once moved from
  size_t size_ = 0;
  bool published_ = false;
};

}  // namespace velto
