#include "storage/snapshot.hpp"

#include <algorithm>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/entity_rows.hpp"
#include "storage/outbox.hpp"
#include "storage/prefs_store.hpp"
#include "storage/utf8_text.hpp"

namespace velto {
namespace {

// Every entity row in one pass over the table. The lists are put in the store's list order
// (ascending updated_at, then row id) in memory, which spares SQLite a sort of the payloads.
constexpr std::string_view kAllRows =
    "SELECT entity_type, payload_json, updated_at, rowid, entity_id FROM entities ORDER BY rowid ASC";
constexpr std::string_view kOneRow =
    "SELECT entity_type, payload_json, updated_at, entity_id FROM entities WHERE rowid = ?1";
constexpr std::string_view kRowsPerType = "SELECT entity_type, COUNT(*) FROM entities GROUP BY entity_type";

// What an earlier load of one entity type read: every row of the type in row-id order with
// its exact stored text and, when it read, its record; and the display order it gave. A row
// is reused only when its text is byte for byte the text it was parsed from, so a reused
// record is what parsing the row again would give.
template <class T>
struct TypeCache {
  struct Entry {
    int64_t rowid = 0;
    int64_t updated_at = 0;
    bool is_text = false;     // the payload is stored as text (else it never reads)
    bool id_is_text = false;  // the entity id is stored as text
    std::string entity_id;
    std::string payload;
    std::unique_ptr<T> record;  // none: the text does not read as the record (held apart so moves are cheap)
  };
  std::vector<Entry> entries;    // ascending rowid
  std::vector<uint32_t> order;   // indices of the readable entries, in display order
  bool order_valid = false;
};

struct StoreCache {
  std::mutex mutex;
  // When `tracked`, the lists hold exactly the table as the connection `connection_serial`
  // saw it at its last load, when the file's data version (writes by other connections)
  // was `data_version` and the connection's changes SQLite did not report numbered
  // `unreported`; changes since are in that connection's row change record.
  bool tracked = false;
  uint64_t connection_serial = 0;
  int64_t data_version = 0;
  int64_t unreported = 0;
  TypeCache<PlannerItem> items;
  TypeCache<ItemSubtask> subtasks;
  TypeCache<Goal> goals;
  TypeCache<GoalStep> goal_steps;
  TypeCache<Board> boards;
  TypeCache<BoardColumn> board_columns;
  TypeCache<BusyDay> busy_days;
  TypeCache<DailyTimeBlock> daily_blocks;
  TypeCache<WrapUp> wrap_ups;
};

// One cache per database file, for the few most recently loaded files.
class CacheRegistry {
 public:
  std::shared_ptr<StoreCache> for_path(const std::string& path) {
    std::lock_guard lock(mutex_);
    ++tick_;
    for (auto& slot : slots_) {
      if (slot.path == path) {
        slot.used = tick_;
        return slot.cache;
      }
    }
    if (slots_.size() >= kMaxStores) {
      auto oldest = std::min_element(slots_.begin(), slots_.end(),
                                     [](const Slot& a, const Slot& b) { return a.used < b.used; });
      slots_.erase(oldest);
    }
    slots_.push_back({path, std::make_shared<StoreCache>(), tick_});
    return slots_.back().cache;
  }

