// The lenient readers of pulled payloads: which members yield a value and what it is.

#include "api/sync/lenient_json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace velto {
namespace {

// Parses a test payload. A parse failure is reported against the test, and a default JsonValue is
// returned so the remaining checks still run.
JsonValue parsed_value(std::string_view text) {
  auto v = parse_json_text(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : JsonValue();
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Each payload is read with "sortOrder" first and then "sort_order". A key whose value gives no
// integer falls through to the next key.
TEST(LenientJson, IntegerRule) {
  struct Case {
    const char* payload;
    std::optional<int64_t> want;
  };
  // Strings parse with an optional sign and no spaces, and a string out of range gives nothing.
  // Numbers with a fraction round half away from zero, so 44.5 gives 45 and -44.5 gives -45.
  // Numbers beyond int64, in integer or exponent form, clamp to its limits. Booleans, arrays and
  // payloads that are not objects give nothing.
  const Case cases[] = {
      {R"({"sortOrder": 7})", 7},
      {R"({"sortOrder": -7})", -7},
      {R"({"sortOrder": "+12"})", 12},
      {R"({"sortOrder": "-12"})", -12},
      {R"({"sortOrder": "12a", "sort_order": 4})", 4},  // a string that does not parse: next key
      {R"({"sortOrder": " 90"})", std::nullopt},
      {R"({"sortOrder": ""})", std::nullopt},
      {R"({"sortOrder": "+"})", std::nullopt},
      {R"({"sortOrder": "9223372036854775808"})", std::nullopt},
      {R"({"sortOrder": 44.5})", 45},
      {R"({"sortOrder": -44.5})", -45},
      {R"({"sortOrder": 44.49})", 44},
      {R"({"sortOrder": 1e2})", 100},
      {R"({"sortOrder": 18446744073709551615})", kMax},
      {R"({"sortOrder": 123456789012345678901234567890})", kMax},
      {R"({"sortOrder": 1e300})", kMax},
      {R"({"sortOrder": -1e300})", kMin},
      {R"({"sortOrder": -9223372036854775808})", kMin},
      {R"({"sortOrder": true})", std::nullopt},
      {R"({"sortOrder": null, "sort_order": "3"})", 3},
      {R"({"sortOrder": [1]})", std::nullopt},
      {R"([7])", std::nullopt},
      {R"("7")", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_int_by_keys(parsed_value(c.payload), {"sortOrder", "sort_order"}), c.want) << c.payload;
  }
}

TEST(LenientJson, FlagAndTextRules) {
  struct FlagCase {
    const char* payload;
    std::optional<bool> want;
  };
  // Flags accept booleans and whole numbers, with any nonzero number, even -5, meaning true. A
  // number written with a fraction, one beyond int64, a string or null gives nothing, and the next
  // key is tried.
  const FlagCase flags[] = {
      {R"({"f": true})", true},
      {R"({"f": false, "g": true})", false},
      {R"({"f": 0})", false},
      {R"({"f": -5})", true},
      {R"({"f": 1.0, "g": 1})", true},  // a number with a fraction yields nothing: next key
      {R"({"f": 1.0})", std::nullopt},
      {R"({"f": 18446744073709551615})", std::nullopt},
      {R"({"f": "true"})", std::nullopt},
      {R"({"f": null})", std::nullopt},
  };
  for (const FlagCase& c : flags) {
    EXPECT_EQ(json_flag_by_keys(parsed_value(c.payload), {"f", "g"}), c.want) << c.payload;
  }

  struct TextCase {
    const char* payload;
    std::optional<std::string> want;
  };
  // Text comes back untrimmed. An empty string falls through to the next key, and null and numbers
  // give no text. Escapes are decoded into UTF-8, and with a repeated key the last value counts.
  const TextCase texts[] = {
      {R"({"t": " padded "})", " padded "},     {R"({"t": "", "u": "second"})", "second"},
      {R"({"t": null, "u": 5})", std::nullopt}, {R"({"t": "\u0645\u0647\u0631"})", "مهر"},
      {R"({"t": "a", "t": "b"})", "b"},  // a repeated key keeps its last value
  };
  for (const TextCase& c : texts) {
    EXPECT_EQ(json_text_by_keys(parsed_value(c.payload), {"t", "u"}), c.want) << c.payload;
  }
  // Bytes that are not UTF-8 are repaired: a record is stored as text.
  JsonValue raw = JsonValue::object();
  raw["t"] = std::string(
      "a\xff"
      "b");
  EXPECT_EQ(json_text_by_keys(raw, {"t"}), std::optional<std::string>("a\xEF\xBF\xBD"
                                                                      "b"));
}

TEST(LenientJson, EnumerationReadersLowerCaseWithoutTrimming) {
  EXPECT_EQ(daily_block_kind_from_str("FIXED_WORK"), BlockKind::FixedWork);
  EXPECT_EQ(daily_block_kind_from_str("Fixed_School"), BlockKind::FixedSchool);
  EXPECT_EQ(daily_block_kind_from_str("focus "), BlockKind::Study);
  EXPECT_EQ(daily_block_kind_from_str(""), BlockKind::Study);
  EXPECT_EQ(item_kind_from_str("TRIP"), ItemKind::Trip);
  EXPECT_EQ(item_kind_from_str(" event"), ItemKind::Task);
  EXPECT_EQ(item_status_from_str("Canceled"), ItemStatus::Cancelled);
  EXPECT_EQ(item_status_from_str("CANCELLED"), ItemStatus::Cancelled);
  EXPECT_EQ(item_status_from_str("In_Progress"), ItemStatus::InProgress);
  // Full Unicode lower-casing: the capital dotted I becomes "i" + U+0307, never a plain "i".
  EXPECT_EQ(item_status_from_str("\xC4\xB0N_PROGRESS"), ItemStatus::Todo);
  EXPECT_EQ(busy_level_from_str("OFF"), BusyLevel::Unavailable);
  EXPECT_EQ(busy_level_from_str("Reduced"), BusyLevel::Reduced);
  EXPECT_EQ(busy_level_from_str("whatever"), BusyLevel::Busy);
  EXPECT_EQ(goal_period_from_str("QUARTER"), GoalPeriod::Quarter);
  EXPECT_EQ(goal_period_from_str("week"), GoalPeriod::Month);
  EXPECT_EQ(goal_status_from_str("Archived"), GoalStatus::Archived);
  EXPECT_EQ(goal_status_from_str("done"), GoalStatus::Active);
  EXPECT_EQ(item_kind_from_str("ROUTINE"), ItemKind::Routine);
}

// Values beyond int32 clamp to its limits instead of wrapping. 4294967297 is 2^32 + 1, which would
// wrap to 1, and it gives the maximum here.
TEST(LenientJson, ThirtyTwoBitFieldsSaturate) {
  EXPECT_EQ(saturate_i32(4294967297), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(saturate_i32(-4294967297), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(saturate_i32(-5), -5);
}

}  // namespace
}  // namespace velto
