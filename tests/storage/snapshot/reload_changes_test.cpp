// Reloads that read only the rows changed since the last load: after every kind of change a
// reload must equal a fresh parse of the whole table, including changes SQLite does not
// report row by row (rows replaced under the same id, whole-table deletes, rolled-back
// writes, writes through another connection).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/snapshot.hpp"
#include "storage/store/store_fixture.hpp"

namespace velto {
namespace {

using testing::exec;

PlannerItem item(const std::string& id, int64_t sort_order, const std::string& title) {
  PlannerItem i;
  i.id = id;
  i.title = title;
  i.start_minute = 60;
  i.sort_order = sort_order;
  return i;
}

Goal goal(const std::string& id, int64_t sort_order) {
  Goal g;
  g.id = id;
  g.title = "Goal " + id;
  g.sort_order = sort_order;
  return g;
}

class ReloadTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    seed();
  }

  void seed() {
    ASSERT_TRUE(reset_local_data(store()));
    for (int i = 0; i < 12; ++i) {
      tick();
      const std::string id = std::string("i").append(std::to_string(i));
      ASSERT_TRUE(save_planner_item(store(), id, item(id, i % 3, "Item"), 1, false));
    }
    for (int i = 0; i < 4; ++i) {
      const std::string id = std::string("g").append(std::to_string(i));
      ASSERT_TRUE(save_goal(store(), id, goal(id, i), 1, false));
    }
  }

  // Loads through the cache and checks the result against a fresh parse of every row.
  LocalSnapshot load_checked(const LocalStore& via) {
    auto snap = load_snapshot(via);
    EXPECT_TRUE(snap.has_value()) << (snap ? "" : snap.error().full_text());
    auto fresh = load_snapshot_uncached(via);
    EXPECT_TRUE(fresh.has_value());
    if (snap && fresh) {
      EXPECT_EQ(*snap, *fresh) << "reload differs from a fresh load";
    }
    return snap ? *snap : LocalSnapshot{};
  }

  std::vector<std::string> item_titles(const LocalSnapshot& s) {
    std::vector<std::string> out;
    for (const auto& i : s.items) out.push_back(i.id + "=" + i.title);
    return out;
  }
};

// Each case changes the table after a load; the next load must see exactly the table.
TEST_F(ReloadTest, EveryKindOfChangeSinceTheLastLoadIsSeen) {
  struct Case {
    const char* name;
    std::function<void(const LocalStore&)> change;
  };
  const std::vector<Case> cases = {
      {"same-length edit in the same millisecond",
       [](const LocalStore& s) { ASSERT_TRUE(save_planner_item(s, "i4", item("i4", 1, "Itex"), 1, false)); }},
      {"saved over, then deleted before the reload",
       [](const LocalStore& s) {
         ASSERT_TRUE(save_planner_item(s, "i5", item("i5", 2, "Moved"), 1, false));
         ASSERT_TRUE(delete_entity(s, "planner_items", "i5", deletion_marker("i5"), false, std::nullopt));
       }},
      {"saved over twice",
       [](const LocalStore& s) {
         ASSERT_TRUE(save_planner_item(s, "i6", item("i6", 0, "Once"), 1, false));
         ASSERT_TRUE(save_planner_item(s, "i6", item("i6", 0, "Twice"), 1, false));
       }},
      {"raw replace under the same id with text that does not read",
       [](const LocalStore& s) {
         exec(s,
              "INSERT OR REPLACE INTO entities (entity_type, entity_id, payload_json, version, updated_at) "
              "VALUES ('planner_items', 'i7', X'7B7D', 1, 5)");
       }},
      {"a row moved to another list",
       [](const LocalStore& s) {
         exec(s,
              "UPDATE entities SET entity_type = 'goals', payload_json = '{\"id\":\"i8\",\"title\":\"Now a "
              "goal\"}'"
              " WHERE entity_id = 'i8'");
       }},
      {"a row renamed onto another's id with replace",
       [](const LocalStore& s) {
         exec(s,
              "UPDATE OR REPLACE entities SET entity_id = 'i2' WHERE entity_type = 'planner_items' AND "
              "entity_id = 'i9'");
       }},
      {"whole table deleted and refilled with as many rows",
       [](const LocalStore& s) {
         exec(s, "CREATE TEMP TABLE keep AS SELECT * FROM entities");
         exec(s, "DELETE FROM entities");
         exec(s,
              "INSERT INTO entities (entity_type, entity_id, payload_json, version, updated_at) "
              "SELECT entity_type, entity_id || 'x', payload_json, version, updated_at FROM temp.keep "
              "ORDER BY updated_at DESC");
         exec(s, "DROP TABLE temp.keep");
       }},
      {"reset of the local data", [](const LocalStore& s) { ASSERT_TRUE(reset_local_data(s)); }},
      {"more changed rows than are kept",
       [](const LocalStore& s) {
         for (int i = 0; i < 400; ++i) {
           const std::string id = std::string("many").append(std::to_string(i % 30));
           ASSERT_TRUE(save_planner_item(s, id, item(id, i, std::to_string(i)), 1, false));
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seed();
    load_checked(store());
    c.change(store());
    load_checked(store());
    load_checked(store());  // and once more with nothing changed
  }
}

// A load inside a transaction that is rolled back afterwards saw rows that never were.
TEST_F(ReloadTest, RolledBackWritesSeenByALoadAreForgotten) {
  const std::vector<std::string> before = item_titles(load_checked(store()));
  Status undone = store().transaction([&]() -> Status {
    if (auto r = save_planner_item(store(), "i1", item("i1", 0, "Rolled back"), 1, false); !r) return r;
    if (auto r = save_planner_item(store(), "new", item("new", 0, "Rolled back"), 1, false); !r) return r;
    if (auto r = delete_entity(store(), "planner_items", "i2", deletion_marker("i2"), false, std::nullopt);
        !r)
      return r;
    auto inside = load_snapshot(store());
    EXPECT_TRUE(inside.has_value());
    if (inside) {
      EXPECT_NE(item_titles(*inside), before);
    }
    return fail("undo");
  });
  ASSERT_FALSE(undone.has_value());
  EXPECT_EQ(item_titles(load_checked(store())), before);
}

// Two connections to one file share what earlier loads parsed; each sees the other's writes,
// also a same-length edit made between two loads of the other connection.
TEST_F(ReloadTest, WritesThroughAnotherConnectionAreSeen) {
  auto other = open_store(store().db_path());
  ASSERT_TRUE(other.has_value());
  load_checked(store());
  ASSERT_TRUE(save_planner_item(*other, "i3", item("i3", 0, "Theirs"), 1, false));
  EXPECT_EQ(item_titles(load_checked(store())), item_titles(load_checked(*other)));
  ASSERT_TRUE(save_planner_item(*other, "i3", item("i3", 0, "Thairs"), 1, false));
  ASSERT_TRUE(save_planner_item(store(), "i4", item("i4", 0, "Ours"), 1, false));
  const LocalSnapshot ours = load_checked(store());
  const LocalSnapshot theirs = load_checked(*other);
  EXPECT_EQ(item_titles(ours), item_titles(theirs));
  bool seen = false;
  for (const auto& i : ours.items) seen = seen || (i.id == "i3" && i.title == "Thairs");
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace velto