 private:
  static constexpr std::size_t kMaxStores = 4;
  struct Slot {
    std::string path;
    std::shared_ptr<StoreCache> cache;
    uint64_t used = 0;
  };
  std::mutex mutex_;
  std::vector<Slot> slots_;
  uint64_t tick_ = 0;
};

CacheRegistry& cache_registry() {
  static CacheRegistry registry;
  return registry;
}

// Display orders. Each gives a sort key per record; records come in ascending key order.
// Descending orders use ~x (order-reversing and free of overflow) or a reversed text.
struct DescendingText {
  std::string_view text;
  bool operator<(const DescendingText& other) const { return other.text < text; }  // unsigned bytes
  bool operator==(const DescendingText& other) const = default;
};

template <class Derived>
struct KeyOrder {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    return Derived::key(a) < Derived::key(b);
  }
};
struct ItemOrder : KeyOrder<ItemOrder> {  // start minute (none as 9999), then sort order
  static std::pair<int32_t, int64_t> key(const PlannerItem& r) { return {r.start_minute.value_or(9999), r.sort_order}; }
};
struct SubtaskOrder : KeyOrder<SubtaskOrder> {  // sort order, then updatedAt
  static std::pair<int64_t, int64_t> key(const ItemSubtask& r) { return {r.sort_order, r.updated_at}; }
};
struct GoalOrder : KeyOrder<GoalOrder> {  // largest sort order first
  static int64_t key(const Goal& r) { return ~r.sort_order; }
};
struct SortOrderAscending : KeyOrder<SortOrderAscending> {
  template <class T>
  static int64_t key(const T& r) {
    return r.sort_order;
  }
};
struct RowOrder : KeyOrder<RowOrder> {  // keeps the order of the rows
  template <class T>
  static int key(const T&) {
    return 0;
  }
};
struct BlockOrder : KeyOrder<BlockOrder> {  // sort order, then start minute
  static std::pair<int64_t, int32_t> key(const DailyTimeBlock& r) { return {r.sort_order, r.start_minute}; }
};
struct WrapUpOrder : KeyOrder<WrapUpOrder> {  // latest period start first, by bytes
  static DescendingText key(const WrapUp& r) { return {r.period_start_date}; }
};

// The indices of the readable entries in display order: by `Order`, and rows with equal
// keys oldest-saved first (ascending updated_at, then row id), as a stable sort of the
// stored order gives. Sorts compact keys rather than chasing records.
template <class T, class Order>
std::vector<uint32_t> display_order(const std::vector<typename TypeCache<T>::Entry>& entries, Order) {
  using Key = decltype(Order::key(std::declval<const T&>()));
  struct SortRow {
    Key key;
    int64_t updated_at;
    int64_t rowid;
    uint32_t index;
  };
  std::vector<SortRow> keyed;
  keyed.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (e.record) keyed.push_back({Order::key(*e.record), e.updated_at, e.rowid, static_cast<uint32_t>(i)});
  }
  std::sort(keyed.begin(), keyed.end(), [](const SortRow& x, const SortRow& y) {
    if (x.key < y.key) return true;
    if (y.key < x.key) return false;
    if (x.updated_at != y.updated_at) return x.updated_at < y.updated_at;
    return x.rowid < y.rowid;
  });
  std::vector<uint32_t> indices(keyed.size());
  for (std::size_t k = 0; k < keyed.size(); ++k) indices[k] = keyed[k].index;
  return indices;
}

template <class T>
void copy_out(const std::vector<typename TypeCache<T>::Entry>& entries, const std::vector<uint32_t>& indices,
              std::vector<T>& out) {
  out.clear();
  out.reserve(indices.size());
  for (uint32_t i : indices) out.push_back(*entries[i].record);
}

// One list of the snapshot while the rows are read. Rows arrive in ascending row id; each
// is matched against the earlier load's row of the same id, reused when its text is the
// same, parsed otherwise. When no row changed, the earlier display order still holds.
template <class T>
class ListLoad {
 public:
  using Reader = ReadResult<T> (*)(std::string_view);
  using Entry = typename TypeCache<T>::Entry;

  ListLoad(Reader reader, TypeCache<T>* cache) : reader_(reader), cache_(cache) {
    if (cache_ != nullptr) {
      previous_ = std::move(cache_->entries);
      cache_->entries.clear();
    }
    entries_.reserve(previous_.size() + 16);
  }

  void accept(std::optional<std::string_view> payload, int64_t updated_at, int64_t rowid,
              std::optional<std::string_view> entity_id) {
    Entry entry;
    entry.rowid = rowid;
    entry.updated_at = updated_at;
    entry.is_text = payload.has_value();
    if (entity_id && cache_ != nullptr) {
      entry.id_is_text = true;
      entry.entity_id.assign(entity_id->data(), entity_id->size());
    }
    const std::string_view text = payload.value_or(std::string_view());
    while (next_ < previous_.size() && previous_[next_].rowid < rowid) {
      ++next_;
      changed_ = true;  // a row of the earlier load is gone
    }
    if (next_ < previous_.size() && previous_[next_].rowid == rowid && entry.is_text && previous_[next_].is_text &&
        previous_[next_].payload == text) {
      Entry& old = previous_[next_++];
      if (old.updated_at != updated_at) changed_ = true;  // same text, new place in the row order
      entry.payload = std::move(old.payload);
      entry.record = std::move(old.record);
    } else {
      changed_ = true;
      if (next_ < previous_.size() && previous_[next_].rowid == rowid) ++next_;
      if (entry.is_text && is_valid_utf8(text)) {
        if (auto record = reader_(text)) entry.record = std::make_unique<T>(std::move(*record));
      }
      // Unreadable rows are remembered too, so they are not parsed again while unchanged.
      if (cache_ != nullptr) entry.payload.assign(text.data(), text.size());
    }
    entries_.push_back(std::move(entry));
  }

