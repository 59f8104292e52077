#include "storage/snapshot.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/stored_record_reader.hpp"
#include "storage/entity_rows.hpp"
#include "storage/outbox.hpp"
#include "storage/prefs_store.hpp"
#include "storage/utf8_text.hpp"

namespace velto {
namespace {

// Every entity row in one pass over the table. The lists are put in the store's list order
// (ascending updated_at, then row id) in memory, which spares SQLite a sort of the payloads.
constexpr std::string_view kAllRows =
    "SELECT entity_type, payload_json, updated_at, rowid FROM entities ORDER BY rowid ASC";
// The rows of each type, from the type index alone (no record text is read).
constexpr std::string_view kRowsPerType = "SELECT entity_type, count(*) FROM entities GROUP BY entity_type";
constexpr std::string_view kOneRow =
    "SELECT entity_type, payload_json, updated_at FROM entities WHERE rowid = ?1";

// A row's place in the stored order, which breaks ties of equal display keys.
struct Tie {
  int64_t updated_at = 0;
  int64_t rowid = 0;
  // The id of the record shown at the tie's place, as a digest: the cache's place of a row
  // stays tied to the record the caller's list holds there.
  uint64_t id = 0;
};

uint64_t id_digest(std::string_view id) { return std::hash<std::string_view>{}(id); }

// What the cache knows of one row of a type.
struct RowMeta {
  int64_t rowid = 0;
  bool readable = false;  // the row read as its record and stands in the list
};

// One list of the linked snapshot as the cache sees it: every row of the type, and for each
// display position of the snapshot's list the row standing there.
struct ListState {
  std::vector<RowMeta> rows;  // ascending row id
  std::vector<Tie> shown;     // parallel to the snapshot's list

  void clear() { *this = ListState{}; }
};

struct StoreCache {
  std::mutex mutex;
  // When `tracked`, the lists describe exactly the table as the connection
  // `connection_serial` saw it at its last load, when the file's data version (writes by
  // other connections) was `data_version`; changes since are in that connection's row
  // change record.
  bool tracked = false;
  uint64_t connection_serial = 0;
  int64_t data_version = 0;
  // The link of the snapshot whose lists the states below describe (0: none).
  uint64_t generation = 0;
  // Loads begun on the store's connection: each takes the change record over.
  uint64_t loads = 0;
  std::array<ListState, kPlanListCount> lists;  // in the order of the table of plan lists

