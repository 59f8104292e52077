#pragma once
// Entity rows: one JSON text row per record of the plan, the versions the service last
// confirmed, and the queueing of local changes into the sync outbox.
//
// Versions: the row keeps max(confirmed version, given version); a write without
// queueing records the given version as confirmed (it came from the service or needs
// no sync); a queueing write replaces the record's pending operation by a new one made
// against the confirmed version of that moment.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "records/json_text.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// Records the version the service confirmed for an entity (entity type, id, version).
inline constexpr std::string_view kWriteConfirmed =
    "INSERT OR REPLACE INTO sync_versions (entity_type, entity_id, version) VALUES (?1, ?2, ?3)";

// The nine entity types of the plan, and the type of the account's settings (which have
// a confirmed version but no entity row).
namespace entity_type {
inline constexpr std::string_view kPlannerItems = "planner_items";
inline constexpr std::string_view kItemSubtasks = "item_subtasks";
inline constexpr std::string_view kGoals = "goals";
inline constexpr std::string_view kGoalSteps = "goal_steps";
inline constexpr std::string_view kBoards = "boards";
inline constexpr std::string_view kBoardColumns = "board_columns";
inline constexpr std::string_view kBusyDays = "busy_days";
inline constexpr std::string_view kWrapUps = "wrap_ups";
inline constexpr std::string_view kDailyBlocks = "daily_blocks";
inline constexpr std::string_view kUserSettings = "user_settings";
}  // namespace entity_type

inline constexpr std::string_view kOpUpsert = "UPSERT";
inline constexpr std::string_view kOpDelete = "DELETE";

// The compact JSON text of a record about to be stored; fails when it is not valid UTF-8.
Result<std::string> storable_text(const JsonValue& value);

// Writes the record's row (payload as compact JSON text, `updated_at` in Unix ms). With
// `enqueue`, queues an "UPSERT" in place of the record's pending operation; otherwise
// records `version` as the confirmed version. One transaction; a payload whose text is
// not valid UTF-8 is refused before anything is written. Queued operations carry the
// change's time (see change_time.hpp).
Status upsert_entity(const LocalStore& store, std::string_view entity_type, std::string_view entity_id,
                     const JsonValue& payload, int64_t version, int64_t updated_at, bool enqueue);

// Removes the record's row; with `server_version`, records it as confirmed; with
// `enqueue`, queues a "DELETE" carrying `marker` ({"id": id} by convention) in place of
// the record's pending operation. The confirmed version row is kept. One transaction.
Status delete_entity(const LocalStore& store, std::string_view entity_type, std::string_view entity_id,
                     const JsonValue& marker, bool enqueue, std::optional<int64_t> server_version);

// Makes the stored plan the first upload of a new account owned by `owner_id`: the confirmed
// versions, the queued operations and the pull cursor are dropped (none of them belongs to the
// new account), every item, goal and board takes `owner_id` as its "ownerId", and every record
// of the nine types is queued as an "UPSERT" made against version 0, parents before their
// parts (items, goals and boards before subtasks, steps and columns), each type in saved order.
// Rows keep their saved order; a row whose text is not a JSON object is left as it is and not
// queued. One transaction: on failure nothing changed.
Status queue_plan_for_new_account(const LocalStore& store, std::string_view owner_id);

// Records `version` as the confirmed version of a record.
Status set_sync_version(const LocalStore& store, std::string_view entity_type, std::string_view entity_id,
                        int64_t version);

// The confirmed version of a record (0 when none is recorded).
Result<int64_t> get_sync_version(const LocalStore& store, std::string_view entity_type,
                                 std::string_view entity_id);

// The confirmed version of a record, or none when none is recorded.
Result<std::optional<int64_t>> find_sync_version(const LocalStore& store, std::string_view entity_type,
                                                 std::string_view entity_id);

// A new version-7 UUID as 36-character lower-case hyphenated text.
std::string new_uuid_string();

// The deletion marker every caller passes: {"id": id}.
JsonValue deletion_marker(std::string_view entity_id);

// Calls `visit` with the payload text of every row of `entity_type`, oldest-saved first
// (ascending `updated_at`, then write order). Rows whose payload is not UTF-8 text are
// skipped. One transaction.
Status for_each_entity_text(const LocalStore& store, std::string_view entity_type,
                            const std::function<void(std::string_view)>& visit);
// The same walk, stopping after the first row for which `visit` answers false.
Status for_each_entity_text_while(const LocalStore& store, std::string_view entity_type,
                                  const std::function<bool(std::string_view)>& visit);

// The list load: every row of `entity_type` that `reader` (text -> expected<T, E>)
// accepts, oldest-saved first; rows it rejects are skipped without a report.
template <class T, class Reader>
Result<std::vector<T>> load_entity_list(const LocalStore& store, std::string_view entity_type,
                                        Reader&& reader) {
  std::vector<T> out;
  Status status = for_each_entity_text(store, entity_type, [&](std::string_view text) {
    auto record = reader(text);
    if (record) out.push_back(std::move(*record));
  });
  if (!status) return std::unexpected(std::move(status.error()));
  return out;
}

}  // namespace velto
