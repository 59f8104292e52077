// The sync run against the loopback fake service: protocol edges, the refresh, and the
// guards that keep a run finite and the outbox intact.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <tuple>
#include <utility>

#include "api/sync/schedule_send.hpp"
#include "storage/owed_schedule.hpp"
#include "storage/prefs_store.hpp"
#include "sync_fixture.hpp"

namespace velto {
namespace {

using namespace velto::testing;
using Json = FakeSyncService::Json;

std::string pull_body(const std::string& next_cursor, bool has_more, const std::string& changes = "[]") {
  return R"({"changes":)" + changes + R"(,"nextCursor":")" + next_cursor + R"(","hasMore":)" +
         (has_more ? "true" : "false") + "}";
}

// A schedule's blocks as (id, start, end), for comparing what was sent with what is kept.
std::vector<std::tuple<std::string, int64_t, int64_t>> hours_of(const Json& blocks) {
  std::vector<std::tuple<std::string, int64_t, int64_t>> out;
  for (const Json& b : blocks) out.emplace_back(b["id"], b["startMinute"], b["endMinute"]);
  std::sort(out.begin(), out.end());
  return out;
}

// A block as the service keeps its record.
Json as_json(const DailyTimeBlock& b) { return Json::parse(json_compact_text(daily_block_to_value(b))); }

std::string query_cursor(const test::RecordedRequest& r) {
  auto at = r.query.find("cursor=");
  return r.query.substr(at + 7, r.query.find('&', at) - at - 7);
}

// A push answer that meets every operation sent with a conflict: the service's record at
// `server_version`, with `server_payload` as its copy (null: no copy).
FakeAnswer every_op_conflicts(const test::RecordedRequest& req, int64_t server_version,
                              const Json& server_payload) {
  Json conflicts = Json::array();
  const Json sent = Json::parse(req.body);
  for (const Json& op : sent["ops"]) {
    conflicts.push_back(Json{{"opId", op["opId"]},
                             {"entityType", op["entityType"]},
                             {"entityId", op["entityId"]},
                             {"serverVersion", server_version},
                             {"serverPayload", server_payload}});
  }
  return FakeAnswer::json(200, Json{{"conflicts", conflicts}}.dump());
}

class SyncRunTest : public SyncTest {};

TEST_F(SyncRunTest, PushesInBatchesOfAHundredThenPulls) {
  queue_items(store(), 250);
  auto r = run();
  ASSERT_TRUE(r) << error_text(r);
  const auto pushes = fake_.requests_to("POST", "/v1/sync/push");
  ASSERT_EQ(pushes.size(), 3u);
  std::vector<std::size_t> sizes;
  for (const auto& p : pushes) sizes.push_back(Json::parse(p.body)["ops"].size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50}));
  const Json first = Json::parse(pushes[0].body);
  EXPECT_EQ(first["ops"][0]["entityId"], "item-0");  // oldest first
  EXPECT_EQ(first.begin().key(), "deviceId");
  EXPECT_EQ(pushes[0].header("Authorization"), "Bearer " + session_.access_token);
  EXPECT_EQ(r->counts.accepted, 250u);
  EXPECT_EQ(pending(store()), 0);
  // The pull brings the pushed records back; they are written with the service's version.
  EXPECT_EQ(r->counts.pulled, 250u);
  EXPECT_EQ(r->counts.cursor, 250);
  EXPECT_EQ(get_sync_version(store(), "planner_items", "item-7").value(), 1);
  EXPECT_EQ(r->credentials, std::nullopt);
  EXPECT_TRUE(fake_.requests_to("GET", "/v1/auth/me/schedule").empty());  // incremental
}

TEST_F(SyncRunTest, EmptyOutboxSendsNoPush) {
  sync_.put_record(session_.user_id, "goals", "g1", Json{{"title", "From the phone"}});
  auto r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_TRUE(fake_.requests_to("POST", "/v1/sync/push").empty());
  EXPECT_EQ(load_goals(store())->at(0).title, "From the phone");
  EXPECT_EQ(get_sync_cursor(store()).value(), 1);
}

TEST_F(SyncRunTest, CursorTextsDecideProgress) {
  struct Case {
    const char* next;
    int64_t stored;      // cursor stored after the first page
    bool second_page;    // whether a second page was asked for
    const char* second;  // the cursor the second request sends
  };
  const Case cases[] = {
      {"+42", 42, true, "42"},
      {"-7", -7, true, "0"},
      {"12a", 5, false, ""},
      {"", 5, false, ""},
      {"5", 5, false, ""},
      {" 9", 5, false, ""},
      {"9223372036854775808", 5, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    ASSERT_TRUE(set_sync_cursor(store(), 5));
    fake_.clear_log();
    fake_.script("GET", "/v1/sync/pull", FakeAnswer::json(200, pull_body(c.next, true)));
    fake_.script("GET", "/v1/sync/pull", FakeAnswer::json(200, pull_body(c.next, false)));
    auto r = run();
    ASSERT_TRUE(r) << error_text(r);
    const auto pulls = fake_.requests_to("GET", "/v1/sync/pull");
    EXPECT_EQ(query_cursor(pulls[0]), "5");
    EXPECT_EQ(pulls[0].query, "cursor=5&limit=200");
    EXPECT_EQ(pulls.size(), c.second_page ? 2u : 1u);
    if (c.second_page) {
      EXPECT_EQ(query_cursor(pulls[1]), c.second);
    }
    EXPECT_EQ(get_sync_cursor(store()).value(), c.stored);
    while (fake_.pending_scripts() > 0) (void)run();  // drain what a case did not use
  }
}

TEST_F(SyncRunTest, IllTypedPageFieldsFailTheRunAsDecodeErrors) {
  for (const char* body : {R"({"nextCursor": 7})", R"({"hasMore": "true"})", R"({"changes": {}})"}) {
    SCOPED_TRACE(body);
    fake_.script("GET", "/v1/sync/pull", FakeAnswer::json(200, body));
    auto r = run();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().error.code(), "decode_error");
    EXPECT_EQ(r.error().error.status(), 200);
  }
}

TEST_F(SyncRunTest, PullStopsAfterFiftyPagesAndStoresTheLastCursor) {
  int served = 0;
  fake_.on("GET", "/v1/sync/pull", [&](const test::RecordedRequest&) {
    ++served;
    return FakeAnswer::json(200, pull_body(std::to_string(served), true));
  });
  auto r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(served, 50);
  EXPECT_EQ(get_sync_cursor(store()).value(), 50);
  EXPECT_EQ(r->counts.cursor, 50);
}

