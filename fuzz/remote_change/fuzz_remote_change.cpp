// Applies pulled changes to a store: the changes of a whole pull answer, the conflicts of a
// push answer (resolved as the push does), or one change whose type, id, version, deletion and
// payload come from the input; the first may meet a stored record and a queued operation (the
// first byte says which of these). After every change the store must still
// load, every row must still read as its record, a saved record must read back as exactly what
// the lenient readers made of the payload, and a record with a queued operation must be left
// as it was.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/sync/remote_change.hpp"
#include "core/utf8.hpp"
#include "records/plan_records.hpp"
#include "records/sync_records.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/prefs_store.hpp"
#include "storage/snapshot.hpp"
#include "support/fuzz_store.hpp"

namespace {

using namespace velto;
using velto::fuzz::check;
namespace et = entity_type;

constexpr std::string_view kTypes[] = {et::kPlannerItems, et::kItemSubtasks, et::kGoals,    et::kGoalSteps,
                                       et::kBoards,       et::kBoardColumns, et::kBusyDays, et::kWrapUps,
                                       et::kDailyBlocks,  et::kUserSettings, "attachments"};
constexpr std::size_t kMaxChanges = 24;

struct StoredRow {
  std::optional<std::string> payload;
  int64_t version = 0;
  bool operator==(const StoredRow&) const = default;
};

StoredRow stored_row(const LocalStore& store, std::string_view type, std::string_view id) {
  auto row = store.with_connection([&](sqlite::Database& db) -> Result<StoredRow> {
    StoredRow out;
    auto stmt = db.prepare("SELECT payload_json FROM entities WHERE entity_type = ?1 AND entity_id = ?2");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto b = stmt->bind_all(type, id); !b) return std::unexpected(b.error());
    auto step = stmt->step();
    if (!step) return std::unexpected(step.error());
    if (*step) {
      auto text = stmt->column_text(0);
      out.payload = std::string(text.value_or("<not text>"));
    }
    auto version = get_sync_version(store, type, id);
    if (!version) return std::unexpected(version.error());
    out.version = *version;
    return out;
  });
  check(row.has_value(), "read a stored row");
  return std::move(*row);
}

// Every row of the table reads as the record of its type, and the snapshot holds them all.
void check_every_row_reads(const LocalStore& store, const LocalSnapshot& snap) {
  std::size_t rows = 0;
  Status walked = store.with_connection([&](sqlite::Database& db) -> Status {
    auto stmt = db.prepare("SELECT entity_type, payload_json FROM entities");
    if (!stmt) return std::unexpected(stmt.error());
    for (;;) {
      auto step = stmt->step();
      if (!step) return std::unexpected(step.error());
      if (!*step) return {};
      ++rows;
      auto type = stmt->column_text(0);
      auto text = stmt->column_text(1);
      check(type.has_value() && text.has_value(), "a written row is text");
      bool reads = false;
      if (*type == et::kPlannerItems) reads = read_from_text<PlannerItem>(*text).has_value();
      if (*type == et::kItemSubtasks) reads = read_from_text<ItemSubtask>(*text).has_value();
      if (*type == et::kGoals) reads = read_from_text<Goal>(*text).has_value();
      if (*type == et::kGoalSteps) reads = read_from_text<GoalStep>(*text).has_value();
      if (*type == et::kBoards) reads = read_from_text<Board>(*text).has_value();
      if (*type == et::kBoardColumns) reads = read_from_text<BoardColumn>(*text).has_value();
      if (*type == et::kBusyDays) reads = read_from_text<BusyDay>(*text).has_value();
      if (*type == et::kWrapUps) reads = read_from_text<WrapUp>(*text).has_value();
      if (*type == et::kDailyBlocks) reads = read_from_text<DailyTimeBlock>(*text).has_value();
      check(reads, "a written row reads as its record");
    }
  });
  check(walked.has_value(), "walk the rows");
  const std::size_t listed = snap.items.size() + snap.subtasks.size() + snap.goals.size() +
                             snap.goal_steps.size() + snap.boards.size() + snap.board_columns.size() +
                             snap.busy_days.size() + snap.wrap_ups.size() + snap.daily_blocks.size();
  check(listed == rows, "the snapshot holds every row");
}

// The row under (type, id) reads as exactly `record`, confirmed at the change's version.
template <class R>
void check_saved(const LocalStore& store, std::string_view type, std::string_view id, const R& record,
                 int64_t version) {
  const StoredRow row = stored_row(store, type, id);
  check(row.payload.has_value(), "the applied record is stored");
  auto read = read_from_text<R>(*row.payload);
  check(read.has_value() && *read == record, "the stored record is what the payload gave");
  check(row.version == version, "the service's version is the confirmed one");
}