  void forget() {
    tracked = false;
    generation = 0;
    for (ListState& s : lists) s.clear();
  }
};

std::atomic<uint64_t> g_generation{0};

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
  static std::pair<int32_t, int64_t> key(const PlannerItem& r) {
    return {r.start_minute.value_or(9999), r.sort_order};
  }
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

// The display order of each list's records.
template <class T>
struct DisplayOrder;
template <>
struct DisplayOrder<PlannerItem> : ItemOrder {};
template <>
struct DisplayOrder<ItemSubtask> : SubtaskOrder {};
template <>
struct DisplayOrder<Goal> : GoalOrder {};
template <>
struct DisplayOrder<GoalStep> : SortOrderAscending {};
template <>
struct DisplayOrder<Board> : SortOrderAscending {};
template <>
struct DisplayOrder<BoardColumn> : SortOrderAscending {};
template <>
struct DisplayOrder<BusyDay> : RowOrder {};
template <>
struct DisplayOrder<DailyTimeBlock> : BlockOrder {};
template <>
struct DisplayOrder<WrapUp> : WrapUpOrder {};
template <std::size_t I>
using ListOrder = DisplayOrder<PlanRecord<I>>;

// Display order of two records standing at stored places `ta` and `tb`: the key, then the
// stored order (ascending updated_at, then row id), as a stable sort of the stored order
// gives. The order is total, since row ids differ.
template <class Order, class T>
bool shown_before(const T& a, const Tie& ta, const T& b, const Tie& tb) {
  const auto ka = Order::key(a);
  const auto kb = Order::key(b);
  if (ka < kb) return true;
  if (kb < ka) return false;
  if (ta.updated_at != tb.updated_at) return ta.updated_at < tb.updated_at;
  return ta.rowid < tb.rowid;
}

// Reads one record's stored text: the quick pass for the plain form, else the exact reader.
// Rows that are not UTF-8 never read.
template <class T>
bool read_row(std::string_view text, bool quick, T& out) {
  bool ascii = false;
  if (quick && read_plain_stored_record(text, out, &ascii)) return ascii || is_valid_utf8(text);
  if (!is_valid_utf8(text)) return false;
  auto exact = read_from_text<T>(text);
  if (!exact) return false;
  out = std::move(*exact);
  return true;
}

// Readies a large fresh block that is about to be written in full: the whole 2 MB pages within
// it are backed with huge pages where the machine allows it, and all its pages are mapped in
// one call, instead of one page fault per 4 kB page as the writes first touch them. Nothing
// changes where the kernel declines.
void prepare_pages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kPage = 4096;
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (data == nullptr || bytes < 64 * kPage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t end = begin + bytes;
  const std::uintptr_t huge_first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t huge_last = end & ~(kHuge - 1);
  if (huge_last > huge_first) {
    (void)madvise(reinterpret_cast<void*>(huge_first), huge_last - huge_first, MADV_HUGEPAGE);
  }
  const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = end & ~(kPage - 1);
#ifdef MADV_POPULATE_WRITE
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

// One list read from every row, in ascending row id; `state` (when given) learns the rows.
template <class T, class Order>
class FreshList {
 public:
  // `expected`: about how many rows the type has (room is made for them up front).
  FreshList(bool quick, ListState* state, std::size_t expected) : quick_(quick), state_(state) {
    records_.reserve(expected + 1);
    prepare_pages(records_.data(), records_.capacity() * sizeof(T));
    ties_.reserve(expected);
    if (state_ != nullptr) state_->rows.reserve(expected);
  }

  void accept(std::optional<std::string_view> payload, int64_t updated_at, int64_t rowid) {
    bool readable = false;
    if (payload) {
      T& slot = next_slot();
      readable = read_row(*payload, quick_, slot);
      if (readable) {
        ties_.push_back({updated_at, rowid});
        ++count_;
      } else {
        slot = T{};
      }
    }
    if (state_ != nullptr) state_->rows.push_back({rowid, readable});
  }

  // Puts the records in display order where they stand and hands them to `out`: the list
  // read from the rows becomes the snapshot's list (no second copy of the records).
  void finish(std::vector<T>& out) {
    using Key = decltype(Order::key(std::declval<const T&>()));
    struct SortRow {
      Key key;
      Tie tie;
      uint32_t index;
    };
    std::vector<SortRow> keyed;
    keyed.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) {
      keyed.push_back({Order::key(record(i)), ties_[i], static_cast<uint32_t>(i)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const SortRow& x, const SortRow& y) {
      if (x.key < y.key) return true;
      if (y.key < x.key) return false;
      if (x.tie.updated_at != y.tie.updated_at) return x.tie.updated_at < y.tie.updated_at;
      return x.tie.rowid < y.tie.rowid;
    });
    if (state_ != nullptr) {
      state_->shown.clear();
      state_->shown.reserve(keyed.size());
      for (const SortRow& k : keyed) {
        Tie tie = k.tie;
        tie.id = id_digest(record(k.index).id);
        state_->shown.push_back(tie);
      }
    }
    // Position j takes the record read at keyed[j].index: each cycle of that permutation is
    // walked once, with one record held aside; a placed position is marked by its own index.
    for (std::size_t start = 0; start < keyed.size(); ++start) {
      if (keyed[start].index == start) continue;
      T held = std::move(record(start));
      std::size_t j = start;
      for (;;) {
        const std::size_t from = keyed[j].index;
        keyed[j].index = static_cast<uint32_t>(j);
        if (from == start) {
          record(j) = std::move(held);
          break;
        }
        record(j) = std::move(record(from));
        j = from;
      }
    }
    records_.resize(count_);  // drops the spare slot
    out = std::move(records_);
  }

 private:
  T& record(std::size_t i) { return records_[i]; }
  T& next_slot() {
    if (records_.size() == count_) records_.emplace_back();
    return records_[count_];
  }

  bool quick_;
  ListState* state_;
  std::vector<T> records_;  // the readable records in row order (and one spare), then the list
  std::size_t count_ = 0;
  std::vector<Tie> ties_;  // parallel to the records
};

// Reads every entity row once, in table order, and hands each to the list of its type (`lists`
// holds one per plan list, in the table's order); rows of other types are skipped.
template <class Lists>
Status scan_entities(sqlite::Database& db, Lists& lists) {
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
    bool taken = false;
    for_each_plan_list([&](const auto& list, auto i) {
      if (taken || list.entity_type != *type) return;
      std::get<i>(lists).accept(text, updated_at, rowid);
      taken = true;
    });
  }
}

// The rows of each list type now (the sizes a fresh load makes room for at once).
Result<std::array<std::size_t, kPlanListCount>> count_rows_per_type(sqlite::Database& db) {
  std::array<std::size_t, kPlanListCount> counts{};
  auto stmt = db.prepare(kRowsPerType);
  if (!stmt) return std::unexpected(stmt.error());
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return counts;
    auto type = stmt->column_text(0);
    if (!type) continue;
    for_each_plan_list([&](const auto& list, auto i) {
      if (list.entity_type == *type) counts[i] = static_cast<std::size_t>(std::max<int64_t>(0, stmt->column_int64(1)));
    });
  }
}

// Reading every row once needs next to no page cache: while it runs, the connection keeps a
// small one, so that the pages of the whole plan never pile up in memory (where, freed, they
// would stay resident); the connection's own size comes back after.
class SmallPageCache {
 public:
  explicit SmallPageCache(sqlite::Database& db) : db_(db) {
    if (auto size = db_.prepare("PRAGMA cache_size")) {
      if (auto row = size->step(); row && *row) previous_ = size->column_int64(0);
    }
    if (previous_) (void)db_.execute_batch("PRAGMA cache_size = -256");  // KiB
  }
  ~SmallPageCache() {
    if (previous_) (void)db_.execute_batch("PRAGMA cache_size = " + std::to_string(*previous_));
  }
  SmallPageCache(const SmallPageCache&) = delete;
  SmallPageCache& operator=(const SmallPageCache&) = delete;

