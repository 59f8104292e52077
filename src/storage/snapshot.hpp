#pragma once
// The whole plan loaded at once: every stored record list in its display order, the sync
// cursor, the number of queued outbox operations, the device id and the preferences.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "records/plan_records.hpp"
#include "storage/plan_lists.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// Ties a snapshot to the load that filled it, so that `reload_snapshot` can bring it up to date
// from the changed rows alone. Not part of the plan: two snapshots compare equal whatever
// their links hold, and a copy carries the link of its original.
struct SnapshotLink {
  uint64_t generation = 0;  // 0: filled by no load that can be continued
  // Set anew by every linked load and by every reload that changed a list; a reload that found
  // no changed row keeps it (0: set by no load).
  uint64_t lists = 0;
  bool operator==(const SnapshotLink&) const { return true; }
};

// The plan's lists (see `PlanLists`) and what goes with them.
struct LocalSnapshot : PlanLists {
  int64_t sync_cursor = 0;
  int64_t pending_outbox = 0;
  std::string device_id;
  AppPreferences prefs;
  // The account whose plan this is (kMetaPlanAccount); none for a plan no account took over.
  std::optional<std::string> plan_account;
  SnapshotLink link;

  bool operator==(const LocalSnapshot&) const = default;
};

// Loads the snapshot in one transaction, so every list reflects the same moment. Rows that
// do not read as their record (not text, not UTF-8, not the record's JSON) are skipped.
// Creates and stores the device id when none is stored. Every row is read and parsed (stored
// text in its plain form takes a quick path that gives the same records as the exact reader).
// The returned snapshot is linked to the load, so `reload_snapshot` can continue it.
Result<LocalSnapshot> load_snapshot(const LocalStore& store);

// The same snapshot as `load_snapshot`, its rows read on a read-only connection of its own to
// the store's file, so that the store is held only for a moment at the start (the rows are those
// of that moment; writes the store makes meanwhile are left to the next `reload_snapshot`,
// which reads just their rows). A store that is no file, or a call inside a store transaction,
// loads as `load_snapshot` does.
Result<LocalSnapshot> load_snapshot_beside(const LocalStore& store);

// What reload_beside gives: the snapshot, or only its cursor, outbox count, device id,
// preferences and plan account (its lists empty) when the caller's lists still hold the plan.
struct ReloadedBeside {
  LocalSnapshot snapshot;
  bool lists_kept = false;
};
// The plan as `load_snapshot_beside` loads it, unless the lists that `kept` links (the caller's,
// from the latest load of this store) still equal what the store holds, no row having changed
// since: then only the scalars are read and `lists_kept` is set, so a caller that loads the plan
// after every sync pays for the lists only when they changed.
Result<ReloadedBeside> reload_beside(const LocalStore& store, const SnapshotLink& kept);

// Brings `snapshot` up to date with the store: afterwards it equals what `load_snapshot`
// would return now (its link aside). This is the reload of the controller after every change.
//
// The contract with the caller, who keeps the snapshot's lists as its own state:
// - `snapshot` comes from `load_snapshot` or `reload_snapshot` of this same store. The caller
//   may read its lists and copy the snapshot. A snapshot that is not the latest one loaded (an
//   older copy), or whose lists no longer hold the loaded records in their places (a record
//   added, removed or moved, a list emptied or moved from), is loaded afresh: every place is
//   checked against the id of the record loaded there. A record edited where it stands is
//   not noticed, so the caller does not edit records in place (its edit would stay until that
//   row changes in the store).
// - While those hold and nothing but this connection wrote (no other connection or process,
//   no load inside a transaction that could still roll back, at most a few hundred changed
//   rows), the lists are patched in place: only the changed rows are read and parsed; an
//   unchanged record is neither parsed nor copied again; a changed record is assigned where it
//   stands and, when its display key changed, moved to its new place by shifting the records
//   between; a new record is inserted and a removed one erased. So a record keeps its index
//   (and address) unless records before it were inserted, removed or moved past it. The cost
//   is in proportion to the changed rows (and the shifts), not to the plan; no table is counted
//   or scanned.
// - Otherwise (any other snapshot, another writer, too many changes, a load inside an open
//   transaction before) every row is read afresh into the snapshot.
// - On failure the snapshot is left exactly as it was, and the error is returned.
// - The scalars (cursor, outbox count, device id, preferences) are read on every reload.
// Only the most recently loaded or reloaded snapshot of a store can be continued: loading
// another snapshot of the same store makes the next reload of the first one a full load.
Status reload_snapshot(const LocalStore& store, LocalSnapshot& snapshot);

// The same load as `load_snapshot`, parsing every row afresh with the exact record reader
// and leaving no link (the reference the quick paths are checked against).
Result<LocalSnapshot> load_snapshot_uncached(const LocalStore& store);

// Puts every list of `snapshot` in display order (stable: equal keys keep their order):
//   items          start minute ascending (none counts as 9999), then sort order ascending
//   subtasks       sort order, then updatedAt, ascending
//   goals          sort order descending
//   goal steps, boards, board columns   sort order ascending
//   busy days      as loaded
//   daily blocks   sort order, then start minute, ascending
//   wrap-ups       period start date text descending (byte order)
void order_for_display(LocalSnapshot& snapshot);

// Whether `a` is shown before `b` by the keys of `order_for_display` (records with equal keys
// stand in the order they were saved, so a record saved now goes after them).
bool shown_before(const PlannerItem& a, const PlannerItem& b);
bool shown_before(const ItemSubtask& a, const ItemSubtask& b);
bool shown_before(const Goal& a, const Goal& b);
bool shown_before(const GoalStep& a, const GoalStep& b);
bool shown_before(const Board& a, const Board& b);
bool shown_before(const BoardColumn& a, const BoardColumn& b);
bool shown_before(const DailyTimeBlock& a, const DailyTimeBlock& b);
bool shown_before(const WrapUp& a, const WrapUp& b);

// Puts daily blocks in the order the window lists them, whatever order they came in (the rows'
// order in the store, or a list with a block added last).
void sort_as_shown(std::vector<DailyTimeBlock>& blocks);

}  // namespace velto
