#include "storage/snapshot.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "storage/entity_rows.hpp"
#include "storage/outbox.hpp"
#include "storage/prefs_store.hpp"
#include "storage/utf8_text.hpp"

namespace velto {
namespace {

// The list query of the entity rows, with the id beside the payload so that parsed records
// can be found again. Same order as the store's own list load.
constexpr std::string_view kRowsWithIds =
    "SELECT entity_id, payload_json FROM entities WHERE entity_type = ?1 ORDER BY updated_at ASC, rowid ASC";

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Parsed records of one entity type, by entity id, each with the exact stored text it was
// parsed from. An entry is reused only when the row's text is byte for byte that text, so a
// reused record is what parsing the row again would give.
template <class T>
struct TypeCache {
  struct Entry {
    std::string payload;
    T record;
    uint64_t seen = 0;
  };
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> by_id;

  // Drops the entries whose row was not met by the load `generation`.
  void evict_unseen(uint64_t generation) {
    std::erase_if(by_id, [&](const auto& kv) { return kv.second.seen != generation; });
  }
};

struct StoreCache {
  std::mutex mutex;
  uint64_t generation = 0;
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

// Reads every readable row of `type` into `out`, oldest-saved first. With a cache, rows
// whose text is unchanged since an earlier load are not parsed again.
template <class T, class Reader>
Status load_rows(const LocalStore& store, std::string_view type, Reader reader, TypeCache<T>* cache,
                 uint64_t generation, std::vector<T>& out) {
  out.clear();
  Status status = store.with_connection([&](sqlite::Database& db) -> Status {
    auto stmt = db.prepare(kRowsWithIds);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto b = stmt->bind_all(type); !b) return b;
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) return {};
      auto text = stmt->column_text(1);
      if (!text) continue;  // not text: skipped, left alone
      auto id = stmt->column_text(0);
      typename TypeCache<T>::Entry* entry = nullptr;
      if (cache != nullptr && id) {
        auto it = cache->by_id.find(*id);
        if (it != cache->by_id.end()) {
          if (it->second.payload == *text) {
            it->second.seen = generation;
            out.push_back(it->second.record);
            continue;
          }
          entry = &it->second;
        }
      }
      if (!is_valid_utf8(*text)) continue;
      auto record = reader(*text);
      if (!record) continue;  // unreadable row: skipped without a report
      if (cache != nullptr && id) {
        if (entry == nullptr) entry = &cache->by_id[std::string(*id)];
        entry->payload.assign(text->data(), text->size());
        entry->record = *record;
        entry->seen = generation;
      }
      out.push_back(std::move(*record));
    }
  });
  if (!status) out.clear();
  if (cache != nullptr) cache->evict_unseen(generation);
  return status;
}

Result<LocalSnapshot> load_with(const LocalStore& store, StoreCache* cache) {
  auto pick = [&](auto member) { return cache != nullptr ? &(cache->*member) : nullptr; };
  LocalSnapshot snap;
  // The cache's lock is taken inside the store's transaction, so the two locks are always
  // taken in the same order.
  Status status = store.transaction([&]() -> Status {
    std::unique_lock<std::mutex> cache_lock;
    if (cache != nullptr) cache_lock = std::unique_lock(cache->mutex);
    const uint64_t gen = cache != nullptr ? ++cache->generation : 0;
    if (auto s = load_rows(store, entity_type::kPlannerItems, planner_item_from_text, pick(&StoreCache::items), gen,
                           snap.items);
        !s)
      return s;
    if (auto s = load_rows(store, entity_type::kItemSubtasks, item_subtask_from_text, pick(&StoreCache::subtasks),
                           gen, snap.subtasks);
        !s)
      return s;
    if (auto s = load_rows(store, entity_type::kGoals, goal_from_text, pick(&StoreCache::goals), gen, snap.goals); !s)
      return s;
    if (auto s = load_rows(store, entity_type::kGoalSteps, goal_step_from_text, pick(&StoreCache::goal_steps), gen,
                           snap.goal_steps);
        !s)
      return s;
    if (auto s = load_rows(store, entity_type::kBoards, board_from_text, pick(&StoreCache::boards), gen, snap.boards);
        !s)
      return s;
    if (auto s = load_rows(store, entity_type::kBoardColumns, board_column_from_text,
                           pick(&StoreCache::board_columns), gen, snap.board_columns);
        !s)
      return s;
    if (auto s = load_rows(store, entity_type::kBusyDays, busy_day_from_text, pick(&StoreCache::busy_days), gen,
                           snap.busy_days);
        !s)
      return s;
    if (auto s = load_rows(store, entity_type::kDailyBlocks, daily_block_from_text, pick(&StoreCache::daily_blocks),
                           gen, snap.daily_blocks);
        !s)
      return s;
    if (auto s = load_rows(store, entity_type::kWrapUps, wrap_up_from_text, pick(&StoreCache::wrap_ups), gen,
                           snap.wrap_ups);
        !s)
      return s;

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
  order_for_display(snap);
  return snap;
}

}  // namespace

void order_for_display(LocalSnapshot& s) {
  static constexpr int32_t kNoStart = 9999;
  std::stable_sort(s.items.begin(), s.items.end(), [](const PlannerItem& a, const PlannerItem& b) {
    const int64_t sa = a.start_minute.value_or(kNoStart);
    const int64_t sb = b.start_minute.value_or(kNoStart);
    if (sa != sb) return sa < sb;
    return a.sort_order < b.sort_order;
  });
  std::stable_sort(s.subtasks.begin(), s.subtasks.end(), [](const ItemSubtask& a, const ItemSubtask& b) {
    if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
    return a.updated_at < b.updated_at;
  });
  std::stable_sort(s.goals.begin(), s.goals.end(),
                   [](const Goal& a, const Goal& b) { return a.sort_order > b.sort_order; });
  std::stable_sort(s.goal_steps.begin(), s.goal_steps.end(),
                   [](const GoalStep& a, const GoalStep& b) { return a.sort_order < b.sort_order; });
  std::stable_sort(s.boards.begin(), s.boards.end(),
                   [](const Board& a, const Board& b) { return a.sort_order < b.sort_order; });
  std::stable_sort(s.board_columns.begin(), s.board_columns.end(),
                   [](const BoardColumn& a, const BoardColumn& b) { return a.sort_order < b.sort_order; });
  std::stable_sort(s.daily_blocks.begin(), s.daily_blocks.end(),
                   [](const DailyTimeBlock& a, const DailyTimeBlock& b) {
                     if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
                     return a.start_minute < b.start_minute;
                   });
  // Byte order: std::string compares as unsigned bytes, a prefix before a longer text.
  std::stable_sort(s.wrap_ups.begin(), s.wrap_ups.end(), [](const WrapUp& a, const WrapUp& b) {
    return b.period_start_date < a.period_start_date;
  });
}

Result<LocalSnapshot> load_snapshot(const LocalStore& store) {
  std::shared_ptr<StoreCache> cache = cache_registry().for_path(store.db_path().string());
  return load_with(store, cache.get());
}

Result<LocalSnapshot> load_snapshot_uncached(const LocalStore& store) { return load_with(store, nullptr); }

}  // namespace velto