 private:
  sqlite::Database& db_;
  std::optional<int64_t> previous_;
};

// Fills the lists of `snap` from every row; `cache` (when given) learns the rows.
Status fill_lists_fresh(sqlite::Database& db, StoreCache* cache, bool quick, LocalSnapshot& snap) {
  SmallPageCache small_cache(db);
  // Room for every row of each type up front, so no list grows (and moves) while it is read:
  // the row counts of the cache's last load (close to the table's), or else the table's counts.
  std::array<std::size_t, kPlanListCount> expected{};
  bool known = false;
  if (cache != nullptr) {
    for (std::size_t i = 0; i < kPlanListCount; ++i) expected[i] = cache->lists[i].rows.size();
    known = std::any_of(expected.begin(), expected.end(), [](std::size_t n) { return n > 0; });
    cache->forget();
  }
  if (!known) {
    auto counted = count_rows_per_type(db);
    if (!counted) return std::unexpected(counted.error());
    expected = *counted;
  }
  auto fresh = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::tuple<FreshList<PlanRecord<I>, ListOrder<I>>...>(FreshList<PlanRecord<I>, ListOrder<I>>(
        quick, cache != nullptr ? &cache->lists[I] : nullptr, expected[I])...);
  }(std::make_index_sequence<kPlanListCount>{});
  if (Status scanned = scan_entities(db, fresh); !scanned) return scanned;
  for_each_plan_list([&](const auto& list, auto i) { std::get<i>(fresh).finish(snap.*list.member); });
  return {};
}

// A row the connection changed since the last load, as the table holds it now.
struct ChangedRow {
  int64_t rowid = 0;
  bool live = false;  // false: the row is gone
  std::optional<std::string> type;
  std::optional<std::string> payload;
  int64_t updated_at = 0;
};

Result<std::vector<ChangedRow>> read_changed_rows(sqlite::Database& db, std::vector<int64_t> rowids) {
  std::sort(rowids.begin(), rowids.end());
  rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
  std::vector<ChangedRow> out;
  out.reserve(rowids.size());
  for (int64_t rowid : rowids) {
    auto again = db.prepare(kOneRow);
    if (!again) return std::unexpected(again.error());
    if (auto b = again->bind(1, rowid); !b) return std::unexpected(b.error());
    auto row = again->step();
    if (!row) return std::unexpected(row.error());
    ChangedRow& c = out.emplace_back();
    c.rowid = rowid;
    if (*row) {
      c.live = true;
      auto own = [](std::optional<std::string_view> v) {
        return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
      };
      c.type = own(again->column_text(0));
      c.payload = own(again->column_text(1));
      c.updated_at = again->column_int64(2);
    }
  }
  return out;
}

