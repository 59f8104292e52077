/*
 * Tests for the entity rows and the sync queue. upsert_entity and delete_entity write the entities
 * table together with sync_versions, which holds confirmed versions, and sync_outbox, which holds
 * queued operations. list_outbox, count_outbox, ack_outbox_op and delete_outbox_op read and
 * consume that queue. A queued save replaces the record's pending operation and is based on its
 * confirmed version; an acknowledgement records the version and rebases any later change. Listing
 * skips rows it cannot send, rebuilds damaged payloads from the saved row and drops operations
 * with nothing to send, while queue_plan_for_new_account requeues a whole plan all-or-nothing.
 */
#include "storage/entity_rows.hpp"

#include <regex>
#include <set>

#include "storage/outbox.hpp"
#include "store_fixture.hpp"

namespace velto {
namespace {

using namespace velto::testing;
using Rows = std::vector<std::vector<std::string>>;

// Every helper writes "goals" records and ticks the clock first, so each write has its own
// timestamp and the outbox order by created_at follows call order.
class EntityRowsTest : public StoreTest {
 protected:
  // The smallest payload: an id, then a title, in that member order.
  static JsonValue record(std::string_view id, std::string_view title = "t") {
    return JsonValue{{"id", std::string(id)}, {"title", std::string(title)}};
  }
  // The version goes to upsert_entity as the record's version, and updated_at is the fresh clock
  // reading.
  Status save(std::string_view id, int64_t version, bool enqueue, std::string_view title = "t") {
    tick();
    return upsert_entity(store(), "goals", id, record(id, title), version, clock_.now_unix_ms(), enqueue);
  }
  // The payload is deletion_marker(id). A server version, when given, is recorded as confirmed.
  Status remove(std::string_view id, bool enqueue, std::optional<int64_t> server_version = std::nullopt) {
    tick();
    return delete_entity(store(), "goals", id, deletion_marker(id), enqueue, server_version);
  }
  Rows outbox_rows() {
    return query(
        store(),
        "SELECT entity_id, operation, base_version, payload_json FROM sync_outbox ORDER BY created_at");
  }
  // On error it reports the text and returns an empty list, so later size checks fail cleanly.
  std::vector<OutboxOp> list(int64_t limit) {
    auto ops = list_outbox(store(), limit);
    EXPECT_TRUE(ops.has_value()) << (ops ? "" : ops.error().full_text());
    return ops ? *ops : std::vector<OutboxOp>{};
  }
};

// The row keeps the larger of the saved and the confirmed version. An unqueued save records its
// own version as confirmed, even a smaller one (5 becomes 3). A queued save leaves sync_versions
// alone and queues against the confirmed version, or 0 when there is none.
TEST_F(EntityRowsTest, SaveKeepsTheLargerVersionAndQueuesAgainstTheConfirmedOne) {
  struct Case {
    const char* name;
    std::optional<int64_t> confirmed;
    int64_t version;
    bool enqueue;
    std::string row_version;
    std::string confirmed_after;  // "" for no row
    std::string queued_base;      // "" for no operation
  };
  const Case cases[] = {
      {"new, unqueued", std::nullopt, 1, false, "1", "1", ""},
      {"confirmed 7, queued with 1", 7, 1, true, "7", "7", "7"},
      {"confirmed 5, unqueued with 3", 5, 3, false, "5", "3", ""},
      {"new, queued with 4", std::nullopt, 4, true, "4", "", "0"},
  };
  for (const Case& c : cases) {
    // Each case starts from three empty tables.
    exec(store(), "DELETE FROM entities; DELETE FROM sync_versions; DELETE FROM sync_outbox;");
    if (c.confirmed) {
      ASSERT_TRUE(set_sync_version(store(), "goals", "g", *c.confirmed));
    }
    ASSERT_TRUE(save("g", c.version, c.enqueue)) << c.name;
    EXPECT_EQ(single(store(), "SELECT version FROM entities"), c.row_version) << c.name;
    EXPECT_EQ(single(store(), "SELECT updated_at FROM entities"), std::to_string(clock_.now_unix_ms()))
        << c.name;
    // COALESCE turns "no row" into "" so one string column can express both outcomes.
    EXPECT_EQ(single(store(), "SELECT COALESCE(MAX(version), '') FROM sync_versions"), c.confirmed_after)
        << c.name;
    EXPECT_EQ(single(store(), "SELECT COALESCE(MAX(base_version), '') FROM sync_outbox"), c.queued_base)
        << c.name;
  }
}

// A second queued save of the same record still leaves one operation. It has a new op_id, the new
// payload and the new created_at, and its base stays 0.
TEST_F(EntityRowsTest, QueuedSaveReplacesThePendingOperation) {
  ASSERT_TRUE(save("g", 1, true, "first"));
  const std::string first_op = single(store(), "SELECT op_id FROM sync_outbox");
  ASSERT_TRUE(save("g", 1, true, "second"));
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_outbox"), "1");
  EXPECT_NE(single(store(), "SELECT op_id FROM sync_outbox"), first_op);
  EXPECT_EQ(outbox_rows(), (Rows{{"g", "UPSERT", "0", R"({"id":"g","title":"second"})"}}));
  EXPECT_EQ(single(store(), "SELECT created_at FROM sync_outbox"), std::to_string(clock_.now_unix_ms()));
  EXPECT_EQ(single(store(), "SELECT payload_json FROM entities"), R"({"id":"g","title":"second"})");
}

TEST_F(EntityRowsTest, DeletesRemoveTheRowAndQueueOnlyWhenAsked) {
  // Queued over a pending upsert: one DELETE with the marker; the confirmed version stays.
  ASSERT_TRUE(set_sync_version(store(), "goals", "a", 3));
  ASSERT_TRUE(save("a", 3, true));
  ASSERT_TRUE(remove("a", true));
  // The base 3 is taken from the confirmed version; the payload is the deletion marker.
  EXPECT_EQ(outbox_rows(), (Rows{{"a", "DELETE", "3", R"({"id":"a"})"}}));
  EXPECT_EQ(single(store(), "SELECT version FROM sync_versions WHERE entity_id = 'a'"), "3");

  // Unqueued without a server version: only the row goes; its pending operation stays.
  ASSERT_TRUE(save("b", 1, true));
  ASSERT_TRUE(remove("b", false));
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "0");
  EXPECT_EQ(single(store(), "SELECT operation FROM sync_outbox WHERE entity_id = 'b'"), "UPSERT");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_versions WHERE entity_id = 'b'"), "0");

