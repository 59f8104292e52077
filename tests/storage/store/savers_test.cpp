#include <algorithm>
#include <functional>

#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/owed_schedule.hpp"
#include "store_fixture.hpp"

namespace velto {
namespace {

using namespace velto::testing;
using Rows = std::vector<std::vector<std::string>>;
using SaversTest = StoreTest;

TEST_F(SaversTest, EachSaverWritesItsRecordsJsonUnderItsEntityType) {
  PlannerItem item;
  item.title = "کار";
  item.updated_at = 5;  // the record's own time is not the row's time
  ItemSubtask subtask;
  DailyTimeBlock block;
  Goal goal;
  GoalStep step;
  Board board;
  BoardColumn column;
  BusyDay busy;
  WrapUp wrap;
  // The version handed over, not the record's own `version` member.
  constexpr int64_t kVersion = 6;
  struct Case {
    std::string type;
    std::function<Status()> save;
    JsonValue value;
  };
  const LocalStore& s = store();
  const std::vector<Case> cases = {
      {"planner_items", [&] { return save_planner_item(s, "id", item, kVersion, false); },
       planner_item_to_value(item)},
      {"item_subtasks", [&] { return save_item_subtask(s, "id", subtask, kVersion, false); },
       item_subtask_to_value(subtask)},
      {"daily_blocks", [&] { return save_daily_block(s, "id", block, kVersion, false); },
       daily_block_to_value(block)},
      {"goals", [&] { return save_goal(s, "id", goal, kVersion, false); }, goal_to_value(goal)},
      {"goal_steps", [&] { return save_goal_step(s, "id", step, kVersion, false); },
       goal_step_to_value(step)},
      {"boards", [&] { return save_board(s, "id", board, kVersion, false); }, board_to_value(board)},
      {"board_columns", [&] { return save_board_column(s, "id", column, kVersion, false); },
       board_column_to_value(column)},
      {"busy_days", [&] { return save_busy_day(s, "id", busy, kVersion, false); }, busy_day_to_value(busy)},
      {"wrap_ups", [&] { return save_wrap_up(s, "id", wrap, kVersion, false); }, wrap_up_to_value(wrap)},
  };
  for (const Case& c : cases) {
    exec(store(), "DELETE FROM entities; DELETE FROM sync_versions;");
    tick();
    ASSERT_TRUE(c.save()) << c.type;
    EXPECT_EQ(
        query(store(), "SELECT entity_type, entity_id, payload_json, version, updated_at FROM entities"),
        (Rows{{c.type, "id", json_compact_text(c.value), "6", std::to_string(clock_.now_unix_ms())}}))
        << c.type;
    EXPECT_EQ(query(store(), "SELECT entity_type, entity_id, version FROM sync_versions"),
              (Rows{{c.type, "id", "6"}}))
        << c.type;
  }
}

TEST_F(SaversTest, QueuedSaveCarriesTheRecordsJsonAsPayload) {
  Goal goal;
  goal.id = "g1";
  goal.title = "هدف";
  ASSERT_TRUE(save_goal(store(), goal.id, goal, goal.version, true));
  auto ops = list_outbox(store(), 100);
  ASSERT_TRUE(ops.has_value());
  ASSERT_EQ(ops->size(), 1u);
  EXPECT_EQ(ops->front().payload, goal_to_value(goal));
  EXPECT_EQ(ops->front().entity_type, "goals");
}

TEST_F(SaversTest, ListLoadsKeepStoredOrderAndSkipUnreadableRows) {
  PlannerItem late;
  late.id = "late";
  late.start_minute = 60;
  PlannerItem early;
  early.id = "early";
  early.start_minute = 900;  // no sorting: stored order wins
  tick();
  ASSERT_TRUE(save_planner_item(store(), early.id, early, 1, false));
  tick();
  ASSERT_TRUE(save_planner_item(store(), late.id, late, 1, false));
  exec(store(), R"(
    INSERT INTO entities VALUES ('planner_items', 'arr', '["arr", null, "from array"]', 1, 9999999999999);
    INSERT INTO entities VALUES ('planner_items', 'junk', 'junk', 1, 1);
    INSERT INTO entities VALUES ('planner_items', 'short', '["short"]', 1, 2);
    INSERT INTO entities VALUES ('planner_items', 'dup', '{"id":"dup","id":"dup","title":"x"}', 1, 3);
    INSERT INTO entities VALUES ('planner_items', 'blob', X'7B7D', 1, 4);
  )");
  auto items = load_planner_items(store());
  ASSERT_TRUE(items.has_value()) << items.error().full_text();
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0], early);
  EXPECT_EQ((*items)[1], late);
  EXPECT_EQ((*items)[2].id, "arr");
  EXPECT_EQ((*items)[2].title, "from array");
  EXPECT_EQ((*items)[2].duration_minutes, 45);
}