// One list of the linked snapshot brought up to date from changed rows.
template <class T, class Order>
class ListPatch {
 public:
  ListPatch(std::string_view name, ListState& state, std::vector<T>& list)
      : name_(name), state_(state), list_(list) {}

  void apply(const ChangedRow& row) {
    const bool mine = row.live && row.type && *row.type == name_;
    auto& rows = state_.rows;
    auto it = find_row(row.rowid);
    const bool had = it != rows.end() && it->rowid == row.rowid;
    if (!had && !mine) return;
    std::optional<T> record;
    if (mine && row.payload) {
      T r{};
      if (read_row(*row.payload, true, r)) record.emplace(std::move(r));
    }
    const Tie tie{row.updated_at, row.rowid, record ? id_digest(record->id) : 0};
    if (had && it->readable) {
      const std::size_t p = position_of(row.rowid);
      if (record) {
        list_[p] = std::move(*record);
        state_.shown[p] = tie;
        settle(p);
      } else {
        erase_shown(p);
      }
    } else if (record) {
      insert_shown(std::move(*record), tie);
    }
    if (!mine) {
      rows.erase(it);
    } else if (had) {
      it->readable = record.has_value();
    } else {
      rows.insert(it, RowMeta{row.rowid, record.has_value()});
    }
  }

 private:
  std::vector<RowMeta>::iterator find_row(int64_t rowid) {
    return std::lower_bound(state_.rows.begin(), state_.rows.end(), rowid,
                            [](const RowMeta& m, int64_t id) { return m.rowid < id; });
  }
  std::size_t position_of(int64_t rowid) const {
    const auto& shown = state_.shown;
    return static_cast<std::size_t>(
        std::find_if(shown.begin(), shown.end(), [&](const Tie& t) { return t.rowid == rowid; }) -
        shown.begin());
  }
  bool before(std::size_t a, std::size_t b) const {
    return shown_before<Order>(list_[a], state_.shown[a], list_[b], state_.shown[b]);
  }
  void erase_shown(std::size_t p) {
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(p));
    state_.shown.erase(state_.shown.begin() + static_cast<std::ptrdiff_t>(p));
  }
  void insert_shown(T&& record, const Tie& tie) {
    std::size_t lo = 0, hi = list_.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (shown_before<Order>(list_[mid], state_.shown[mid], record, tie)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(lo), std::move(record));
    state_.shown.insert(state_.shown.begin() + static_cast<std::ptrdiff_t>(lo), tie);
  }
  // Moves the record at `p`, whose key may have changed, to its place; the records between
  // its old and new place shift by one.
  void settle(std::size_t p) {
    const std::size_t n = list_.size();
    if (p > 0 && before(p, p - 1)) {
      std::size_t lo = 0, hi = p;  // the first position the record goes before
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (before(p, mid)) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      rotate(lo, p, p + 1);
    } else if (p + 1 < n && before(p + 1, p)) {
      std::size_t lo = p + 1, hi = n;  // the first position after the record's place
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (before(mid, p)) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      rotate(p, p + 1, lo);
    }
  }
  void rotate(std::size_t first, std::size_t middle, std::size_t last) {
    const auto d = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
    std::rotate(list_.begin() + d(first), list_.begin() + d(middle), list_.begin() + d(last));
    std::rotate(state_.shown.begin() + d(first), state_.shown.begin() + d(middle),
                state_.shown.begin() + d(last));
  }

  std::string_view name_;
  ListState& state_;
  std::vector<T>& list_;
};

void apply_changed_rows(StoreCache& cache, const std::vector<ChangedRow>& rows, LocalSnapshot& snap) {
  auto patches = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::tuple<ListPatch<PlanRecord<I>, ListOrder<I>>...>(ListPatch<PlanRecord<I>, ListOrder<I>>(
        kPlanList<I>.entity_type, cache.lists[I], snap.*kPlanList<I>.member)...);
  }(std::make_index_sequence<kPlanListCount>{});
  for (const ChangedRow& row : rows) {
    std::apply([&](auto&... patch) { (patch.apply(row), ...); }, patches);
  }
}

