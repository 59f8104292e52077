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
  static JsonValue record(std::string_view id) {
    return JsonValue{{"id", std::string(id)}, {"title", "Title of " + std::string(id)}};
  }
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
                         " ORDER BY entity_id")) {
      all.push_back(r);
    }
    return all;
  }
};

TEST_F(EntityStageTest, PublishingWritesWhatOneByOneWritesWould) {
  const std::vector<std::string> ids = {"c", "a", "b"};
  for (const bool enqueue : {false, true}) {
    SCOPED_TRACE(enqueue);
    wipe();
    earlier_state();
    for (const auto& id : ids) {
      ASSERT_TRUE(upsert_entity(store(), "goals", id, record(id), 1, clock_.now_unix_ms(), enqueue));
    }
    const Rows one_by_one = state();

    wipe();
    earlier_state();
    auto stage = EntityStage::open(store(), "goals");
    ASSERT_TRUE(stage);
    std::vector<std::pair<std::string, JsonValue>> rows;
    for (const auto& id : ids) rows.emplace_back(id, record(id));
    ASSERT_TRUE(stage->add({rows[0], rows[1]}, clock_.now_unix_ms()));
    ASSERT_TRUE(stage->add({rows[2]}, clock_.now_unix_ms()));
    EXPECT_EQ(stage->size(), 3u);
    ASSERT_TRUE(stage->publish(1, enqueue));
    EXPECT_EQ(stage->size(), 0u);
    EXPECT_EQ(state(), one_by_one);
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