class ReplaceBlocksTest : public StoreTest {
 protected:
  static DailyTimeBlock block(std::string id, int32_t start) {
    DailyTimeBlock b;
    b.id = std::move(id);
    b.title = "block";
    b.weekdays = {1, 2, 3};
    b.start_minute = start;
    b.end_minute = start + 60;
    return b;
  }
  void SetUp() override {
    StoreTest::SetUp();
    store_a_and_b();
  }
  // Blocks "a" and "b" as taken from the service, and a row that does not read as a block.
  void store_a_and_b() {
    tick();
    ASSERT_TRUE(save_daily_block(store(), "a", block("a", 480), 1, false));
    tick();
    ASSERT_TRUE(save_daily_block(store(), "b", block("b", 600), 1, false));
    exec(store(), "INSERT INTO entities VALUES ('daily_blocks', 'broken', 'not a block', 1, 1)");
    tick();
  }
  Rows ops() {
    return query(store(), "SELECT entity_id, operation FROM sync_outbox ORDER BY created_at, rowid");
  }
};

TEST_F(ReplaceBlocksTest, EmptyListRemovesEveryReadableBlockAndQueuesDeletes) {
  ASSERT_TRUE(replace_daily_blocks(store(), {}, true));
  EXPECT_EQ(query(store(), "SELECT entity_id FROM entities"), (Rows{{"broken"}}));
  EXPECT_EQ(ops(), (Rows{{"a", "DELETE"}, {"b", "DELETE"}}));
}

TEST_F(ReplaceBlocksTest, SameListRemovesNothingAndSavesEveryBlockAgain) {
  DailyTimeBlock b = block("b", 600);
  b.version = 3;  // each block is saved with its own version
  ASSERT_TRUE(replace_daily_blocks(store(), {b, block("a", 480)}, false));
  EXPECT_EQ(query(store(), "SELECT entity_id, version FROM sync_versions ORDER BY entity_id"),
            (Rows{{"a", "1"}, {"b", "3"}}));
  EXPECT_EQ(
      query(store(), "SELECT entity_id, updated_at FROM entities WHERE entity_id != 'broken' ORDER BY rowid"),
      (Rows{{"b", std::to_string(clock_.now_unix_ms())}, {"a", std::to_string(clock_.now_unix_ms())}}));
  EXPECT_TRUE(ops().empty());
  auto loaded = load_daily_blocks(store());
  ASSERT_TRUE(loaded.has_value());
  ASSERT_EQ(loaded->size(), 2u);
  EXPECT_EQ((*loaded)[0].id, "b");  // saved in the given order
}