// The cache still describes `snap`'s lists: it is the linked snapshot, and each list holds the
// records the cache places there, in its order (none added, removed or moved since, whatever
// the caller did to its lists).
bool describes(const StoreCache& cache, const LocalSnapshot& snap) {
  bool same = cache.generation != 0 && cache.generation == snap.link.generation;
  for_each_plan_list([&](const auto& list, auto i) {
    const auto& records = snap.*list.member;
    const auto& shown = cache.lists[i].shown;
    same = same && shown.size() == records.size();
    for (std::size_t p = 0; same && p < records.size(); ++p) same = shown[p].id == id_digest(records[p].id);
  });
  return same;
}

Result<int64_t> data_version(sqlite::Database& db) {
  auto stmt = db.prepare("PRAGMA data_version");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return fail("no data version");
  return stmt->column_int64(0);
}

// What the connection's change record said when a load began: whether the rows it lists are
// all that changed since the cache's last load, and the figures to remember for the next.
struct LoadStart {
  bool patchable = false;
  std::vector<int64_t> rows;
  int64_t data_version = 0;
  uint64_t connection_serial = 0;
};

Result<LoadStart> begin_load(const LocalStore& store, sqlite::Database& db, StoreCache& cache) {
  EntityRowChanges& changes = store.entity_row_changes_locked();
  auto version = data_version(db);
  if (!version) return std::unexpected(version.error());
  LoadStart start;
  start.data_version = *version;
  start.connection_serial = changes.connection_serial;
  start.patchable = cache.tracked && cache.connection_serial == changes.connection_serial &&
                    cache.data_version == *version && !changes.overflow;
  start.rows = changes.rows;
  changes.rows.clear();
  changes.overflow = false;
  ++cache.loads;
  return start;
}

// Remembers where the cache's lists stand after a load that began at `start`. A load inside
// an enclosing transaction may see writes that are rolled back later, without SQLite
// reporting it: the next load then reads every row.
void end_load(StoreCache& cache, const LoadStart& start, bool nested) {
  cache.tracked = !nested;
  cache.connection_serial = start.connection_serial;
  cache.data_version = start.data_version;
}

// The cursor, the outbox count, the device id and the preferences, read in this order.
struct Scalars {
  int64_t sync_cursor = 0;
  int64_t pending_outbox = 0;
  std::string device_id;
  AppPreferences prefs;
  std::optional<std::string> plan_account;
};

Result<Scalars> read_scalars(const LocalStore& store) {
  Scalars s;
  auto cursor = get_sync_cursor(store);
  if (!cursor) return std::unexpected(std::move(cursor.error()));
  s.sync_cursor = *cursor;
  auto pending = count_outbox(store);
  if (!pending) return std::unexpected(std::move(pending.error()));
  s.pending_outbox = *pending;
  auto device = get_or_create_device_id(store);
  if (!device) return std::unexpected(std::move(device.error()));
  s.device_id = std::move(*device);
  auto prefs = load_prefs(store);
  if (!prefs) return std::unexpected(std::move(prefs.error()));
  s.prefs = std::move(*prefs);
  auto account = meta_get(store, kMetaPlanAccount);
  if (!account) return std::unexpected(std::move(account.error()));
  s.plan_account = std::move(*account);
  return s;
}

void put_scalars(Scalars&& s, LocalSnapshot& snap) {
  snap.sync_cursor = s.sync_cursor;
  snap.pending_outbox = s.pending_outbox;
  snap.device_id = std::move(s.device_id);
  snap.prefs = std::move(s.prefs);
  snap.plan_account = std::move(s.plan_account);
}

// Reads the whole snapshot into `snap` in one transaction. With a cache, the cache learns the
// rows and `snap` is linked to it. The cache's lock is taken inside the store's transaction,
// so the two locks are always taken in the same order.
Status load_fresh(const LocalStore& store, StoreCache* cache, bool quick, LocalSnapshot& snap) {
  std::unique_lock<std::mutex> cache_lock;
  Status status = store.with_connection([&](sqlite::Database& db) -> Status {
    if (cache != nullptr) cache_lock = std::unique_lock(cache->mutex);
    std::optional<LoadStart> start;
    if (cache != nullptr) {
      auto begun = begin_load(store, db, *cache);
      if (!begun) return std::unexpected(begun.error());
      start = std::move(*begun);
    }
    if (auto lists = fill_lists_fresh(db, cache, quick, snap); !lists) return lists;
    auto scalars = read_scalars(store);
    if (!scalars) return std::unexpected(std::move(scalars.error()));
    put_scalars(std::move(*scalars), snap);
    if (cache != nullptr) end_load(*cache, *start, store.transaction_is_nested_locked());
    return {};
  });
  if (cache != nullptr) {
    if (!status) {
      cache->forget();
      return status;
    }
    cache->generation = ++g_generation;
    snap.link.generation = cache->generation;
    snap.link.lists = cache->generation;
  }
  return status;
}

}  // namespace

