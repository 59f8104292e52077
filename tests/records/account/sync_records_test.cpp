/*
 * Tests the readers for the sync service's answers: the pull page, the push result and the
 * schedule response, each read from a parsed JSON value or from body text, and the sync cursor
 * parser. Each record may come as a keyed object or as a positional array, and each test compares
 * the whole error message, which names what was found and what was expected. The body-text readers
 * refuse a record key given twice, while a payload's own repeated keys keep their last value.
 * Payloads are kept as JSON values in the order the service sent.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "answer_test_util.hpp"
#include "records/sync_records.hpp"

namespace velto {
namespace {

using test::error_of;
using test::json;

// Builds one change object that holds every required member. The text in extra_members goes right
// after updatedAt, so it must start with a comma: change(R"(,"deletedAt":0)") ends in
// ,"updatedAt":5,"deletedAt":0}. The payload text is spliced in without checks and defaults to a
// small object.
std::string change(std::string_view extra_members, std::string_view payload = R"({"id":"i1"})") {
  return R"({"entityType":"planner_items","entityId":"i1","version":3,"serverSeq":10,"payload":)" + std::string(payload) +
         R"(,"updatedAt":5)" + std::string(extra_members) + "}";
}

// Every member of the three answers has a default, so an empty object must read equal to a
// default-built record. The schedule's theme style then falls back to Playful and its use case
// stays empty.
TEST(SyncAnswers, EmptyObjectsTakeEveryDefault) {
  auto pull = sync_pull_response_from_value(json("{}"));
  auto push = sync_push_response_from_value(json("{}"));
  auto schedule = schedule_response_from_value(json("{}"));
  ASSERT_TRUE(pull && push && schedule);
  EXPECT_EQ(*pull, SyncPullResponse{});
  EXPECT_EQ(*push, SyncPushResponse{});
  EXPECT_EQ(*schedule, ScheduleResponse{});
  EXPECT_EQ(schedule->theme_style, ThemeStyle::Playful);
  EXPECT_FALSE(schedule->use_case);
}

// The first change has deletedAt 0, and it still counts as a deletion because the member is
// present. The second has deletedAt null, which reads as no deletion. The third is written inline
// with a null payload. nextCursor stays the text "-12" and is not turned into a number here.
TEST(SyncAnswers, PullPageReadsChangesInOrderWithPayloadAsGiven) {
  auto pull = sync_pull_response_from_value(json(
      "{\"changes\":[" + change(R"(,"deletedAt":0)") + "," + change(R"(,"deletedAt":null,"originDeviceId":"win-x")") +
      R"(,{"entityType":"x","entityId":"y","version":1,"serverSeq":2,"payload":null,"updatedAt":3}],"nextCursor":"-12","hasMore":true})"));
  ASSERT_TRUE(pull) << pull.error().text();
  ASSERT_EQ(pull->changes.size(), 3u);
  EXPECT_TRUE(pull->changes[0].is_deletion());
  EXPECT_EQ(pull->changes[0].deleted_at, 0);
  EXPECT_FALSE(pull->changes[1].is_deletion());
  EXPECT_EQ(pull->changes[1].origin_device_id, "win-x");
  EXPECT_TRUE(pull->changes[2].payload.is_null());
  EXPECT_FALSE(pull->changes[2].is_deletion());
  EXPECT_EQ(pull->next_cursor, "-12");
  EXPECT_TRUE(pull->has_more);

  // The payload keeps its members in the service's order.
  auto ordered = sync_change_item_from_value(json("[" + change("", R"({"z":1,"a":2})") + "]"));
  // sync_change_item_from_value reads a list of changes, so the single change is wrapped in
  // brackets and read back with at(0).
  ASSERT_TRUE(ordered) << ordered.error().text();
  EXPECT_EQ(json_compact_text(ordered->at(0).payload), R"({"z":1,"a":2})");
}

// A null is refused even for members that have defaults, so null does not stand for an absent
// member. Keys are matched by exact case, so "EntityId" leaves entityId missing. A float is
// refused for an integer member even when it is whole: 1e3 is reported as `1000.0`. 2^63 is one
// past the i64 maximum. Positional arrays must hold 8 elements: 7 is too short and 9 too long. A
// top-level string or boolean is refused as a whole.
TEST(SyncAnswers, PullPageFailures) {
  struct Case {
    std::string json;
    std::string message;
  };
  const std::string body_start = R"({"changes":[)";
  const std::vector<Case> cases = {
      {R"({"changes":null})", "invalid type: null, expected a sequence"},
      {R"({"nextCursor":42})", "invalid type: integer `42`, expected a string"},
      {R"({"nextCursor":null})", "invalid type: null, expected a string"},
      {R"({"hasMore":"true"})", "invalid type: string \"true\", expected a boolean"},
      {body_start + R"({"entityType":"t","entityId":"i","version":1,"serverSeq":1,"updatedAt":1}]})",
       "missing field `payload`"},
      {body_start + R"({"entityType":"t","EntityId":"i","version":1,"serverSeq":1,"payload":1,"updatedAt":1}]})",
       "missing field `entityId`"},
      {body_start + R"({"payload":1}]})", "missing field `entityType`"},
      {body_start + R"({"entityType":"t","entityId":"i","version":3.0,"serverSeq":1,"payload":1,"updatedAt":1}]})",
       "invalid type: floating point `3.0`, expected i64"},
      {body_start + R"({"entityType":"t","entityId":"i","version":"3","serverSeq":1,"payload":1,"updatedAt":1}]})",
       "invalid type: string \"3\", expected i64"},
      {body_start + R"({"entityType":"t","entityId":"i","version":9223372036854775808,"serverSeq":1,"payload":1,"updatedAt":1}]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {body_start + R"({"entityType":"t","entityId":"i","version":1,"serverSeq":1,"payload":1,"updatedAt":1,"deletedAt":1e3}]})",
       "invalid type: floating point `1000.0`, expected i64"},
      {body_start + R"({"entityType":"t","entityId":"i","version":1,"serverSeq":1,"payload":1,"updatedAt":1,"originDeviceId":7}]})",
       "invalid type: integer `7`, expected a string"},
      {body_start + R"(["t","i",1,2,null,{},null]]})", "invalid length 7, expected struct SyncChangeItem with 8 elements"},
      {body_start + R"(["t","i",1,2,null,{},null,4,5]]})", "invalid length 9, expected fewer elements in array"},
      {R"("changes")", "invalid type: string \"changes\", expected struct SyncPullResponse"},
      {R"(true)", "invalid type: boolean `true`, expected struct SyncPullResponse"},
  };
  for (const auto& c : cases) {
    // Attaches the input text to any failure, so a failing case in the loop can be told apart from
    // the others.
    SCOPED_TRACE(c.json);
    EXPECT_EQ(error_of(sync_pull_response_from_value(json(c.json))), c.message);
  }
}

// In the positional form the elements are entityType, entityId, version, serverSeq, then four
// more, with updatedAt last (4 here). The two nulls leave the change neither a deletion nor tied
// to an origin device, and the object at index 5 becomes the payload.
TEST(SyncAnswers, ChangeInArrayFormNeedsAllEightElements) {
  auto items = sync_change_item_from_value(json(R"([["t","i",1,2,null,{"a":1},null,4]])"));
  ASSERT_TRUE(items) << items.error().text();
  const SyncChangeItem& c = items->at(0);
  EXPECT_FALSE(c.is_deletion());
  EXPECT_FALSE(c.origin_device_id);
  EXPECT_EQ(c.updated_at, 4);
  EXPECT_EQ(c.payload, json(R"({"a":1})"));
}

TEST(SyncAnswers, PushResultMembersAndFailures) {
  auto push = sync_push_response_from_value(json(
      R"({"accepted":[{"opId":"o1","entityId":"e1","newVersion":4,"serverSeq":9},["o2","e2",5,10]],)"
      R"("conflicts":[{"opId":"o3","entityType":"goals","entityId":"g","serverVersion":7,"serverPayload":null}],"serverCursor":"99"})"));
  ASSERT_TRUE(push) << push.error().text();
  ASSERT_EQ(push->accepted.size(), 2u);
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(push->accepted[0], (SyncAcceptedOp{"o1", "e1", 4, 9}));
  // The array form lists newVersion before serverSeq.
  EXPECT_EQ(push->accepted[1], (SyncAcceptedOp{"o2", "e2", 5, 10}));
  ASSERT_EQ(push->conflicts.size(), 1u);
  EXPECT_TRUE(push->conflicts[0].server_payload.is_null());
  EXPECT_EQ(push->server_cursor, "99");

  // The whole push result may also come as an array of accepted, conflicts and serverCursor, in
  // that order. Two empty lists and "c" give cursor "c".
  auto as_array = sync_push_response_from_value(json(R"([[],[],"c"])"));
  ASSERT_TRUE(as_array);
  EXPECT_EQ(as_array->server_cursor, "c");

  struct Case {
    std::string json;
    std::string message;
  };
  // Each member of an accepted or conflict entry is required. The third case shows that a fault in
  // a later list element fails the whole answer even when earlier elements are good. Positional
  // entries need 4 (accepted) or 5 (conflict) elements.
  const std::vector<Case> cases = {
      {R"({"accepted":[{"opId":"o","entityId":"e","newVersion":1}]})", "missing field `serverSeq`"},
      {R"({"accepted":[{"opId":"o"}]})", "missing field `entityId`"},
      {R"({"accepted":[{"opId":"o","entityId":"e","newVersion":1,"serverSeq":1},{"opId":"p","entityId":"e","serverSeq":2}]})",
       "missing field `newVersion`"},
      {R"({"accepted":[["o","e",1]]})", "invalid length 3, expected struct SyncAcceptedOp with 4 elements"},
      {R"({"conflicts":[{"opId":"o","entityType":"t","entityId":"e","serverVersion":1}]})",
       "missing field `serverPayload`"},
      {R"({"conflicts":[["o","t","e",1]]})", "invalid length 4, expected struct SyncConflictOp with 5 elements"},
      {R"({"accepted":{}})", "invalid type: map, expected a sequence"},
      {R"([[],[],"c",1])", "invalid length 4, expected fewer elements in array"},
      {R"(null)", "invalid type: null, expected struct SyncPushResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(error_of(sync_push_response_from_value(json(c.json))), c.message);
  }
}

// The block is in positional form and stops before a color, so color_token takes its default
// "mint". A null useCase reads as no use case, but a null themeStyle is refused. Variant spellings
// must match exactly, so "WORK" fails. A schedule given as an array takes its first element as the
// use case.
TEST(SyncAnswers, ScheduleReadsBlocksAndRefusesBadStyle) {
  auto schedule = schedule_response_from_value(json(
      R"({"useCase":null,"themeStyle":"classic","onboardingCompleted":true,"dailyBlocks":[["b","t","study",false,[1],0,60]]})"));
  ASSERT_TRUE(schedule) << schedule.error().text();
  EXPECT_FALSE(schedule->use_case);
  EXPECT_EQ(schedule->theme_style, ThemeStyle::Classic);
  ASSERT_EQ(schedule->daily_blocks.size(), 1u);
  EXPECT_EQ(schedule->daily_blocks[0].color_token, "mint");

  EXPECT_EQ(error_of(schedule_response_from_value(json(R"({"themeStyle":null})"))),
            "invalid type: null, expected string or map");
  EXPECT_EQ(error_of(schedule_response_from_value(json(R"({"useCase":"WORK"})"))),
            "unknown variant `WORK`, expected one of `work`, `study`, `both`, `general_goals`");
  EXPECT_EQ(error_of(schedule_response_from_value(json(R"({"dailyBlocks":[{"id":"b"}]})"))), "missing field `title`");
  auto use_case_object = schedule_response_from_value(json(R"(["study"])"));
  ASSERT_TRUE(use_case_object);
  EXPECT_EQ(use_case_object->use_case, UseCase::Study);
}

// Each list reader refuses a null, an object, a string or a number. An empty array gives an empty
// list, not an error.
TEST(SyncAnswers, ListReadersRefuseNonArrays) {
  for (std::string_view text : {"null", "{}", "\"x\"", "1"}) {
    EXPECT_FALSE(sync_change_item_from_value(json(text))) << text;
    EXPECT_FALSE(sync_accepted_op_from_value(json(text))) << text;
    EXPECT_FALSE(sync_conflict_op_from_value(json(text))) << text;
  }
  EXPECT_TRUE(sync_accepted_op_from_value(json("[]")).value().empty());
}

// Repeated keys: a record key given twice fails the answer; a payload keeps its last value.
TEST(SyncAnswers, BodyTextRefusesRepeatedRecordKeysOnly) {
  // The duplicate check applies to record keys at any depth, such as entityId inside a change.
  // Inside a payload the later value wins and keeps the first key's place, so title "b" comes
  // before n. The same holds for a conflict's serverPayload.
  EXPECT_EQ(error_of(sync_pull_response_from_text(R"({"hasMore":true,"hasMore":false})")), "duplicate field `hasMore`");
  EXPECT_EQ(error_of(sync_pull_response_from_text(
                R"({"changes":[{"entityType":"t","entityId":"i","entityId":"j","version":1,"serverSeq":1,"payload":1,"updatedAt":1}]})")),
            "duplicate field `entityId`");
  auto pull = sync_pull_response_from_text(
      R"({"changes":[{"entityType":"t","entityId":"i","version":1,"serverSeq":1,"payload":{"title":"a","n":0,"title":"b"},"updatedAt":1}]})");
  ASSERT_TRUE(pull) << pull.error().text();
  EXPECT_EQ(json_compact_text(pull->changes.at(0).payload), R"({"title":"b","n":0})");

  auto conflict = sync_push_response_from_text(
      R"({"conflicts":[{"opId":"o","entityType":"t","entityId":"e","serverVersion":1,"serverPayload":{"k":[1],"k":[2]}}]})");
  ASSERT_TRUE(conflict) << conflict.error().text();
  EXPECT_EQ(conflict->conflicts.at(0).server_payload, json(R"({"k":[2]})"));
}

// A payload may nest as deep as any parsed value (128 levels in the whole body).
TEST(SyncAnswers, BodyTextNestingLimit) {
  // The body object, the changes array and the change object take 3 levels before the payload
  // starts. 125 payload levels therefore reach the 128-level limit exactly, and 126 goes over it.
  auto body = [](int payload_levels) {
    return R"({"changes":[{"entityType":"t","entityId":"i","version":1,"serverSeq":1,"updatedAt":1,"payload":)" +
           test::nested_arrays(payload_levels) + "}]}";
  };
  auto deepest = sync_pull_response_from_text(body(125));  // 3 levels above the payload
  ASSERT_TRUE(deepest) << deepest.error().text();
  EXPECT_EQ(error_of(sync_pull_response_from_text(body(126))), "invalid type: null, expected struct SyncPullResponse");
}

// A cursor must be decimal digits with at most one leading sign. Leading zeros are allowed and the
// full int64 range is accepted. Anything outside that range, any whitespace, fraction, exponent,
// hex prefix or digits outside ASCII gives no value, as does an empty string or a lone sign.
TEST(SyncCursor, ParsesDecimalTextOnly) {
  struct Case {
    std::string_view text;
    std::optional<int64_t> value;
  };
  const std::vector<Case> cases = {
      {"0", 0},
      {"42", 42},
      {"+7", 7},
      {"-12", -12},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"--1", std::nullopt},
      {"۱۲", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_sync_cursor(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace velto
