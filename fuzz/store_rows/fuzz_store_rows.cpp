// Loads a store whose tables hold rows of any type and content: NULL, integers, reals, blobs,
// text that is not UTF-8, record text of the wrong record, long text. The tables are
// laid out without column types or NOT NULL, as another writer's file with the same columns
// could be. Whatever the rows hold, start-up's work must succeed: the snapshot loads (through
// the quick path and afresh, the same), each list holds exactly the rows that read as its
// record (also by the single-list loads, for half the inputs), the preferences, cursor, device
// id and outbox read and the backup exports. Then, after the starter content seeds (for half
// the inputs) and more rows of any content are written or deleted, a reload of the last
// snapshot equals a fresh load. The last byte picks those halves, and whether the input holds
// one long value (up to a megabyte, one input in eight); every other value stays within 4 KB,
// so that an input costs milliseconds under the sanitizer.

#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/text_scan.hpp"
#include "core/utf8.hpp"
#include "records/plan_records.hpp"
#include "storage/backup.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/prefs_store.hpp"
#include "storage/snapshot.hpp"
#include "storage/starter_content.hpp"
#include "support/fuzz_store.hpp"

namespace {

using namespace velto;
using velto::fuzz::check;
namespace et = entity_type;

constexpr const char* kLooseTables =
    "CREATE TABLE meta_kv (key PRIMARY KEY, value);\n"
    "CREATE TABLE entities (entity_type, entity_id, payload_json, version DEFAULT 1, updated_at,\n"
    "  PRIMARY KEY (entity_type, entity_id));\n"
    "CREATE TABLE sync_versions (entity_type, entity_id, version DEFAULT 0, PRIMARY KEY (entity_type, "
    "entity_id));\n"
    "CREATE TABLE sync_outbox (op_id PRIMARY KEY, entity_type, entity_id, operation, base_version DEFAULT "
    "0,\n"
    "  payload_json, created_at);\n";

constexpr std::string_view kTypes[] = {et::kPlannerItems, et::kItemSubtasks, et::kGoals,
                                       et::kGoalSteps,    et::kBoards,       et::kBoardColumns,
                                       et::kBusyDays,     et::kWrapUps,      et::kDailyBlocks};
constexpr std::string_view kMetaKeys[] = {kMetaAppPrefs, kMetaSyncCursor, kMetaDeviceId, kMetaSeeded};
constexpr std::string_view kOperations[] = {"UPSERT", "DELETE"};
constexpr std::size_t kMaxRows = 12;
constexpr int kMaxValueBytesLog2 = 12;  // 4 KB: an ordinary value
constexpr int kMinLongBytesLog2 = 13;   // the long value: past 4 KB ...
constexpr int kMaxLongBytesLog2 = 20;   // ... up to a megabyte

// Record text of each type that reads, for rows to start from.
const std::array<std::string, 9>& record_texts() {
  static const std::array<std::string, 9> texts = [] {
    PlannerItem item;
    item.id = "i1";
    item.title = "Plan";
    item.scheduled_date = "2025-01-15";
    item.start_minute = 540;
    ItemSubtask subtask;
    subtask.id = "s1";
    subtask.item_id = "i1";
    subtask.title = "Step";
    Goal goal;
    goal.id = "g1";
    goal.title = "Goal";
    GoalStep step;
    step.id = "gs1";
    step.goal_id = "g1";
    Board board;
    board.id = "b1";
    BoardColumn column;
    column.id = "c1";
    column.board_id = "b1";
    BusyDay day;
    day.id = "d1";
    day.date = "2025-01-16";
    WrapUp wrap;
    wrap.id = "w1";
    DailyTimeBlock block;
    block.id = "k1";
    block.title = "Work";
    block.start_minute = 480;
    block.end_minute = 960;
    block.weekdays = {1, 2, 3};
    return std::array<std::string, 9>{
        write_compact_text(item), write_compact_text(subtask), write_compact_text(goal),
        write_compact_text(step), write_compact_text(board),   write_compact_text(column),
        write_compact_text(day),  write_compact_text(wrap),    write_compact_text(block)};
  }();
  return texts;
}

// Whether this input still has its long value to bind: the first repeated piece it binds is
// long, all others are ordinary.
bool g_long_value_left = false;

// Binds one value of any storage class to parameter `index`. `known` lists texts the column
// usually holds.
void bind_any(FuzzedDataProvider& in, sqlite3_stmt* stmt, int index,
              std::span<const std::string_view> known) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      sqlite3_bind_null(stmt, index);
      break;
    case 1:
      sqlite3_bind_int64(stmt, index, in.ConsumeIntegral<int64_t>());
      break;
    case 2:
      sqlite3_bind_double(stmt, index, in.ConsumeFloatingPoint<double>());
      break;
    case 3: {
      const std::string text = in.ConsumeRandomLengthString(64);
      sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
    case 4: {
      const std::string bytes = in.ConsumeRandomLengthString(64);
      sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
      break;
    }
    case 5: {
      // A known text, possibly as a blob.
      const std::string_view text = known.empty()
                                        ? std::string_view("x")
                                        : known[in.ConsumeIntegralInRange<std::size_t>(0, known.size() - 1)];
      if (in.ConsumeBool()) {
        sqlite3_bind_blob(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
      break;
    }
    case 6: {
      // A piece repeated, to a length spread evenly over the powers of two.
      const std::string piece = in.ConsumeRandomLengthString(16);
      const bool long_value = g_long_value_left && !piece.empty();
      if (long_value) g_long_value_left = false;
      const int log2 = long_value ? in.ConsumeIntegralInRange<int>(kMinLongBytesLog2, kMaxLongBytesLog2)
                                  : in.ConsumeIntegralInRange<int>(0, kMaxValueBytesLog2);
      const std::size_t length = std::size_t{1} << log2;
      std::string repeated;
      if (!piece.empty()) {
        repeated.reserve(length + piece.size());
        while (repeated.size() < length) repeated += piece;
      }
      sqlite3_bind_text(stmt, index, repeated.data(), static_cast<int>(repeated.size()), SQLITE_TRANSIENT);
      break;
    }
    default: {
      // A record's text with a few bytes put in at some place.
      const std::string& record = record_texts()[in.ConsumeIntegralInRange<std::size_t>(0, 8)];
      std::string text = record;
      const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, text.size());
      text.insert(at, in.ConsumeRandomLengthString(8));
      sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
  }
}

std::vector<std::string_view> as_views(const std::array<std::string, 9>& texts) {
  return std::vector<std::string_view>(texts.begin(), texts.end());
}

// Writes rows of any content (replacing rows with the same key); with `deletes`, some steps
// delete an entity row instead.
void write_rows(const LocalStore& store, FuzzedDataProvider& in, bool deletes) {
  static const std::vector<std::string_view> records = as_views(record_texts());
  const std::size_t rows = in.ConsumeIntegralInRange<std::size_t>(0, kMaxRows);
  Status inserted = store.with_connection([&](sqlite::Database& db) -> Status {
    for (std::size_t r = 0; r < rows && in.remaining_bytes() > 0; ++r) {
      const int table = in.ConsumeIntegralInRange<int>(0, deletes ? 8 : 7);
      if (table == 8) {
        const int64_t rowid = in.ConsumeIntegralInRange<int64_t>(1, 2 * kMaxRows);
        if (auto d = db.execute("DELETE FROM entities WHERE rowid = ?1", rowid); !d) return d;
        continue;
      }
      const char* sql = table <= 4   ? "INSERT OR REPLACE INTO entities VALUES (?1, ?2, ?3, ?4, ?5)"
                        : table == 5 ? "INSERT OR REPLACE INTO meta_kv VALUES (?1, ?2)"
                        : table == 6
                            ? "INSERT OR REPLACE INTO sync_outbox VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                            : "INSERT OR REPLACE INTO sync_versions VALUES (?1, ?2, ?3)";
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr) != SQLITE_OK) return fail(sql);
      if (table <= 4) {
        bind_any(in, stmt, 1, kTypes);
        bind_any(in, stmt, 2, {});
        bind_any(in, stmt, 3, records);
        bind_any(in, stmt, 4, {});
        bind_any(in, stmt, 5, {});
      } else if (table == 5) {
        bind_any(in, stmt, 1, kMetaKeys);
        bind_any(in, stmt, 2, records);
      } else if (table == 6) {
        bind_any(in, stmt, 1, {});
        bind_any(in, stmt, 2, kTypes);
        bind_any(in, stmt, 3, {});
        bind_any(in, stmt, 4, kOperations);
        bind_any(in, stmt, 5, {});
        bind_any(in, stmt, 6, records);
        bind_any(in, stmt, 7, {});
      } else {
        bind_any(in, stmt, 1, kTypes);
        bind_any(in, stmt, 2, {});
        bind_any(in, stmt, 3, {});
      }
      (void)sqlite3_step(stmt);  // a row the table's layout refuses is simply not there
      sqlite3_finalize(stmt);
    }
    return {};
  });
  check(inserted.has_value(), "insert the rows");
}