TEST_F(SyncRunTest, FullSyncPullsFromZeroAndTakesTheSchedule) {
  ASSERT_TRUE(set_sync_cursor(store(), 99));
  DailyTimeBlock old_block = new_daily_block(BlockKind::Study, "old", {1}, 60, 120, 0);
  ASSERT_TRUE(save_daily_block(store(), old_block.id, old_block, 1, false));

  // An empty schedule leaves the blocks alone.
  auto r = run(true);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(query_cursor(fake_.requests_to("GET", "/v1/sync/pull")[0]), "0");
  EXPECT_EQ(fake_.requests_to("GET", "/v1/auth/me/schedule").size(), 1u);
  EXPECT_EQ(load_daily_blocks(store())->size(), 1u);

  DailyTimeBlock work = new_daily_block(BlockKind::FixedWork, "Work", {1, 2, 3}, 540, 1020, 0);
  sync_.set_schedule(session_.user_id, Json::parse(json_compact_text(daily_blocks_to_value({work}))));
  r = run(true);
  ASSERT_TRUE(r) << error_text(r);
  auto blocks = load_daily_blocks(store()).value();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].title, "Work");
  EXPECT_EQ(pending(store()), 0);

  // A refused schedule is no failure of the run, and is not refreshed.
  fake_.script("GET", "/v1/auth/me/schedule", FakeAnswer::json(401, R"({"error":"unauthorized"})"));
  r = run(true);
  EXPECT_TRUE(r) << error_text(r);
  EXPECT_EQ(sync_.refresh_count(), 0);
}

// The account's schedule, read by a full sync, stands only for the blocks of which this device
// holds no record: a block whose record the pull brought as deleted is not brought back, a live
// record the schedule does not list stays, and a live record gives way only to a copy of a higher
// version. A block the schedule lists and the service keeps no record of is taken, and a block
// kept only here goes when the schedule does not list it.
TEST_F(SyncRunTest, TheScheduleNeverUndoesTheBlockRecordsTheFullSyncPulled) {
  const auto block = [](const char* id, const char* title) {
    DailyTimeBlock b = new_daily_block(BlockKind::Study, title, {1}, 60, 120, 0);
    b.id = id;
    return b;
  };
  const std::string user = session_.user_id;
  // Records: "deleted" (v2, a deletion), "unlisted" (v1), "older" (v2), "newer" (v1).
  for (const char* id : {"deleted", "unlisted", "older", "newer"})
    sync_.put_record(user, "daily_blocks", id, as_json(block(id, "record")));
  sync_.delete_record(user, "daily_blocks", "deleted");
  sync_.put_record(user, "daily_blocks", "older", as_json(block("older", "record")));
  // Kept only here, never sent.
  ASSERT_TRUE(save_daily_block(store(), "local", block("local", "local"), 1, false));
  // The schedule: "deleted" and "older" at v1, "newer" at v3, and "profile" of which the service
  // keeps no record.
  Json schedule = Json::array();
  for (const auto& [id, version] : std::vector<std::pair<const char*, int64_t>>{
           {"deleted", 1}, {"older", 1}, {"newer", 3}, {"profile", 1}}) {
    DailyTimeBlock b = block(id, "schedule");
    b.version = version;
    schedule.push_back(as_json(b));
  }
  sync_.set_schedule(user, schedule);

  auto r = run(true);
  ASSERT_TRUE(r) << error_text(r);
  std::map<std::string, std::pair<std::string, int64_t>> kept;  // id -> (title, version)
  const auto stored = load_daily_blocks(store()).value();
  for (const DailyTimeBlock& b : stored) kept[b.id] = {b.title, b.version};
  EXPECT_EQ(kept, (std::map<std::string, std::pair<std::string, int64_t>>{{"unlisted", {"record", 1}},
                                                                          {"older", {"record", 2}},
                                                                          {"newer", {"schedule", 3}},
                                                                          {"profile", {"schedule", 1}}}));
  EXPECT_EQ(pending(store()), 0);
  EXPECT_FALSE(schedule_owed_mark(store()).value().has_value());
}

// A full sync whose pull stops at its page cap with more waiting has not seen every block record:
// the account's schedule then leaves every block this device holds anything of as it is, whichever
// run brought it (a deletion it applied, a live record, at whatever version the schedule carries),
// and still gives it a block it never heard of.
TEST_F(SyncRunTest, AScheduleReadAfterACappedPullLeavesEveryBlockThisDeviceHolds) {
  const auto as_json = [](const char* id, const char* title, int64_t version) {
    DailyTimeBlock b = new_daily_block(BlockKind::Study, title, {1}, 60, 120, 0);
    b.id = id;
    b.version = version;
    return Json::parse(json_compact_text(daily_block_to_value(b)));
  };
  const std::string user = session_.user_id;
  // More records than one run pulls, all before the blocks' records; this device took them in
  // earlier runs (only where its cursor stands matters here).
  const int others = kSyncMaxPullPages * static_cast<int>(kSyncPullLimit) + 50;
  for (int i = 0; i < others; ++i) {
    const std::string id = "task-" + std::to_string(i);
    sync_.put_record(user, "goals", id, Json{{"title", "Goal"}});
  }
  ASSERT_TRUE(set_sync_cursor(store(), sync_.sequence()));
  // Earlier runs applied the blocks' records: "deleted" came and went, "live" and "newer" stand.
  for (const char* id : {"deleted", "live", "newer"})
    sync_.put_record(user, "daily_blocks", id, as_json(id, "record", 1));
  ASSERT_TRUE(run());
  sync_.delete_record(user, "daily_blocks", "deleted");
  ASSERT_TRUE(run());
  // The profile lags: it still lists the deleted block and not the live one, carries "newer" at a
  // higher version, and lists a block of which the service keeps no record.
  sync_.set_schedule(user, Json::array({as_json("deleted", "schedule", 1), as_json("newer", "schedule", 3),
                                        as_json("profile", "schedule", 1)}));

  fake_.clear_log();
  auto r = run(true);
  ASSERT_TRUE(r) << error_text(r);
  // The pull stopped at its cap before the blocks' records.
  EXPECT_EQ(fake_.requests_to("GET", "/v1/sync/pull").size(), static_cast<std::size_t>(kSyncMaxPullPages));
  EXPECT_EQ(fake_.requests_to("GET", "/v1/auth/me/schedule").size(), 1u);
  std::map<std::string, std::pair<std::string, int64_t>> kept;  // id -> (title, version)
  const auto stored = load_daily_blocks(store()).value();
  for (const DailyTimeBlock& b : stored) kept[b.id] = {b.title, b.version};
  EXPECT_EQ(kept, (std::map<std::string, std::pair<std::string, int64_t>>{
                      {"live", {"record", 1}}, {"newer", {"record", 1}}, {"profile", {"schedule", 1}}}));
  EXPECT_EQ(pending(store()), 0);
}

TEST_F(SyncRunTest, UnauthorizedRefreshesOnceAndRunsTheWholeCycleAgain) {
  queue_items(store(), 3);
  sync_.set_rotate_refresh_tokens(true);
  sync_.expire_access_token(session_.user_id);
  auto r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(sync_.refresh_count(), 1);
  const auto fresh = sync_.session_of(session_.user_id);
  ASSERT_TRUE(r->credentials);
  EXPECT_EQ(r->credentials->access_token, fresh.access_token);
  EXPECT_EQ(r->credentials->refresh_token, fresh.refresh_token);
  EXPECT_EQ(r->credentials->session_id, session_.session_id);
  EXPECT_EQ(r->credentials->user.id, session_.user_id);
  ASSERT_EQ(written_sessions_.size(), 1u);
  EXPECT_EQ(written_sessions_[0], *r->credentials);
  // The counts are the repeated cycle's.
  EXPECT_EQ(r->counts.accepted, 3u);
  EXPECT_EQ(pending(store()), 0);
}