void order_for_display(LocalSnapshot& s) {
  for_each_plan_list([&](const auto& list, auto i) {
    // Lists shown in row order stay as they are.
    if constexpr (!std::is_base_of_v<RowOrder, ListOrder<i>>) {
      auto& records = s.*list.member;
      std::stable_sort(records.begin(), records.end(), ListOrder<i>{});
    }
  });
}

bool shown_before(const PlannerItem& a, const PlannerItem& b) { return ItemOrder::key(a) < ItemOrder::key(b); }
bool shown_before(const ItemSubtask& a, const ItemSubtask& b) {
  return SubtaskOrder::key(a) < SubtaskOrder::key(b);
}
bool shown_before(const Goal& a, const Goal& b) { return GoalOrder::key(a) < GoalOrder::key(b); }
bool shown_before(const GoalStep& a, const GoalStep& b) {
  return SortOrderAscending::key(a) < SortOrderAscending::key(b);
}
bool shown_before(const Board& a, const Board& b) { return SortOrderAscending::key(a) < SortOrderAscending::key(b); }
bool shown_before(const BoardColumn& a, const BoardColumn& b) {
  return SortOrderAscending::key(a) < SortOrderAscending::key(b);
}
bool shown_before(const DailyTimeBlock& a, const DailyTimeBlock& b) {
  return BlockOrder::key(a) < BlockOrder::key(b);
}
bool shown_before(const WrapUp& a, const WrapUp& b) { return WrapUpOrder::key(a) < WrapUpOrder::key(b); }

void sort_as_shown(std::vector<DailyTimeBlock>& blocks) {
  std::stable_sort(blocks.begin(), blocks.end(), BlockOrder{});
}

Result<LocalSnapshot> load_snapshot(const LocalStore& store) {
  std::shared_ptr<StoreCache> cache = cache_registry().for_path(store.db_path().string());
  LocalSnapshot snap;
  if (auto s = load_fresh(store, cache.get(), true, snap); !s) return std::unexpected(std::move(s.error()));
  return snap;
}

Result<LocalSnapshot> load_snapshot_beside(const LocalStore& store) {
  auto side = open_side_connection(store, false);
  if (!side) return std::unexpected(std::move(side.error()));
  if (!*side) return load_snapshot(store);
  sqlite::Database& reader = **side;
  std::shared_ptr<StoreCache> cache = cache_registry().for_path(store.db_path().string());

  // The moment the lists show: the reader's transaction begins while the store is held, so the
  // store's change record, taken over at the same time, names exactly the rows written after it.
  LocalSnapshot snap;
  std::optional<LoadStart> start;
  uint64_t loads = 0;
  bool nested = false;
  // The store is held without its write lock, so a load goes ahead while another program
  // holds the file for writing. Its data version is read before the reader's transaction
  // begins: a write another program commits between the two shows in the rows but not in the
  // version, so the next reload reads every row rather than miss it.
  Status pinned = store.with_reading_connection([&](sqlite::Database& db) -> Status {
      // Inside an enclosing transaction the reader would not see what it wrote so far.
      nested = store.transaction_is_nested_locked();
      if (nested) return {};
      std::lock_guard cache_lock(cache->mutex);
      auto begun = begin_load(store, db, *cache);
      if (!begun) return std::unexpected(begun.error());
      start = std::move(*begun);
      if (auto begin = reader.execute_batch("BEGIN; SELECT 1 FROM entities LIMIT 1;"); !begin) return begin;
      loads = cache->loads;
      // Until the lists are read, a load on the store reads every row.
      cache->forget();
      auto scalars = read_scalars(store);
      if (!scalars) return std::unexpected(std::move(scalars.error()));
      put_scalars(std::move(*scalars), snap);
      return {};
  });
  if (!pinned) {
    std::lock_guard cache_lock(cache->mutex);
    cache->forget();
    return std::unexpected(std::move(pinned.error()));
  }
  if (nested) return load_snapshot(store);

  // The rows, read without holding the store.
  StoreCache read;
  if (auto lists = fill_lists_fresh(reader, &read, true, snap); !lists) return std::unexpected(lists.error());
  (void)reader.execute_batch("COMMIT");

  std::lock_guard cache_lock(cache->mutex);
  // A load on the store since then took the change record over: the lists cannot be continued.
  if (cache->loads != loads) return snap;
  for (std::size_t i = 0; i < kPlanListCount; ++i) cache->lists[i] = std::move(read.lists[i]);
  end_load(*cache, *start, false);
  cache->generation = ++g_generation;
  snap.link.generation = cache->generation;
  snap.link.lists = cache->generation;
  return snap;
}

