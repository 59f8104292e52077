/*
 * Tests that store writes roll back as a unit. A trigger raising ABORT makes an outbox insert fail
 * on demand. A failed queued save or delete leaves the entity rows and outbox as they were. A
 * transaction whose body returns an error undoes every write in it. A failed save inside a
 * transaction that goes on leaves nothing of its own, while the rest commits.
 */
#include "storage/entity_rows.hpp"
#include "storage/outbox.hpp"
#include "store_fixture.hpp"

namespace velto {
namespace {

using namespace velto::testing;
using Rows = std::vector<std::vector<std::string>>;
using TransactionTest = StoreTest;

// Minimal record JSON; only the title varies, so "old" and "new" payloads differ.
JsonValue rec(std::string_view id, std::string_view title) {
  return JsonValue{{"id", std::string(id)}, {"title", std::string(title)}};
}

// A queued change whose outbox insert fails leaves the row and the earlier pending
// operation exactly as they were.
TEST_F(TransactionTest, FailedOutboxInsertUndoesTheWholeSave) {
  // The trailing true queues the change, so this first save also adds one pending outbox
  // operation.
  ASSERT_TRUE(upsert_entity(store(), "goals", "g", rec("g", "old"), 1, 1, true));
  const Rows before_rows = query(store(), "SELECT * FROM entities");
  const Rows before_ops = query(store(), "SELECT * FROM sync_outbox");
  exec(
      store(),
      "CREATE TRIGGER refuse BEFORE INSERT ON sync_outbox BEGIN SELECT RAISE(ABORT, 'outbox refused'); END;");

  // Same row, new title; the trigger now refuses the outbox insert, so the row update in the same
  // save must be undone too.
  auto save = upsert_entity(store(), "goals", "g", rec("g", "new"), 1, 2, true);
  ASSERT_FALSE(save.has_value());
  EXPECT_EQ(save.error().text(), "outbox refused");
  // A queued delete also inserts into the outbox, so it fails the same way and the row must
  // survive.
  auto del = delete_entity(store(), "goals", "g", deletion_marker("g"), true, 5);
  ASSERT_FALSE(del.has_value());

  EXPECT_EQ(query(store(), "SELECT * FROM entities"), before_rows);
  EXPECT_EQ(query(store(), "SELECT * FROM sync_outbox"), before_ops);
  // A count of 0 shows neither failed call left a version row behind.
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_versions"), "0");
}

TEST_F(TransactionTest, GroupedOperationsCommitOrRollBackTogether) {
  auto failed = store().transaction([&]() -> Status {
    if (auto s = upsert_entity(store(), "goals", "a", rec("a", "x"), 1, 1, true); !s) return s;
    if (auto s = meta_set(store(), "k", "v"); !s) return s;
    // Returning an error from the body rolls back both the queued upsert and the meta_set before
    // it.
    return fail("stop here");
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text(), "stop here");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "0");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_outbox"), "0");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM meta_kv"), "0");

  // The transaction returns whatever type its body returns; here the cursor value read inside it.
  auto value = store().transaction([&]() -> Result<int64_t> {
    if (auto s = set_sync_cursor(store(), 12); !s) return std::unexpected(s.error());
    return get_sync_cursor(store());
  });
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, 12);
  EXPECT_EQ(get_sync_cursor(store()).value(), 12);
}

TEST_F(TransactionTest, FailedInnerOperationLeavesNothingWhileTheRestCommits) {
  exec(store(),
       "CREATE TRIGGER refuse BEFORE INSERT ON sync_outbox WHEN NEW.entity_id = 'bad' "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  auto grouped = store().transaction([&]() -> Status {
    if (auto s = upsert_entity(store(), "goals", "a", rec("a", "x"), 1, 1, true); !s) return s;
    auto bad = upsert_entity(store(), "goals", "bad", rec("bad", "x"), 1, 1, true);
    // The body handles the failure itself, so the transaction still commits. Of the three saves,
    // only "a" and "b" may remain, in both tables.
    if (bad) return fail("the refused save went through");
    return upsert_entity(store(), "goals", "b", rec("b", "x"), 1, 1, true);
  });
  ASSERT_TRUE(grouped.has_value()) << grouped.error().full_text();
  EXPECT_EQ(query(store(), "SELECT entity_id FROM entities ORDER BY entity_id"), (Rows{{"a"}, {"b"}}));
  EXPECT_EQ(query(store(), "SELECT entity_id FROM sync_outbox ORDER BY entity_id"), (Rows{{"a"}, {"b"}}));
}

}  // namespace
}  // namespace velto