  // The records in display order: by `order`, and rows with equal keys oldest-saved first
  // (ascending updated_at, then row id), as a stable sort of the stored order gives.
  template <class Order>
  void finish(Order, std::vector<T>& out) {
    if (next_ < previous_.size()) changed_ = true;
    const bool reuse_order = cache_ != nullptr && cache_->order_valid && !changed_;
    std::vector<uint32_t> indices;
    if (reuse_order) {
      indices = std::move(cache_->order);
    } else {
      indices = display_order<T>(entries_, Order{});
    }
    copy_out<T>(entries_, indices, out);
    if (cache_ != nullptr) {
      cache_->entries = std::move(entries_);
      cache_->order = std::move(indices);
      cache_->order_valid = true;
    }
  }

  // Drops what this load knew (a failed load leaves the cache empty).
  void abandon() {
    if (cache_ != nullptr) {
      cache_->entries.clear();
      cache_->order.clear();
      cache_->order_valid = false;
    }
  }

 private:
  Reader reader_;
  TypeCache<T>* cache_;
  std::vector<Entry> previous_;
  std::size_t next_ = 0;
  std::vector<Entry> entries_;
  bool changed_ = false;
};

// A row as the table holds it now, read by row id (`live` false: the row is gone). The
// texts are valid until the statement moves on.
struct RowNow {
  bool live = false;
  std::optional<std::string_view> type;
  std::optional<std::string_view> payload;
  std::optional<std::string_view> entity_id;
  int64_t updated_at = 0;
};

// One list brought up to date from the rows SQLite reported changed since the last load.
template <class T, class Order>
class ListPatch {
 public:
  using Reader = ReadResult<T> (*)(std::string_view);
  using Entry = typename TypeCache<T>::Entry;

  ListPatch(std::string_view name, Reader reader, TypeCache<T>* cache) : name_(name), reader_(reader), cache_(cache) {}

  std::string_view name() const { return name_; }
  void set_stored_rows(int64_t n) { stored_rows_ = n; }
  // The list holds every row of its type: the changes could only leave stale rows behind
  // (SQLite does not report rows deleted by REPLACE conflicts), never miss a row, so equal
  // counts mean equal sets.
  bool complete() const { return stored_rows_ == static_cast<int64_t>(cache_->entries.size()); }