Result<ReloadedBeside> reload_beside(const LocalStore& store, const SnapshotLink& kept) {
  std::shared_ptr<StoreCache> cache = cache_registry().for_path(store.db_path().string());
  ReloadedBeside out;
  Status read = store.with_reading_connection([&](sqlite::Database& db) -> Status {
    if (store.transaction_is_nested_locked() || kept.generation == 0) return {};
    std::lock_guard cache_lock(cache->mutex);
    const EntityRowChanges& changes = store.entity_row_changes_locked();
    auto version = data_version(db);
    if (!version) return std::unexpected(version.error());
    // The caller's lists are the cache's last load, and no row changed since: a reload would
    // patch nothing.
    const bool same = cache->generation == kept.generation && cache->tracked &&
                      cache->connection_serial == changes.connection_serial && cache->data_version == *version &&
                      !changes.overflow && changes.rows.empty();
    if (!same) return {};
    auto scalars = read_scalars(store);
    if (!scalars) return std::unexpected(std::move(scalars.error()));
    put_scalars(std::move(*scalars), out.snapshot);
    out.snapshot.link = kept;
    out.lists_kept = true;
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  if (out.lists_kept) return out;
  auto loaded = load_snapshot_beside(store);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  out.snapshot = std::move(*loaded);
  return out;
}

Result<LocalSnapshot> load_snapshot_uncached(const LocalStore& store) {
  LocalSnapshot snap;
  if (auto s = load_fresh(store, nullptr, false, snap); !s) return std::unexpected(std::move(s.error()));
  return snap;
}

Status reload_snapshot(const LocalStore& store, LocalSnapshot& snapshot) {
  std::shared_ptr<StoreCache> cache = cache_registry().for_path(store.db_path().string());
  std::unique_lock<std::mutex> cache_lock;
  bool patch = false;
  std::vector<ChangedRow> changed;
  Scalars scalars;
  LocalSnapshot fresh;
  Status status = store.with_connection([&](sqlite::Database& db) -> Status {
    cache_lock = std::unique_lock(cache->mutex);
    auto start = begin_load(store, db, *cache);
    if (!start) return std::unexpected(start.error());
    const bool nested = store.transaction_is_nested_locked();
    patch = start->patchable && describes(*cache, snapshot);
    cache->tracked = false;
    if (patch) {
      auto rows = read_changed_rows(db, std::move(start->rows));
      if (!rows) return std::unexpected(rows.error());
      changed = std::move(*rows);
    } else {
      if (auto lists = fill_lists_fresh(db, cache.get(), true, fresh); !lists) return lists;
    }
    auto read = read_scalars(store);
    if (!read) return std::unexpected(std::move(read.error()));
    scalars = std::move(*read);
    end_load(*cache, *start, nested);
    return {};
  });
  // The snapshot changes only once everything was read and committed.
  if (!status) {
    cache->forget();
    return status;
  }
  const bool lists_changed = !patch || !changed.empty();
  if (patch) {
    apply_changed_rows(*cache, changed, snapshot);
    put_scalars(std::move(scalars), snapshot);
  } else {
    put_scalars(std::move(scalars), fresh);
    snapshot = std::move(fresh);
  }
  cache->generation = ++g_generation;
  snapshot.link.generation = cache->generation;
  if (lists_changed) snapshot.link.lists = cache->generation;
  return {};
}

}  // namespace velto
