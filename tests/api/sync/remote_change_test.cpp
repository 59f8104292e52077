// Writing pulled changes into the store: the lenient record readers, what is stored and
// what is left alone.

#include "api/sync/remote_change.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/prefs_store.hpp"
#include "storage/store/store_fixture.hpp"

namespace velto {
namespace {

using testing::exec;
using testing::query;
using testing::single;

// One updated_at given to every change and reader, so a test can tell fields copied from it from
// fields read out of the payload.
constexpr int64_t kUpdated = 1'760'000'000'000;
constexpr int32_t kI32Max = std::numeric_limits<int32_t>::max();

JsonValue parsed(std::string_view text) {
  auto v = parse_json_text(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : JsonValue();
}

// Builds a pulled change with server_seq 1 and updated_at kUpdated. deleted_at is left unset, so
// the change is applied as an upsert unless a test marks it deleted.
SyncChangeItem change(std::string type, std::string id, std::string_view payload, int64_t version = 3) {
  SyncChangeItem c;
  c.entity_type = std::move(type);
  c.entity_id = std::move(id);
  c.version = version;
  c.server_seq = 1;
  c.payload = parsed(payload);
  c.updated_at = kUpdated;
  return c;
}

// Each payload goes through planner_item_from_json with id "item-1", version 9 and kUpdated. The
// id and version always come from the arguments, whatever the payload holds.
TEST(PulledRecords, PlannerItemFields) {
  struct Case {
    const char* payload;
    std::function<void(const PlannerItem&)> check;
  };
  const Case cases[] = {
      {R"({"status": "shelved", "done": true})", [](auto& i) { EXPECT_EQ(i.status, ItemStatus::Todo); }},
      {R"({"status": "", "isDone": 1})", [](auto& i) { EXPECT_EQ(i.status, ItemStatus::Done); }},
      {R"({"status": 5, "is_done": false, "done": true})",
       [](auto& i) { EXPECT_EQ(i.status, ItemStatus::Done); }},
      {R"({"status": "DONE"})",
       [](auto& i) {
         EXPECT_EQ(i.status, ItemStatus::Done);
         EXPECT_EQ(i.completed_at, std::nullopt);  // not stamped here
       }},
      {R"({"durationMinutes": 5})", [](auto& i) { EXPECT_EQ(i.duration_minutes, 15); }},
      {R"({})", [](auto& i) { EXPECT_EQ(i.duration_minutes, 60); }},
      {R"({"durationMinutes": "90"})", [](auto& i) { EXPECT_EQ(i.duration_minutes, 90); }},
      {R"({"durationMinutes": 44.5})", [](auto& i) { EXPECT_EQ(i.duration_minutes, 45); }},
      {R"({"durationMinutes": " 90"})", [](auto& i) { EXPECT_EQ(i.duration_minutes, 60); }},
      {R"({"duration_minutes": 4294967311})", [](auto& i) { EXPECT_EQ(i.duration_minutes, kI32Max); }},
      {R"({"priority": "HIGH"})", [](auto& i) { EXPECT_EQ(i.priority, 2); }},
      {R"({"priority": "Urgent"})", [](auto& i) { EXPECT_EQ(i.priority, 3); }},
      {R"({"priority": "Normal"})", [](auto& i) { EXPECT_EQ(i.priority, 1); }},
      {R"({"priority": "low"})", [](auto& i) { EXPECT_EQ(i.priority, 0); }},
      {R"({"priority": 7})", [](auto& i) { EXPECT_EQ(i.priority, 3); }},
      {R"({"priority": -2})", [](auto& i) { EXPECT_EQ(i.priority, 0); }},
      {R"({"priority": 1.5})", [](auto& i) { EXPECT_EQ(i.priority, 0); }},
      {R"({"priority": "2"})", [](auto& i) { EXPECT_EQ(i.priority, 0); }},
      {R"({"priority": 4294967297})", [](auto& i) { EXPECT_EQ(i.priority, 3); }},  // saturates, not 1
      {R"({"startMinute": 540})", [](auto& i) { EXPECT_EQ(i.start_minute, 540); }},
      {R"({"startMinute": 1440})", [](auto& i) { EXPECT_EQ(i.start_minute, 1440); }},
      {R"({"startMinute": 1441})", [](auto& i) { EXPECT_EQ(i.start_minute, std::nullopt); }},
      {R"({"start_minute": -1})", [](auto& i) { EXPECT_EQ(i.start_minute, std::nullopt); }},
      {R"({"startMinute": 4294967896})", [](auto& i) { EXPECT_EQ(i.start_minute, std::nullopt); }},
      {R"({"kind": "Trip", "title": "", "notes": "n", "scheduled_date": "2026-01-02"})",
       [](auto& i) {
         // An empty title becomes "Untitled". The kind name is matched case-insensitively, and
         // notes and the snake_case scheduled date are copied as they are.
         EXPECT_EQ(i.kind, ItemKind::Trip);
         EXPECT_EQ(i.title, "Untitled");
         EXPECT_EQ(i.notes, "n");
         EXPECT_EQ(i.scheduled_date, "2026-01-02");
       }},
      {R"({"createdAt": 5, "sortOrder": "7", "isPinned": 2})",
       [](auto& i) {
         // createdAt is read from the payload while updated_at is always the kUpdated argument. A
         // numeric string sets the sort order, and the pin flag treats 2 as true.
         EXPECT_EQ(i.created_at, 5);
         EXPECT_EQ(i.updated_at, kUpdated);
         EXPECT_EQ(i.sort_order, 7);
         EXPECT_TRUE(i.is_pinned);
       }},
      {R"("not an object")",
       [](auto& i) {
         // A payload that is not an object still yields an item, built entirely from the defaults.
         EXPECT_EQ(i.title, "Untitled");
         EXPECT_EQ(i.duration_minutes, 60);
         EXPECT_EQ(i.status, ItemStatus::Todo);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    PlannerItem item = planner_item_from_json("item-1", parsed(c.payload), 9, kUpdated);
    EXPECT_EQ(item.id, "item-1");
    EXPECT_EQ(item.version, 9);
    c.check(item);
  }
}

TEST(PulledRecords, DailyBlockRequiredValuesAndClamping) {
  struct Case {
    const char* payload;
    std::function<void(const std::optional<DailyTimeBlock>&)> check;
  };
  // A skipped block is an empty optional: the reader returns no block instead of one filled with
  // defaults.
  auto skipped = [](const std::optional<DailyTimeBlock>& b) { EXPECT_EQ(b, std::nullopt); };
  const Case cases[] = {
      {R"({"title": "w", "startMinute": 600, "endMinute": 600, "weekdays": [1]})", skipped},
      {R"({"title": "w", "startMinute": -30, "endMinute": 30, "weekdays": [1]})",
       [](auto& b) {
         ASSERT_TRUE(b);
         EXPECT_EQ(b->start_minute, 0);
         EXPECT_EQ(b->end_minute, 30);
       }},
      {R"({"title": "w", "start_minute": 1400, "end_minute": 1500, "weekdays": [1]})",
       [](auto& b) {
         ASSERT_TRUE(b);
         EXPECT_EQ(b->start_minute, 1400);
         EXPECT_EQ(b->end_minute, 1440);
       }},
      // A start that wraps to 100 in 32 bits would pass; saturated it is after the end.
      {R"({"title": "w", "startMinute": 4294967396, "endMinute": 200, "weekdays": [1]})", skipped},
      {R"({"title": "w", "startMinute": 60, "endMinute": 120, "weekdays": [7, 3, 3, "1", 0, 9, 2.0]})",
       [](auto& b) {
         ASSERT_TRUE(b);
         EXPECT_EQ(b->weekdays, (std::vector<uint8_t>{3, 7}));
       }},
      {R"({"title": "w", "startMinute": 60, "endMinute": 120, "weekdays": [0, 8]})", skipped},
      {R"({"title": "w", "startMinute": 60, "endMinute": 120, "weekdays": []})", skipped},
      {R"({"title": "w", "startMinute": 60, "endMinute": 120, "weekdays": "1"})", skipped},
      {R"({"title": "", "startMinute": 60, "endMinute": 120, "weekdays": [1]})", skipped},
      {R"({"title": "w", "endMinute": 120, "weekdays": [1]})", skipped},
      {R"({"title": "w", "startMinute": 60, "endMinute": 120, "weekdays": [1]})",
       [](auto& b) {
         // Defaults: kind Study, not fixed, color "mint", enabled, the id of the change, and
         // created_at taken from updated_at. The version always comes from the argument.
         ASSERT_TRUE(b);
         EXPECT_EQ(b->kind, BlockKind::Study);
         EXPECT_FALSE(b->is_fixed);
         EXPECT_EQ(b->color_token, "mint");
         EXPECT_EQ(b->id, "change-id");
         EXPECT_TRUE(b->is_enabled);
         EXPECT_EQ(b->created_at, kUpdated);
         EXPECT_EQ(b->version, 9);
       }},
      {R"({"id": "own-id", "kind": "FIXED_WORK", "title": "w", "startMinute": 60, "endMinute": 120,
           "weekdays": [1], "is_enabled": 0})",
       [](auto& b) {
         // A fixed kind sets is_fixed and gives the color "mango". The payload's own id replaces
         // the change id, and "is_enabled": 0 disables the block.
         ASSERT_TRUE(b);
         EXPECT_EQ(b->kind, BlockKind::FixedWork);
         EXPECT_TRUE(b->is_fixed);
         EXPECT_EQ(b->color_token, "mango");
         EXPECT_EQ(b->id, "own-id");
         EXPECT_FALSE(b->is_enabled);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    c.check(daily_block_from_json("change-id", parsed(c.payload), 9, kUpdated));
  }
}

TEST(PulledRecords, BusyDaysSubtasksAndTheSmallerRecords) {
  // "OFF" gives Unavailable with 0 minutes. A missing level gives Busy with 60 minutes, and
  // "capacityMinutes" overrides the level's minutes. An empty date falls back to "from_date", and
  // no date at all gives nothing. The level is also read from "status", where reduced gives 120
  // minutes.
  auto day = [](std::string_view p) { return busy_day_from_json("b1", parsed(p)); };
  auto off = day(R"({"date": "2026-03-01", "level": "OFF"})");
  ASSERT_TRUE(off);
  EXPECT_EQ(off->level, BusyLevel::Unavailable);
  EXPECT_EQ(off->available_minutes, 0);
  auto plain = day(R"({"date": "2026-03-01"})");
  EXPECT_EQ(plain->level, BusyLevel::Busy);
  EXPECT_EQ(plain->available_minutes, 60);
  auto capped = day(R"({"date": "2026-03-01", "level": "normal", "capacityMinutes": 30})");
  EXPECT_EQ(capped->level, BusyLevel::Normal);
  EXPECT_EQ(capped->available_minutes, 30);
  EXPECT_EQ(day(R"({"date": "", "from_date": "2026-03-02"})")->date, "2026-03-02");
  EXPECT_EQ(day(R"({"level": "busy"})"), std::nullopt);
  EXPECT_EQ(day(R"({"date": "2026-03-01", "status": "reduced"})")->available_minutes, 120);

  // A subtask needs both an item id and a title, and a non-object payload gives nothing. The
  // payload's own id wins, "done" sets is_done, and updated_at comes from the argument.
  auto subtask = [](std::string_view p) { return item_subtask_from_json("s1", parsed(p), 4, kUpdated); };
  EXPECT_EQ(subtask(R"({"title": "t"})"), std::nullopt);
  EXPECT_EQ(subtask(R"({"itemId": "i"})"), std::nullopt);
  EXPECT_EQ(subtask(R"(["i", "t"])"), std::nullopt);
  auto s = subtask(R"({"item_id": "i", "title": "t", "done": true, "id": "own"})");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->id, "own");
  EXPECT_TRUE(s->is_done);
  EXPECT_EQ(s->updated_at, kUpdated);

  EXPECT_EQ(goal_step_from_json("g1", parsed(R"({"title": "x"})")).goal_id, "");
  // A missing title becomes "Column", and a wip limit beyond int32 saturates.
  EXPECT_EQ(board_column_from_json("c1", parsed(R"({"wip_limit": 4294967296})")).title, "Column");
  EXPECT_EQ(board_column_from_json("c1", parsed(R"({"wip_limit": 4294967296})")).wip_limit, kI32Max);
  // "viewMode": "List" falls back to Kanban, while "view_mode": "list" gives List. Likewise
  // "periodType": "Month" falls back to Week.
  EXPECT_EQ(board_from_json("b", parsed(R"({"viewMode": "List"})"), 1).view_mode, BoardViewMode::Kanban);
  EXPECT_EQ(board_from_json("b", parsed(R"({"view_mode": "list"})"), 1).view_mode, BoardViewMode::List);
  EXPECT_EQ(wrap_up_from_json("w", parsed(R"({"periodType": "Month"})")).period_type, WrapUpPeriod::Week);
  EXPECT_EQ(wrap_up_from_json("w", parsed(R"({"period_type": "month", "mood_score": "4"})")).mood_score, 4);

  // A null payload yields a goal of defaults with the version from the argument. "period" is read
  // for the period type and "notes" for the description.
  Goal g = goal_from_json("g", parsed("null"), 6);
  EXPECT_EQ(g.title, "Untitled goal");
  EXPECT_EQ(g.period_type, GoalPeriod::Month);
  EXPECT_TRUE(g.is_pinned_to_week);
  EXPECT_EQ(g.color_token, "jade");
  EXPECT_EQ(g.version, 6);
  EXPECT_EQ(goal_from_json("g", parsed(R"({"period": "YEAR", "notes": "d"})"), 1).description, "d");
}

// row returns the payload text stored for a record, confirmed returns its version in
// sync_versions, and outbox_size returns the count of queued operations. "<0 rows>" is the text
// the tests compare against when a query matches nothing.
class ApplyRemoteChangeTest : public testing::StoreTest {
 protected:
  Status apply(const SyncChangeItem& c) { return apply_remote_change(store(), c); }
  std::string row(std::string_view type, std::string_view id) {
    return single(store(), "SELECT payload_json FROM entities WHERE entity_type = '" + std::string(type) +
                               "' AND entity_id = '" + std::string(id) + "'");
  }
  std::string confirmed(std::string_view type, std::string_view id) {
    return single(store(), "SELECT version FROM sync_versions WHERE entity_type = '" + std::string(type) +
                               "' AND entity_id = '" + std::string(id) + "'");
  }
  std::string outbox_size() { return single(store(), "SELECT COUNT(*) FROM sync_outbox"); }
};

// A pulled record is stored with the change's version, that version is recorded as confirmed, and
// nothing is added to the outbox.
TEST_F(ApplyRemoteChangeTest, SavesWithTheServiceVersionAndQueuesNothing) {
  ASSERT_TRUE(apply(change("planner_items", "i1", R"({"title": "Read", "durationMinutes": 30})", 12)));
  auto items = load_planner_items(store());
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].title, "Read");
  EXPECT_EQ((*items)[0].version, 12);
  EXPECT_EQ(confirmed("planner_items", "i1"), "12");
  EXPECT_EQ(outbox_size(), "0");

  // Blocks and subtasks are stored under the payload's own id.
  ASSERT_TRUE(apply(change("daily_blocks", "x", R"({"id": "blk", "title": "w", "startMinute": 1,
                                                    "endMinute": 2, "weekdays": [1]})")));
  // Change id "x" is ignored for a block that carries its own id, so no row exists under it.
  EXPECT_NE(row("daily_blocks", "blk"), "<0 rows>");
  EXPECT_EQ(row("daily_blocks", "x"), "<0 rows>");
}

// Each change returns success yet stores nothing. They are a type in another case, a type with no
// reader, a busy day without a date, a subtask that is not an object, and an id that is not valid
// UTF-8.
TEST_F(ApplyRemoteChangeTest, UnknownTypesAndSkippedChangesStoreNothing) {
  for (const SyncChangeItem& c :
       {change("Goals", "g", "{}"), change("notes", "n", "{}"),
        change("busy_days", "b", R"({"label": "no date"})"), change("item_subtasks", "s", "[]"),
        change("goals", std::string("\xff"), "{}")}) {
    EXPECT_TRUE(apply(c)) << c.entity_type;
  }
  // No version is confirmed either, so a skipped change leaves no trace in either table.
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "0");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_versions"), "0");
}

// A deletion removes the record whatever payload it carries and confirms its version. deleted_at =
// 0 still marks a deletion, so any set value counts.
TEST_F(ApplyRemoteChangeTest, DeletionRemovesWhateverThePayloadAndRecordsTheVersion) {
  ASSERT_TRUE(apply(change("goals", "g", R"({"title": "x"})", 1)));
  SyncChangeItem gone = change("goals", "g", R"({"title": "still here?"})", 5);
  gone.deleted_at = 0;
  ASSERT_TRUE(apply(gone));
  EXPECT_EQ(row("goals", "g"), "<0 rows>");
  EXPECT_EQ(confirmed("goals", "g"), "5");
  EXPECT_EQ(outbox_size(), "0");

  // A user_settings deletion leaves the stored preferences as they are: week_start_day stays 2,
  // and the payload's 4 is not merged.
  AppPreferences prefs;
  prefs.week_start_day = 2;
  ASSERT_TRUE(save_prefs(store(), prefs));
  SyncChangeItem settings_gone = change("user_settings", "u", R"({"weekStartDay": 4})", 2);
  settings_gone.deleted_at = 1;
  ASSERT_TRUE(apply(settings_gone));
  EXPECT_EQ(load_prefs(store())->week_start_day, 2);
}

TEST_F(ApplyRemoteChangeTest, RecordWithAQueuedOperationIsLeftAlone) {
  // The local edit was queued after the push read its batch; the pull brings the service's
  // older copy (for instance the echo of this device's own earlier push).
  PlannerItem mine = planner_item_from_json("i1", parsed(R"({"title": "edited here"})"), 1, kUpdated);
  // Confirmed version 4 and a save whose last argument queues an operation: the outbox count of 1
  // below shows the record waiting to be pushed.
  ASSERT_TRUE(set_sync_version(store(), "planner_items", "i1", 4));
  ASSERT_TRUE(save_planner_item(store(), "i1", mine, 4, true));
  const std::string before = row("planner_items", "i1");

  // Neither a newer copy nor a deletion for i1 changes the stored row or its confirmed version,
  // though both report success and the queued operation stays.
  ASSERT_TRUE(apply(change("planner_items", "i1", R"({"title": "older"})", 5)));
  SyncChangeItem gone = change("planner_items", "i1", "{}", 6);
  gone.deleted_at = 0;
  ASSERT_TRUE(apply(gone));
  EXPECT_EQ(row("planner_items", "i1"), before);
  EXPECT_EQ(confirmed("planner_items", "i1"), "4");
  EXPECT_EQ(outbox_size(), "1");

  // Another record is written as usual.
  ASSERT_TRUE(apply(change("planner_items", "i2", R"({"title": "other"})", 5)));
  EXPECT_EQ(confirmed("planner_items", "i2"), "5");
}

// Only three settings are merged and the locale is untouched. weekStartDay is taken only as a
// whole number from 1 to 7, so 0, 8 and 2.0 keep 3. The capacity saturates and then clamps to
// 60–720, so 10 gives 60 and 1000 gives 720. The calendar changes only for the exact text
// "gregorian".
TEST_F(ApplyRemoteChangeTest, SettingsMergeTouchesThreePreferences) {
  struct Case {
    const char* payload;
    CalendarSystem calendar;
    int32_t capacity;
    uint8_t week_start;
  };
  // Stored before each case: jalali, 300 minutes, week starting on day 3.
  const Case cases[] = {
      {R"({"weekStartDay": 0})", CalendarSystem::Jalali, 300, 3},
      {R"({"weekStartDay": 7})", CalendarSystem::Jalali, 300, 7},
      {R"({"weekStartDay": 8})", CalendarSystem::Jalali, 300, 3},
      {R"({"weekStartDay": 2.0})", CalendarSystem::Jalali, 300, 3},
      {R"({"defaultDailyCapacityMinutes": 1000})", CalendarSystem::Jalali, 720, 3},
      {R"({"defaultDailyCapacityMinutes": 10})", CalendarSystem::Jalali, 60, 3},
      {R"({"defaultDailyCapacityMinutes": "300"})", CalendarSystem::Jalali, 300, 3},
      {R"({"defaultDailyCapacityMinutes": 4294967396})", CalendarSystem::Jalali, 720, 3},  // saturates
      {R"({"calendarSystem": "gregorian"})", CalendarSystem::Gregorian, 300, 3},
      {R"({"calendarSystem": "Gregorian"})", CalendarSystem::Jalali, 300, 3},
      {R"({"calendarSystem": 1})", CalendarSystem::Jalali, 300, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    // Preferences are saved fresh before each case, so no case sees another's merge. The calendar
    // is left at its default, which the cases expect to be Jalali.
    AppPreferences stored;
    stored.daily_capacity_minutes = 300;
    stored.week_start_day = 3;
    stored.locale = Locale::En;
    ASSERT_TRUE(save_prefs(store(), stored));
    ASSERT_TRUE(apply(change("user_settings", "settings", c.payload, 8)));
    auto prefs = load_prefs(store());
    EXPECT_EQ(prefs->calendar_system, c.calendar);
    EXPECT_EQ(prefs->daily_capacity_minutes, c.capacity);
    EXPECT_EQ(prefs->week_start_day, c.week_start);
    EXPECT_EQ(prefs->locale, Locale::En);
    EXPECT_EQ(confirmed("user_settings", "settings"), "8");
  }
}

// Both halves return a failure and confirm no version. First, with the preferences table renamed
// away, the merge is not applied over defaults. Second, a trigger refusing inserts fails the
// record write.
TEST_F(ApplyRemoteChangeTest, StoreFailuresWriteNothingAndAreReturned) {
  // Preferences that cannot be read are not replaced by merged defaults.
  exec(store(), "ALTER TABLE meta_kv RENAME TO meta_kv_away;");
  EXPECT_FALSE(apply(change("user_settings", "settings", R"({"weekStartDay": 2})")));
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_versions"), "0");
  // Renamed back, so the second half runs against a working preferences table.
  exec(store(), "ALTER TABLE meta_kv_away RENAME TO meta_kv;");

  exec(store(), "CREATE TRIGGER refuse BEFORE INSERT ON entities BEGIN SELECT RAISE(ABORT, 'full'); END;");
  auto failed = apply(change("goals", "g", R"({"title": "x"})"));
  ASSERT_FALSE(failed);
  // The failed record write leaves its version unconfirmed, so the change can be applied again
  // later.
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_versions"), "0");
}

// change_from_conflict turns the service's copy into an ordinary change with the service version
// and the given updated_at. Applying it overwrites the local "mine" and confirms version 7.
TEST_F(ApplyRemoteChangeTest, ConflictWritesTheServiceCopyAndNothingWhenItHasNone) {
  ASSERT_TRUE(apply(change("goals", "g", R"({"title": "mine"})", 1)));
  SyncConflictOp conflict{"op", "goals", "g", 7, parsed(R"({"title": "theirs"})")};
  std::optional<SyncChangeItem> c = change_from_conflict(conflict, 42);
  ASSERT_TRUE(c.has_value());
  EXPECT_FALSE(c->is_deletion());
  EXPECT_EQ(c->updated_at, 42);
  ASSERT_TRUE(apply(*c));
  EXPECT_EQ(goal_from_text(row("goals", "g"))->title, "theirs");
  EXPECT_EQ(confirmed("goals", "g"), "7");

  // No copy to give, whatever the version: no change, neither a deletion nor placeholder content.
  conflict.server_payload = nullptr;
  // With a null service payload, no change is made at version 0 or 8. The stored record stays as
  // the earlier apply left it.
  for (const int64_t version : {int64_t{0}, int64_t{8}}) {
    conflict.server_version = version;
    EXPECT_EQ(change_from_conflict(conflict, 43), std::nullopt);
  }
  EXPECT_EQ(goal_from_text(row("goals", "g"))->title, "theirs");
}

}  // namespace
}  // namespace velto