TEST_F(SyncRunTest, FailureAfterARefreshStillHandsBackTheNewSession) {
  sync_.expire_access_token(session_.user_id);
  // The first pull is refused (expired token), the repeated one fails on the service.
  fake_.on("GET", "/v1/sync/pull", [&](const test::RecordedRequest& req) {
    if (req.header("Authorization") == "Bearer " + session_.access_token) {
      return FakeAnswer::json(401, R"({"error":"unauthorized"})");
    }
    return FakeAnswer::json(503, R"({"error":"maintenance"})");
  });
  auto r = run();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error.status(), 503);
  ASSERT_TRUE(r.error().credentials);
  EXPECT_EQ(r.error().credentials->access_token, sync_.session_of(session_.user_id).access_token);
  EXPECT_EQ(sync_.refresh_count(), 1);
}

TEST_F(SyncRunTest, TransportFailureIsNeverRefreshed) {
  FakeAnswer cut = FakeAnswer::json(401, R"({"error":"unauthorized", "padding": "xxxxxxxxxxxxxxxx"})");
  cut.drop_after = 5;
  fake_.script("GET", "/v1/sync/pull", cut);
  auto r = run();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().error.is_transport());
  EXPECT_FALSE(r.error().stored_changes);
  EXPECT_EQ(sync_.refresh_count(), 0);
}

TEST_F(SyncRunTest, ConflictTakesTheServiceCopyAndADeletedRecordGoesWithThePull) {
  queue_items(store(), 2);
  sync_.put_record(session_.user_id, "planner_items", "item-0", Json{{"title", "theirs"}});
  sync_.put_record(session_.user_id, "planner_items", "item-1", Json{{"title", "gone soon"}});
  sync_.delete_record(session_.user_id, "planner_items", "item-1");
  auto r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->counts.conflicts, 2u);
  EXPECT_EQ(r->counts.accepted, 0u);
  EXPECT_EQ(pending(store()), 0);
  auto items = load_planner_items(store()).value();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].title, "theirs");
  EXPECT_EQ(get_sync_version(store(), "planner_items", "item-1").value(), 2);
}

// A service without a copy of a record answers its push with a conflict and a null payload.
// The local record stays, whatever its type; where the service never had it (version 0) it goes
// again as a new operation in the next round, which the service takes.
TEST_F(SyncRunTest, AConflictWithoutACopyKeepsTheRecordAndSendsItAgainAsNew) {
  const std::string types[] = {"planner_items", "goals",      "boards",        "daily_blocks", "busy_days",
                               "item_subtasks", "goal_steps", "board_columns", "wrap_ups"};
  for (const std::string& type : types) {
    // Synced once at version 1 (the service lost it since, or never kept it), then edited here.
    const Json mine{{"id", type + "-1"}, {"title", "mine"}};
    ASSERT_TRUE(upsert_entity(store(), type, type + "-1", mine, 1, 1, false));
    tick();
    ASSERT_TRUE(upsert_entity(store(), type, type + "-1", mine, 1, 2, true));
  }
  ASSERT_EQ(list_outbox(store(), -1).value()[0].base_version, 1);
  auto r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->counts.conflicts, 9u);
  EXPECT_EQ(r->counts.accepted, 9u);
  EXPECT_EQ(pending(store()), 0);
  const auto pushes = fake_.requests_to("POST", "/v1/sync/push");
  ASSERT_EQ(pushes.size(), 2u);
  const Json first = Json::parse(pushes[0].body)["ops"];
  const Json again = Json::parse(pushes[1].body)["ops"];
  ASSERT_EQ(again.size(), 9u);
  const auto live = sync_.live_records(session_.user_id);
  for (std::size_t i = 0; i < 9; ++i) {
    const std::string type = again[i]["entityType"];
    SCOPED_TRACE(type);
    EXPECT_EQ(again[i]["entityId"], first[i]["entityId"]);
    EXPECT_NE(again[i]["opId"], first[i]["opId"]);
    EXPECT_EQ(again[i]["baseVersion"], 0);
    EXPECT_EQ(again[i]["payload"]["title"], "mine");
    EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities WHERE entity_type = '" + type + "'"), "1");
    EXPECT_EQ(get_sync_version(store(), type, type + "-1").value(), 1);
    ASSERT_TRUE(live.contains({type, type + "-1"}));
    EXPECT_EQ(live.at({type, type + "-1"}).value("title", ""), "mine");
  }
}

// A service that refuses the record again when it comes as new does not turn the push round:
// an "UPSERT" waits, as it was, for the next run, and the record stays; a "DELETE" goes as new
// once, and is dropped when that is refused too (the service has nothing to delete).
TEST_F(SyncRunTest, ARecordRefusedAgainAsNewWaitsForTheNextRunAndADeletionIsDropped) {
  ASSERT_TRUE(upsert_entity(store(), "goals", "g1", Json{{"title", "mine"}}, 1, 1, false));
  ASSERT_TRUE(upsert_entity(store(), "goals", "g1", Json{{"title", "mine"}}, 1, 2, true));
  fake_.on("POST", "/v1/sync/push",
           [](const test::RecordedRequest& req) { return every_op_conflicts(req, 0, nullptr); });
  for (int run_number = 1; run_number <= 2; ++run_number) {
    SCOPED_TRACE(run_number);
    fake_.clear_log();
    auto r = run();
    ASSERT_TRUE(r) << error_text(r);
    // The first run sends it as it was and then as new; the next one as new, once.
    EXPECT_EQ(fake_.requests_to("POST", "/v1/sync/push").size(), run_number == 1 ? 2u : 1u);
    const auto queued = list_outbox(store(), -1).value();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].base_version, 0);
    EXPECT_EQ(single(store(), "SELECT json_extract(payload_json, '$.title') FROM entities"), "mine");
  }

  exec(store(), "DELETE FROM sync_outbox;");
  ASSERT_TRUE(upsert_entity(store(), "goals", "g2", Json{{"title", "gone"}}, 1, 3, false));
  ASSERT_TRUE(delete_entity(store(), "goals", "g2", deletion_marker("g2"), true, std::nullopt));
  fake_.clear_log();
  auto r = run();
  ASSERT_TRUE(r) << error_text(r);
  const auto pushes = fake_.requests_to("POST", "/v1/sync/push");
  ASSERT_EQ(pushes.size(), 2u);
  const Json first = Json::parse(pushes[0].body)["ops"][0];
  const Json again = Json::parse(pushes[1].body)["ops"][0];
  EXPECT_EQ(first["baseVersion"], 1);
  EXPECT_EQ(again["operation"], "DELETE");
  EXPECT_EQ(again["baseVersion"], 0);
  EXPECT_NE(again["opId"], first["opId"]);
  EXPECT_EQ(pending(store()), 0);
  fake_.clear_log();
  ASSERT_TRUE(run());
  EXPECT_TRUE(fake_.requests_to("POST", "/v1/sync/push").empty());
}