// How many rows of each type read as their record: text type, text payload, UTF-8, the record.
std::array<std::size_t, 9> readable_rows(const LocalStore& store) {
  std::array<std::size_t, 9> counts{};
  Status walked = store.with_connection([&](sqlite::Database& db) -> Status {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "SELECT entity_type, payload_json FROM entities", -1, &stmt,
                           nullptr) != SQLITE_OK)
      return fail("walk the rows");
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT || sqlite3_column_type(stmt, 1) != SQLITE_TEXT)
        continue;
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      const std::string type(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      const std::string_view payload(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
      if (!is_valid_utf8(payload)) continue;
      bool reads = false;
      std::size_t k = 0;
      for (; k < std::size(kTypes) && kTypes[k] != type; ++k) {
      }
      switch (k) {
        case 0:
          reads = read_from_text<PlannerItem>(payload).has_value();
          break;
        case 1:
          reads = read_from_text<ItemSubtask>(payload).has_value();
          break;
        case 2:
          reads = read_from_text<Goal>(payload).has_value();
          break;
        case 3:
          reads = read_from_text<GoalStep>(payload).has_value();
          break;
        case 4:
          reads = read_from_text<Board>(payload).has_value();
          break;
        case 5:
          reads = read_from_text<BoardColumn>(payload).has_value();
          break;
        case 6:
          reads = read_from_text<BusyDay>(payload).has_value();
          break;
        case 7:
          reads = read_from_text<WrapUp>(payload).has_value();
          break;
        case 8:
          reads = read_from_text<DailyTimeBlock>(payload).has_value();
          break;
        default:
          break;
      }
      if (reads) ++counts[k];
    }
    sqlite3_finalize(stmt);
    return {};
  });
  check(walked.has_value(), "walk the rows");
  return counts;
}