// What applying `change` must have stored, checked against the store.
void check_applied(const LocalStore& store, const SyncChangeItem& c) {
  const std::string& type = c.entity_type;
  const std::string& id = c.entity_id;
  const JsonValue& p = c.payload;
  if (c.is_deletion()) {
    const StoredRow row = stored_row(store, type, id);
    if (type != et::kUserSettings) check(!row.payload, "a deleted record is gone");
    check(row.version == c.version, "the deletion's version is the confirmed one");
    return;
  }
  if (type == et::kPlannerItems)
    check_saved(store, type, id, planner_item_from_json(id, p, c.version, c.updated_at), c.version);
  if (type == et::kGoals) check_saved(store, type, id, goal_from_json(id, p, c.version), c.version);
  if (type == et::kBoards) check_saved(store, type, id, board_from_json(id, p, c.version), c.version);
  if (type == et::kWrapUps) check_saved(store, type, id, wrap_up_from_json(id, p), c.version);
  if (type == et::kGoalSteps) check_saved(store, type, id, goal_step_from_json(id, p), c.version);
  if (type == et::kBoardColumns) check_saved(store, type, id, board_column_from_json(id, p), c.version);
  if (type == et::kBusyDays) {
    if (auto day = busy_day_from_json(id, p)) check_saved(store, type, id, *day, c.version);
  }
  if (type == et::kDailyBlocks) {
    if (auto block = daily_block_from_json(id, p, c.version, c.updated_at)) {
      check(block->start_minute < block->end_minute, "a pulled block ends after it starts");
      check_saved(store, type, block->id, *block, c.version);
    }
  }
  if (type == et::kItemSubtasks) {
    if (auto subtask = item_subtask_from_json(id, p, c.version, c.updated_at))
      check_saved(store, type, subtask->id, *subtask, c.version);
  }
  if (type == et::kUserSettings) {
    auto prefs = load_prefs(store);
    check(prefs.has_value(), "the merged preferences load");
    check(prefs->daily_capacity_minutes >= 60 && prefs->daily_capacity_minutes <= 720, "capacity in range");
    check(prefs->week_start_day >= 1 && prefs->week_start_day <= 7, "week start in range");
    check(stored_row(store, type, id).version == c.version, "the settings' version is the confirmed one");
  }
}

// The id under which a change of this type is stored (blocks and steps may name their own).
std::string stored_id(const SyncChangeItem& c) {
  if (c.is_deletion()) return c.entity_id;
  if (c.entity_type == et::kDailyBlocks) {
    if (auto b = daily_block_from_json(c.entity_id, c.payload, c.version, c.updated_at)) return b->id;
  }
  if (c.entity_type == et::kItemSubtasks) {
    if (auto s = item_subtask_from_json(c.entity_id, c.payload, c.version, c.updated_at)) return s->id;
  }
  return c.entity_id;
}

// A record of the change's type already stored under its id, written as the app writes one.
void store_earlier_record(const LocalStore& store, std::string_view type, const std::string& id) {
  Status saved;
  if (type == et::kPlannerItems) {
    PlannerItem r;
    r.id = id;
    r.title = "earlier";
    saved = save_planner_item(store, id, r, 3, false);
  } else if (type == et::kGoals) {
    Goal r;
    r.id = id;
    saved = save_goal(store, id, r, 3, false);
  } else if (type == et::kBoards) {
    Board r;
    r.id = id;
    saved = save_board(store, id, r, 3, false);
  } else if (type == et::kBusyDays) {
    BusyDay r;
    r.id = id;
    r.date = "2025-01-15";
    saved = save_busy_day(store, id, r, 3, false);
  } else if (type == et::kWrapUps) {
    WrapUp r;
    r.id = id;
    saved = save_wrap_up(store, id, r, 3, false);
  } else {
    return;
  }
  check(saved.has_value(), "store an earlier record");
}