// A deletion queued here meets each kind of conflict: with the service's copy (someone changed
// the record there) the copy comes back at its version; without a copy above version 0 the
// service holds a deletion too, and the record stays deleted at that version. Either way
// nothing is left queued and the run counts the conflict.
TEST_F(SyncRunTest, AQueuedDeletionMeetsEachKindOfConflict) {
  struct Case {
    const char* id;
    int64_t server_version;
    Json server_payload;
    bool comes_back;
  };
  Goal theirs;
  theirs.id = "with-copy";
  theirs.title = "theirs";
  const Case cases[] = {
      {"with-copy", 4, Json::parse(write_compact_text(theirs)), true},
      {"deleted-there", 3, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(upsert_entity(store(), "goals", c.id, Json{{"title", "mine"}}, 1, 1, false));
    ASSERT_TRUE(delete_entity(store(), "goals", c.id, deletion_marker(c.id), true, std::nullopt));
    fake_.on("POST", "/v1/sync/push", [&](const test::RecordedRequest& req) {
      return every_op_conflicts(req, c.server_version, c.server_payload);
    });
    auto r = run();
    ASSERT_TRUE(r) << error_text(r);
    EXPECT_EQ(r->counts.conflicts, 1u);
    EXPECT_EQ(pending(store()), 0);
    EXPECT_EQ(get_sync_version(store(), "goals", c.id).value(), c.server_version);
    const auto goals = load_goals(store()).value();
    const auto found = std::find_if(goals.begin(), goals.end(), [&](const Goal& g) { return g.id == c.id; });
    ASSERT_EQ(found != goals.end(), c.comes_back);
    if (c.comes_back) {
      EXPECT_EQ(found->title, "theirs");
    }
  }
}

// A record another device deleted, edited here before that deletion arrived: the edit's push
// meets a conflict without a copy above version 0, which is the service's deletion. The record
// goes here then, with its queued change, whether the pull passed the deletion over while the
// edit waited (it never comes again) or has not brought it yet; the run counts the conflict.
TEST_F(SyncRunTest, AnEditOfARecordTheServiceDeletedGoesWithTheConflictItMeets) {
  const auto synced_then_deleted_there = [&](const std::string& id) {
    sync_.put_record(session_.user_id, "planner_items", id,
                     FakeSyncService::task_payload(id, "t", "2026-12-14"));
    ASSERT_TRUE(run());
    ASSERT_EQ(get_sync_version(store(), "planner_items", id).value(), 1);
    sync_.delete_record(session_.user_id, "planner_items", id);
  };
  const auto edit = [&](const std::string& id) {
    EXPECT_TRUE(save_planner_item(store(), id, sample_item(id, "edited here"), 1, true));
  };
  const auto gone = [&](const std::string& id) {
    const auto items = load_planner_items(store()).value();
    return std::none_of(items.begin(), items.end(), [&](const PlannerItem& i) { return i.id == id; });
  };

  // The edit is made while a run pulls: the pulled deletion is passed over for it, and the
  // cursor moves past the deletion.
  synced_then_deleted_there("item-0");
  fake_.on("GET", "/v1/sync/pull", [&](const test::RecordedRequest& req) {
    edit("item-0");
    fake_.on("GET", "/v1/sync/pull", {});
    return *sync_.answer(req);
  });
  auto r = run();
  ASSERT_TRUE(r) << error_text(r);
  ASSERT_FALSE(gone("item-0"));
  ASSERT_EQ(pending(store()), 1);
  ASSERT_EQ(get_sync_cursor(store()).value(), sync_.sequence());
  r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->counts.conflicts, 1u);
  EXPECT_EQ(r->counts.pulled, 0u);
  EXPECT_TRUE(gone("item-0"));
  EXPECT_EQ(pending(store()), 0);
  EXPECT_EQ(get_sync_version(store(), "planner_items", "item-0").value(), 2);
  EXPECT_TRUE(sync_.record(session_.user_id, "planner_items", "item-0")->deleted);

  // The edit is made before the deletion is pulled; the pull brings nothing new yet.
  synced_then_deleted_there("item-1");
  edit("item-1");
  const std::string cursor = std::to_string(get_sync_cursor(store()).value());
  fake_.script("GET", "/v1/sync/pull", FakeAnswer::json(200, pull_body(cursor, false)));
  r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->counts.conflicts, 1u);
  EXPECT_TRUE(gone("item-1"));
  EXPECT_EQ(pending(store()), 0);
  EXPECT_EQ(get_sync_version(store(), "planner_items", "item-1").value(), 2);
  r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_TRUE(gone("item-1"));
  EXPECT_EQ(r->counts.conflicts, 0u);
}

// A schedule owed to the account goes out with every run, incremental or full, as the blocks
// stand after its push and its pull: a conflict that wrote the service's copy of a block and
// another device's block pulled in are part of it, each block at the version the service
// confirms. Once taken, it is not sent again.
TEST_F(SyncRunTest, AnOwedScheduleGoesOutAsTheBlocksStandAfterThePushAndThePull) {
  DailyTimeBlock block = new_daily_block(BlockKind::Study, "Morning study", {1, 2}, 480, 600, 0);
  sync_.put_record(session_.user_id, "daily_blocks", block.id,
                   Json::parse(json_compact_text(daily_block_to_value(block))));
  ASSERT_TRUE(save_daily_block(store(), block.id, block, 1, false));
  // Another device renamed it on the service and added a block; here it was renamed too.
  DailyTimeBlock theirs = block;
  theirs.title = "Their study";
  sync_.put_record(session_.user_id, "daily_blocks", block.id,
                   Json::parse(json_compact_text(daily_block_to_value(theirs))));
  const DailyTimeBlock added = new_daily_block(BlockKind::Routine, "Walk", {5}, 1140, 1200, 1);
  sync_.put_record(session_.user_id, "daily_blocks", added.id,
                   Json::parse(json_compact_text(daily_block_to_value(added))));
  DailyTimeBlock mine = block;
  mine.title = "My study";
  ASSERT_TRUE(replace_daily_blocks(store(), {mine}, true));
  ASSERT_TRUE(schedule_owed_mark(store()).value().has_value());

  auto r = run(false);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->counts.conflicts, 1u);
  const auto sent = fake_.requests_to("PATCH", "/v1/auth/me");
  ASSERT_EQ(sent.size(), 1u);
  const Json blocks = Json::parse(sent[0].body)["dailyBlocks"];
  ASSERT_EQ(blocks.size(), 2u);
  std::map<std::string, std::pair<std::string, int64_t>> by_title;
  for (const Json& b : blocks) by_title[b["id"]] = {b["title"], b["version"]};
  EXPECT_EQ(by_title, (std::map<std::string, std::pair<std::string, int64_t>>{{block.id, {"Their study", 2}},
                                                                              {added.id, {"Walk", 1}}}));
  EXPECT_EQ(sync_.schedule(session_.user_id), blocks);
  EXPECT_FALSE(schedule_owed_mark(store()).value().has_value());
  EXPECT_EQ(load_daily_blocks(store()).value().size(), 2u);

  fake_.clear_log();
  ASSERT_TRUE(run(true));
  ASSERT_TRUE(run(false));
  EXPECT_TRUE(fake_.requests_to("PATCH", "/v1/auth/me").empty());
}

