/*
 * Checks the readers that turn parsed JSON values, or raw body text, into assistant status and
 * chat answers, actions, suggestions and slot candidates. Records are read from objects with
 * camelCase keys, or from positional arrays in member order. Absent members take defaults, while
 * an explicit null or a wrongly typed value fails with one exact message. Failures are compared as
 * bare messages through error_of. The text readers also refuse a repeated key inside any record
 * object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer_test_util.hpp"
#include "records/assistant_records.hpp"

namespace velto {
namespace {

using test::error_of;
using test::json;

// An absent member defaults, so both answers read from an empty object. The result equals a
// default-built record.
TEST(AssistantAnswers, EmptyObjectsTakeEveryDefault) {
  auto status = assistant_status_response_from_value(json("{}"));
  auto chat = assistant_chat_response_from_value(json("{}"));
  ASSERT_TRUE(status && chat);
  EXPECT_EQ(*status, AssistantStatusResponse{});
  EXPECT_EQ(*chat, AssistantChatResponse{});
  // The conversation id is a plain string, so a missing value reads as empty rather than absent.
  EXPECT_TRUE(chat->conversation_id.empty());
  // Both answers also read from empty arrays: every member has a default.
  EXPECT_TRUE(assistant_status_response_from_value(json("[]")));
  EXPECT_TRUE(assistant_chat_response_from_value(json("[]")));
}

// The unknown extra key is ignored, and the assistant's missing id defaults to an empty string. A
// suggestion is read with all five of its fields.
TEST(AssistantAnswers, StatusReadsIdentityAndSuggestions) {
  auto status = assistant_status_response_from_value(json(
      R"({"enabled":true,"available":true,"mode":"live","assistant":{"nameEn":"Quoli","extra":1},)"
      R"("suggestions":[{"id":"plan-week","labelFa":"ب","labelEn":"Plan","promptFa":"پ","promptEn":"Plan my week"}]})"));
  ASSERT_TRUE(status) << status.error().text();
  ASSERT_TRUE(status->assistant);
  EXPECT_EQ(status->assistant->name_en, "Quoli");
  EXPECT_EQ(status->assistant->id, "");
  ASSERT_EQ(status->suggestions.size(), 1u);
  EXPECT_EQ(status->suggestions[0].prompt_en, "Plan my week");

  // Only the nested assistant member accepts null, which reads as no assistant.
  auto no_assistant = assistant_status_response_from_value(json(R"({"assistant":null})"));
  ASSERT_TRUE(no_assistant);
  EXPECT_FALSE(no_assistant->assistant);

  // The meta reader maps null to nullopt, while an empty array yields a default meta.
  EXPECT_EQ(assistant_meta_from_value(json("null")).value(), std::nullopt);
  EXPECT_EQ(assistant_meta_from_value(json("[]")).value(), QuoliAssistantMeta{});
}

// Explicit null is refused for every defaulted member, even though leaving the member out is
// accepted. Array forms report the full member count: 5 for a suggestion, 21 for an action, 8 for
// a candidate. Numbers must be whole and fit in i32, and strings are never coerced to numbers or
// booleans. The error from the second action shows that every element is checked.
TEST(AssistantAnswers, Failures) {
  struct Case {
    std::string json;
    std::string message;
  };
  const std::vector<Case> status_cases = {
      {R"({"assistant":"Quoli"})", "invalid type: string \"Quoli\", expected struct QuoliAssistantMeta"},
      {R"({"assistant":{"nameFa":null}})", "invalid type: null, expected a string"},
      {R"({"suggestions":[{"id":"a","labelFa":"b","labelEn":"c","promptFa":"d"}]})", "missing field `promptEn`"},
      {R"({"suggestions":[{"promptEn":"x"}]})", "missing field `id`"},
      {R"({"suggestions":[["a","b","c","d"]]})", "invalid length 4, expected struct AssistantSuggestion with 5 elements"},
      {R"({"suggestions":null})", "invalid type: null, expected a sequence"},
      {R"({"enabled":null})", "invalid type: null, expected a boolean"},
      {R"(null)", "invalid type: null, expected struct AssistantStatusResponse"},
  };
  for (const auto& c : status_cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(error_of(assistant_status_response_from_value(json(c.json))), c.message);
  }
  const std::vector<Case> chat_cases = {
      {R"({"conversationId":null})", "invalid type: null, expected a string"},
      {R"({"reply":5})", "invalid type: integer `5`, expected a string"},
      {R"({"actions":[{"id":"a"}]})", "missing field `type`"},
      {R"({"actions":[{"type":"create_item"},{"title":"x"}]})", "missing field `type`"},
      {R"({"actions":[{"type":"t","reason":null}]})", "invalid type: null, expected a string"},
      {R"({"actions":[{"type":"t","startMinute":2147483648}]})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"actions":[{"type":"t","startMinute":30.5}]})", "invalid type: floating point `30.5`, expected i32"},
      {R"({"actions":[{"type":"t","durationMinutes":"60"}]})", "invalid type: string \"60\", expected i32"},
      {R"({"actions":[{"type":"t","isPinned":"yes"}]})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"actions":[{"type":"t","candidates":null}]})", "invalid type: null, expected a sequence"},
      {R"({"actions":[{"type":"t","candidates":[{"startMinute":60}]}]})", "missing field `date`"},
      {R"({"actions":[{"type":"t","candidates":[{"date":"2025-01-01","label":null}]}]})",
       "invalid type: null, expected a string"},
      {R"({"actions":[["only-id"]]})", "invalid length 1, expected struct AssistantAction with 21 elements"},
      {R"({"actions":[{"type":"t","candidates":[[]]}]})",
       "invalid length 0, expected struct AssistantSlotCandidate with 8 elements"},
      {R"("hello")", "invalid type: string \"hello\", expected struct AssistantChatResponse"},
  };
  for (const auto& c : chat_cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(error_of(assistant_chat_response_from_value(json(c.json))), c.message);
  }
}

// A positional array may be shorter than the member count when it covers the required fields. The
// two-element form works because type is second, while a one-element array fails for lacking type.
TEST(AssistantAnswers, ActionDefaultsAndHeldValues) {
  auto only_type = assistant_actions_from_value(json(R"([{"type":"create_item"}])"));
  ASSERT_TRUE(only_type);
  AssistantAction expected;
  expected.type = "create_item";
  EXPECT_EQ(only_type->at(0), expected);

  auto array_form = assistant_actions_from_value(json(R"([["a1","create_goal"]])"));
  ASSERT_TRUE(array_form);
  EXPECT_EQ(array_form->at(0).id, "a1");
  EXPECT_EQ(array_form->at(0).type, "create_goal");
  EXPECT_FALSE(array_form->at(0).title);

  // An action label given as null reads as absent. The priority holds any JSON value with its key
  // order kept, and a null priority reads as absent.
  auto held = assistant_actions_from_value(json(
      R"([{"type":"t","label":null,"title":"","priority":"high"},{"type":"t","priority":{"b":1,"a":[2]}},{"type":"t","priority":null}])"));
  ASSERT_TRUE(held) << held.error().text();
  EXPECT_FALSE(held->at(0).label);
  EXPECT_EQ(held->at(0).title, "");  // present even when empty
  EXPECT_EQ(held->at(0).priority, JsonValue("high"));
  EXPECT_EQ(json_compact_text(*held->at(1).priority), R"({"b":1,"a":[2]})");
  EXPECT_FALSE(held->at(2).priority);

  // Shows both candidate forms side by side: an object carrying only the required date, and a full
  // eight-element positional array.
  auto candidate = slot_candidate_from_value(json(R"([{"date":"2025-01-01"},["2025-01-02",540,1,2,3,4,"L","R"]])"));
  ASSERT_TRUE(candidate) << candidate.error().text();
  AssistantSlotCandidate only_date;
  only_date.date = "2025-01-01";
  EXPECT_EQ(candidate->at(0), only_date);
  EXPECT_EQ(candidate->at(1), (AssistantSlotCandidate{"2025-01-02", 540, 1, 2, 3, 4, "L", "R"}));
}

// Each list reader needs an array, so null, objects, strings and booleans all fail. The meta
// reader also refuses a number.
TEST(AssistantAnswers, ListReadersRefuseNonArrays) {
  for (std::string_view text : {"null", "{}", "\"x\"", "true"}) {
    EXPECT_FALSE(assistant_suggestion_from_value(json(text))) << text;
    EXPECT_FALSE(assistant_actions_from_value(json(text))) << text;
    EXPECT_FALSE(slot_candidate_from_value(json(text))) << text;
  }
  EXPECT_FALSE(assistant_meta_from_value(json("7")));
}

// Repeated keys are refused in record objects at any depth. Inside the free-form priority value,
// the last repeated key wins instead.
TEST(AssistantAnswers, BodyTextRefusesRepeatedRecordKeysOnly) {
  EXPECT_EQ(error_of(assistant_chat_response_from_text(R"({"reply":"a","reply":"b"})")), "duplicate field `reply`");
  EXPECT_EQ(error_of(assistant_chat_response_from_text(R"({"actions":[{"type":"a","candidates":[{"date":"d","date":"e"}]}]})")),
            "duplicate field `date`");
  EXPECT_EQ(error_of(assistant_status_response_from_text(R"({"assistant":{"mascot":"owl","mascot":"cat"}})")),
            "duplicate field `mascot`");
  auto chat = assistant_chat_response_from_text(R"({"reply":"hi","actions":[{"type":"t","priority":{"p":1,"p":2}}]})");
  ASSERT_TRUE(chat) << chat.error().text();
  EXPECT_EQ(chat->actions.at(0).priority, json(R"({"p":2})"));
  // Empty body text reads as null, so it fails the same way as a null value.
  EXPECT_EQ(error_of(assistant_chat_response_from_text("")), "invalid type: null, expected struct AssistantChatResponse");
}

}  // namespace
}  // namespace velto