// Queues an operation for the record, as a local edit does; gives its id.
std::string queue_operation(const LocalStore& store, std::string_view type, std::string_view id) {
  const std::string op_id = new_uuid_string();
  Status queued = store.with_connection([&](sqlite::Database& db) {
    return db.execute(
        "INSERT INTO sync_outbox (op_id, entity_type, entity_id, operation, base_version, payload_json, "
        "created_at) VALUES (?1, ?2, ?3, 'UPSERT', 3, '{}', 1)",
        op_id, type, id);
  });
  check(queued.has_value(), "queue an operation");
  return op_id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::FuzzStore fuzz_store;
  const LocalStore& store = fuzz_store.store();
  fuzz_store.reset();

  if (size == 0) return 0;
  const uint8_t mode = data[0];
  FuzzedDataProvider in(data + 1, size - 1);
  std::vector<SyncChangeItem> changes;
  bool conflicts = false;
  if ((mode & 1) && (mode & 16)) {
    // The conflicts of a push answer: the service's copy of each record that was sent.
    auto pushed = sync_push_response_from_text(in.ConsumeRemainingBytesAsString());
    if (!pushed) return 0;
    for (const SyncConflictOp& conflict : pushed->conflicts) {
      if (changes.size() == kMaxChanges) break;
      // A conflict without a copy writes nothing.
      if (auto change = change_from_conflict(conflict, 1736899200000)) changes.push_back(std::move(*change));
    }
    conflicts = true;
  } else if (mode & 1) {
    // A whole pull answer, as the service sends it.
    auto pulled = sync_pull_response_from_text(in.ConsumeRemainingBytesAsString());
    if (!pulled) return 0;
    changes = std::move(pulled->changes);
    if (changes.size() > kMaxChanges) changes.resize(kMaxChanges);
  } else {
    SyncChangeItem c;
    c.entity_type = std::string(kTypes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kTypes) - 1)]);
    c.entity_id = in.ConsumeRandomLengthString(40);
    c.version = in.ConsumeIntegral<int64_t>();
    c.updated_at = in.ConsumeIntegral<int64_t>();
    if (mode & 2) c.deleted_at = in.ConsumeIntegral<int64_t>();
    auto payload = parse_json_text(in.ConsumeRemainingBytesAsString());
    c.payload = payload ? std::move(*payload) : JsonValue();
    changes.push_back(std::move(c));
  }
  if (changes.empty()) return 0;

  // The first change may meet a stored record, and a queued operation for it.
  const SyncChangeItem& first = changes.front();
  const bool first_is_text = is_valid_utf8(first.entity_type) && is_valid_utf8(first.entity_id);
  if (first_is_text && (mode & 4)) store_earlier_record(store, first.entity_type, stored_id(first));
  if (first_is_text && (mode & 8)) (void)queue_operation(store, first.entity_type, stored_id(first));

  auto linked = load_snapshot(store);
  check(linked.has_value(), "the store loads before the pull");

  for (const SyncChangeItem& change : changes) {
    const bool text = is_valid_utf8(change.entity_type) && is_valid_utf8(change.entity_id);
    const std::string id = stored_id(change);
    bool queued = false;
    if (text) {
      auto has = has_queued_op(store, change.entity_type, id);
      check(has.has_value(), "look for a queued operation");
      queued = *has;
    }
    const StoredRow before = text ? stored_row(store, change.entity_type, id) : StoredRow{};

    Status applied;
    if (conflicts && text) {
      // As the push resolves a conflict: the sent operation leaves the outbox, then the
      // service's copy is written, in one transaction.
      const std::string sent = queue_operation(store, change.entity_type, change.entity_id);
      applied = store.transaction([&]() -> Status {
        if (auto d = delete_outbox_op(store, sent); !d) return d;
        return apply_remote_change(store, change);
      });
      auto still = has_queued_op(store, change.entity_type, id);
      queued = still.has_value() && *still;
    } else {
      applied = apply_remote_change(store, change);
    }
    if (!applied) std::fprintf(stderr, "apply: %s\n", applied.error().full_text().c_str());
    check(applied.has_value(), "a pulled change applies to a sound store");

    if (!text) continue;
    if (queued) {
      check(stored_row(store, change.entity_type, id) == before,
            "a record with a queued operation is untouched");
    } else {
      check_applied(store, change);
    }
  }

  auto fresh = load_snapshot_uncached(store);
  check(fresh.has_value(), "the store loads after the pull");
  check_every_row_reads(store, *fresh);
  check(reload_snapshot(store, *linked).has_value(), "the linked snapshot reloads");
  check(*linked == *fresh, "the reloaded snapshot is the fresh one");
  auto quick = load_snapshot(store);
  check(quick.has_value() && *quick == *fresh, "the quick load is the fresh one");
  check(list_outbox(store, -1).has_value(), "the outbox lists");
  return 0;
}