// A profile update sent beside a sync run (a Daily Hours save's own) carries the blocks as they
// stood before the run's push and pull. Where the run then changes them (a push conflict takes
// the service's copy of the renamed block, the pull brings another device's block), it sends them
// again as they stand after its pull; where it changes nothing, nothing more is sent.
enum class Elsewhere { Nothing, Renamed, Added };
const char* name_of(Elsewhere e) {
  switch (e) {
    case Elsewhere::Nothing:
      return "NothingChangedElsewhere";
    case Elsewhere::Renamed:
      return "RenamedElsewhere";
    case Elsewhere::Added:
      return "AddedElsewhere";
  }
  return "";
}
void PrintTo(Elsewhere e, std::ostream* out) { *out << name_of(e); }
class ScheduleSentBeforeTheRun : public SyncTest, public ::testing::WithParamInterface<Elsewhere> {};

TEST_P(ScheduleSentBeforeTheRun, GoesAgainOnlyWhenTheRunChangedTheBlocks) {
  const DailyTimeBlock block = new_daily_block(BlockKind::Study, "Morning study", {1, 2}, 480, 600, 0);
  sync_.put_record(session_.user_id, "daily_blocks", block.id, as_json(block));
  ASSERT_TRUE(run(false));
  DailyTimeBlock mine = block;
  mine.start_minute = 420;
  ASSERT_TRUE(replace_daily_blocks(store(), {mine}, true));
  std::map<std::string, std::string> expected = {{block.id, "Morning study"}};  // id -> title
  if (GetParam() == Elsewhere::Renamed) {
    DailyTimeBlock theirs = block;
    theirs.title = "Their study";
    sync_.put_record(session_.user_id, "daily_blocks", block.id, as_json(theirs));
    expected[block.id] = theirs.title;
  } else if (GetParam() == Elsewhere::Added) {
    const DailyTimeBlock added = new_daily_block(BlockKind::Routine, "Walk", {5}, 1140, 1200, 1);
    sync_.put_record(session_.user_id, "daily_blocks", added.id, as_json(added));
    expected[added.id] = added.title;
  }
  fake_.clear_log();
  {
    const auto turn = take_schedule_turn();
    auto sent = send_profile_with_owed_schedule(api_, store(), credentials_.access_token, "this-device",
                                                SessionGuard(), ScheduleSend::BesideRun);
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->answer, ProfileUpdateSent::Answer::Taken);
  }
  ASSERT_TRUE(run(false));

  std::map<std::string, std::string> listed;
  for (const Json& b : sync_.schedule(session_.user_id)) listed[b["id"]] = b["title"];
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(fake_.requests_to("PATCH", "/v1/auth/me").size(), GetParam() == Elsewhere::Nothing ? 1u : 2u);
  EXPECT_FALSE(schedule_owed_mark(store()).value().has_value());
  // Nothing lingers for a later run to send: the run's send after its pull, whether it found the
  // schedule owed or not, ended what the send beside it left, so another device's later change
  // is that device's to send.
  fake_.clear_log();
  ASSERT_TRUE(run(false));
  EXPECT_TRUE(fake_.requests_to("PATCH", "/v1/auth/me").empty());
  DailyTimeBlock later = block;
  later.title = "Their later study";
  sync_.put_record(session_.user_id, "daily_blocks", block.id, as_json(later));
  auto r = run(false);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->counts.pulled, 1u);
  EXPECT_TRUE(fake_.requests_to("PATCH", "/v1/auth/me").empty());
  EXPECT_FALSE(schedule_owed_mark(store()).value().has_value());
}

INSTANTIATE_TEST_SUITE_P(SyncRun, ScheduleSentBeforeTheRun,
                         ::testing::Values(Elsewhere::Nothing, Elsewhere::Renamed, Elsewhere::Added),
                         [](const ::testing::TestParamInfo<Elsewhere>& p) {
                           return std::string(name_of(p.param));
                         });

// A Daily Hours save removed "Reading hour" and added "Planning"; a run's send after its pull
// already carried that list (the save was made while the run was under way), and the save's own
// run then pushes the removal, which meets another device's newer copy: the service's copy comes
// back here. The profile then lists it beside "Planning", also though nothing was owed or noted
// before that push.
TEST_F(SyncRunTest, APushConflictOnABlockOwesTheScheduleWhateverWasSentBefore) {
  const DailyTimeBlock reading = new_daily_block(BlockKind::Study, "Reading hour", {1, 2}, 1200, 1260, 0);
  sync_.put_record(session_.user_id, "daily_blocks", reading.id, as_json(reading));
  ASSERT_TRUE(run(false));
  const DailyTimeBlock planning = new_daily_block(BlockKind::Focus, "Planning", {3}, 540, 600, 1);
  ASSERT_TRUE(replace_daily_blocks(store(), {planning}, true));
  {
    const auto turn = take_schedule_turn();
    auto sent = send_profile_with_owed_schedule(api_, store(), credentials_.access_token, "this-device",
                                                SessionGuard(), ScheduleSend::AfterPull);
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->answer, ProfileUpdateSent::Answer::Taken);
  }
  ASSERT_FALSE(schedule_owed_mark(store()).value().has_value());
  DailyTimeBlock theirs = reading;
  theirs.start_minute = 1140;
  sync_.put_record(session_.user_id, "daily_blocks", reading.id, as_json(theirs));

  fake_.clear_log();
  auto r = run(false);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->counts.conflicts, 1u);
  std::map<std::string, int64_t> here;  // id -> start
  const std::vector<DailyTimeBlock> stored = load_daily_blocks(store()).value();
  for (const DailyTimeBlock& b : stored) here[b.id] = b.start_minute;
  const std::map<std::string, int64_t> expected = {{reading.id, 1140}, {planning.id, 540}};
  EXPECT_EQ(here, expected);
  std::map<std::string, int64_t> listed;
  for (const Json& b : sync_.schedule(session_.user_id))
    listed[b.at("id").get<std::string>()] = b.at("startMinute").get<int64_t>();
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(fake_.requests_to("PATCH", "/v1/auth/me").size(), 1u);
  EXPECT_FALSE(schedule_owed_mark(store()).value().has_value());
}