std::array<std::size_t, 9> list_sizes(const LocalSnapshot& s) {
  return {s.items.size(),      s.subtasks.size(), s.goals.size(),
          s.goal_steps.size(), s.boards.size(),   s.board_columns.size(),
          s.busy_days.size(),  s.wrap_ups.size(), s.daily_blocks.size()};
}

template <class R>
void check_list(const Result<std::vector<R>>& list, std::size_t expected) {
  check(list.has_value(), "a list loads");
  check(list->size() == expected, "a list holds every readable row");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::FuzzStore fs(kLooseTables);
  const LocalStore& store = fs.store();
  fs.reset();
  FuzzedDataProvider in(data, size);
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  const bool then_write = flags & 1;
  const bool each_list = flags & 2;
  g_long_value_left = (flags & 0x1C) == 0x1C;
  write_rows(store, in, false);

  const std::array<std::size_t, 9> readable = readable_rows(store);
  auto outbox_count = count_outbox(store);
  check(outbox_count.has_value(), "the outbox counts");

  auto snap = load_snapshot(store);
  if (!snap) std::fprintf(stderr, "load: %s\n", snap.error().full_text().c_str());
  check(snap.has_value(), "the snapshot loads");
  check(list_sizes(*snap) == readable, "each list holds exactly its readable rows");
  check(!trim_white_space(snap->device_id).empty(), "a device id");
  auto fresh = load_snapshot_uncached(store);
  check(fresh.has_value() && *fresh == *snap, "the fresh load is the quick one");

  if (each_list) {
    check_list(load_planner_items(store), readable[0]);
    check_list(load_item_subtasks(store), readable[1]);
    check_list(load_goals(store), readable[2]);
    check_list(load_goal_steps(store), readable[3]);
    check_list(load_boards(store), readable[4]);
    check_list(load_board_columns(store), readable[5]);
    check_list(load_busy_days(store), readable[6]);
    check_list(load_wrap_ups(store), readable[7]);
    check_list(load_daily_blocks(store), readable[8]);
  }
  check(load_prefs(store).has_value(), "the preferences load");
  check(get_sync_cursor(store).has_value(), "the cursor reads");

  auto ops = list_outbox(store, -1);
  check(ops.has_value(), "the outbox lists");
  check(static_cast<int64_t>(ops->size()) == *outbox_count, "the count is what the list hands out");

  auto backup = export_snapshot_json(store);
  check(backup.has_value() && parse_json_text(*backup).has_value(), "the backup exports");

  // The controller's reload after changes: start-up's first write (for half the inputs), then
  // more rows of any content, some replacing or deleting earlier ones. The reload patches the
  // last loaded snapshot from the changed rows and must give what a fresh load gives.
  auto linked = load_snapshot(store);
  check(linked.has_value(), "the snapshot loads again");
  if (then_write) {
    check(seed_demo_data(store).has_value(), "the starter content seeds");
    PlannerItem added;
    added.id = "added";
    added.title = "Added";
    check(save_planner_item(store, added.id, added, 1, true).has_value(), "a record saves");
  }
  write_rows(store, in, true);
  check(reload_snapshot(store, *linked).has_value(), "the snapshot reloads");
  auto after = load_snapshot_uncached(store);
  check(after.has_value() && *after == *linked, "the reload is the fresh load");
  return 0;
}