  // With a server version: recorded as confirmed. Deleting a missing row is no error.
  ASSERT_TRUE(remove("c", false, 9));
  EXPECT_EQ(single(store(), "SELECT version FROM sync_versions WHERE entity_id = 'c'"), "9");
}

// Operations come out by created_at and then by write order. A limit of 2 gives the first two, a
// negative limit gives all and 0 gives none.
TEST_F(EntityRowsTest, OutboxListsOldestFirstUpToTheLimit) {
  EXPECT_EQ(count_outbox(store()).value(), 0);
  EXPECT_TRUE(list(100).empty());
  ASSERT_TRUE(save("c", 1, true));
  ASSERT_TRUE(save("a", 1, true));
  ASSERT_TRUE(save("b", 1, true));
  // Same millisecond: write order decides.
  ASSERT_TRUE(upsert_entity(store(), "goals", "z", record("z"), 1, 1, true));
  ASSERT_TRUE(upsert_entity(store(), "goals", "y", record("y"), 1, 1, true));

  auto ids = [](const std::vector<OutboxOp>& ops) {
    std::vector<std::string> out;
    for (const auto& op : ops) out.push_back(op.entity_id);
    return out;
  };
  EXPECT_EQ(ids(list(2)), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(ids(list(-1)), (std::vector<std::string>{"c", "a", "b", "z", "y"}));
  EXPECT_TRUE(list(0).empty());
  EXPECT_EQ(count_outbox(store()).value(), 5);

  const OutboxOp op = list(1).front();
  EXPECT_EQ(op.entity_type, "goals");
  EXPECT_EQ(op.operation, "UPSERT");
  // A record with no confirmed version queues with base 0.
  EXPECT_EQ(op.base_version, 0);
  EXPECT_EQ(op.payload, record("c"));
  EXPECT_EQ(op.payload.dump(), R"({"id":"c","title":"t"})");  // member order kept
  EXPECT_EQ(op.op_id, single(store(), "SELECT op_id FROM sync_outbox WHERE entity_id = 'c'"));
}

// A save made while an operation is being pushed replaces that operation. Acknowledging the sent
// op_id still records version 4 and rebases the waiting change onto 4, while the row keeps version
// 1.
TEST_F(EntityRowsTest, AcknowledgementRecordsTheVersionAndRebasesALaterChange) {
  ASSERT_TRUE(save("g", 1, true, "sent"));
  const OutboxOp sent = list(100).at(0);
  ASSERT_TRUE(save("g", 1, true, "edited while pushing"));  // replaces the sent operation

  ASSERT_TRUE(ack_outbox_op(store(), sent.op_id, sent.entity_type, sent.entity_id, 4));
  EXPECT_EQ(single(store(), "SELECT version FROM sync_versions WHERE entity_id = 'g'"), "4");
  EXPECT_EQ(outbox_rows(), (Rows{{"g", "UPSERT", "4", R"({"id":"g","title":"edited while pushing"})"}}));
  EXPECT_EQ(single(store(), "SELECT version FROM entities"), "1");  // the row keeps its own version

  // The version goes under the queued operation's own record, whatever id comes back.
  ASSERT_TRUE(save("h", 1, true));
  // h comes second, after g's rebased operation, which was created earlier.
  const OutboxOp h = list(100).at(1);
  ASSERT_EQ(h.entity_id, "h");
  // The echoed id is ignored: version 6 is stored under h, and h's operation is removed, leaving
  // only g's.
  ASSERT_TRUE(ack_outbox_op(store(), h.op_id, "goals", "echoed-id", 6));
  EXPECT_EQ(query(store(), "SELECT entity_id, version FROM sync_versions ORDER BY entity_id"),
            (Rows{{"g", "4"}, {"h", "6"}}));
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_outbox"), "1");

  // An operation no longer queued still records the version.
  ASSERT_TRUE(ack_outbox_op(store(), "gone", "goals", "k", 2));
  // With nothing queued under that op_id, the version is recorded under the type and id passed in.
  EXPECT_EQ(single(store(), "SELECT version FROM sync_versions WHERE entity_id = 'k'"), "2");
}

// Listing mends payloads. An UPSERT whose stored text is not a single JSON value is rebuilt from
// its row, and one whose row is gone is removed. A DELETE gets its deletion marker back.
TEST_F(EntityRowsTest, PayloadThatIsNotJsonIsRebuiltOrDroppedNeverSentEmpty) {
  ASSERT_TRUE(save("kept", 1, true, "stored"));
  ASSERT_TRUE(save("gone", 1, true));
  ASSERT_TRUE(save("del", 1, true));
  ASSERT_TRUE(remove("del", true));
  ASSERT_TRUE(remove("gone", false));  // its row is gone, the UPSERT still waits
  // X'FF' stores a blob, so that payload is not text at all.
  exec(store(), R"(UPDATE sync_outbox SET payload_json = '{"id":"kept"} trailing' WHERE entity_id = 'kept';
                   UPDATE sync_outbox SET payload_json = 'not json' WHERE entity_id = 'gone';
                   UPDATE sync_outbox SET payload_json = X'FF' WHERE entity_id = 'del';)");

  auto ops = list(100);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].entity_id, "kept");
  EXPECT_EQ(ops[0].payload, record("kept", "stored"));
  EXPECT_EQ(ops[1].entity_id, "del");
  EXPECT_EQ(ops[1].operation, "DELETE");
  EXPECT_EQ(ops[1].payload, deletion_marker("del"));
  // No operation is handed out with an empty object as its payload.
  for (const auto& op : ops) EXPECT_NE(op.payload, JsonValue::object());

