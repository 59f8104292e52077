#include "records/daily_time_block.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/owed_schedule.hpp"
#include "store_fixture.hpp"

namespace velto {
namespace {

using namespace velto::testing;
using MetaTest = StoreTest;

TEST_F(MetaTest, GetGivesNoneForMissingKeysAndSetReplaces) {
  auto missing = meta_get(store(), "nothing");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());

  ASSERT_TRUE(meta_set(store(), "k", "one"));
  ASSERT_TRUE(meta_set(store(), "k", "دو"));
  EXPECT_EQ(meta_get(store(), "k").value(), std::optional<std::string>("دو"));
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM meta_kv"), "1");

  // Keys and values are data, never SQL.
  ASSERT_TRUE(meta_set(store(), "x'); DROP TABLE meta_kv; --", "y"));
  EXPECT_EQ(meta_get(store(), "x'); DROP TABLE meta_kv; --").value(), std::optional<std::string>("y"));
}

TEST_F(MetaTest, ValuesThatAreNotUtf8TextReadAsNone) {
  exec(store(), "INSERT INTO meta_kv (key, value) VALUES ('blob', X'00FF'), ('bad', CAST(X'C328' AS TEXT))");
  EXPECT_FALSE(meta_get(store(), "blob").value().has_value());
  EXPECT_FALSE(meta_get(store(), "bad").value().has_value());
}

TEST_F(MetaTest, SyncCursorReadsOnlyExactDecimalInt64Text) {
  struct Case {
    std::optional<std::string> stored;
    int64_t expected;
  };
  const Case cases[] = {
      {std::nullopt, 0},
      {"", 0},
      {"+", 0},
      {"-", 0},
      {" 5", 0},
      {"5 ", 0},
      {"12a", 0},
      {"9223372036854775808", 0},
      {"-9223372036854775809", 0},
      {"+42", 42},
      {"-7", -7},
      {"007", 7},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"۴۲", 0},  // Persian digits are not ASCII digits
  };
  for (const Case& c : cases) {
    exec(store(), "DELETE FROM meta_kv");
    if (c.stored) {
      ASSERT_TRUE(meta_set(store(), kMetaSyncCursor, *c.stored));
    }
    auto cursor = get_sync_cursor(store());
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(*cursor, c.expected) << (c.stored ? *c.stored : "<none>");
  }
}

TEST_F(MetaTest, SyncCursorIsStoredAsPlainDecimal) {
  for (int64_t v : {int64_t{-15}, int64_t{0}, int64_t{42}, INT64_MIN}) {
    ASSERT_TRUE(set_sync_cursor(store(), v));
    EXPECT_EQ(meta_get(store(), kMetaSyncCursor).value(), std::optional<std::string>(std::to_string(v)));
    EXPECT_EQ(get_sync_cursor(store()).value(), v);
  }
}

TEST_F(MetaTest, DeviceIdIsMadeOnceAndBlankValuesAreReplaced) {
  auto first = get_or_create_device_id(store());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size(), 40u);
  EXPECT_EQ(first->substr(0, 4), "win-");
  EXPECT_EQ(first->at(4 + 14), '7');  // version-7 UUID after the prefix
  EXPECT_EQ(get_or_create_device_id(store()).value(), *first);
  EXPECT_EQ(meta_get(store(), kMetaDeviceId).value(), std::optional<std::string>(*first));

  struct Case {
    std::string stored;
    bool kept;
  };
  const Case cases[] = {
      {"  ", false},    {"", false}, {"\t\n\u00a0\u3000", false},  // Unicode white space only
      {" abc ", true},                                             // given exactly as stored
      {"\u200c", true},                                            // a joiner control is not white space
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(meta_set(store(), kMetaDeviceId, c.stored));
    auto id = get_or_create_device_id(store());
    ASSERT_TRUE(id.has_value());
    if (c.kept) {
      EXPECT_EQ(*id, c.stored);
    } else {
      EXPECT_EQ(id->substr(0, 4), "win-");
      EXPECT_EQ(id->size(), 40u);
      EXPECT_EQ(meta_get(store(), kMetaDeviceId).value(), std::optional<std::string>(*id));
    }
  }
}