// A queued replace (a change the account is to hear of) writes and queues only what changed: a
// block equal to its stored copy, apart from when it was made and changed and its version, keeps
// its row and queues nothing; any field the person can set (its sort order, its place, among
// them) makes it a change, and the order the list gives the blocks in does not. The schedule is
// marked owed only when something changed.
TEST_F(ReplaceBlocksTest, QueuedReplaceWritesAndQueuesOnlyWhatChanged) {
  const DailyTimeBlock a = block("a", 480);
  const DailyTimeBlock b = block("b", 600);
  struct Case {
    const char* name;
    std::vector<DailyTimeBlock> given;
    Rows queued;
  };
  DailyTimeBlock b_bookkeeping = b;
  b_bookkeeping.created_at = 7;
  b_bookkeeping.updated_at = 8;
  b_bookkeeping.version = 9;
  std::vector<Case> cases = {
      {"NothingChanged", {a, b}, {}},
      {"OnlyBookkeepingDiffers", {a, b_bookkeeping}, {}},
      {"OneRemovedOneAdded", {a, block("c", 700)}, {{"b", "DELETE"}, {"c", "UPSERT"}}},
      {"ListedInAnotherOrder", {b, a}, {}},
  };
  const std::vector<std::pair<const char*, std::function<void(DailyTimeBlock&)>>> settable = {
      {"Title", [](DailyTimeBlock& x) { x.title = "renamed"; }},
      {"Kind", [](DailyTimeBlock& x) { x.kind = BlockKind::Focus; }},
      {"Fixed", [](DailyTimeBlock& x) { x.is_fixed = !x.is_fixed; }},
      {"Weekdays",
       [](DailyTimeBlock& x) {
         x.weekdays = {6, 7};
       }},
      {"Start", [](DailyTimeBlock& x) { x.start_minute -= 30; }},
      {"End", [](DailyTimeBlock& x) { x.end_minute += 30; }},
      {"Goal", [](DailyTimeBlock& x) { x.goal_id = "goal-1"; }},
      {"Colour", [](DailyTimeBlock& x) { x.color_token = "rose"; }},
      {"Enabled", [](DailyTimeBlock& x) { x.is_enabled = !x.is_enabled; }},
      {"SortOrder", [](DailyTimeBlock& x) { x.sort_order = 5; }},
  };
  for (const auto& [name, change] : settable) {
    DailyTimeBlock changed = b;
    change(changed);
    cases.push_back({name, {a, changed}, {{"b", "UPSERT"}}});
  }
  for (const Case& c : cases) {
    exec(store(),
         "DELETE FROM entities; DELETE FROM sync_outbox; DELETE FROM sync_versions; "
         "DELETE FROM meta_kv WHERE key = 'schedule_owed'");
    store_a_and_b();
    const std::string stamps_before =
        single(store(), "SELECT group_concat(entity_id || ':' || updated_at) FROM entities");
    ASSERT_TRUE(replace_daily_blocks(store(), c.given, true)) << c.name;
    EXPECT_EQ(ops(), c.queued) << c.name;
    EXPECT_EQ(schedule_owed_mark(store()).value().has_value(), !c.queued.empty()) << c.name;
    if (c.queued.empty()) {
      EXPECT_EQ(single(store(), "SELECT group_concat(entity_id || ':' || updated_at) FROM entities"),
                stamps_before)
          << c.name;
    }
  }
}

