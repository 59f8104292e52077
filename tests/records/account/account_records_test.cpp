/*
 * Tests the readers and the writer for account records: the user, its linked sign-in methods,
 * stored credentials, and the sign-in, one-time-code, profile and session-list answers. Readers
 * from a parsed value accept an object by key or an array by position. Readers from text must give
 * the same records and messages, but also refuse repeated keys, invalid UTF-8 and trailing
 * characters, and the user reader limits nesting. Answer text that is not one JSON value reads as
 * null, and its errors carry no position, while stored credentials read from bytes keep one.
 * error_of gives a result's bare message, and json parses test text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer_test_util.hpp"
#include "records/account_records.hpp"

namespace velto {
namespace {

using test::error_of;
using test::json;

// A complete daily block in object form, pasted into larger JSON wherever a valid block must
// appear.
constexpr std::string_view kBlock =
    R"({"id":"b1","title":"Work","kind":"fixed_work","isFixed":true,"weekdays":[1,2],"startMinute":540,"endMinute":1020})";

// Every member is set away from its default, with a quote and a tab in the display name and a
// negative created_at, so a round trip that lost any member would show it.
VeltoUser full_user() {
  VeltoUser u;
  u.id = "u-1";
  u.phone = "+989121234567";
  u.email = std::nullopt;
  u.display_name = "سارا \"S\"\t";
  u.avatar_url = "https://x.invalid/a.png";
  u.role = "admin";
  u.locale = "de";
  u.use_case = UseCase::GeneralGoals;
  u.theme_style = ThemeStyle::Classic;
  u.onboarding_completed = true;
  DailyTimeBlock b;
  b.id = "b1";
  b.title = "Work";
  b.kind = BlockKind::FixedWork;
  b.is_fixed = true;
  b.weekdays = {1, 2, 9};
  b.start_minute = 540;
  b.end_minute = 1020;
  b.goal_id = "g1";
  u.daily_blocks = {b};
  u.linked_methods = {true, false, true};
  u.created_at = -5;
  return u;
}

// Both readers must accept the same JSON and give the same record.
TEST(VeltoUserReaders, GiveEqualRecordsForTheSameJson) {
  // Covers object and array forms, null optionals, unknown nested members and both ends of the
  // 64-bit createdAt range. It also has a key "Id" that differs from "id" only in case and is
  // skipped as unknown.
  const std::vector<std::string> inputs = {
      R"({"id":"u"})",
      R"(["u"])",
      R"({"id":"u","phone":null,"displayName":null,"useCase":null,"extra":{"deep":[1,2,{"x":null}]}})",
      R"({"id":"u","locale":"en","role":"coach","themeStyle":"pinterest","useCase":{"both":null}})",
      R"({"createdAt":9223372036854775807,"id":"u","linkedMethods":[],"dailyBlocks":[)" + std::string(kBlock) + "]}",
      R"(["u",null,"e@x",null,null,"user","fa","work","classic",true,[],{"google":true},-9223372036854775808])",
      R"({"Id":"skipped","id":"u","onboardingCompleted":false})",
  };
  for (const auto& text : inputs) {
    SCOPED_TRACE(text);
    auto from_value = velto_user_from_value(json(text));
    auto from_text = velto_user_from_text(text);
    ASSERT_TRUE(from_value.has_value()) << from_value.error().text();
    ASSERT_TRUE(from_text.has_value()) << from_text.error().text();
    // Whole records are compared, so a difference in any member fails the case.
    EXPECT_EQ(*from_value, *from_text);
  }
}

// Compared with a default-built VeltoUser, so the reader's defaults must match the struct's: role
// user, locale fa, theme playful, created_at 0.
TEST(VeltoUserReaders, OnlyIdTakesEveryDefault) {
  auto user = velto_user_from_value(json(R"({"id":"u"})"));
  ASSERT_TRUE(user);
  VeltoUser expected;
  expected.id = "u";
  EXPECT_EQ(*user, expected);
  EXPECT_EQ(user->role, "user");
  EXPECT_EQ(user->locale, "fa");
  EXPECT_EQ(user->theme_style, ThemeStyle::Playful);
  EXPECT_FALSE(user->use_case || user->phone || user->email || user->display_name || user->avatar_url);
  EXPECT_EQ(user->linked_methods, LinkedMethods{});
  EXPECT_TRUE(user->daily_blocks.empty());
  EXPECT_EQ(user->created_at, 0);
}

// The same failures from both readers, with the same message except where stored text
// names what it found differently (an enumeration given as null is not a value there).
TEST(VeltoUserReaders, FailAlikeOnBadMembers) {
  struct Case {
    std::string json;
    std::string message;
    // Left empty when the text reader gives the same message as the value reader.
    std::string text_message = "";  // when the text reader words it differently
  };
  // "ID" is not "id", so it fails as missing. Array cases check each place as well as the length,
  // e.g. [1] fails because the id place wants a string.
  const std::vector<Case> cases = {
      {R"({"phone":"1"})", "missing field `id`"},
      {R"({"ID":"u"})", "missing field `id`"},
      {R"({"id":"u","role":null})", "invalid type: null, expected a string"},
      {R"({"id":"u","themeStyle":null})", "invalid type: null, expected string or map", "expected value"},
      {R"({"id":"u","themeStyle":"Classic"})",
       "unknown variant `Classic`, expected one of `playful`, `pinterest`, `classic`"},
      {R"({"id":"u","useCase":"gym"})",
       "unknown variant `gym`, expected one of `work`, `study`, `both`, `general_goals`"},
      {R"({"id":"u","createdAt":1.0})", "invalid type: floating point `1.0`, expected i64"},
      {R"({"id":"u","createdAt":"5"})", "invalid type: string \"5\", expected i64"},
      {R"({"id":"u","onboardingCompleted":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"id":"u","linkedMethods":{"phone":null}})", "invalid type: null, expected a boolean"},
      {R"({"id":"u","linkedMethods":null})", "invalid type: null, expected struct LinkedMethods"},
      {R"({"id":"u","dailyBlocks":null})", "invalid type: null, expected a sequence"},
      {R"({"id":"u","dailyBlocks":[)" + std::string(kBlock) + R"(,{"id":"b2"}]})", "missing field `title`"},
      {R"([])", "invalid length 0, expected struct VeltoUser with 13 elements"},
      {R"("u")", "invalid type: string \"u\", expected struct VeltoUser"},
      {R"(null)", "invalid type: null, expected struct VeltoUser"},
      {R"([1])", "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(error_of(velto_user_from_value(json(c.json))), c.message);
    EXPECT_EQ(error_of(velto_user_from_text(c.json)), c.text_message.empty() ? c.message : c.text_message);
  }
}

// The visitor gives each key's place in the array form, 0 for id up to 12 for createdAt. Matching
// is exact, so "Id", "created_at" and the empty key give nullopt.
TEST(VeltoUserReaders, KeyTableCoversTheThirteenKeysExactly) {
  const std::vector<std::string_view> keys = {"id",        "phone",      "email",      "displayName", "avatarUrl",
                                              "role",      "locale",     "useCase",    "themeStyle",
                                              "onboardingCompleted", "dailyBlocks", "linkedMethods", "createdAt"};
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(velto_user_field_visitor(keys[i]), i) << keys[i];
  EXPECT_EQ(velto_user_field_visitor("Id"), std::nullopt);
  EXPECT_EQ(velto_user_field_visitor("created_at"), std::nullopt);
  EXPECT_EQ(velto_user_field_visitor(""), std::nullopt);
}

TEST(VeltoUserFromText, RefusesWhatStoredTextMayNotHold) {
  // A repeated key is refused on stored text (a parsed value keeps the last one instead).
  auto dup = velto_user_from_text(R"({"id":"a","id":"b"})");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().message, "duplicate field `id`");
  // Stored-text errors carry a position; the answer-text errors tested below carry none.
  EXPECT_TRUE(dup.error().position.has_value());
  auto from_value = velto_user_from_value(json(R"({"id":"a","id":"b"})"));
  ASSERT_TRUE(from_value);
  EXPECT_EQ(from_value->id, "b");

  EXPECT_FALSE(velto_user_from_text("{\"id\":\"\xC3\x28\"}"));   // invalid UTF-8
  EXPECT_FALSE(velto_user_from_text(R"({"id":"u"} x)"));          // trailing characters
  EXPECT_TRUE(velto_user_from_text(" \t\r\n{\"id\":\"u\"}\n "));  // white space around it
  // 127 levels, the user's object included, read; the 128th fails.
  EXPECT_TRUE(velto_user_from_text(R"({"id":"u","x":)" + test::nested_arrays(126) + "}"));
  // nested_arrays(127) inside the user's object makes 128 levels, one past the 127 that still
  // read.
  EXPECT_FALSE(velto_user_from_text(R"({"id":"u","x":)" + test::nested_arrays(127) + "}"));
}

// An empty object or array gives all false. A short array fills the missing places with false, and
// four elements, one more than the three members, fail.
TEST(LinkedMethodsReaders, EmptyFormsReadAsAllFalse) {
  for (std::string_view text : {"{}", "[]"}) {
    auto v = linked_methods_from_value(json(text));
    auto t = linked_methods_from_text(text);
    ASSERT_TRUE(v && t);
    EXPECT_EQ(*v, LinkedMethods{});
    EXPECT_EQ(*t, LinkedMethods{});
  }
  auto partial = linked_methods_from_text(R"([true,false])");
  ASSERT_TRUE(partial);
  EXPECT_EQ(*partial, (LinkedMethods{true, false, false}));
  // The value reader names the length; the text reader is only required to fail.
  EXPECT_EQ(error_of(linked_methods_from_value(json("[true,false,true,false]"))),
            "invalid length 4, expected fewer elements in array");
  EXPECT_FALSE(linked_methods_from_text("[true,false,true,false]"));
}

// Run without and with a session id, since an absent one is written as null. The tokens hold a
// quote and a backslash so that escaping is exercised.
TEST(StoredCredentials, RoundTripsWithAndWithoutSessionId) {
  for (std::optional<std::string> session : {std::optional<std::string>{}, std::optional<std::string>{"s-1"}}) {
    StoredCredentials creds{"acc\"ess", "ref\\resh", session, full_user()};
    const std::string text = stored_credentials_to_text(creds);
    // The writer's text goes through the stricter stored-text reader, so the writer must produce
    // text that this reader accepts.
    auto back = stored_credentials_from_bytes(text);
    ASSERT_TRUE(back) << back.error().text() << "\n" << text;
    EXPECT_EQ(*back, creds);
  }
}

// Keys come in member order with no spaces, absent optionals are written as null and defaults are
// written out. Non-ASCII text is kept as is, and the newline is escaped as \n.
TEST(StoredCredentials, WritesCompactTextInMemberOrder) {
  VeltoUser user;
  user.id = "u";
  user.display_name = "نام\n";
  StoredCredentials creds{"a", "r", std::nullopt, user};
  EXPECT_EQ(stored_credentials_to_text(creds),
            R"({"accessToken":"a","refreshToken":"r","sessionId":null,"user":{"id":"u","phone":null,"email":null,)"
            R"("displayName":"نام\n","avatarUrl":null,"role":"user","locale":"fa","useCase":null,)"
            R"("themeStyle":"playful","onboardingCompleted":false,"dailyBlocks":[],)"
            R"("linkedMethods":{"phone":false,"emailPassword":false,"google":false},"createdAt":0}})");
}

// Every failure must carry a position; an empty message skips only the message check, as for the
// empty text and the extra closing brace.
TEST(StoredCredentials, ReaderRefusesIncompleteOrDamagedSessions) {
  struct Case {
    std::string text;
    bool reads;
    std::string message;  // bare message when it fails
  };
  // In the array form sessionId is the third place and may be null, so a map there fails as not a
  // string, and three places are one short of four.
  const std::vector<Case> cases = {
      {R"({"accessToken":"a","refreshToken":"r","user":{"id":"u"}})", true, ""},
      {R"(["a","r",null,{"id":"u"}])", true, ""},
      {R"(["a","r",{"id":"u"}])", false, "invalid type: map, expected a string"},
      {R"(["a","r",null])", false, "invalid length 3, expected struct StoredCredentials with 4 elements"},
      {R"({"accessToken":"a","refreshToken":"r","sessionId":null})", false, "missing field `user`"},
      {R"({"refreshToken":"r","user":{"id":"u"}})", false, "missing field `accessToken`"},
      {R"({"accessToken":"a","refreshToken":"r","user":{"id":"u","themeStyle":"neon"}})", false,
       "unknown variant `neon`, expected one of `playful`, `pinterest`, `classic`"},
      {R"({"accessToken":"a","accessToken":"b","refreshToken":"r","user":{"id":"u"}})", false,
       "duplicate field `accessToken`"},
      {R"({"accessToken":"a","refreshToken":"r","user":{"id":"u","id":"v"}})", false, "duplicate field `id`"},
      {"", false, ""},
      {R"({"accessToken":"a","refreshToken":"r","user":{"id":"u"}}})", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = stored_credentials_from_bytes(c.text);
    EXPECT_EQ(r.has_value(), c.reads);
    if (!r) {
      EXPECT_TRUE(r.error().position.has_value());
      if (!c.message.empty()) {
        EXPECT_EQ(r.error().message, c.message);
      }
    }
  }
}

// The expiry and the new-user flag are dropped; the tokens, session id and user are kept.
TEST(StoredCredentials, ComesFromTheSignInAnswer) {
  AuthSessionResponse answer{"a", "r", "s", 3600, full_user(), true};
  EXPECT_EQ(stored_credentials_from_auth(answer), (StoredCredentials{"a", "r", "s", full_user()}));
}

// A missing expiresInSec reads as 0, isNewUser as false and sessionId as absent.
TEST(SignInAnswers, ReadDefaultsAndRequiredMembers) {
  auto auth = auth_session_response_from_value(json(R"({"accessToken":"a","refreshToken":"r","user":{"id":"u"}})"));
  ASSERT_TRUE(auth);
  EXPECT_EQ(auth->expires_in_sec, 0);
  EXPECT_FALSE(auth->is_new_user);
  EXPECT_FALSE(auth->session_id);

  // In the array form expiresInSec is the fourth place, so 60 is read from there.
  auto auth_array = auth_session_response_from_value(json(R"(["a","r",null,60,{"id":"u"}])"));
  ASSERT_TRUE(auth_array);
  EXPECT_EQ(auth_array->expires_in_sec, 60);

  // ok, phone and expiresInSec are required; the last two members default to absent.
  auto otp = otp_request_response_from_value(json(R"({"ok":true,"phone":"+98","expiresInSec":120})"));
  ASSERT_TRUE(otp);
  EXPECT_EQ(*otp, (OtpRequestResponse{true, "+98", 120, std::nullopt, std::nullopt}));

  struct Case {
    std::string name;
    std::string message;
  };
  // A null expiresInSec fails even though a missing one defaults to 0.
  const std::vector<Case> auth_cases = {
      {R"({"accessToken":"a","user":{"id":"u"}})", "missing field `refreshToken`"},
      {R"({"accessToken":"a","refreshToken":"r"})", "missing field `user`"},
      {R"({"accessToken":"a","refreshToken":"r","user":{"id":"u","role":null}})",
       "invalid type: null, expected a string"},
      {R"({"accessToken":"a","refreshToken":"r","expiresInSec":null,"user":{"id":"u"}})",
       "invalid type: null, expected i64"},
      {R"(["a","r",null,60])", "invalid length 4, expected struct AuthSessionResponse with 6 elements"},
      {R"(null)", "invalid type: null, expected struct AuthSessionResponse"},
  };
  for (const auto& c : auth_cases) EXPECT_EQ(error_of(auth_session_response_from_value(json(c.name))), c.message);

  EXPECT_EQ(error_of(otp_request_response_from_value(json(R"({"ok":true,"phone":"+98"})"))),
            "missing field `expiresInSec`");
  // The first place of the array form is ok, a boolean, so the string fails there on its type
  // rather than on the array's length.
  EXPECT_EQ(error_of(otp_request_response_from_value(json(R"(["ok"])"))), "invalid type: string \"ok\", expected a boolean");
  EXPECT_EQ(error_of(otp_request_response_from_value(json(R"([true,"+98"])"))),
            "invalid length 2, expected struct OtpRequestResponse with 5 elements");
}

// Only id is required for a session, and list elements may mix object and array forms.
TEST(ActiveSessions, ReadTheDeviceList) {
  auto only_id = active_session_from_value(json(R"({"id":"s"})"));
  ASSERT_TRUE(only_id);
  ActiveSessionDto expected;
  expected.id = "s";
  EXPECT_EQ(*only_id, expected);

  auto list = active_sessions_response_from_value(
      json(R"({"maxConcurrentSessions":3,"sessions":[{"id":"a","deviceId":"win-1","platform":"windows"},["b"]]})"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->max_concurrent_sessions, 3);
  ASSERT_EQ(list->sessions.size(), 2u);
  EXPECT_EQ(list->sessions[0].device_id, "win-1");
  EXPECT_EQ(list->sessions[1].id, "b");

  struct Case {
    std::string json;
    std::string message;
  };
  // maxConcurrentSessions is a 32-bit signed integer: 2147483648 is one past its largest value and
  // fails, while -2147483648, its smallest, reads.
  const std::vector<Case> cases = {
      {R"({"maxConcurrentSessions":3,"sessions":[]})", "<read succeeded>"},
      {R"({"maxConcurrentSessions":3,"sessions":null})", "invalid type: null, expected a sequence"},
      {R"({"sessions":[]})", "missing field `maxConcurrentSessions`"},
      {R"({"maxConcurrentSessions":3})", "missing field `sessions`"},
      {R"({"maxConcurrentSessions":2147483648,"sessions":[]})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"maxConcurrentSessions":-2147483648,"sessions":[]})", "<read succeeded>"},
      {R"({"maxConcurrentSessions":3,"sessions":[{"id":"a"},{"deviceId":"x"}]})", "missing field `id`"},
      {R"({"maxConcurrentSessions":3,"sessions":[{"id":"a","platform":null}]})",
       "invalid type: null, expected a string"},
      {R"([3])", "invalid length 1, expected struct ActiveSessionsResponse with 2 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // error_of gives "<read succeeded>" on success, so good and bad inputs share one table.
    EXPECT_EQ(error_of(active_sessions_response_from_value(json(c.json))), c.message);
  }
}

// Answer bodies read as text: repeated record keys fail, text that is not one JSON value
// stands for null, and errors carry no position.
TEST(AnswerText, RefusesRepeatedKeysAndReadsBrokenBodiesAsNull) {
  // Repeated keys are refused at every record level, the nested linkedMethods included.
  EXPECT_EQ(error_of(auth_session_response_from_text(
                R"({"accessToken":"a","refreshToken":"r","refreshToken":"q","user":{"id":"u"}})")),
            "duplicate field `refreshToken`");
  EXPECT_EQ(error_of(auth_session_response_from_text(
                R"({"accessToken":"a","refreshToken":"r","user":{"id":"u","linkedMethods":{"google":true,"google":false}}})")),
            "duplicate field `google`");
  auto dup = otp_request_response_from_text(R"({"ok":true,"phone":"1","expiresInSec":1,"ok":false})");
  ASSERT_FALSE(dup);
  // Errors from answer text carry no position, unlike stored credentials read from bytes.
  EXPECT_FALSE(dup.error().position.has_value());

  // Empty, blank, non-JSON, trailing text and an unclosed brace all count as null, so each fails
  // as a null record.
  for (std::string_view body : {"", "   ", "<html>", R"({"maxConcurrentSessions":1,"sessions":[]} x)", "{"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(error_of(active_sessions_response_from_text(body)),
              "invalid type: null, expected struct ActiveSessionsResponse");
  }
  // A repeated key inside a member that the record does not read is not refused.
  auto ok = active_sessions_response_from_text(" {\"maxConcurrentSessions\":1,\"sessions\":[{\"id\":\"a\",\"x\":{\"k\":1,\"k\":2}}]}\n");
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(ok->sessions.at(0).id, "a");
}

// A profile answer names the user in its "user" member, or is the user itself.
TEST(AnswerText, ProfileAnswerReadsTheUserMemberOrTheWholeBody) {
  struct Case {
    std::string body;
    std::string id_or_message;  // the user's id, or the failure's message
  };
  // A user member is read even when the body has its own id. A null user member fails instead of
  // falling back to the body, and text that is not one JSON value counts as null.
  const std::vector<Case> cases = {
      {R"({"user":{"id":"a"},"id":"outer"})", "a"},
      {R"({"ok":true,"user":["b"]})", "b"},
      {R"({"id":"c","role":"user"})", "c"},
      {R"(["d"])", "d"},
      {R"({"id":"e","user":null})", "invalid type: null, expected struct VeltoUser"},
      {R"({"user":{"id":"a"},"user":{"id":"b"}})", "duplicate field `user`"},
      {R"({"user":{"id":"a","email":"x","email":"y"}})", "duplicate field `email`"},
      {R"({"id":"a","id":"b"})", "duplicate field `id`"},
      {R"({"user":{"id":"a"},"x":{"k":1,"k":2}})", "a"},
      {"", "invalid type: null, expected struct VeltoUser"},
      {R"({"user":{"id":"a"}} trailing)", "invalid type: null, expected struct VeltoUser"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto user = velto_user_answer_from_text(c.body);
    // Compares the id on success and the bare message on failure, so one string column serves
    // both.
    EXPECT_EQ(user ? user->id : user.error().message, c.id_or_message);
    if (!user) {
      EXPECT_FALSE(user.error().position.has_value());
    }
  }
}

// A bare list of sessions: one element without an id fails the whole list, and null is not read as
// an empty list.
TEST(ActiveSessions, ListReaderFailsOnOneBadElement) {
  EXPECT_EQ(active_sessions_from_value(json(R"([{"id":"a"},["b","win-1"]])")).value().size(), 2u);
  EXPECT_EQ(error_of(active_sessions_from_value(json(R"([{"id":"a"},{"platform":"x"}])"))), "missing field `id`");
  EXPECT_EQ(error_of(active_sessions_from_value(json("null"))), "invalid type: null, expected a sequence");
}

}  // namespace
}  // namespace velto
