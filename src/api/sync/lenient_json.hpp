#pragma once
// Lenient reading of record payloads that other clients of the service may have written:
// each field is looked up under a list of keys in order, the first key whose member has a
// usable value wins, and an ill-typed member is passed over as if it were missing. A
// payload that is not a JSON object yields nothing under every key.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "records/enums.hpp"
#include "records/json_text.hpp"

namespace velto {

using JsonKeys = std::initializer_list<std::string_view>;

// The member under `key` (the last one when the key repeats), or null.
const JsonValue* json_member(const JsonValue& payload, std::string_view key);

// Text: a JSON string of at least one byte, unchanged (bytes that are not UTF-8 are
// repaired to U+FFFD, since a record is stored as UTF-8 text).
std::optional<std::string> json_text_by_keys(const JsonValue& payload, JsonKeys keys);

// Integer: a JSON number, or a JSON string that is an optional sign and decimal digits
// within the signed 64-bit range. An integer past the signed range gives the largest value;
// a number with a fraction or an exponent is rounded (halves away from zero) and saturated.
std::optional<int64_t> json_int_by_keys(const JsonValue& payload, JsonKeys keys);

// Flag: `true`/`false`, or a number written as an integer within the signed 64-bit range
// (non-zero is true).
std::optional<bool> json_flag_by_keys(const JsonValue& payload, JsonKeys keys);

// A value written as a JSON integer within the signed 64-bit range (no fraction, no
// exponent), or none.
std::optional<int64_t> json_exact_int(const JsonValue& value);

// A 64-bit number put into a 32-bit field: saturated, never wrapped.
int32_t saturate_i32(int64_t value);

// Enumeration readers: the text is lower-cased (full Unicode, whatever the locale, not
// trimmed) and matched; any other text gives the reader's fallback.
BlockKind daily_block_kind_from_str(std::string_view text);  // fallback study
ItemKind item_kind_from_str(std::string_view text);          // fallback task
ItemStatus item_status_from_str(std::string_view text);      // "canceled" too; fallback todo
BusyLevel busy_level_from_str(std::string_view text);        // "off" too; fallback busy
GoalPeriod goal_period_from_str(std::string_view text);      // fallback month
GoalStatus goal_status_from_str(std::string_view text);      // fallback active

// Enumeration text: the text rule, then `reader`.
template <class Reader>
auto json_enum_by_keys(const JsonValue& payload, JsonKeys keys, Reader&& reader)
    -> std::optional<decltype(reader(std::string_view()))> {
  if (auto text = json_text_by_keys(payload, keys)) return reader(*text);
  return std::nullopt;
}

}  // namespace velto