// The owed schedule's send is silent: an answer refusing it (any status but 401) ends the run
// before the account's schedule is read, and the run is what its push and pull did; the schedule
// stays owed. A 2xx answer whose body does not read as a profile took the blocks all the same. A
// send that fails on the connection fails the run, which says it stored what it pulled before.
// A refused session is refreshed, and the whole cycle sends the schedule again.
struct ScheduleAnswerCase {
  const char* name;
  FakeSyncService::ProfileUpdates answer;
  int status;  // of a refusal
  bool run_succeeds;
  bool taken;  // the service took the blocks and the mark went
};
void PrintTo(const ScheduleAnswerCase& c, std::ostream* out) { *out << c.name; }

class OwedScheduleAnswer : public SyncTest, public ::testing::WithParamInterface<ScheduleAnswerCase> {};

TEST_P(OwedScheduleAnswer, OnlyALostConnectionFailsTheRunAndOnlyATakenSendClearsTheMark) {
  using Answer = FakeSyncService::ProfileUpdates;
  const ScheduleAnswerCase& c = GetParam();
  const DailyTimeBlock old_block = new_daily_block(BlockKind::Study, "Old", {1}, 60, 120, 0);
  const Json old_schedule = Json::parse(json_compact_text(daily_blocks_to_value({old_block})));
  sync_.set_schedule(session_.user_id, old_schedule);
  const DailyTimeBlock mine = new_daily_block(BlockKind::Focus, "Mine", {2}, 600, 660, 0);
  ASSERT_TRUE(replace_daily_blocks(store(), {mine}, true));
  // Another device's task, which the pull brings before the send.
  sync_.put_record(session_.user_id, "planner_items", "item-remote",
                   FakeSyncService::task_payload("item-remote", "From the phone", "2026-12-14"));
  sync_.set_profile_updates(c.answer, c.status);

  auto r = run(true);
  EXPECT_EQ(r.has_value(), c.run_succeeds) << error_text(r);
  if (r) {
    EXPECT_EQ(r->counts.pulled, 2u);  // the task, and the block this run pushed
  } else {
    EXPECT_TRUE(r.error().error.is_transport()) << error_text(r);
    EXPECT_TRUE(r.error().stored_changes);
  }
  EXPECT_EQ(load_planner_items(store()).value().size(), 1u);
  EXPECT_EQ(fake_.requests_to("PATCH", "/v1/auth/me").size(), 1u);
  EXPECT_EQ(schedule_owed_mark(store()).value().has_value(), !c.taken);
  // The account's schedule is read only once nothing is owed; the blocks left here stay.
  EXPECT_EQ(fake_.requests_to("GET", "/v1/auth/me/schedule").size(), c.taken ? 1u : 0u);
  const auto blocks = load_daily_blocks(store()).value();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].id, mine.id);
  EXPECT_EQ(hours_of(sync_.schedule(session_.user_id)),
            hours_of(c.taken ? Json::parse(json_compact_text(daily_blocks_to_value({mine}))) : old_schedule));

  // Taken, it is not sent again; refused or lost, the next run sends it, here after a refreshed
  // session.
  sync_.set_profile_updates(Answer::Taken);
  sync_.expire_access_token(session_.user_id);
  fake_.clear_log();
  r = run(true);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(sync_.refresh_count(), 1);
  EXPECT_EQ(fake_.requests_to("PATCH", "/v1/auth/me").size(), c.taken ? 0u : 1u);
  EXPECT_FALSE(schedule_owed_mark(store()).value().has_value());
  EXPECT_EQ(hours_of(sync_.schedule(session_.user_id)),
            hours_of(Json::parse(json_compact_text(daily_blocks_to_value({mine})))));
  ASSERT_EQ(load_daily_blocks(store()).value().size(), 1u);
  EXPECT_EQ(load_daily_blocks(store()).value()[0].id, mine.id);
}

INSTANTIATE_TEST_SUITE_P(
    SyncRun, OwedScheduleAnswer,
    ::testing::Values(
        ScheduleAnswerCase{"Refused", FakeSyncService::ProfileUpdates::Refused, 400, true, false},
        ScheduleAnswerCase{"TooLarge", FakeSyncService::ProfileUpdates::Refused, 413, true, false},
        ScheduleAnswerCase{"ServiceFault", FakeSyncService::ProfileUpdates::Refused, 500, true, false},
        ScheduleAnswerCase{"TakenWithAnUnreadableAnswer", FakeSyncService::ProfileUpdates::Garbled, 0, true,
                           true},
        ScheduleAnswerCase{"ConnectionLost", FakeSyncService::ProfileUpdates::Dropped, 0, false, false}),
    [](const ::testing::TestParamInfo<ScheduleAnswerCase>& p) { return std::string(p.param.name); });

// A change of the blocks made while the account's schedule is on its way here is newer than
// it: the schedule does not replace it, and it stays owed. A change made while this device's
// own schedule is on its way there stays owed too: the update carried the blocks before it.
struct HeldScheduleCase {
  const char* name;
  const char* method;  // the request held until the change was stored
  const char* path;
};
void PrintTo(const HeldScheduleCase& c, std::ostream* out) { *out << c.name; }

class ScheduleOnItsWay : public SyncTest, public ::testing::WithParamInterface<HeldScheduleCase> {};