  // Brings the list's row for `rowid` in line with `now`, keeping the display order sorted
  // by moving only the rows that changed (the order is total, so the result is the one a
  // full sort gives).
  void apply(int64_t rowid, const RowNow& now) {
    auto& entries = cache_->entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), rowid,
                               [](const Entry& e, int64_t id) { return e.rowid < id; });
    const auto pos = static_cast<uint32_t>(it - entries.begin());
    const bool had = it != entries.end() && it->rowid == rowid;
    const bool mine = now.live && now.type && *now.type == name_;
    if (!had && !mine) return;
    if (!mine) {
      erase_at(pos);
      return;
    }
    if (had) leave_order(pos);  // while the row still holds its record
    Entry entry;
    entry.rowid = rowid;
    entry.updated_at = now.updated_at;
    entry.is_text = now.payload.has_value();
    if (now.entity_id) {
      entry.id_is_text = true;
      entry.entity_id.assign(now.entity_id->data(), now.entity_id->size());
    }
    if (had && it->is_text && entry.is_text && it->payload == *now.payload) {
      entry.payload = std::move(it->payload);
      entry.record = std::move(it->record);
    } else if (entry.is_text) {
      if (is_valid_utf8(*now.payload)) {
        if (auto record = reader_(*now.payload)) entry.record = std::make_unique<T>(std::move(*record));
      }
      entry.payload.assign(now.payload->data(), now.payload->size());
    }
    if (had) {
      *it = std::move(entry);
    } else {
      entries.insert(it, std::move(entry));
      for (uint32_t& i : cache_->order) i += (i >= pos) ? 1 : 0;
    }
    join_order(pos);
    // A row saved over an earlier one of the same id replaced it: the earlier row is gone.
    if (now.entity_id) {
      for (std::size_t k = 0; k < entries.size();) {
        const Entry& e = entries[k];
        if (e.rowid != rowid && e.id_is_text && e.entity_id == *now.entity_id) {
          erase_at(static_cast<uint32_t>(k));
        } else {
          ++k;
        }
      }
    }
  }

  void finish(std::vector<T>& out) {
    if (!cache_->order_valid) {
      cache_->order = display_order<T>(cache_->entries, Order{});
      cache_->order_valid = true;
    }
    copy_out<T>(cache_->entries, cache_->order, out);
  }

 private:
  // Display order of two readable entries: the key, then the stored order.
  bool before(uint32_t a, uint32_t b) const {
    const Entry& x = cache_->entries[a];
    const Entry& y = cache_->entries[b];
    const auto kx = Order::key(*x.record);
    const auto ky = Order::key(*y.record);
    if (kx < ky) return true;
    if (ky < kx) return false;
    if (x.updated_at != y.updated_at) return x.updated_at < y.updated_at;
    return x.rowid < y.rowid;
  }
  void leave_order(uint32_t pos) {
    if (!cache_->order_valid || !cache_->entries[pos].record) return;
    auto& order = cache_->order;
    auto at = std::find(order.begin(), order.end(), pos);
    if (at == order.end()) {
      cache_->order_valid = false;  // not expected; the order is then sorted afresh
      return;
    }
    order.erase(at);
  }
  void join_order(uint32_t pos) {
    if (!cache_->order_valid || !cache_->entries[pos].record) return;
    auto& order = cache_->order;
    order.insert(std::lower_bound(order.begin(), order.end(), pos,
                                  [&](uint32_t a, uint32_t b) { return before(a, b); }),
                 pos);
  }
  void erase_at(uint32_t pos) {
    leave_order(pos);
    cache_->entries.erase(cache_->entries.begin() + pos);
    for (uint32_t& i : cache_->order) i -= (i > pos) ? 1 : 0;
  }

  std::string_view name_;
  Reader reader_;
  TypeCache<T>* cache_;
  int64_t stored_rows_ = 0;
};

// Brings every list up to date from the changed rows alone. True when the lists then
// provably hold the table; false when a full scan is needed.
template <class... Patches>
Result<bool> patch_changed_rows(sqlite::Database& db, std::vector<int64_t> rows, Patches&... patches) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int64_t rowid : rows) {
    auto stmt = db.prepare(kOneRow);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto b = stmt->bind(1, rowid); !b) return std::unexpected(b.error());
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    RowNow now;
    if (*row) {
      now.live = true;
      now.type = stmt->column_text(0);
      now.payload = stmt->column_text(1);
      now.updated_at = stmt->column_int64(2);
      now.entity_id = stmt->column_text(3);
    }
    (patches.apply(rowid, now), ...);
  }
  auto counts = db.prepare(kRowsPerType);
  if (!counts) return std::unexpected(counts.error());
  (patches.set_stored_rows(0), ...);
  for (;;) {
    auto row = counts->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto type = counts->column_text(0);
    if (!type) continue;
    const int64_t n = counts->column_int64(1);
    (void)((patches.name() == *type ? (patches.set_stored_rows(n), true) : false) || ...);
  }
  return (patches.complete() && ...);
}

Result<int64_t> data_version(sqlite::Database& db) {
  auto stmt = db.prepare("PRAGMA data_version");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return fail("no data version");
  return stmt->column_int64(0);
}

// Reads every entity row once, in table order, and hands each to the list of its type;
// rows of other types and rows whose payload is not text are skipped.
template <class... Lists>
Status scan_entities(const LocalStore& store, const std::pair<std::string_view, Lists*>&... lists) {
  return store.with_connection([&](sqlite::Database& db) -> Status {
    auto stmt = db.prepare(kAllRows);
    if (!stmt) return std::unexpected(stmt.error());
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) return {};
      auto type = stmt->column_text(0);
      if (!type) continue;
      auto text = stmt->column_text(1);
      const int64_t updated_at = stmt->column_int64(2);
      const int64_t rowid = stmt->column_int64(3);
      auto entity_id = stmt->column_text(4);
      (void)((lists.first == *type ? (lists.second->accept(text, updated_at, rowid, entity_id), true) : false) ||
             ...);
    }
  });
}