  // The stored operations were mended, and the one with nothing to send is gone.
  EXPECT_EQ(outbox_rows(), (Rows{{"kept", "UPSERT", "0", R"({"id":"kept","title":"stored"})"},
                                 {"del", "DELETE", "0", R"({"id":"del"})"}}));
  EXPECT_EQ(count_outbox(store()).value(), 2);
}

TEST_F(EntityRowsTest, UnreadableOutboxRowsAreSkippedAndDoNotUseUpTheLimit) {
  // The four rows have a blob op_id, an unknown operation, a non-numeric base_version and an
  // entity id cast from a blob. Listing skips all four, so list(2) still returns the two good
  // saves.
  exec(store(), R"(
    INSERT INTO sync_outbox VALUES (X'00', 'goals', 'blob-id', 'UPSERT', 0, '{}', 1);
    INSERT INTO sync_outbox VALUES ('op-2', 'goals', 'e', 'PATCH', 0, '{}', 2);
    INSERT INTO sync_outbox VALUES ('op-3', 'goals', 'f', 'UPSERT', 'abc', '{}', 3);
    INSERT INTO sync_outbox VALUES ('op-4', 'goals', CAST(X'C328' AS TEXT), 'DELETE', 0, '{}', 4);
  )");
  ASSERT_TRUE(save("a", 1, true));
  ASSERT_TRUE(save("b", 1, true));
  auto ops = list(2);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].entity_id, "a");
  EXPECT_EQ(ops[1].entity_id, "b");
  // Left in place, and not counted as pending: only what a push can send is.
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_outbox"), "6");
  EXPECT_EQ(count_outbox(store()).value(), 2);
}