TEST_P(ScheduleOnItsWay, AChangeMadeMeanwhileIsKeptAndStaysOwed) {
  const HeldScheduleCase& c = GetParam();
  const DailyTimeBlock theirs = new_daily_block(BlockKind::Study, "Theirs", {1}, 60, 120, 0);
  sync_.set_schedule(session_.user_id, Json::parse(json_compact_text(daily_blocks_to_value({theirs}))));
  const DailyTimeBlock first = new_daily_block(BlockKind::Focus, "First", {2}, 600, 660, 0);
  const DailyTimeBlock second = new_daily_block(BlockKind::Focus, "Second", {3}, 700, 760, 0);
  if (std::string_view(c.method) == "PATCH") {
    ASSERT_TRUE(replace_daily_blocks(store(), {first}, true));
  }

  auto waiting = std::make_shared<bool>(true);
  fake_.on(c.method, c.path, [this, waiting](const test::RecordedRequest& req) {
    FakeAnswer answer = *sync_.answer(req);
    answer.hold = std::exchange(*waiting, false);
    return answer;
  });
  std::optional<SyncResult> result;
  std::thread runner([&] { result = run(true); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (fake_.requests_to(c.method, c.path).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(replace_daily_blocks(store(), {second}, true));
  fake_.release();
  runner.join();
  ASSERT_TRUE(result && *result) << error_text(*result);
  const auto blocks = load_daily_blocks(store()).value();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].title, "Second");
  EXPECT_TRUE(schedule_owed_mark(store()).value().has_value());

  // The next run sends it.
  auto r = run(false);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(sync_.schedule(session_.user_id).at(0)["title"], "Second");
  EXPECT_FALSE(schedule_owed_mark(store()).value().has_value());
  EXPECT_EQ(load_daily_blocks(store()).value().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    SyncRun, ScheduleOnItsWay,
    ::testing::Values(HeldScheduleCase{"TheAccountsScheduleRead", "GET", "/v1/auth/me/schedule"},
                      HeldScheduleCase{"ThisDevicesScheduleSent", "PATCH", "/v1/auth/me"}),
    [](const ::testing::TestParamInfo<HeldScheduleCase>& p) { return std::string(p.param.name); });

// A full sync pulls every record from the start: one this device already applied at that
// version changes nothing here, so the account's settings record does not put the calendar and
// the daily capacity back over what was chosen here since; a newer one is taken.
TEST_F(SyncRunTest, ARecordPulledAgainAtAVersionAlreadyAppliedChangesNothing) {
  sync_.put_record(session_.user_id, "user_settings", "settings",
                   Json{{"calendarSystem", "jalali"}, {"defaultDailyCapacityMinutes", 240}});
  sync_.put_record(session_.user_id, "goals", "g1", Json{{"title", "Read"}});
  ASSERT_TRUE(run(true));
  AppPreferences prefs = load_prefs(store()).value();
  ASSERT_EQ(prefs.calendar_system, CalendarSystem::Jalali);
  // Chosen here: stored without a queued change (the settings record is never sent).
  prefs.calendar_system = CalendarSystem::Gregorian;
  prefs.daily_capacity_minutes = 360;
  ASSERT_TRUE(save_prefs(store(), prefs));
  Goal goal = load_goals(store()).value().at(0);
  goal.title = "Read more";
  ASSERT_TRUE(save_goal(store(), goal.id, goal, goal.version, false));

  ASSERT_TRUE(run(true));
  EXPECT_EQ(load_prefs(store())->calendar_system, CalendarSystem::Gregorian);
  EXPECT_EQ(load_prefs(store())->daily_capacity_minutes, 360);
  EXPECT_EQ(load_goals(store())->at(0).title, "Read more");

  sync_.put_record(session_.user_id, "user_settings", "settings",
                   Json{{"calendarSystem", "jalali"}, {"defaultDailyCapacityMinutes", 300}});
  ASSERT_TRUE(run(true));
  EXPECT_EQ(load_prefs(store())->calendar_system, CalendarSystem::Jalali);
  EXPECT_EQ(load_prefs(store())->daily_capacity_minutes, 300);
}

// Every hostile answer ends the run with the queued operations kept and no cursor stored
// past a page that was not applied.
TEST_F(SyncRunTest, HostileAnswersEndTheRunAndLoseNothing) {
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    std::function<FakeAnswer()> answer;  // for every request to that path
  };
  auto json = [](int status, std::string body) { return [=] { return FakeAnswer::json(status, body); }; };
  const Case cases[] = {
      {"push 500", "POST", "/v1/sync/push", json(500, R"({"error":"boom"})")},
      {"push junk", "POST", "/v1/sync/push", json(200, "<html>nope")},
      {"push repeated key", "POST", "/v1/sync/push", json(200, R"({"accepted":[],"accepted":[]})")},
      {"push accepts ops never sent", "POST", "/v1/sync/push",
       json(200, R"({"accepted":[{"opId":"x","entityId":"item-0","newVersion":3,"serverSeq":1}]})")},
      {"push conflicts on ops never sent", "POST", "/v1/sync/push",
       json(200, R"({"conflicts":[{"opId":"x","entityType":"planner_items","entityId":"item-0",
                     "serverVersion":3,"serverPayload":null}]})")},
      {"push answers nothing", "POST", "/v1/sync/push", json(200, "{}")},
      {"pull 502", "GET", "/v1/sync/pull", json(502, "")},
      {"pull junk", "GET", "/v1/sync/pull", json(200, "{\"changes\":[")},
      {"pull repeated key", "GET", "/v1/sync/pull", json(200, R"({"nextCursor":"9","nextCursor":"10"})")},
      {"pull bad change", "GET", "/v1/sync/pull",
       json(200, R"({"changes":[{"entityType":"goals"}],"nextCursor":"9","hasMore":true})")},
      {"pull slowed past the time-out", "GET", "/v1/sync/pull",
       [] {
         FakeAnswer a = FakeAnswer::json(200, pull_body("9", false));
         a.delay = std::chrono::milliseconds(1700);
         return a;
       }},
      {"pull cut mid-body", "GET", "/v1/sync/pull",
       [] {
         FakeAnswer a = FakeAnswer::json(200, pull_body("9", false));
         a.drop_after = 10;
         return a;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec(store(), "DELETE FROM sync_outbox; DELETE FROM entities;");
    queue_items(store(), 3);
    ASSERT_TRUE(set_sync_cursor(store(), 5));
    fake_.clear_log();
    fake_.on(c.method, c.path, [&](const test::RecordedRequest&) { return c.answer(); });
    if (std::string(c.path) == "/v1/sync/pull") {
      // The push goes through but answers nothing, so the operations stay queued.
      fake_.on("POST", "/v1/sync/push",
               [](const test::RecordedRequest&) { return FakeAnswer::json(200, "{}"); });
    }
    (void)run();
    EXPECT_EQ(pending(store()), 3);
    EXPECT_EQ(get_sync_cursor(store()).value(), 5);
    EXPECT_LE(fake_.requests_to("POST", "/v1/sync/push").size(), 1u);
    EXPECT_LE(fake_.requests_to("GET", "/v1/sync/pull").size(), 1u);
    fake_.on("POST", "/v1/sync/push", {});
    fake_.on("GET", "/v1/sync/pull", {});
  }
}

TEST_F(SyncRunTest, PushStopsAfterAThousandRoundsEvenWhileItMakesProgress) {
  // A service that takes one operation per request: every round moves one operation out,
  // so only the round limit ends the push.
  std::string inserts;
  for (int i = 0; i < 1005; ++i) {
    inserts += "INSERT INTO sync_outbox VALUES ('op-" + std::to_string(10000 + i) + "', 'goals', 'g" +
               std::to_string(i) + "', 'DELETE', 0, '{}', " + std::to_string(i) + ");";
  }
  exec(store(), inserts);
  fake_.on("POST", "/v1/sync/push", [](const test::RecordedRequest& req) {
    const Json first = Json::parse(req.body)["ops"][0];
    return FakeAnswer::json(200, Json{{"accepted", Json::array({Json{{"opId", first["opId"]},
                                                                     {"entityId", first["entityId"]},
                                                                     {"newVersion", 1},
                                                                     {"serverSeq", 1}}})}}
                                     .dump());
  });
  auto r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(fake_.requests_to("POST", "/v1/sync/push").size(), 1000u);
  EXPECT_EQ(r->counts.accepted, 1000u);
  EXPECT_EQ(pending(store()), 5);
}

TEST_F(SyncRunTest, UnauthorizedEverywhereRefreshesOnceAndStops) {
  queue_items(store(), 2);
  fake_.set_fallback([](const test::RecordedRequest&) {
    return std::optional(FakeAnswer::json(401, R"({"error":"unauthorized"})"));
  });
  auto r = run();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error.status(), 401);
  EXPECT_EQ(fake_.requests_to("POST", "/v1/auth/refresh").size(), 1u);
  EXPECT_EQ(fake_.requests_to("POST", "/v1/sync/push").size(), 1u);
  EXPECT_EQ(pending(store()), 2);
  EXPECT_TRUE(written_sessions_.empty());
}