// Fills the lists of `snap` by reading every row (reusing parsed rows whose text is unchanged).
Status load_lists_fully(const LocalStore& store, StoreCache* cache, LocalSnapshot& snap) {
  auto pick = [&](auto member) { return cache != nullptr ? &(cache->*member) : nullptr; };
  ListLoad<PlannerItem> items(planner_item_from_text, pick(&StoreCache::items));
  ListLoad<ItemSubtask> subtasks(item_subtask_from_text, pick(&StoreCache::subtasks));
  ListLoad<Goal> goals(goal_from_text, pick(&StoreCache::goals));
  ListLoad<GoalStep> goal_steps(goal_step_from_text, pick(&StoreCache::goal_steps));
  ListLoad<Board> boards(board_from_text, pick(&StoreCache::boards));
  ListLoad<BoardColumn> board_columns(board_column_from_text, pick(&StoreCache::board_columns));
  ListLoad<BusyDay> busy_days(busy_day_from_text, pick(&StoreCache::busy_days));
  ListLoad<DailyTimeBlock> daily_blocks(daily_block_from_text, pick(&StoreCache::daily_blocks));
  ListLoad<WrapUp> wrap_ups(wrap_up_from_text, pick(&StoreCache::wrap_ups));
  Status scanned = scan_entities(
      store, std::pair{entity_type::kPlannerItems, &items}, std::pair{entity_type::kItemSubtasks, &subtasks},
      std::pair{entity_type::kGoals, &goals}, std::pair{entity_type::kGoalSteps, &goal_steps},
      std::pair{entity_type::kBoards, &boards}, std::pair{entity_type::kBoardColumns, &board_columns},
      std::pair{entity_type::kBusyDays, &busy_days}, std::pair{entity_type::kDailyBlocks, &daily_blocks},
      std::pair{entity_type::kWrapUps, &wrap_ups});
  if (!scanned) {
    items.abandon();
    subtasks.abandon();
    goals.abandon();
    goal_steps.abandon();
    boards.abandon();
    board_columns.abandon();
    busy_days.abandon();
    daily_blocks.abandon();
    wrap_ups.abandon();
    return scanned;
  }
  items.finish(ItemOrder{}, snap.items);
  subtasks.finish(SubtaskOrder{}, snap.subtasks);
  goals.finish(GoalOrder{}, snap.goals);
  goal_steps.finish(SortOrderAscending{}, snap.goal_steps);
  boards.finish(SortOrderAscending{}, snap.boards);
  board_columns.finish(SortOrderAscending{}, snap.board_columns);
  busy_days.finish(RowOrder{}, snap.busy_days);
  daily_blocks.finish(BlockOrder{}, snap.daily_blocks);
  wrap_ups.finish(WrapUpOrder{}, snap.wrap_ups);
  return {};
}

// Fills the lists of `snap` from the cache, reading only the rows this connection changed
// since the cache was last filled when that is provably enough, every row otherwise.
Status load_lists_cached(const LocalStore& store, StoreCache& cache, bool nested, LocalSnapshot& snap) {
  return store.with_connection([&](sqlite::Database& db) -> Status {
    EntityRowChanges& changes = store.entity_row_changes_locked();
    auto version = data_version(db);
    if (!version) return std::unexpected(version.error());
    const int64_t unreported = sqlite3_total_changes64(db.handle()) - changes.reported;
    const bool patchable = cache.tracked && cache.connection_serial == changes.connection_serial &&
                           cache.data_version == *version && cache.unreported == unreported && !changes.overflow;
    std::vector<int64_t> rows = changes.rows;
    changes.rows.clear();
    changes.overflow = false;
    cache.tracked = false;

    bool done = false;
    if (patchable) {
      ListPatch<PlannerItem, ItemOrder> items(entity_type::kPlannerItems, planner_item_from_text, &cache.items);
      ListPatch<ItemSubtask, SubtaskOrder> subtasks(entity_type::kItemSubtasks, item_subtask_from_text,
                                                    &cache.subtasks);
      ListPatch<Goal, GoalOrder> goals(entity_type::kGoals, goal_from_text, &cache.goals);
      ListPatch<GoalStep, SortOrderAscending> goal_steps(entity_type::kGoalSteps, goal_step_from_text,
                                                         &cache.goal_steps);
      ListPatch<Board, SortOrderAscending> boards(entity_type::kBoards, board_from_text, &cache.boards);
      ListPatch<BoardColumn, SortOrderAscending> board_columns(entity_type::kBoardColumns, board_column_from_text,
                                                               &cache.board_columns);
      ListPatch<BusyDay, RowOrder> busy_days(entity_type::kBusyDays, busy_day_from_text, &cache.busy_days);
      ListPatch<DailyTimeBlock, BlockOrder> daily_blocks(entity_type::kDailyBlocks, daily_block_from_text,
                                                         &cache.daily_blocks);
      ListPatch<WrapUp, WrapUpOrder> wrap_ups(entity_type::kWrapUps, wrap_up_from_text, &cache.wrap_ups);
      auto patched = patch_changed_rows(db, std::move(rows), items, subtasks, goals, goal_steps, boards,
                                        board_columns, busy_days, daily_blocks, wrap_ups);
      if (!patched) return std::unexpected(patched.error());
      if (*patched) {
        items.finish(snap.items);
        subtasks.finish(snap.subtasks);
        goals.finish(snap.goals);
        goal_steps.finish(snap.goal_steps);
        boards.finish(snap.boards);
        board_columns.finish(snap.board_columns);
        busy_days.finish(snap.busy_days);
        daily_blocks.finish(snap.daily_blocks);
        wrap_ups.finish(snap.wrap_ups);
        done = true;
      }
    }
    if (!done) {
      if (auto full = load_lists_fully(store, &cache, snap); !full) return full;
    }
    // A load inside an enclosing transaction may see writes that are rolled back later,
    // without SQLite reporting it: the next load then reads every row.
    if (!nested) {
      cache.tracked = true;
      cache.connection_serial = changes.connection_serial;
      cache.data_version = *version;
      cache.unreported = unreported;
    }
    return {};
  });
}

