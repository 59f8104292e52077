// Records kept aside and then written into the plan at once, against the same records written
// one by one.
#include "storage/entity_stage.hpp"

#include "storage/entity_rows.hpp"
#include "store_fixture.hpp"

namespace velto {
namespace {

using namespace velto::testing;
using Rows = std::vector<std::vector<std::string>>;

class EntityStageTest : public StoreTest {
 protected:
  static JsonValue record(std::string_view id, std::string_view title) {
    return JsonValue{{"id", std::string(id)}, {"title", std::string(title)}};
  }
  static JsonValue record(std::string_view id) { return record(id, "Title of " + std::string(id)); }
  // "b" was confirmed at version 5 by the service; "c" has a queued change.
  void earlier_state() {
    ASSERT_TRUE(set_sync_version(store(), "goals", "b", 5));
    ASSERT_TRUE(upsert_entity(store(), "goals", "c", record("c"), 2, clock_.now_unix_ms(), true));
  }
  void wipe() {
    ASSERT_TRUE(store().with_connection([](sqlite::Database& db) -> Status {
      return db.execute_batch("DELETE FROM entities; DELETE FROM sync_versions; DELETE FROM sync_outbox;");
    }));
  }
  // Everything the writes leave, but the operations' own ids and times.
  Rows state() {
    Rows all = query(store(),
                     "SELECT entity_type, entity_id, payload_json, version, updated_at FROM entities"
                     " ORDER BY rowid");
    for (auto& r : query(store(), "SELECT entity_id, version FROM sync_versions ORDER BY entity_id")) {
      all.push_back(r);
    }
    for (auto& r : query(store(),
                         "SELECT entity_id, operation, base_version, payload_json FROM sync_outbox"
                         " ORDER BY rowid")) {
      all.push_back(r);
    }
    return all;
  }
};

// Each case stages its writes in two adds; a record written twice keeps the later write, and
// its operation and row take the later place, as upserting it again does.
TEST_F(EntityStageTest, PublishingWritesWhatOneByOneWritesWould) {
  struct Case {
    std::vector<std::string> first_add, second_add;
    size_t records;
  };
  const std::vector<Case> cases = {
      {{"c", "a"}, {"b"}, 3},
      {{"a", "b", "a"}, {}, 2},        // twice within one add
      {{"a", "b"}, {"c", "a"}, 3},     // again in a later add
      {{"c", "b"}, {"c", "c", "b"}, 2},  // the queued "c" and the confirmed "b", three times and twice
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, JsonValue>> first, second;
    int write = 0;  // each write its own payload, so that which one is kept shows
    for (const auto& id : c.first_add) first.emplace_back(id, record(id, "Write " + std::to_string(++write)));
    for (const auto& id : c.second_add) second.emplace_back(id, record(id, "Write " + std::to_string(++write)));
    for (const bool enqueue : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(c.first_add) + ::testing::PrintToString(c.second_add) +
                   (enqueue ? " queued" : " confirmed"));
      wipe();
      earlier_state();
      for (const auto* writes : {&first, &second}) {
        for (const auto& [id, payload] : *writes) {
          ASSERT_TRUE(upsert_entity(store(), "goals", id, payload, 1, clock_.now_unix_ms(), enqueue));
        }
      }
      const Rows one_by_one = state();

      wipe();
      earlier_state();
      auto stage = EntityStage::open(store(), "goals");
      ASSERT_TRUE(stage);
      ASSERT_TRUE(stage->add(first, clock_.now_unix_ms()));
      ASSERT_TRUE(stage->add(second, clock_.now_unix_ms()));
      EXPECT_EQ(stage->size(), c.records);
      ASSERT_TRUE(stage->publish(1, enqueue));
      EXPECT_EQ(stage->size(), 0u);
      EXPECT_EQ(state(), one_by_one);
    }
  }
}

TEST_F(EntityStageTest, StagedRowsAreNoPartOfThePlanUntilPublished) {
  const Rows before = state();
  {
    auto stage = EntityStage::open(store(), "goals");
    ASSERT_TRUE(stage);
    ASSERT_TRUE(stage->add({{"a", record("a")}, {"b", record("b")}}, clock_.now_unix_ms()));
    EXPECT_EQ(state(), before);

    // A publish refused inside a transaction that fails stores nothing either.
    const Status refused = store().transaction([&]() -> Status {
      if (auto w = stage->publish(1, true); !w) return w;
      return fail("the import was stopped");
    });
    EXPECT_FALSE(refused);
    EXPECT_EQ(state(), before);
  }
  // Dropped unpublished: nothing left behind, not even the table that kept the rows.
  EXPECT_EQ(state(), before);
  EXPECT_EQ(query(store(), "SELECT COUNT(*) FROM temp.sqlite_master WHERE name LIKE 'velto_stage_%'"),
            (Rows{{"0"}}));
}

// A published stage is spent: it takes no more rows and publishes nothing twice, and its rows
// are let go with it.
TEST_F(EntityStageTest, APublishedStageIsSpentAndLeavesNoTableBehind) {
  const auto staged_tables = [&] {
    return single(store(), "SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'table' AND name LIKE 'velto_stage_%'");
  };
  {
    auto stage = EntityStage::open(store(), "goals");
    ASSERT_TRUE(stage);
    ASSERT_TRUE(stage->add({{"a", record("a")}, {"b", record("b")}}, clock_.now_unix_ms()));
    ASSERT_TRUE(stage->publish(1, true));
    const Rows published = state();
    ASSERT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "2");

    EXPECT_FALSE(stage->publish(1, true));
    EXPECT_FALSE(stage->add({{"c", record("c")}}, clock_.now_unix_ms()));
    EXPECT_EQ(stage->size(), 0u);
    EXPECT_EQ(state(), published);

    // Moved: the table goes with the stage it was moved to, once.
    EntityStage moved = std::move(*stage);
    EXPECT_FALSE(moved.publish(1, true));
    EXPECT_EQ(staged_tables(), "1");
  }
  EXPECT_EQ(staged_tables(), "0");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "2");
}

}  // namespace
}  // namespace velto
