/*
 * Tests the generic record reader. read_from_text takes text as it is, read_from_bytes also
 * demands valid UTF-8, and read_from_value reads an already parsed JSON value. Each is checked
 * against the parser in parse_json_text and parse_json_bytes. Record layouts come from
 * RecordTraits specializations, whose field tuple gives both the member keys and the positions in
 * the array form. Errors carry a message and, for text input, a line and column. Two test-only
 * records, Switches and Envelope, cover nested, optional, list and JSON value members, and the
 * small helpers reduce a result to "ok" or its error text so tables of cases can compare plain
 * strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/account_records.hpp"
#include "records/assistant_records.hpp"
#include "records/json_record.hpp"
#include "records/plan_records.hpp"
#include "records/sync_records.hpp"

namespace velto {

// Small records that use the member kinds the plan records do not: a nested record with
// all defaults, an optional record, a list of records and JSON value members.
struct Switches {
  // Both members default to false, so a record without them still reads.
  bool a = false;
  bool b = false;
  bool operator==(const Switches&) const = default;
};

// Each member tests one kind of field: a required string, an optional record, a nested record with
// a default, a list of records, a required JSON value, an optional JSON value and a narrow integer
// with a non-zero default.
struct Envelope {
  std::string id;
  std::optional<Switches> maybe;
  Switches switches;
  std::vector<Switches> list;
  JsonValue payload;
  std::optional<JsonValue> extra;
  uint8_t small = 7;
  bool operator==(const Envelope&) const = default;
};

// The name is what error messages print after "struct". An array_min of 0 lets an empty array read
// to all defaults.
template <>
struct RecordTraits<Switches> {
  static constexpr std::string_view name = "Switches";
  static constexpr std::size_t array_min = 0;
  static constexpr auto fields = std::make_tuple(default_field("a", &Switches::a), default_field("b", &Switches::b));
};

template <>
struct RecordTraits<Envelope> {
  static constexpr std::string_view name = "Envelope";
  // Five elements cover id through payload, the last required member in field order, so a shorter
  // array form is refused.
  static constexpr std::size_t array_min = 5;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &Envelope::id), optional_field("maybe", &Envelope::maybe),
      default_field("switches", &Envelope::switches), default_field("list", &Envelope::list),
      required_field("payload", &Envelope::payload), optional_field("extra", &Envelope::extra),
      default_field("small", &Envelope::small));
};

namespace {

// Returns "ok" or the error's full text, with its position added when there is one.
template <class R>
std::string text_outcome(std::string_view text) {
  auto r = read_from_text<R>(text);
  return r ? "ok" : r.error().text();
}

template <class R>
std::string bytes_outcome(std::string_view text) {
  auto r = read_from_bytes<R>(text);
  return r ? "ok" : r.error().text();
}

// The "unparsed: " prefix keeps a parse fault from being mistaken for a record-read fault in the
// expected strings.
template <class R>
std::string value_outcome(std::string_view json) {
  auto parsed = parse_json_text(json);
  if (!parsed) return "unparsed: " + parsed.error().text();
  auto r = read_from_value<R>(*parsed);
  return r ? "ok" : r.error().text();
}

// Supplies PlannerItem's two required members, id and title. The member text is appended after a
// comma that is already written, so it must not start with one.
std::string item_with(std::string_view member) {
  return std::string(R"({"id":"a","title":"t",)") + std::string(member) + "}";
}

// Gives levels of empty nested arrays: nested(2) is "[[]]".
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

struct ReadCase {
  std::string input;
  std::string expected;
};

// ---------------------------------------------------------------------------------------
// Member values on record text

TEST(RecordTextRead, MemberValueErrorsNameWhatWasFoundAndWhatWasExpected) {
  // Only the message is compared here, but every failure must still carry a position. Integers
  // above 2^64-1 or below -2^63 are reported as floating point. A float keeps its source spelling
  // in the message (`4.5e1`). The last case fails because item_with already wrote a title before
  // this one.
  const std::vector<ReadCase> cases = {
      {R"("durationMinutes":null)", "invalid type: null, expected i32"},
      {R"("durationMinutes":"45")", "invalid type: string \"45\", expected i32"},
      {R"("durationMinutes":45.0)", "invalid type: floating point `45.0`, expected i32"},
      {R"("durationMinutes":4.5e1)", "invalid type: floating point `4.5e1`, expected i32"},
      {R"("durationMinutes":true)", "invalid type: boolean `true`, expected i32"},
      {R"("durationMinutes":[45])", "invalid type: sequence, expected i32"},
      {R"("durationMinutes":{})", "invalid type: map, expected i32"},
      {R"("durationMinutes":2147483648)", "invalid value: integer `2147483648`, expected i32"},
      {R"("durationMinutes":-2147483649)", "invalid value: integer `-2147483649`, expected i32"},
      {R"("sortOrder":9223372036854775808)", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"("sortOrder":18446744073709551616)", "invalid type: floating point `18446744073709551616`, expected i64"},
      {R"("sortOrder":-9223372036854775809)", "invalid type: floating point `-9223372036854775809`, expected i64"},
      {R"("sortOrder":false)", "invalid type: boolean `false`, expected i64"},
      {R"("startMinute":1e2)", "invalid type: floating point `1e2`, expected i32"},
      {R"("notes":5)", "invalid type: integer `5`, expected a string"},
      {R"("notes":{"x":1})", "invalid type: map, expected a string"},
      {R"("notes":-7)", "invalid type: integer `-7`, expected a string"},
      {R"("isPinned":[])", "invalid type: sequence, expected a boolean"},
      {R"("isPinned":null)", "invalid type: null, expected a boolean"},
      {R"("isPinned":"true")", "invalid type: string \"true\", expected a boolean"},
      {R"("notes":"a\"b")", "ok"},
      {R"("title":"x\ny","notes":null)", "duplicate field `title`"},
  };
  for (const auto& c : cases) {
    auto r = read_from_text<PlannerItem>(item_with(c.input));
    const std::string got = r ? "ok" : r.error().message;
    EXPECT_EQ(got, c.expected) << c.input;
    if (!r) {
      EXPECT_TRUE(r.error().position.has_value());
    }
  }
}

// Both integer widths accept exactly their limits, and -0 reads as 0. Weekdays are a u8 list:
// 0..255 are accepted, repeats are allowed, 256 and -1 are out of range, and null or an object is
// not a list.
TEST(RecordTextRead, IntegerWidthsAcceptTheirWholeRangeOnly) {
  auto lo = read_from_text<PlannerItem>(item_with(R"("durationMinutes":-2147483648,"sortOrder":-9223372036854775808)"));
  ASSERT_TRUE(lo) << lo.error().text();
  EXPECT_EQ(lo->duration_minutes, INT32_MIN);
  EXPECT_EQ(lo->sort_order, INT64_MIN);
  auto hi = read_from_text<PlannerItem>(item_with(R"("durationMinutes":2147483647,"sortOrder":9223372036854775807)"));
  ASSERT_TRUE(hi) << hi.error().text();
  EXPECT_EQ(hi->duration_minutes, INT32_MAX);
  EXPECT_EQ(hi->sort_order, INT64_MAX);
  auto minus_zero = read_from_text<PlannerItem>(item_with(R"("durationMinutes":-0)"));
  ASSERT_TRUE(minus_zero);
  EXPECT_EQ(minus_zero->duration_minutes, 0);

  const std::string block = R"({"id":"b","title":"t","kind":"study","isFixed":false,"startMinute":0,"endMinute":1,"weekdays":)";
  const std::vector<ReadCase> u8_cases = {
      {"[0,255]", "ok"},
      {"[1,1,9]", "ok"},
      {"[256]", "invalid value: integer `256`, expected u8"},
      {"[-1]", "invalid value: integer `-1`, expected u8"},
      {"[1.5]", "invalid type: floating point `1.5`, expected u8"},
      {"null", "invalid type: null, expected a sequence"},
      {R"({"0":1})", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : u8_cases) {
    auto r = read_from_text<DailyTimeBlock>(block + c.input + "}");
    EXPECT_EQ(r ? "ok" : r.error().message, c.expected) << c.input;
  }
}

// A variant is read either as its exact spelling or as a one-member object whose value is null,
// and whitespace inside that object is allowed. Case, spaces and the empty string are not
// forgiven. In text, a null, number or array where a variant stands gives only "expected value".
// Each successful case must read as Done.
TEST(RecordTextRead, EnumerationsReadExactSpellingsAndTheOneMemberObjectForm) {
  const std::string all = "expected one of `todo`, `in_progress`, `done`, `cancelled`";
  const std::vector<ReadCase> cases = {
      {R"("status":"done")", "ok"},
      {R"("status":{"done":null})", "ok"},
      {R"("status":{ "done" : null })", "ok"},
      {R"("status":"Done")", "unknown variant `Done`, " + all},
      {R"("status":"DONE")", "unknown variant `DONE`, " + all},
      {R"("status":" done")", "unknown variant ` done`, " + all},
      {R"("status":"")", "unknown variant ``, " + all},
      {R"("status":{"finished":null})", "unknown variant `finished`, " + all},
      {R"("status":{"done":1})", "invalid type: integer `1`, expected unit"},
      {R"("status":{"done":{}})", "invalid type: map, expected unit"},
      {R"("status":{})", "invalid value: map, expected map with a single key"},
      {R"("status":{"done":null,"todo":null})", "invalid value: map, expected map with a single key"},
      {R"("status":null)", "expected value"},
      {R"("status":2)", "expected value"},
      {R"("status":["done"])", "expected value"},
  };
  for (const auto& c : cases) {
    auto r = read_from_text<PlannerItem>(item_with(c.input));
    EXPECT_EQ(r ? "ok" : r.error().message, c.expected) << c.input;
    if (r) {
      EXPECT_EQ(r->status, ItemStatus::Done);
    }
  }
  // Two-variant enumerations list both spellings.
  auto w = read_from_text<WrapUp>(R"({"id":"w","periodType":"year","periodStartDate":"a","periodEndDate":"b"})");
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().message, "unknown variant `year`, expected `week` or `month`");
  // Every spelling reads as its own index.
  for (std::size_t i = 0; i < EnumTraits<BlockKind>::spellings.size(); ++i) {
    auto v = read_from_text<BlockKind>("\"" + std::string(EnumTraits<BlockKind>::spellings[i]) + "\"");
    ASSERT_TRUE(v);
    EXPECT_EQ(static_cast<std::size_t>(*v), i);
  }
}

// ---------------------------------------------------------------------------------------
// Records on record text

TEST(RecordTextRead, RecordShapeErrorsCarryTheExpectationTextAndPosition) {
  // A short array names the index of the first element it lacks that has no default: ["a"] and
  // ["a","t"] both report 2 because title sits at index 2 after an optional member. Columns point
  // at the last character read: "[]" gives column 2. A form feed is not whitespace. Empty input
  // reports column 0.
  const std::string item23 = "struct PlannerItem with 23 elements";
  const std::vector<ReadCase> cases = {
      {R"("x")", "invalid type: string \"x\", expected struct PlannerItem at line 1 column 3"},
      {"null", "invalid type: null, expected struct PlannerItem at line 1 column 4"},
      {"  5", "invalid type: integer `5`, expected struct PlannerItem at line 1 column 3"},
      {"true", "invalid type: boolean `true`, expected struct PlannerItem at line 1 column 4"},
      {"[]", "invalid length 0, expected " + item23 + " at line 1 column 2"},
      {R"(["a"])", "invalid length 2, expected " + item23 + " at line 1 column 5"},
      {R"(["a",null])", "invalid length 2, expected " + item23 + " at line 1 column 10"},
      {R"(["a",null,"t"])", "ok"},
      {R"(["a","t"])", "invalid length 2, expected " + item23 + " at line 1 column 9"},
      {"{}", "missing field `id` at line 1 column 2"},
      {R"({"title":"t"})", "missing field `id` at line 1 column 13"},
      {R"({"id":"a"})", "missing field `title` at line 1 column 10"},
      {R"({"id":"a","Title":"t"})", "missing field `title` at line 1 column 22"},
      {R"({"id":"a","title":"t","title":"u"})", "duplicate field `title` at line 1 column 29"},
      {R"({"id":"a","title":"t","x":1,"x":{"y":[1,{"z":null}]}})", "ok"},
      {R"({"id":"a","title":"t","x":[1,}})", "expected value at line 1 column 30"},
      {" \t\r\n{\"id\":\"a\",\"title\":\"t\"}\n\t ", "ok"},
      {R"({"id":"a","title":"t"} x)", "trailing characters at line 1 column 24"},
      {R"({"id":"a","title":"t"}{})", "trailing characters at line 1 column 23"},
      {"\f{}", "expected value at line 1 column 1"},
      {"{\n  \"id\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 9"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_outcome<PlannerItem>(c.input), c.expected) << c.input;
}

TEST(RecordTextRead, ArrayFormTakesDefaultsAfterItsEndAndRefusesExtraElements) {
  auto item = read_from_text<PlannerItem>(R"(["id-1", null, "Title", "notes", "trip"])");
  ASSERT_TRUE(item) << item.error().text();
  EXPECT_EQ(item->id, "id-1");
  EXPECT_EQ(item->title, "Title");
  EXPECT_EQ(item->notes, "notes");
  EXPECT_EQ(item->kind, ItemKind::Trip);
  EXPECT_EQ(item->status, ItemStatus::Todo);
  EXPECT_EQ(item->duration_minutes, 45);
  EXPECT_EQ(item->version, 1);

  // With 23 nulls the fault is at index 4, kind, whose null begins at column 20 (13 characters for
  // ["a",null,"t" plus ",null,").
  std::string full = R"(["a",null,"t")";
  for (int i = 3; i < 23; ++i) full += ",null";
  // Element 4 is `kind`, which takes no null.
  EXPECT_EQ(text_outcome<PlannerItem>(full + "]"), "expected value at line 1 column 20");
  std::string good = R"(["a",null,"t",null,"task","todo",null,null,null,45,null,null,false,0,null,null,null,null,0,null,0,0,1)";
  EXPECT_EQ(text_outcome<PlannerItem>(good + "]"), "ok");
  // good.size()+1 is the comma and +2 is the character after it, where the reader stops.
  EXPECT_EQ(text_outcome<PlannerItem>(good + ",1]"), "trailing characters at line 1 column " + std::to_string(good.size() + 2));
  EXPECT_EQ(text_outcome<PlannerItem>(good + ",]"), "trailing comma at line 1 column " + std::to_string(good.size() + 2));
  EXPECT_EQ(text_outcome<PlannerItem>(good), "EOF while parsing a list at line 1 column " + std::to_string(good.size()));
}

// A short array names the first member it lacks that has no default: a required member, or
// an optional one whose element the array form must hold. An optional member that is not
// needed there (the ownerId of an item) and a member with a default are passed over.
TEST(RecordArrayForm, ShortArraysNameTheFirstMemberWithoutADefault) {
  struct ArrayCase {
    std::string name;
    std::string array;
    std::string outcome;
  };
  // Reads the same array through the text reader and through the value reader, and expects the
  // same message from both.
  const auto one = [](const ArrayCase& c, const auto& from_text, const auto& from_value) {
    SCOPED_TRACE(c.name + " " + c.array);
    auto t = from_text(c.array);
    EXPECT_EQ(t ? "ok" : t.error().message, c.outcome);
    auto v = from_value(*parse_json_text(c.array));
    EXPECT_EQ(v ? "ok" : v.error().message, c.outcome);
  };
#define VELTO_ARRAY_CASES(R, ...)                                                              \
  for (const ArrayCase& c : std::vector<ArrayCase>{__VA_ARGS__}) {                                       \
    one(c, [](std::string_view t) { return read_from_text<R>(t); },                            \
        [](const JsonValue& v) { return read_from_value<R>(v); });                             \
  }
  // Builds the short-array message. p is the index of the first missing element that has no
  // default, not the array's length.
  const auto len = [](int p, std::string_view record, int members) {
    return "invalid length " + std::to_string(p) + ", expected struct " + std::string(record) + " with " +
           std::to_string(members) + " elements";
  };
  VELTO_ARRAY_CASES(PlannerItem, {"item", "[]", len(0, "PlannerItem", 23)}, {"item", R"(["a"])", len(2, "PlannerItem", 23)});
  VELTO_ARRAY_CASES(Goal, {"goal", R"(["g"])", len(2, "Goal", 11)}, {"goal", R"(["g",null,"t"])", "ok"});
  VELTO_ARRAY_CASES(Board, {"board", R"(["b"])", len(2, "Board", 10)});
  VELTO_ARRAY_CASES(WrapUp, {"wrap-up", R"(["w"])", len(2, "WrapUp", 13)}, {"wrap-up", R"(["w","week","a"])", len(3, "WrapUp", 13)});
  // The null at index 5 fills an optional member that the array form needs, so the report moves on
  // to index 6.
  VELTO_ARRAY_CASES(AppPreferences,
                    {"preferences", R"(["fa","jalali","light","pinterest","coral"])", len(5, "AppPreferences", 22)},
                    {"preferences", R"(["fa","jalali","light","pinterest","coral",null])", len(6, "AppPreferences", 22)});
  VELTO_ARRAY_CASES(StoredCredentials, {"credentials", R"(["a","r"])", len(2, "StoredCredentials", 4)},
                    {"credentials", R"(["a","r",null])", len(3, "StoredCredentials", 4)},
                    {"credentials", R"(["a","r",null,["u"]])", "ok"});
  VELTO_ARRAY_CASES(AuthSessionResponse, {"auth", R"(["a","r"])", len(2, "AuthSessionResponse", 6)},
                    {"auth", R"(["a","r",null])", len(4, "AuthSessionResponse", 6)},
                    {"auth", R"(["a","r",null,5,["u"]])", "ok"});
  // Each added element moves the reported index up by one, until the single missing updatedAt at
  // index 7 is left.
  VELTO_ARRAY_CASES(SyncChangeItem, {"change", R"(["t","i",1,2])", len(4, "SyncChangeItem", 8)},
                    {"change", R"(["t","i",1,2,null])", len(5, "SyncChangeItem", 8)},
                    {"change", R"(["t","i",1,2,null,{}])", len(6, "SyncChangeItem", 8)},
                    {"change", R"(["t","i",1,2,null,{},null])", len(7, "SyncChangeItem", 8)});
  // Index 0 of AssistantAction has a default, so an empty array and a one-element array both
  // report index 1.
  VELTO_ARRAY_CASES(AssistantAction, {"action", "[]", len(1, "AssistantAction", 21)}, {"action", R"(["a"])", len(1, "AssistantAction", 21)});
  VELTO_ARRAY_CASES(OtpRequestResponse, {"otp", "[true]", len(1, "OtpRequestResponse", 5)});
#undef VELTO_ARRAY_CASES
}

// Each fault reports the position where the parser stopped. A lone low surrogate, a high surrogate
// with no low partner, a raw tab inside a string, a leading zero, a missing fraction digit, a bare
// identifier fragment and an exponent past the double range each give their own message.
TEST(RecordTextRead, MalformedJsonIsReportedWhereTheReaderStopped) {
  const std::vector<ReadCase> cases = {
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid escape at line 1 column 6"},
      {R"("\uDC00")", "invalid unicode code point at line 1 column 7"},
      {R"("\uD800")", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{\"a\":1}\n\n  x", "trailing characters at line 3 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
  };
  for (const auto& c : cases) {
    auto v = parse_json_text(c.input);
    EXPECT_EQ(v ? "ok" : v.error().text(), c.expected) << c.input;
  }
  // The record readers meet the same faults inside a skipped member.
  EXPECT_EQ(text_outcome<PlannerItem>(R"({"id":"a","title":"t","x":"\q"})"), "invalid escape at line 1 column 29");
  EXPECT_EQ(text_outcome<PlannerItem>(R"({"id":"a","title":"t","x":01})"), "invalid number at line 1 column 28");
}

TEST(RecordTextRead, EscapesResolveToUtf8) {
  auto v = read_from_text<std::string>(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u06cc\ud83d\ude00\u0000")");
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_EQ(*v, std::string("\"\\/\b\f\n\r\tA\xC3\xA9\xDB\x8C\xF0\x9F\x98\x80") + std::string(1, '\0'));
}

TEST(RecordTextRead, NestingDeeperThan127LevelsFails) {
  // The record's own object is level 1.
  const auto item_holding = [](int levels) { return R"({"id":"a","title":"t","x":)" + nested(levels) + "}"; };
  EXPECT_EQ(text_outcome<PlannerItem>(item_holding(126)), "ok");
  EXPECT_EQ(text_outcome<PlannerItem>(item_holding(127)), "recursion limit exceeded at line 1 column 153");
  EXPECT_EQ(bytes_outcome<PlannerItem>(item_holding(127)), "recursion limit exceeded at line 1 column 153");
  // A JSON value member counts its levels from where it stands.
  EXPECT_EQ(text_outcome<Envelope>(R"({"id":"a","payload":)" + nested(126) + "}"), "ok");
  EXPECT_NE(text_outcome<Envelope>(R"({"id":"a","payload":)" + nested(127) + "}"), "ok");
  // Generic values allow 128.
  EXPECT_TRUE(parse_json_text(nested(128)));
  auto deep = parse_json_text(nested(129));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().text(), "recursion limit exceeded at line 1 column 129");
  // Very deep input fails quickly instead of exhausting the stack.
  EXPECT_FALSE(parse_json_text(std::string(1'000'000, '[')));
  EXPECT_FALSE(read_from_text<PlannerItem>(R"({"id":"a","title":"t","x":)" + std::string(1'000'000, '{')));
}

TEST(RecordBytesRead, StringsMustBeValidUtf8) {
  // Each sequence is either broken or not allowed in UTF-8. The bytes reader must refuse it, while
  // the text reader keeps it as given.
  const std::vector<std::string> bad = {
      "\xC3\x28",          // a lead byte without its continuation
      "\xC0\xAF",          // an overlong form
      "\xED\xA0\x80",      // a UTF-16 surrogate
      "\xE2\x82",          // a sequence cut short
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\x80",              // a lone continuation byte
      "\xFF",
  };
  for (const auto& b : bad) {
    const std::string title = R"({"id":"a","title":"x)" + b + R"("})";
    auto r = read_from_bytes<PlannerItem>(title);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "invalid unicode code point");
    // The prefix {"id":"a","title":"x is 20 characters, so the first bad byte is reported at
    // column 21.
    EXPECT_EQ(r.error().position->column, 21u);
    // Inside a skipped member too.
    EXPECT_FALSE(read_from_bytes<PlannerItem>(R"({"id":"a","title":"t","x":[")" + b + R"("]})"));
    // Record text is taken as it is.
    EXPECT_TRUE(read_from_text<PlannerItem>(title));
  }
  // Messages stay UTF-8 even when record text holds stray bytes.
  auto stray = read_from_text<PlannerItem>("{\"id\":\"a\",\"title\":\"t\",\"priority\":\"\xD8\xB3\xFF\"}");
  ASSERT_FALSE(stray);
  EXPECT_EQ(stray.error().message, "invalid type: string \"\xD8\xB3\xEF\xBF\xBD\", expected i32");
  // An unknown spelling is named the same way, in either enumeration form.
  const std::string statuses = "`, expected one of `todo`, `in_progress`, `done`, `cancelled`";
  for (const std::string status : {"\"d\xFFne\"", "{\"d\xC3\":null}"}) {
    auto unknown = read_from_text<PlannerItem>(R"({"id":"a","title":"t","status":)" + status + "}");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message, "unknown variant `d\xEF\xBF\xBD" + std::string(status[0] == '{' ? "" : "ne") + statuses);
  }
  auto persian = read_from_bytes<PlannerItem>("{\"id\":\"a\",\"title\":\"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xF0\x9F\x98\x80\"}");
  ASSERT_TRUE(persian);
  EXPECT_EQ(persian->title, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xF0\x9F\x98\x80");
}

// ---------------------------------------------------------------------------------------
// Nested records, lists and JSON value members

TEST(RecordTextRead, NestedRecordsListsAndJsonValues) {
  // switches is given in array form, and the list mixes an object, an empty array (all defaults)
  // and a full array. extra keeps each number's kind. small stays 7 because it is not given.
  auto e = read_from_text<Envelope>(
      R"({"id":"e","maybe":null,"switches":[true],"list":[{"b":true},[],[false,true]],"payload":null,"extra":{"k":[1,-2,2.5,"s",true,null]}})");
  ASSERT_TRUE(e) << e.error().text();
  EXPECT_FALSE(e->maybe.has_value());
  EXPECT_EQ(e->switches, (Switches{true, false}));
  ASSERT_EQ(e->list.size(), 3u);
  EXPECT_EQ(e->list[0], (Switches{false, true}));
  EXPECT_EQ(e->list[1], (Switches{}));
  EXPECT_EQ(e->list[2], (Switches{false, true}));
  EXPECT_TRUE(e->payload.is_null());
  ASSERT_TRUE(e->extra.has_value());
  EXPECT_EQ(json_compact_text(*e->extra), R"({"k":[1,-2,2.5,"s",true,null]})");
  EXPECT_EQ(e->small, 7);

  // Three elements overflow the two-member Switches, which the text reader reports as trailing
  // characters. A repeated record key fails, but repeated keys inside the payload's own object are
  // allowed.
  const std::vector<ReadCase> cases = {
      {R"({"id":"e"})", "missing field `payload`"},
      {R"({"id":"e","payload":1,"list":null})", "invalid type: null, expected a sequence"},
      {R"({"id":"e","payload":1,"switches":null})", "invalid type: null, expected struct Switches"},
      {R"({"id":"e","payload":1,"maybe":"x"})", "invalid type: string \"x\", expected struct Switches"},
      {R"({"id":"e","payload":1,"list":[{},{"a":1}]})", "invalid type: integer `1`, expected a boolean"},
      {R"({"id":"e","payload":1,"switches":[true,false,true]})", "trailing characters"},
      {R"({"id":"e","payload":1,"small":256})", "invalid value: integer `256`, expected u8"},
      {R"({"id":"e","payload":1,"payload":2})", "duplicate field `payload`"},
      {R"({"id":"e","payload":{"k":1,"k":2}})", "ok"},
  };
  for (const auto& c : cases) {
    auto r = read_from_text<Envelope>(c.input);
    EXPECT_EQ(r ? "ok" : r.error().message, c.expected) << c.input;
  }
  // A JSON value member keeps the last of its own repeated keys, at the first one's place.
  auto dup = read_from_text<Envelope>(R"({"id":"e","payload":{"k":1,"j":0,"k":2}})");
  ASSERT_TRUE(dup);
  EXPECT_EQ(json_compact_text(dup->payload), R"({"k":2,"j":0})");
}

// ---------------------------------------------------------------------------------------
// Parsed values

TEST(ParsedValueRead, SameRulesWithoutPositions) {
  // Parsed values give the same messages without positions, with two differences. A float prints
  // in its shortest form rather than its source spelling. A non-string, non-object variant reads
  // as "expected string or map" instead of "expected value". Because parsing already kept the
  // later of two titles, the duplicate case passes.
  const std::vector<ReadCase> cases = {
      {item_with(R"("durationMinutes":null)"), "invalid type: null, expected i32"},
      {item_with(R"("durationMinutes":45.0)"), "invalid type: floating point `45.0`, expected i32"},
      {item_with(R"("durationMinutes":"45")"), "invalid type: string \"45\", expected i32"},
      {item_with(R"("durationMinutes":2147483648)"), "invalid value: integer `2147483648`, expected i32"},
      {item_with(R"("sortOrder":9223372036854775808)"), "invalid value: integer `9223372036854775808`, expected i64"},
      {item_with(R"("sortOrder":18446744073709551616)"), "invalid type: floating point `1.8446744073709552e19`, expected i64"},
      {item_with(R"("status":"Done")"), "unknown variant `Done`, expected one of `todo`, `in_progress`, `done`, `cancelled`"},
      {item_with(R"("status":{"done":null})"), "ok"},
      {item_with(R"("status":{"done":1})"), "invalid type: integer `1`, expected unit"},
      {item_with(R"("status":{})"), "invalid value: map, expected map with a single key"},
      {item_with(R"("status":1)"), "invalid type: integer `1`, expected string or map"},
      {item_with(R"("status":null)"), "invalid type: null, expected string or map"},
      {item_with(R"("notes":[])"), "invalid type: sequence, expected a string"},
      {R"({"id":"a"})", "missing field `title`"},
      {R"({"id":"a","Title":"t"})", "missing field `title`"},
      {R"(["a"])", "invalid length 2, expected struct PlannerItem with 23 elements"},
      {"[]", "invalid length 0, expected struct PlannerItem with 23 elements"},
      {R"(["a",null,"t"])", "ok"},
      {R"("x")", "invalid type: string \"x\", expected struct PlannerItem"},
      {"3.5", "invalid type: floating point `3.5`, expected struct PlannerItem"},
      // A repeated key keeps the later value.
      {R"({"id":"a","title":"t","title":"u"})", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_outcome<PlannerItem>(c.input), c.expected) << c.input;

  std::string long_array = R"(["a",null,"t",null,"task","todo",null,null,null,45,null,null,false,0,null,null,null,null,0,null,0,0,1,"x"])";
  // A 24-element array is refused, and this message counts every element that was given.
  EXPECT_EQ(value_outcome<PlannerItem>(long_array), "invalid length 24, expected fewer elements in array");

  auto later = read_from_value<PlannerItem>(*parse_json_text(R"({"id":"a","title":"t","title":"u"})"));
  ASSERT_TRUE(later);
  EXPECT_EQ(later->title, "u");
}

TEST(ParsedValueRead, ParserKeepsTheLastValueOfARepeatedKeyAtTheFirstPlace) {
  // Nested objects follow the same rule: "a" keeps its first place but takes the value 3.
  auto v = parse_json_text(R"({"a":1,"b":{"x":1,"x":[2]},"a":3})");
  ASSERT_TRUE(v);
  EXPECT_EQ(json_compact_text(*v), R"({"a":3,"b":{"x":[2]}})");
  // 2^64-1 stays an unsigned integer and -2^63 a signed one. 2^64 becomes a float, 1e-400
  // underflows to 0.0, and -0.0 keeps its sign. Only parse_json_bytes refuses invalid UTF-8.
  auto n = parse_json_text("[0,-1,18446744073709551615,-9223372036854775808,18446744073709551616,1e-400,-0.0]");
  ASSERT_TRUE(n);
  EXPECT_TRUE((*n)[2].is_number_unsigned());
  EXPECT_TRUE((*n)[3].is_number_integer());
  EXPECT_TRUE((*n)[4].is_number_float());
  EXPECT_EQ(json_compact_text(*n), "[0,-1,18446744073709551615,-9223372036854775808,1.8446744073709552e19,0.0,-0.0]");
  EXPECT_FALSE(parse_json_bytes("[\"\xC3\x28\"]"));
  EXPECT_TRUE(parse_json_text("[\"\xC3\x28\"]"));
}

// ---------------------------------------------------------------------------------------
// Helpers used by the service client and the sync run

TEST(ValueHelpers, MemberWritersAppendInOrderAndReplaceInPlace) {
  // A new key is appended at the end, and an existing key is replaced where it stands: "b" stays
  // first with "y", and "a" becomes [1,7] in second place. An empty optional writes null, and an
  // enum writes its spelling.
  JsonValue obj;
  value_field_string(obj, "b", "x");
  value_field_i64(obj, "a", -5);
  value_field_string(obj, "b", "y");
  value_field_i64(obj, "big", INT64_MAX);
  value_field(obj, "none", std::optional<std::string>{});
  value_field(obj, "style", ThemeStyle::Playful);
  value_field(obj, "a", std::vector<uint8_t>{1, 7});
  EXPECT_EQ(json_compact_text(obj), R"({"b":"y","a":[1,7],"big":9223372036854775807,"none":null,"style":"playful"})");
}

TEST(ValueHelpers, UseCaseThemeStyleAndInt32Elements) {
  // Collapses the result to the error text, "none" for a successful read with no use case, or the
  // variant's spelling.
  const auto use_case = [](std::string_view json) -> std::string {
    auto r = use_case_from_value(*parse_json_text(json));
    if (!r) return r.error().text();
    return *r ? std::string(spelling(**r)) : "none";
  };
  EXPECT_EQ(use_case("null"), "none");
  EXPECT_EQ(use_case(R"("general_goals")"), "general_goals");
  EXPECT_EQ(use_case(R"({"both":null})"), "both");
  EXPECT_EQ(use_case(R"("Work")"), "unknown variant `Work`, expected one of `work`, `study`, `both`, `general_goals`");
  EXPECT_EQ(use_case("1"), "invalid type: integer `1`, expected string or map");

  // Unlike a use case, a theme style has no empty state, so null is an error.
  auto style = theme_style_from_value(JsonValue("classic"));
  ASSERT_TRUE(style);
  EXPECT_EQ(*style, ThemeStyle::Classic);
  auto no_style = theme_style_from_value(JsonValue(nullptr));
  ASSERT_FALSE(no_style);
  EXPECT_EQ(no_style.error().text(), "invalid type: null, expected string or map");

  // Each call reads the i32 at index `at` and moves it forward. 2147483648 is one past INT32_MAX
  // and fails. At the end of the array the call succeeds with no value, and a non-array fails.
  const JsonValue arr = *parse_json_text(R"([1,-2147483648,2147483648])");
  std::size_t at = 0;
  EXPECT_EQ(next_i32_from_values(arr, at).value(), 1);
  EXPECT_EQ(next_i32_from_values(arr, at).value(), INT32_MIN);
  auto too_big = next_i32_from_values(arr, at);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().text(), "invalid value: integer `2147483648`, expected i32");
  std::size_t end = 3;
  EXPECT_EQ(next_i32_from_values(arr, end).value(), std::nullopt);
  std::size_t zero = 0;
  EXPECT_FALSE(next_i32_from_values(JsonValue::object(), zero));
}

TEST(ReadError, TextAppendsThePositionOnlyWhenThereIsOne) {
  // text() appends " at line L column C" only when a position is present. to_error() carries that
  // same text.
  ReadError plain{"missing field `id`", std::nullopt};
  EXPECT_EQ(plain.text(), "missing field `id`");
  ReadError placed{"missing field `id`", TextPosition{3, 14}};
  EXPECT_EQ(placed.text(), "missing field `id` at line 3 column 14");
  EXPECT_EQ(placed.to_error().text(), placed.text());
}

}  // namespace
}  // namespace velto
