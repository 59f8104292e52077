/*
 * Reads loosely typed record payloads. json_member finds a key, and each *_by_keys reader tries
 * its keys in turn through it, passing over a missing or ill-typed member. int_of and
 * json_exact_int decide which JSON values count as integers. Integers saturate instead of
 * wrapping, into 64 bits here and into 32 bits through saturate_i32. The enumeration readers
 * lower-case the text, look it up with from_spelling after a few extra spellings, fall back to a
 * fixed value, and keep no state between calls.
 */
#include "api/sync/lenient_json.hpp"

#include <cmath>
#include <limits>

#include "core/case_map.hpp"
#include "core/utf8.hpp"
#include "records/sync_records.hpp"

namespace velto {
namespace {

constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();

// A signed number is taken as it is, an unsigned one above the signed maximum saturates, and a
// float is rounded and saturated. A string must pass parse_sync_cursor. Booleans, arrays, objects
// and null give nothing, so json_int_by_keys moves on to its next key.
std::optional<int64_t> int_of(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::value_t::number_integer:
      return v.get<int64_t>();
    case JsonValue::value_t::number_unsigned: {
      const uint64_t u = v.get<uint64_t>();
      return u > static_cast<uint64_t>(kI64Max) ? kI64Max : static_cast<int64_t>(u);
    }
    case JsonValue::value_t::number_float: {
      // Example: 2.5 rounds to 3 and -2.5 to -3. An infinity stays infinite and is caught by the
      // bounds below, so +infinity gives the maximum and -infinity the minimum.
      const double d = std::round(v.get<double>());  // halves away from zero
      if (std::isnan(d)) return std::nullopt;
      // 2^63 is exact as a double; every double below it converts without overflow.
      if (d >= 9223372036854775808.0) return kI64Max;
      // -2^63 itself is not below this bound, and it converts exactly to the minimum.
      if (d < -9223372036854775808.0) return kI64Min;
      return static_cast<int64_t>(d);
    }
    case JsonValue::value_t::string:
      // The same text form as a pulled cursor: sign, digits, no blanks, no overflow.
      return parse_sync_cursor(v.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

}  // namespace

const JsonValue* json_member(const JsonValue& payload, std::string_view key) {
  if (!payload.is_object()) return nullptr;
  const JsonValue* found = nullptr;
  // Walked in full: the generic value keeps one member per key, but a hand-built value may not.
  for (auto it = payload.begin(); it != payload.end(); ++it) {
    // No break: a later duplicate overwrites an earlier match, so the last member under the key
    // wins.
    if (it.key() == key) found = &it.value();
  }
  return found;
}

std::optional<std::string> json_text_by_keys(const JsonValue& payload, JsonKeys keys) {
  for (std::string_view key : keys) {
    const JsonValue* v = json_member(payload, key);
    if (!v || !v->is_string()) continue;
    const std::string& s = v->get_ref<const std::string&>();
    // An empty string counts as missing, so the next key is tried, and a text_or fallback can
    // still apply.
    if (s.empty()) continue;
    // Valid text is copied unchanged, and only ill-formed text goes through the repair.
    return is_valid_utf8(s) ? s : make_valid_utf8(s);
  }
  return std::nullopt;
}

std::optional<int64_t> json_int_by_keys(const JsonValue& payload, JsonKeys keys) {
  for (std::string_view key : keys) {
    const JsonValue* v = json_member(payload, key);
    if (!v) continue;
    if (auto n = int_of(*v)) return n;
  }
  return std::nullopt;
}

std::optional<int64_t> json_exact_int(const JsonValue& value) {
  // The unsigned kind is excluded here, so its value goes through the range check below and is not
  // read as signed. Floats pass neither test, so 1.0 gives nothing.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    if (u <= static_cast<uint64_t>(kI64Max)) return static_cast<int64_t>(u);
  }
  return std::nullopt;
}

std::optional<bool> json_flag_by_keys(const JsonValue& payload, JsonKeys keys) {
  for (std::string_view key : keys) {
    const JsonValue* v = json_member(payload, key);
    if (!v) continue;
    if (v->is_boolean()) return v->get<bool>();
    // Example: 0 gives false and -3 gives true. A float such as 1.0, or the string "true", is
    // passed over for the next key.
    if (auto n = json_exact_int(*v)) return *n != 0;
  }
  return std::nullopt;
}

// Example: 3000000000 gives 2147483647, and -3000000000 gives -2147483648.
int32_t saturate_i32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

BlockKind daily_block_kind_from_str(std::string_view text) {
  const std::string t = utf8_lower(text);
  if (auto kind = from_spelling<BlockKind>(t)) return *kind;
  return BlockKind::Study;
}

ItemKind item_kind_from_str(std::string_view text) {
  const std::string t = utf8_lower(text);
  if (auto kind = from_spelling<ItemKind>(t)) return *kind;
  return ItemKind::Task;
}

ItemStatus item_status_from_str(std::string_view text) {
  const std::string t = utf8_lower(text);
  // The one-l spelling is checked before the table lookup and gives the same status as the
  // double-l one.
  if (t == "canceled") return ItemStatus::Cancelled;
  if (auto status = from_spelling<ItemStatus>(t)) return *status;
  return ItemStatus::Todo;
}

BusyLevel busy_level_from_str(std::string_view text) {
  const std::string t = utf8_lower(text);
  // "off" is an extra spelling that gives the unavailable level.
  if (t == "off") return BusyLevel::Unavailable;
  if (auto level = from_spelling<BusyLevel>(t)) return *level;
  return BusyLevel::Busy;
}

GoalPeriod goal_period_from_str(std::string_view text) {
  const std::string t = utf8_lower(text);
  if (auto period = from_spelling<GoalPeriod>(t)) return *period;
  return GoalPeriod::Month;
}

GoalStatus goal_status_from_str(std::string_view text) {
  const std::string t = utf8_lower(text);
  if (auto status = from_spelling<GoalStatus>(t)) return *status;
  return GoalStatus::Active;
}

}  // namespace velto