// The count matches exactly what a list would hand out, without mending anything. 'kept' can be
// rebuilt, 'gone' has no row and the PATCH cannot be read, so the count is 1 and the rows are
// untouched. Listing then removes 'gone', and the count stays 1.
TEST_F(EntityRowsTest, CountMatchesWhatTheListHandsOutAndChangesNothing) {
  ASSERT_TRUE(save("kept", 1, true));
  ASSERT_TRUE(save("gone", 1, true));
  ASSERT_TRUE(remove("gone", false));  // the UPSERT waits with no record behind it
  exec(store(), R"(UPDATE sync_outbox SET payload_json = 'not json' WHERE entity_id IN ('kept', 'gone');
                   INSERT INTO sync_outbox VALUES ('op-x', 'goals', 'x', 'PATCH', 0, '{}', 1);)");
  const Rows before = outbox_rows();
  EXPECT_EQ(count_outbox(store()).value(), 1);
  EXPECT_EQ(outbox_rows(), before);
  EXPECT_EQ(list(-1).size(), 1u);
  EXPECT_EQ(count_outbox(store()).value(), 1);
}

// Deleting by op_id removes only that operation. An unknown id succeeds and changes nothing.
TEST_F(EntityRowsTest, DeleteOutboxOpRemovesOnlyThatOperation) {
  ASSERT_TRUE(save("a", 1, true));
  ASSERT_TRUE(save("b", 1, true));
  auto ops = list(-1);
  ASSERT_EQ(ops.size(), 2u);
  ASSERT_TRUE(delete_outbox_op(store(), ops[0].op_id));
  ASSERT_TRUE(delete_outbox_op(store(), "never-queued"));
  EXPECT_EQ(outbox_rows(), (Rows{{"b", "UPSERT", "0", R"({"id":"b","title":"t"})"}}));
  // The record and its (absent) confirmed version are untouched.
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities WHERE entity_id = 'a'"), "1");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_versions"), "0");
}