TEST_F(SyncRunTest, PageThatCannotBeStoredIsRolledBackWithItsCursor) {
  sync_.put_record(session_.user_id, "goals", "g1", Json{{"title", "a"}});
  sync_.put_record(session_.user_id, "boards", "b1", Json{{"title", "b"}});
  exec(store(), R"(CREATE TRIGGER refuse BEFORE INSERT ON entities WHEN NEW.entity_type = 'boards'
                   BEGIN SELECT RAISE(ABORT, 'disk full'); END;)");
  auto r = run();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error.code(), std::string(kSyncStoreErrorCode));
  EXPECT_EQ(get_sync_cursor(store()).value(), 0);
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "0");  // the goal went back too

  exec(store(), "DROP TRIGGER refuse;");
  r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "2");
  EXPECT_EQ(get_sync_cursor(store()).value(), 2);
}

TEST_F(SyncRunTest, PulledEchoKeepsAnEditMadeDuringTheRun) {
  queue_items(store(), 1);
  // The user edits the item after the push was answered and before the pull is.
  fake_.on("GET", "/v1/sync/pull", [&](const test::RecordedRequest& req) {
    EXPECT_TRUE(save_planner_item(store(), "item-0", sample_item("item-0", "edited meanwhile"), 1, true));
    fake_.on("GET", "/v1/sync/pull", {});
    return *sync_.answer(req);
  });
  auto r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(load_planner_items(store())->at(0).title, "edited meanwhile");
  EXPECT_EQ(pending(store()), 1);

  // The edit goes out next (rebased on the acknowledged version) and is accepted.
  r = run();
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->counts.accepted, 1u);
  EXPECT_EQ(sync_.record(session_.user_id, "planner_items", "item-0")->payload["title"], "edited meanwhile");
  EXPECT_EQ(load_planner_items(store())->at(0).title, "edited meanwhile");
}

TEST_F(SyncRunTest, PageAnsweredAfterTheBumpIsNotApplied) {
  auto counter = std::make_shared<SessionGeneration>();
  const SessionGuard guard = SessionGuard::starting_now(counter);
  FakeAnswer held = FakeAnswer::json(
      200, pull_body("7", false,
                     R"([{"entityType":"goals","entityId":"g1","version":1,"serverSeq":7,"deletedAt":null,
                          "payload":{"title":"old account"},"originDeviceId":null,"updatedAt":1}])"));
  held.hold = true;
  fake_.script("GET", "/v1/sync/pull", held);

  std::optional<SyncResult> result;
  std::thread runner([&] { result = run(false, guard); });
  ASSERT_TRUE(fake_.wait_for_requests(1));
  counter->bump();
  ASSERT_TRUE(reset_local_data(store()));
  fake_.release();
  runner.join();

  ASSERT_TRUE(result && !*result);
  EXPECT_EQ(result->error().error.code(), std::string(kSyncSessionChangedCode));
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "0");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM sync_versions"), "0");
  EXPECT_EQ(get_sync_cursor(store()).value(), 0);
}

TEST_F(SyncRunTest, RefreshAnsweredAfterTheBumpWritesNoSessionAndNoRecord) {
  auto counter = std::make_shared<SessionGeneration>();
  const SessionGuard guard = SessionGuard::starting_now(counter);
  sync_.put_record(session_.user_id, "goals", "g1", Json{{"title", "old account"}});
  sync_.expire_access_token(session_.user_id);
  // The refresh answer waits until the test lets it go; meanwhile the user signs out.
  FakeAnswer held = FakeAnswer::json(
      200, R"({"accessToken":"new-a","refreshToken":"new-r","sessionId":null,"user":{"id":"user-1"}})");
  held.hold = true;
  fake_.script("POST", "/v1/auth/refresh", held);

  std::optional<SyncResult> result;
  std::thread runner([&] { result = run(false, guard); });
  ASSERT_TRUE(fake_.wait_for_requests(2));  // the refused pull, then the refresh
  counter->bump();
  ASSERT_TRUE(reset_local_data(store()));
  fake_.release();
  runner.join();

  ASSERT_TRUE(result && !*result);
  EXPECT_TRUE(written_sessions_.empty());
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM entities"), "0");
  EXPECT_EQ(get_sync_cursor(store()).value(), 0);
  EXPECT_TRUE(fake_.requests_to("GET", "/v1/sync/pull").size() == 1u);
}

TEST_F(SyncRunTest, TwoDevicesOfOneAccountConverge) {
  TempDir other_dir;
  auto other = open_store(other_dir.path() / "velto.db").value();
  ASSERT_NE(get_or_create_device_id(store()).value(), get_or_create_device_id(other).value());

  // A makes three items; B takes them.
  queue_items(store(), 3);
  ASSERT_TRUE(run_on(store()));
  ASSERT_TRUE(run_on(other));
  ASSERT_EQ(load_planner_items(other)->size(), 3u);

  // Both edit item-0 (B first), B deletes item-1, A adds a goal.
  ASSERT_TRUE(save_planner_item(other, "item-0", sample_item("item-0", "B's title"), 1, true));
  ASSERT_TRUE(delete_entity(other, "planner_items", "item-1", deletion_marker("item-1"), true, std::nullopt));
  ASSERT_TRUE(save_planner_item(store(), "item-0", sample_item("item-0", "A's title"), 1, true));
  Goal goal;
  goal.id = "goal-1";
  goal.title = "Read more";
  ASSERT_TRUE(save_goal(store(), goal.id, goal, 1, true));

  auto b = run_on(other);
  ASSERT_TRUE(b) << error_text(b);
  auto a = run_on(store());
  ASSERT_TRUE(a) << error_text(a);
  EXPECT_EQ(a->counts.conflicts, 1u);  // A's edit lost to B's, which reached the service first
  ASSERT_TRUE(run_on(other));

  for (const LocalStore* s : {&store(), static_cast<const LocalStore*>(&other)}) {
    EXPECT_EQ(pending(*s), 0);
    auto items = load_planner_items(*s).value();
    std::map<std::string, std::string> titles;
    for (const auto& i : items) titles[i.id] = i.title;
    EXPECT_EQ(titles, (std::map<std::string, std::string>{{"item-0", "B's title"}, {"item-2", "t2"}}));
    EXPECT_EQ(load_goals(*s)->size(), 1u);
  }
  EXPECT_EQ(query(store(), "SELECT entity_type, entity_id, version FROM sync_versions ORDER BY 1, 2"),
            query(other, "SELECT entity_type, entity_id, version FROM sync_versions ORDER BY 1, 2"));
}

}  // namespace
}  // namespace velto