Result<LocalSnapshot> load_with(const LocalStore& store, StoreCache* cache) {
  LocalSnapshot snap;
  // The cache's lock is taken inside the store's transaction, so the two locks are always
  // taken in the same order.
  Status status = store.transaction([&]() -> Status {
    std::unique_lock<std::mutex> cache_lock;
    if (cache != nullptr) cache_lock = std::unique_lock(cache->mutex);
    const bool nested = store.transaction_is_nested_locked();
    Status lists =
        cache != nullptr ? load_lists_cached(store, *cache, nested, snap) : load_lists_fully(store, nullptr, snap);
    if (!lists) {
      if (cache != nullptr) {
        cache->tracked = false;
        cache->items = {};
        cache->subtasks = {};
        cache->goals = {};
        cache->goal_steps = {};
        cache->boards = {};
        cache->board_columns = {};
        cache->busy_days = {};
        cache->daily_blocks = {};
        cache->wrap_ups = {};
      }
      return lists;
    }

    auto cursor = get_sync_cursor(store);
    if (!cursor) return std::unexpected(std::move(cursor.error()));
    snap.sync_cursor = *cursor;
    auto pending = count_outbox(store);
    if (!pending) return std::unexpected(std::move(pending.error()));
    snap.pending_outbox = *pending;
    auto device = get_or_create_device_id(store);
    if (!device) return std::unexpected(std::move(device.error()));
    snap.device_id = std::move(*device);
    auto prefs = load_prefs(store);
    if (!prefs) return std::unexpected(std::move(prefs.error()));
    snap.prefs = std::move(*prefs);
    return {};
  });
  if (!status) return std::unexpected(std::move(status.error()));
  return snap;
}

}  // namespace

void order_for_display(LocalSnapshot& s) {
  std::stable_sort(s.items.begin(), s.items.end(), ItemOrder{});
  std::stable_sort(s.subtasks.begin(), s.subtasks.end(), SubtaskOrder{});
  std::stable_sort(s.goals.begin(), s.goals.end(), GoalOrder{});
  std::stable_sort(s.goal_steps.begin(), s.goal_steps.end(), SortOrderAscending{});
  std::stable_sort(s.boards.begin(), s.boards.end(), SortOrderAscending{});
  std::stable_sort(s.board_columns.begin(), s.board_columns.end(), SortOrderAscending{});
  std::stable_sort(s.daily_blocks.begin(), s.daily_blocks.end(), BlockOrder{});
  std::stable_sort(s.wrap_ups.begin(), s.wrap_ups.end(), WrapUpOrder{});
}

Result<LocalSnapshot> load_snapshot(const LocalStore& store) {
  std::shared_ptr<StoreCache> cache = cache_registry().for_path(store.db_path().string());
  return load_with(store, cache.get());
}

Result<LocalSnapshot> load_snapshot_uncached(const LocalStore& store) { return load_with(store, nullptr); }

}  // namespace velto