// The answer is true only for a readable operation of that exact type and id. b was saved
// unqueued, c's PATCH cannot be read, and "boards" is a different type.
TEST_F(EntityRowsTest, HasQueuedOpSeesReadableOperationsOfThatRecordOnly) {
  ASSERT_TRUE(save("a", 1, true));
  ASSERT_TRUE(save("b", 1, false));
  exec(store(), "INSERT INTO sync_outbox VALUES ('op-c', 'goals', 'c', 'PATCH', 0, '{}', 1);");
  EXPECT_TRUE(has_queued_op(store(), "goals", "a").value());
  EXPECT_FALSE(has_queued_op(store(), "goals", "b").value());
  EXPECT_FALSE(has_queued_op(store(), "goals", "c").value());
  EXPECT_FALSE(has_queued_op(store(), "boards", "a").value());
}

// The list holds what the reader returns for each row of the type, skipping rows it rejects. It is
// in save order, so re-saving late-id-first moves it last, and rows of other types are left out.
TEST_F(EntityRowsTest, ListLoadGivesReadableRowsInSavedOrder) {
  // A reader that accepts objects with a text id.
  auto reader = [](std::string_view text) -> std::expected<std::string, int> {
    auto v = parse_json_text(text);
    if (!v || !v->is_object() || !v->contains("id") || !(*v)["id"].is_string()) return std::unexpected(0);
    return (*v)["id"].get<std::string>();
  };
  ASSERT_TRUE(save("late-id-first", 1, false));
  ASSERT_TRUE(save("b", 1, false));
  ASSERT_TRUE(save("a", 1, false));
  ASSERT_TRUE(save("late-id-first", 2, false));  // saved again: now the newest
  // A non-JSON text, a blob, a text cast from a blob and an integer: none of them yields a record.
  exec(store(), R"(
    INSERT INTO entities VALUES ('goals', 'x1', 'not json', 1, 0);
    INSERT INTO entities VALUES ('goals', 'x2', X'7B7D', 1, 0);
    INSERT INTO entities VALUES ('goals', 'x3', CAST(X'22C328' AS TEXT), 1, 0);
    INSERT INTO entities VALUES ('goals', 'x4', 42, 1, 0);
    INSERT INTO entities VALUES ('boards', 'other', '{"id":"other"}', 1, 0);
  )");
  auto loaded = load_entity_list<std::string>(store(), "goals", reader);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().full_text();
  EXPECT_EQ(*loaded, (std::vector<std::string>{"b", "a", "late-id-first"}));
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "8");  // nothing was removed
}

// The text is lowercase 8-4-4-4-12 hex, with 7 as the version digit and 8 to b as the variant
// digit. A value made a tick later sorts after the earlier one.
TEST_F(EntityRowsTest, NewUuidStringIsVersion7Text) {
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  const std::string a = new_uuid_string();
  tick();
  const std::string b = new_uuid_string();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_NE(a, b);
  EXPECT_LT(a, b);
}

// A string that is not UTF-8 fails the save. The row and its pending operation keep their earlier
// contents.
TEST_F(EntityRowsTest, PayloadThatIsNotUtf8IsRefusedBeforeAnythingIsWritten) {
  ASSERT_TRUE(save("g", 1, true, "good"));
  JsonValue bad = {{"id", "g"}, {"title", std::string("\xff")}};
  auto w = upsert_entity(store(), "goals", "g", bad, 1, 99, true);
  EXPECT_FALSE(w.has_value());
  EXPECT_EQ(single(store(), "SELECT payload_json FROM entities"), R"({"id":"g","title":"good"})");
  EXPECT_EQ(outbox_rows(), (Rows{{"g", "UPSERT", "0", R"({"id":"g","title":"good"})"}}));
}

