/*
 * Builds the error texts of the record codec and provides helpers that edit or read parsed JSON
 * values directly. The json_detail message builders are called by the codecs in json_record.hpp
 * when a read fails. value_field_string and value_field_i64 set one member of an object value. The
 * remaining readers wrap read_from_value or step through an array one element at a time.
 */
#include "records/json_record.hpp"

namespace velto {
namespace json_detail {

// The wording depends on how many spellings exist. Found "x" against {"kanban","list"} gives
// "unknown variant `x`, expected `kanban` or `list`", and three or more give "expected one of `a`,
// `b`, `c`". The found text passes through utf8_for_message before it is quoted.
std::string unknown_variant_message(std::string_view found, std::span<const std::string_view> spellings) {
  std::string out = "unknown variant `" + utf8_for_message(found) + "`, ";
  if (spellings.empty()) return out + "there are no variants";
  if (spellings.size() == 1) return out + "expected `" + std::string(spellings[0]) + "`";
  if (spellings.size() == 2) {
    return out + "expected `" + std::string(spellings[0]) + "` or `" + std::string(spellings[1]) + "`";
  }
  out += "expected one of ";
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    if (i) out += ", ";
    out += "`";
    out += spellings[i];
    out += "`";
  }
  return out;
}

std::string invalid_length_message(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field_message(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string duplicate_field_message(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

std::string invalid_type_message(std::string_view unexpected, std::string_view expected) {
  return "invalid type: " + std::string(unexpected) + ", expected " + std::string(expected);
}

// The Signed kind prints i; any other kind prints u.
std::string invalid_value_integer_message(const JsonNumber& n, std::string_view expected) {
  const std::string digits = n.kind == JsonNumber::Kind::Signed ? std::to_string(n.i) : std::to_string(n.u);
  return "invalid value: integer `" + digits + "`, expected " + std::string(expected);
}

// The choice rests on is_number_unsigned, so a non-negative value stored as signed is printed
// through int64_t with the same digits.
std::string invalid_value_integer_message(const JsonValue& n, std::string_view expected) {
  const std::string digits = n.is_number_unsigned() ? std::to_string(n.get<uint64_t>()) : std::to_string(n.get<int64_t>());
  return "invalid value: integer `" + digits + "`, expected " + std::string(expected);
}

}  // namespace json_detail

void value_field_string(JsonValue& object, std::string_view key, std::string_view value) {
  // Any value that is not an object, null or otherwise, is replaced by an empty object before the
  // key is set, so what it held is lost.
  if (!object.is_object()) object = JsonValue::object();
  object[std::string(key)] = std::string(value);
}

void value_field_i64(JsonValue& object, std::string_view key, int64_t value) {
  if (!object.is_object()) object = JsonValue::object();
  object[std::string(key)] = value;
}

ReadResult<std::optional<UseCase>> use_case_from_value(const JsonValue& value) {
  return read_from_value<std::optional<UseCase>>(value);
}

ReadResult<ThemeStyle> theme_style_from_value(const JsonValue& value) { return read_from_value<ThemeStyle>(value); }

// A non-array fails without touching index, and past the end gives none with index unchanged. A
// bad element fails and leaves index on it. For [5, "x"] from index 0: the first call gives 5 and
// index 1, and the second gives a type error with index still 1.
ReadResult<std::optional<int32_t>> next_i32_from_values(const JsonValue& array, std::size_t& index) {
  if (!array.is_array()) {
    return std::unexpected(ReadError{json_detail::invalid_type_message(describe_json_value(array), "a sequence"), std::nullopt});
  }
  if (index >= array.size()) return std::optional<int32_t>{};
  auto v = read_from_value<int32_t>(array[index]);
  if (!v) return std::unexpected(std::move(v.error()));
  ++index;
  return std::optional<int32_t>(*v);
}

}  // namespace velto