// The schedule owed to the account goes with the plan it was owed for.
TEST_F(MetaTest, ResetEmptiesThePlanAndKeepsPreferencesAndDeviceId) {
  ASSERT_TRUE(meta_set(store(), kMetaAppPrefs, R"({"locale":"en"})"));
  const std::string device = get_or_create_device_id(store()).value();
  ASSERT_TRUE(set_sync_cursor(store(), 99));
  ASSERT_TRUE(upsert_entity(store(), "goals", "g", deletion_marker("g"), 1, 1, true));
  ASSERT_TRUE(upsert_entity(store(), "goals", "h", deletion_marker("h"), 3, 1, false));
  ASSERT_TRUE(mark_schedule_owed(store()));

  ASSERT_TRUE(reset_local_data(store()));
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "0");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_versions"), "0");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_outbox"), "0");
  EXPECT_EQ(query(store(), "SELECT key, value FROM meta_kv ORDER BY key"),
            (std::vector<std::vector<std::string>>{{"app_prefs", R"({"locale":"en"})"},
                                                   {"device_id", device},
                                                   {"seeded_v1", "1"},
                                                   {"sync_cursor", "0"}}));
}

// Each change raises the mark; an update clears only the mark whose blocks it carried, and a
// mark this program did not write still means owed.
TEST_F(MetaTest, AnOwedScheduleIsClearedOnlyByTheUpdateOfItsOwnMark) {
  EXPECT_FALSE(read_owed_schedule(store()).value().has_value());
  ASSERT_TRUE(replace_daily_blocks(store(), {new_daily_block(BlockKind::Study, "A", {1}, 60, 120, 0)}, true));
  const auto first = read_owed_schedule(store()).value();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->blocks.size(), 1u);
  ASSERT_TRUE(mark_schedule_owed(store()));
  EXPECT_FALSE(clear_schedule_owed(store(), first->mark, ScheduleSend::AfterPull).value());
  const int64_t second = schedule_owed_mark(store()).value().value();
  EXPECT_GT(second, first->mark);
  EXPECT_TRUE(clear_schedule_owed(store(), second, ScheduleSend::AfterPull).value());
  EXPECT_FALSE(schedule_owed_mark(store()).value().has_value());
  // Not queued, as a pulled schedule is written: nothing is owed.
  ASSERT_TRUE(replace_daily_blocks(store(), {}, false));
  EXPECT_FALSE(schedule_owed_mark(store()).value().has_value());

  ASSERT_TRUE(meta_set(store(), kMetaScheduleOwed, "not a number"));
  EXPECT_EQ(schedule_owed_mark(store()).value(), std::optional<int64_t>(0));
  ASSERT_TRUE(mark_schedule_owed(store()));
  EXPECT_EQ(schedule_owed_mark(store()).value(), std::optional<int64_t>(1));
}

// A pull that changes the blocks owes the schedule again only where a send may have missed the
// change: one on its way (the mark stands, and is raised so its answer clears nothing), or one
// that went out beside a sync run, before its pull. A run's send after its pull ends that.
TEST_F(MetaTest, APulledChangeOwesTheScheduleAgainOnlyAfterASendBeforeThePull) {
  const auto owed = [&] { return schedule_owed_mark(store()).value(); };
  // Nothing sent, nothing owed: the device that made the change sends its own schedule.
  ASSERT_TRUE(owe_schedule_after_answer(store(), BlocksChangedBy::Pull));
  EXPECT_FALSE(owed().has_value());

  // On its way: the pulled change raises the mark, so the answer to the send clears nothing.
  ASSERT_TRUE(mark_schedule_owed(store()));
  const int64_t sending = owed().value();
  ASSERT_TRUE(owe_schedule_after_answer(store(), BlocksChangedBy::Pull));
  EXPECT_FALSE(clear_schedule_owed(store(), sending, ScheduleSend::BesideRun).value());
  ASSERT_TRUE(owed().has_value());

  // Sent beside a run and taken: a later pulled change owes the schedule again.
  ASSERT_TRUE(clear_schedule_owed(store(), owed().value(), ScheduleSend::BesideRun).value());
  EXPECT_FALSE(owed().has_value());
  ASSERT_TRUE(owe_schedule_after_answer(store(), BlocksChangedBy::Pull));
  ASSERT_TRUE(owed().has_value());

  // The run's send after its pull was taken: later pulled changes are the other device's to send.
  ASSERT_TRUE(clear_schedule_owed(store(), owed().value(), ScheduleSend::AfterPull).value());
  ASSERT_TRUE(owe_schedule_after_answer(store(), BlocksChangedBy::Pull));
  EXPECT_FALSE(owed().has_value());

  // Likewise when the run found nothing owed after its pull.
  ASSERT_TRUE(mark_schedule_owed(store()));
  ASSERT_TRUE(clear_schedule_owed(store(), owed().value(), ScheduleSend::BesideRun).value());
  ASSERT_TRUE(schedule_sent_after_pull(store()));
  ASSERT_TRUE(owe_schedule_after_answer(store(), BlocksChangedBy::Pull));
  EXPECT_FALSE(owed().has_value());
}

}  // namespace
}  // namespace velto