// The list comes in the order the window shows it (sort order, then start), which the rows'
// order in the store need not follow: a block added with an older block's sort order that starts
// earlier is shown before it and stored after it, a pull writes its blocks again after the
// others, the account's schedule is written in its own order, and rows may share a stamp. However
// the rows stand, exactly the new and the changed blocks are written and queued, and the others
// keep their rows.
TEST_F(ReplaceBlocksTest, OnlyNewAndChangedBlocksAreQueuedHoweverTheRowsStand) {
  DailyTimeBlock morning = block("morning", 8 * 60);
  DailyTimeBlock reading = block("reading", 20 * 60);
  reading.sort_order = 2;
  DailyTimeBlock deep = block("deep", 14 * 60);
  deep.sort_order = 2;  // added to a list of two, after another block was removed
  const std::vector<DailyTimeBlock> shown = {morning, deep, reading};
  struct Arrangement {
    const char* name;
    std::vector<const DailyTimeBlock*> rows;  // in the order they were written
    bool same_stamp;
  };
  const std::vector<Arrangement> arrangements = {
      {"AddedBlockSharesASortOrderAndStartsEarlier", {&morning, &reading, &deep}, false},
      {"RowsMovedToTheEndByAPull", {&deep, &morning, &reading}, false},
      {"RowsWrittenInTheSchedulesOrder", {&reading, &deep, &morning}, false},
      {"TiesOfStamp", {&reading, &morning, &deep}, true},
  };
  DailyTimeBlock admin = block("admin", 13 * 60);
  admin.sort_order = 3;
  DailyTimeBlock deep_later = deep;
  deep_later.end_minute += 30;
  struct Change {
    const char* name;
    std::vector<DailyTimeBlock> given;
    Rows queued;
  };
  const std::vector<Change> changes = {
      {"NothingChanged", shown, {}},
      {"OneAdded", {morning, deep, reading, admin}, {{"admin", "UPSERT"}}},
      {"OneChanged", {morning, deep_later, reading}, {{"deep", "UPSERT"}}},
      {"OneRemovedOneAdded", {morning, reading, admin}, {{"deep", "DELETE"}, {"admin", "UPSERT"}}},
  };
  for (const Arrangement& arrangement : arrangements) {
    for (const Change& change : changes) {
      const std::string name = std::string(arrangement.name) + "/" + change.name;
      exec(store(),
           "DELETE FROM entities; DELETE FROM sync_outbox; DELETE FROM sync_versions; "
           "DELETE FROM meta_kv WHERE key = 'schedule_owed'");
      for (const DailyTimeBlock* row : arrangement.rows) {
        tick();
        ASSERT_TRUE(save_daily_block(store(), row->id, *row, 1, false)) << name;
      }
      if (arrangement.same_stamp) exec(store(), "UPDATE entities SET updated_at = 5");
      tick();
      const Rows stamps_before =
          query(store(), "SELECT entity_id, updated_at FROM entities ORDER BY entity_id");
      ASSERT_TRUE(replace_daily_blocks(store(), change.given, true)) << name;
      EXPECT_EQ(ops(), change.queued) << name;
      EXPECT_EQ(schedule_owed_mark(store()).value().has_value(), !change.queued.empty()) << name;
      for (const auto& stamp : stamps_before) {
        const bool written = std::any_of(change.queued.begin(), change.queued.end(),
                                         [&](const auto& op) { return op[0] == stamp[0]; });
        if (written) continue;
        EXPECT_EQ(
            query(store(), "SELECT entity_id, updated_at FROM entities WHERE entity_id = '" + stamp[0] + "'"),
            (Rows{stamp}))
            << name;
      }
    }
  }
}

TEST_F(ReplaceBlocksTest, NewBlockWithTheIdOfAnUnreadableRowReplacesIt) {
  ASSERT_TRUE(replace_daily_blocks(store(), {block("broken", 0), block("c", 700)}, true));
  EXPECT_EQ(query(store(), "SELECT entity_id FROM entities ORDER BY entity_id"), (Rows{{"broken"}, {"c"}}));
  EXPECT_EQ(ops(), (Rows{{"a", "DELETE"}, {"b", "DELETE"}, {"broken", "UPSERT"}, {"c", "UPSERT"}}));
  EXPECT_EQ(load_daily_blocks(store())->size(), 2u);
}

TEST_F(ReplaceBlocksTest, FailureHalfwayLeavesTheStoredBlocksAsTheyWere) {
  const Rows before = query(store(), "SELECT * FROM entities ORDER BY entity_id");
  exec(store(),
       "CREATE TRIGGER refuse BEFORE INSERT ON entities WHEN NEW.entity_id = 'd' "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  EXPECT_FALSE(replace_daily_blocks(store(), {block("c", 700), block("d", 800)}, true).has_value());
  EXPECT_EQ(query(store(), "SELECT * FROM entities ORDER BY entity_id"), before);
  EXPECT_TRUE(ops().empty());
}

}  // namespace
}  // namespace velto