// The confirmed versions are cleared and the cursor returns to 0, while the rows keep their order
// and timestamps. One UPSERT at base 0 is queued per readable record, by type (items, goals,
// boards, subtasks, blocks) and in save order within each type. Items, goals and boards get the
// new ownerId in both the queued payload and the row. The queued DELETE and the row that is an
// array are not sent.
TEST_F(EntityRowsTest, PlanForANewAccountIsOwnedByItAndQueuedWholeParentsFirst) {
  // A plan that was synced with an earlier account: confirmed versions, a queued change, a
  // queued deletion and a cursor, none of which the new account knows.
  auto put = [&](std::string_view type, std::string_view id, JsonValue payload, bool enqueue) {
    tick();
    ASSERT_TRUE(upsert_entity(store(), type, id, payload, 3, clock_.now_unix_ms(), enqueue).has_value());
  };
  put("item_subtasks", "sub-1", JsonValue{{"id", "sub-1"}, {"itemId", "item-2"}}, false);
  put("planner_items", "item-2", JsonValue{{"id", "item-2"}, {"ownerId", "old-user"}}, true);
  put("planner_items", "item-1", JsonValue{{"id", "item-1"}}, false);
  put("daily_blocks", "block-1", JsonValue{{"id", "block-1"}}, false);
  put("boards", "board-1", JsonValue{{"id", "board-1"}}, false);
  put("goals", "goal-1", JsonValue{{"id", "goal-1"}}, false);
  ASSERT_TRUE(remove("goal-gone", true).has_value());
  exec(store(), "INSERT INTO entities VALUES ('wrap_ups', 'wrap-bad', '[1,2]', 1, 1)");
  ASSERT_TRUE(set_sync_cursor(store(), 42).has_value());
  // Rowid order captures save order and timestamps, to show the requeue rewrote neither.
  const Rows saved_order = query(store(), "SELECT entity_type, entity_id, updated_at FROM entities ORDER BY rowid");

  ASSERT_TRUE(queue_plan_for_new_account(store(), "new-user").has_value());

  EXPECT_TRUE(query(store(), "SELECT * FROM sync_versions").empty());
  EXPECT_EQ(*get_sync_cursor(store()), 0);
  EXPECT_EQ(query(store(), "SELECT entity_type, entity_id, updated_at FROM entities ORDER BY rowid"), saved_order);
  std::vector<std::pair<std::string, std::string>> queued;
  for (const OutboxOp& op : list(-1)) {
    queued.emplace_back(op.entity_type, op.entity_id);
    EXPECT_EQ(op.operation, "UPSERT");
    EXPECT_EQ(op.base_version, 0);
    // Only these three types carry an owner.
    const bool owned = op.entity_type == "planner_items" || op.entity_type == "goals" || op.entity_type == "boards";
    EXPECT_EQ(op.payload.contains("ownerId"), owned) << op.entity_id;
    if (owned) {
      EXPECT_EQ(op.payload.at("ownerId"), "new-user");
    }
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"planner_items", "item-2"}, {"planner_items", "item-1"}, {"goals", "goal-1"},
      {"boards", "board-1"},       {"item_subtasks", "sub-1"},  {"daily_blocks", "block-1"}};
  EXPECT_EQ(queued, expected);
  // The rows themselves carry the new owner.
  EXPECT_EQ(query(store(), "SELECT payload_json FROM entities WHERE entity_id = 'item-2'"),
            (Rows{{R"({"id":"item-2","ownerId":"new-user"})"}}));
}

// A trigger refuses goal-2's outbox insert partway through. The call fails, and entities,
// confirmed versions and the queue all stay exactly as they were.
TEST_F(EntityRowsTest, PlanForANewAccountThatFailsChangesNothing) {
  ASSERT_TRUE(save("goal-1", 2, false).has_value());
  ASSERT_TRUE(save("goal-2", 2, true).has_value());
  const Rows entities = query(store(), "SELECT * FROM entities ORDER BY rowid");
  const Rows versions = query(store(), "SELECT * FROM sync_versions ORDER BY rowid");
  const Rows queued = outbox_rows();
  exec(store(),
       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON sync_outbox WHEN NEW.entity_id = 'goal-2' "
       "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  EXPECT_FALSE(queue_plan_for_new_account(store(), "new-user").has_value());
  EXPECT_EQ(query(store(), "SELECT * FROM entities ORDER BY rowid"), entities);
  EXPECT_EQ(query(store(), "SELECT * FROM sync_versions ORDER BY rowid"), versions);
  EXPECT_EQ(outbox_rows(), queued);
}

}  // namespace
}  // namespace velto
