#include "storage/snapshot.hpp"

#include <algorithm>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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
constexpr std::string_view kPageCacheSize = "PRAGMA cache_size = -32768";  // KiB
constexpr std::string_view kAllRows =
    "SELECT entity_type, payload_json, updated_at, rowid FROM entities ORDER BY rowid ASC";

// What an earlier load of one entity type read: every row of the type in row-id order with
// its exact stored text and, when it read, its record; and the display order it gave. A row
// is reused only when its text is byte for byte the text it was parsed from, so a reused
// record is what parsing the row again would give.
template <class T>
struct TypeCache {
  struct Entry {
    int64_t rowid = 0;
    int64_t updated_at = 0;
    std::string payload;
    std::unique_ptr<T> record;  // none: the text does not read as the record (held apart so moves are cheap)
  };
  std::vector<Entry> entries;    // ascending rowid
  std::vector<uint32_t> order;   // indices of the readable entries, in display order
  bool order_valid = false;
};

struct StoreCache {
  std::mutex mutex;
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

  void accept(std::string_view text, int64_t updated_at, int64_t rowid) {
    Entry entry;
    entry.rowid = rowid;
    entry.updated_at = updated_at;
    while (next_ < previous_.size() && previous_[next_].rowid < rowid) {
      ++next_;
      changed_ = true;  // a row of the earlier load is gone
    }
    if (next_ < previous_.size() && previous_[next_].rowid == rowid && previous_[next_].payload == text) {
      Entry& old = previous_[next_++];
      if (old.updated_at != updated_at) changed_ = true;  // same text, new place in the row order
      entry.payload = std::move(old.payload);
      entry.record = std::move(old.record);
    } else {
      changed_ = true;
      if (next_ < previous_.size() && previous_[next_].rowid == rowid) ++next_;
      if (is_valid_utf8(text)) {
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
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].record) indices.push_back(static_cast<uint32_t>(i));
      }
      // Sort compact keys rather than chase records: the order key, then the row order.
      using Key = decltype(Order::key(std::declval<const T&>()));
      struct SortRow {
        Key key;
        int64_t updated_at;
        int64_t rowid;
        uint32_t index;
      };
      std::vector<SortRow> keyed;
      keyed.reserve(indices.size());
      for (uint32_t i : indices) {
        const Entry& e = entries_[i];
        keyed.push_back({Order::key(*e.record), e.updated_at, e.rowid, i});
      }
      std::sort(keyed.begin(), keyed.end(), [](const SortRow& x, const SortRow& y) {
        if (x.key < y.key) return true;
        if (y.key < x.key) return false;
        if (x.updated_at != y.updated_at) return x.updated_at < y.updated_at;
        return x.rowid < y.rowid;
      });
      for (std::size_t k = 0; k < keyed.size(); ++k) indices[k] = keyed[k].index;
    }
    out.clear();
    out.reserve(indices.size());
    for (uint32_t i : indices) out.push_back(*entries_[i].record);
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

// Reads every entity row once, in table order, and hands each to the list of its type;
// rows of other types and rows whose payload is not text are skipped.
template <class... Lists>
Status scan_entities(const LocalStore& store, const std::pair<std::string_view, Lists*>&... lists) {
  return store.with_connection([&](sqlite::Database& db) -> Status {
    // The whole plan is read on every reload: let SQLite keep it in memory.
    if (auto sized = db.execute_batch(kPageCacheSize); !sized) return sized;
    auto stmt = db.prepare(kAllRows);
    if (!stmt) return std::unexpected(stmt.error());
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) return {};
      auto type = stmt->column_text(0);
      auto text = stmt->column_text(1);
      if (!type || !text) continue;
      const int64_t updated_at = stmt->column_int64(2);
      const int64_t rowid = stmt->column_int64(3);
      (void)((lists.first == *type ? (lists.second->accept(*text, updated_at, rowid), true) : false) || ...);
    }
  });
}

Result<LocalSnapshot> load_with(const LocalStore& store, StoreCache* cache) {
  LocalSnapshot snap;
  // The cache's lock is taken inside the store's transaction, so the two locks are always
  // taken in the same order.
  Status status = store.transaction([&]() -> Status {
    std::unique_lock<std::mutex> cache_lock;
    if (cache != nullptr) cache_lock = std::unique_lock(cache->mutex);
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
