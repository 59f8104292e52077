// Loading the whole plan: the empty snapshot, display orders, skipped rows, and reuse of
// parsed rows giving exactly what a fresh load gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/prefs_store.hpp"
#include "storage/snapshot.hpp"
#include "storage/store/store_fixture.hpp"

namespace velto {
namespace {

using testing::exec;
using testing::single;

PlannerItem item(std::string id, std::optional<int32_t> start, int64_t sort_order) {
  PlannerItem i;
  i.id = std::move(id);
  i.title = "Item " + i.id;
  i.start_minute = start;
  i.sort_order = sort_order;
  return i;
}

template <class T>
std::vector<std::string> ids(const std::vector<T>& list) {
  std::vector<std::string> out;
  for (const T& r : list) out.push_back(r.id);
  return out;
}

class SnapshotTest : public testing::StoreTest {
 protected:
  LocalSnapshot load() {
    auto snap = load_snapshot(store());
    EXPECT_TRUE(snap.has_value()) << (snap ? "" : snap.error().full_text());
    auto fresh = load_snapshot_uncached(store());
    EXPECT_TRUE(fresh.has_value());
    if (snap && fresh) {
      EXPECT_EQ(*snap, *fresh) << "reused rows differ from a fresh load";
    }
    return snap ? *snap : LocalSnapshot{};
  }
  void save(const PlannerItem& i, bool enqueue = false) {
    tick();
    ASSERT_TRUE(save_planner_item(store(), i.id, i, 1, enqueue));
  }
};

TEST_F(SnapshotTest, EmptyDatabaseGivesEmptyListsDefaultsAndAStableNewDeviceId) {
  LocalSnapshot first = load();
  EXPECT_TRUE(first.items.empty() && first.subtasks.empty() && first.goals.empty() && first.goal_steps.empty() &&
              first.boards.empty() && first.board_columns.empty() && first.busy_days.empty() &&
              first.daily_blocks.empty() && first.wrap_ups.empty());
  EXPECT_EQ(first.sync_cursor, 0);
  EXPECT_EQ(first.pending_outbox, 0);
  EXPECT_EQ(first.prefs, builtin_app_preferences());
  ASSERT_EQ(first.device_id.size(), 40u);
  EXPECT_EQ(first.device_id.substr(0, 4), "win-");
  EXPECT_EQ(single(store(), "SELECT value FROM meta_kv WHERE key = 'device_id'"), first.device_id);
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM meta_kv WHERE key = 'app_prefs'"), "0");
  EXPECT_EQ(load().device_id, first.device_id);
}

TEST_F(SnapshotTest, CursorOutboxCountAndPreferencesComeFromTheStore) {
  ASSERT_TRUE(set_sync_cursor(store(), 77));
  AppPreferences prefs;
  prefs.locale = Locale::En;
  ASSERT_TRUE(save_prefs(store(), prefs));
  save(item("a", 60, 0), true);
  save(item("b", 60, 0), true);
  LocalSnapshot s = load();
  EXPECT_EQ(s.sync_cursor, 77);
  EXPECT_EQ(s.pending_outbox, 2);
  EXPECT_EQ(s.prefs, prefs);

  exec(store(), "UPDATE meta_kv SET value = '12a' WHERE key = 'sync_cursor'");
  EXPECT_EQ(load().sync_cursor, 0);
}

// The orders themselves, on lists already in stored order.
TEST(DisplayOrder, EachListFollowsItsKeysAndKeepsStoredOrderOnTies) {
  LocalSnapshot s;
  s.items = {item("600", 600, 0), item("none", std::nullopt, 0), item("540", 540, 0), item("600-2", 600, 2),
             item("600-1", 600, 1), item("9999", 9999, -1), item("600-1-later", 600, 1)};
  auto sub = [](std::string id, int64_t order, int64_t updated) {
    return ItemSubtask{std::move(id), "item", "t", false, order, updated, 1};
  };
  s.subtasks = {sub("o1-late", 1, 50), sub("o0", 0, 99), sub("o1-early", 1, 10), sub("o-neg", -3, 0)};
  auto goal = [](std::string id, int64_t order) {
    Goal g;
    g.id = std::move(id);
    g.sort_order = order;
    return g;
  };
  s.goals = {goal("5", 5), goal("9", 9), goal("5-later", 5), goal("min", INT64_MIN)};
  auto step = [](std::string id, int64_t order) { return GoalStep{std::move(id), "g", "t", false, std::nullopt, order}; };
  s.goal_steps = {step("2", 2), step("0", 0), step("1", 1)};
  auto column = [](std::string id, int64_t order) { return BoardColumn{std::move(id), "b", "t", std::nullopt, order}; };
  s.board_columns = {column("1", 1), column("0", 0)};
  auto block = [](std::string id, int64_t order, int32_t start) {
    DailyTimeBlock b;
    b.id = std::move(id);
    b.sort_order = order;
    b.start_minute = start;
    return b;
  };
  s.daily_blocks = {block("1@600", 1, 600), block("1@480", 1, 480), block("0@900", 0, 900)};
  auto wrap = [](std::string id, std::string start) {
    WrapUp w;
    w.id = std::move(id);
    w.period_start_date = std::move(start);
    return w;
  };
  s.wrap_ups = {wrap("mar3", "2025-03-03"), wrap("mar10", "2025-03-10"), wrap("prefix", "2025-03"),
                wrap("persian", "\xdb\xb1\xdb\xb4\xdb\xb0\xdb\xb3")};
  BusyDay d1{"d1", "2025-01-02", BusyLevel::Busy, 0, std::nullopt};
  BusyDay d2{"d2", "2025-01-01", BusyLevel::Busy, 0, std::nullopt};
  s.busy_days = {d1, d2};

  order_for_display(s);
  EXPECT_EQ(ids(s.items), (std::vector<std::string>{"540", "600", "600-1", "600-1-later", "600-2", "9999", "none"}));
  EXPECT_EQ(ids(s.subtasks), (std::vector<std::string>{"o-neg", "o0", "o1-early", "o1-late"}));
  EXPECT_EQ(ids(s.goals), (std::vector<std::string>{"9", "5", "5-later", "min"}));
  EXPECT_EQ(ids(s.goal_steps), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(ids(s.board_columns), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(ids(s.daily_blocks), (std::vector<std::string>{"0@900", "1@480", "1@600"}));
  EXPECT_EQ(ids(s.wrap_ups), (std::vector<std::string>{"persian", "mar10", "mar3", "prefix"}));
  EXPECT_EQ(ids(s.busy_days), (std::vector<std::string>{"d1", "d2"}));
}

TEST_F(SnapshotTest, ListsLeaveTheLoadInDisplayOrderWithTiesInSaveOrder) {
  save(item("later-saved-tie", 600, 1));
  save(item("none", std::nullopt, 0));
  save(item("540", 540, 5));
  save(item("600-2", 600, 2));
  save(item("earlier-tie", 600, 1));
  // Saving again moves a record to the end of the stored order.
  save(item("later-saved-tie", 600, 1));
  for (const char* date : {"2025-01-03", "2025-01-01", "2025-01-02"}) {
    tick();
    BusyDay d{std::string("busy-") + date, date, BusyLevel::Reduced, 120, std::nullopt};
    ASSERT_TRUE(save_busy_day(store(), d.id, d, 1, false));
  }
  tick();
  BusyDay again{"busy-2025-01-03", "2025-01-03", BusyLevel::Busy, 0, std::nullopt};
  ASSERT_TRUE(save_busy_day(store(), again.id, again, 1, false));

  LocalSnapshot s = load();
  EXPECT_EQ(ids(s.items), (std::vector<std::string>{"540", "earlier-tie", "later-saved-tie", "600-2", "none"}));
  EXPECT_EQ(ids(s.busy_days),
            (std::vector<std::string>{"busy-2025-01-01", "busy-2025-01-02", "busy-2025-01-03"}));
}

TEST_F(SnapshotTest, TiesWithinOneMillisecondKeepWriteOrder) {
  // The clock does not move: every row has the same updated_at.
  for (const char* id : {"c", "a", "b"}) ASSERT_TRUE(save_planner_item(store(), id, item(id, 60, 0), 1, false));
  EXPECT_EQ(ids(load().items), (std::vector<std::string>{"c", "a", "b"}));
}

// A list far from its display order (many long cycles when its records are put in place),
// with unreadable rows between readable ones and as the last row, loaded first with no
// earlier load to size it, then again and after more rows came: each load gives the records
// in the order a stable sort of the stored order gives.
TEST_F(SnapshotTest, ShuffledListsWithUnreadableRowsComeOutInDisplayOrder) {
  LocalSnapshot expected;
  auto add = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const int k = static_cast<int>(expected.items.size());
      PlannerItem it = item("r" + std::to_string(k), std::nullopt, (k * 37) % 11);
      if ((k * 7919) % 5 != 0) it.start_minute = (k * 7919) % 97;
      if (k % 3 == 0) it.notes = std::string(40 + k % 50, 'n');  // text beyond the short-string size
      save(it);
      expected.items.push_back(it);
      if (k % 17 == 0) exec(store(), "INSERT INTO entities (entity_type, entity_id, payload_json, version, updated_at) "
                                      "VALUES ('planner_items', 'bad" + std::to_string(k) + "', 'broken', 1, 1)");
    }
    exec(store(), "INSERT INTO entities (entity_type, entity_id, payload_json, version, updated_at) VALUES "
                  "('planner_items', 'bad-last" + std::to_string(expected.items.size()) + "', '{', 1, 1)");
  };
  add(400);
  order_for_display(expected);
  ASSERT_EQ(load_snapshot(store()).value_or(LocalSnapshot{}).items, expected.items);
  ASSERT_EQ(load().items, expected.items);
  std::vector<PlannerItem> stored;  // the stored order again, then 300 rows more
  for (int k = 0; k < 400; ++k) {
    stored.push_back(*std::find_if(expected.items.begin(), expected.items.end(),
                                   [&](const PlannerItem& r) { return r.id == "r" + std::to_string(k); }));
  }
  expected.items = stored;
  add(300);
  order_for_display(expected);
  EXPECT_EQ(load().items, expected.items);
}

TEST_F(SnapshotTest, UnreadableRowsAreSkippedWithoutAnError) {
  Goal good;
  good.id = "good";
  good.title = "Readable";
  good.sort_order = 1;
  ASSERT_TRUE(save_goal(store(), good.id, good, 1, false));
  exec(store(),
       "INSERT INTO entities (entity_type, entity_id, payload_json, version, updated_at) VALUES "
       "('goals', 'not-json', 'not json at all', 1, 1),"
       "('goals', 'no-title', '{\"id\":\"no-title\"}', 1, 2),"
       "('goals', 'trailing', '{\"id\":\"trailing\",\"title\":\"t\"} x', 1, 3),"
       "('goals', 'blob', X'7B7D', 1, 4),"
       "('goals', 'number', 42, 1, 5),"
       "('goals', 'bad-utf8', CAST(X'7B226964223A2262222C227469746C65223A22FF227D' AS TEXT), 1, 6),"
       "('goals', 'array', '[\"array\",null,\"From array\"]', 1, 7),"
       "('mystery_type', 'x', '{}', 1, 8)");
  LocalSnapshot s = load();
  EXPECT_EQ(ids(s.goals), (std::vector<std::string>{"good", "array"}));
  EXPECT_EQ(s.goals[1].title, "From array");
  // The unreadable rows stay as they were.
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities WHERE entity_type = 'goals'"), "8");
}

TEST_F(SnapshotTest, BrokenTableFailsTheLoad) {
  exec(store(), "DROP TABLE entities");
  auto snap = load_snapshot(store());
  ASSERT_FALSE(snap.has_value());
  EXPECT_NE(snap.error().full_text().find("entities"), std::string::npos) << snap.error().full_text();
}

// Reused rows must give exactly what parsing every row again gives, through edits that keep
// the text length, edits within one millisecond, deletes and re-adds under the same id,
// damaged rows, re-saves that only move a row in the stored order, and outside writes.
TEST_F(SnapshotTest, ReuseOfParsedRowsMatchesAFreshLoadThroughEveryKindOfChange) {
  for (int i = 0; i < 20; ++i) save(item("i" + std::to_string(i), 60 * (i % 4), i % 3));
  load();

  PlannerItem edited = item("i7", 60, 0);
  edited.title = "Item i8";  // same length as before
  ASSERT_TRUE(save_planner_item(store(), edited.id, edited, 1, false));  // clock not moved
  EXPECT_EQ(load().items.size(), 20u);
  edited.title = "Item i9";
  ASSERT_TRUE(save_planner_item(store(), edited.id, edited, 1, false));
  load();

  ASSERT_TRUE(delete_entity(store(), "planner_items", "i19", deletion_marker("i19"), false, std::nullopt));
  load();
  PlannerItem back = item("i19", 0, 0);
  back.title = "Item i20";
  ASSERT_TRUE(save_planner_item(store(), back.id, back, 1, false));
  load();

  exec(store(), "UPDATE entities SET payload_json = 'broken' WHERE entity_id = 'i3'");
  EXPECT_EQ(load().items.size(), 19u);
  exec(store(), "UPDATE entities SET payload_json = '{\"id\":\"i3\",\"title\":\"Mended\"}' WHERE entity_id = 'i3'");
  EXPECT_EQ(load().items.size(), 20u);

  // Same text, later time: only the stored order moves.
  exec(store(), "UPDATE entities SET updated_at = 0 WHERE entity_id = 'i0'");
  load();
  exec(store(), "UPDATE entities SET updated_at = updated_at + 1000000 WHERE entity_id = 'i0'");
  load();

  // Another connection to the same file writes in between.
  {
    auto other = open_store(store().db_path());
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE(save_planner_item(*other, "from-other", item("from-other", 1, 1), 1, false));
    ASSERT_TRUE(delete_entity(*other, "planner_items", "i1", deletion_marker("i1"), false, std::nullopt));
  }
  LocalSnapshot s = load();
  EXPECT_EQ(s.items.size(), 20u);
  exec(store(), "DELETE FROM entities");
  EXPECT_TRUE(load().items.empty());
}

// The UI thread reloads while a sync thread writes and reloads through its own copy of the
// handle: every load succeeds, and the last one equals a fresh parse.
TEST_F(SnapshotTest, LoadsFromTwoThreadsWhileWritingStayConsistent) {
  for (int i = 0; i < 50; ++i) save(item("i" + std::to_string(i), i, 0));
  const LocalStore sync_copy = store();
  std::thread sync([&] {
    for (int i = 0; i < 30; ++i) {
      PlannerItem changed = item("i" + std::to_string(i), 1000 - i, i);
      EXPECT_TRUE(save_planner_item(sync_copy, changed.id, changed, 2, false));
      EXPECT_TRUE(load_snapshot(sync_copy).has_value());
    }
  });
  for (int i = 0; i < 30; ++i) {
    auto snap = load_snapshot(store());
    ASSERT_TRUE(snap.has_value());
    EXPECT_EQ(snap->items.size(), 50u);
  }
  sync.join();
  load();
}

}  // namespace
}  // namespace velto
