#pragma once
// The one JSON form of every record, driven by a field table per record.
//
// Declaring a record
// ------------------
// A record is a plain struct whose default member initialisers are the reader's defaults
// (45, true, "mint", an empty list ...). Next to it, specialise RecordTraits:
//
//   template <> struct RecordTraits<BusyDay> {
//     static constexpr std::string_view name = "BusyDay";   // "struct BusyDay"
//     static constexpr std::size_t array_min = 4;           // leading elements the array form needs
//     static constexpr auto fields = std::make_tuple(
//         required_field("id", &BusyDay::id),
//         required_field("date", &BusyDay::date),
//         required_field("level", &BusyDay::level),
//         required_field("availableMinutes", &BusyDay::available_minutes),
//         optional_field("label", &BusyDay::label));
//   };
//
// The table order is the declaration order: the writers' key order, the element order of
// the array form and the order in which missing required members are reported.
//   required_field : the key must be present (for a JsonValue member JSON null is a value);
//   optional_field : member std::optional<X>; absent or null gives none (the reader sets
//                    none even when the member initialiser holds something else);
//   default_field  : absent gives the member initialiser's value; null is a type error
//                    unless the member is std::optional<X>.
//   needed_optional_field : an optional member whose element the array form must hold
//                    (JSON null there gives none); in object form it is an optional_field.
// `array_min` counts every element up to the last member without a default (a required
// member or a needed optional one); the codec checks this against the table. A shorter
// array fails with "invalid length P, expected struct X with N elements", P being the
// position of the first member it lacks that has no default. 0 means the record has no
// array expectation text.
//
// Member types: std::string, bool, int32_t, int64_t, uint8_t, any enumeration with
// EnumTraits, JsonValue, std::optional<X>, std::vector<X> and nested records.
//
// Reading and writing
// -------------------
//   read_from_text<T>(text)    record text (a string already known to be text); depth 127,
//                              repeated keys of a record fail, errors carry a position;
//   read_from_bytes<T>(bytes)  the same, and every string must be valid UTF-8;
//   read_from_value<T>(value)  a parsed JsonValue; errors carry no position;
//   write_value<T>(v)          a JsonValue object (members in table order, none as null);
//   write_compact_text<T>(v), write_pretty_text<T>(v), write_json<T>(writer, v).
// T is a record or any member type (a list of records, an optional record ...).
//
// Service answers and repeated keys
// ---------------------------------
// A parsed JsonValue holds each key once, so readers of parsed values cannot see a repeated
// key. To fail an answer whose record keys repeat ("duplicate field `k`") while a member of
// type JsonValue (a sync payload, an assistant `priority`) keeps the last occurrence of its
// own repeated keys, read the answer body text with read_from_text<Answer>(body): record
// objects are decoded field by field with repeat detection, and JsonValue members are built
// leniently. Use ReadError::message when the position should not be shown.

#include <array>
#include <bitset>
#include <limits>
#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/enums.hpp"
#include "records/json_text.hpp"

namespace velto {

// ---------------------------------------------------------------------------------------
// Field tables

enum class Presence : uint8_t { Required, Optional, Default };

template <class R, class T>
struct FieldDef {
  using record_type = R;
  using value_type = T;
  std::string_view key;
  T R::*member;
  Presence presence;
  bool needed_in_array = false;  // an optional member the array form must hold

  // The member has no default in the array form: a short array that lacks it fails.
  constexpr bool array_needs() const { return presence == Presence::Required || needed_in_array; }
};

template <class R, class T>
constexpr FieldDef<R, T> required_field(std::string_view key, T R::*member) {
  return {key, member, Presence::Required};
}
template <class R, class T>
constexpr FieldDef<R, std::optional<T>> optional_field(std::string_view key, std::optional<T> R::*member) {
  return {key, member, Presence::Optional};
}
template <class R, class T>
constexpr FieldDef<R, std::optional<T>> needed_optional_field(std::string_view key, std::optional<T> R::*member) {
  return {key, member, Presence::Optional, true};
}
template <class R, class T>
constexpr FieldDef<R, T> default_field(std::string_view key, T R::*member) {
  return {key, member, Presence::Default};
}

// Specialised next to each record (see above).
template <class R>
struct RecordTraits {};

template <class R>
concept JsonRecord = requires {
  RecordTraits<R>::name;
  RecordTraits<R>::array_min;
  RecordTraits<R>::fields;
};

template <class E>
concept JsonEnum = std::is_enum_v<E> && requires { EnumTraits<E>::spellings; };

template <class T>
struct JsonCodec;

namespace json_detail {

template <class R>
inline constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(RecordTraits<R>::fields)>>;

template <class R, class F>
constexpr void for_each_field(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::integral_constant<std::size_t, I>{}, std::get<I>(RecordTraits<R>::fields)), ...);
  }(std::make_index_sequence<field_count<R>>{});
}

template <class R>
constexpr auto field_keys() {
  std::array<std::string_view, field_count<R>> keys{};
  for_each_field<R>([&](auto i, const auto& fd) { keys[i] = fd.key; });
  return keys;
}

// Calls f(field) for the field at runtime index i.
template <class R, class F>
void visit_field(std::size_t i, F&& f) {
  for_each_field<R>([&](auto idx, const auto& fd) {
    if (idx == i) f(fd);
  });
}

std::string unknown_variant_message(std::string_view found, std::span<const std::string_view> spellings);
std::string invalid_length_message(std::size_t length, std::string_view expected);
std::string missing_field_message(std::string_view key);
std::string duplicate_field_message(std::string_view key);
std::string invalid_type_message(std::string_view unexpected, std::string_view expected);
std::string invalid_value_integer_message(const JsonNumber& n, std::string_view expected);
std::string invalid_value_integer_message(const JsonValue& n, std::string_view expected);
inline constexpr std::string_view kSingleKeyMap = "invalid value: map, expected map with a single key";

template <class I>
constexpr std::string_view integer_type_name() {
  if constexpr (std::is_same_v<I, int32_t>) return "i32";
  else if constexpr (std::is_same_v<I, int64_t>) return "i64";
  else if constexpr (std::is_same_v<I, uint8_t>) return "u8";
  else static_assert(sizeof(I) == 0, "unsupported integer member type");
}

template <class I>
bool integer_fits(const JsonNumber& n, I& out) {
  using L = std::numeric_limits<I>;
  if (n.kind == JsonNumber::Kind::Unsigned) {
    if (n.u > static_cast<uint64_t>(L::max())) return false;
    out = static_cast<I>(n.u);
    return true;
  }
  if constexpr (std::is_signed_v<I>) {
    if (n.i < static_cast<int64_t>(L::min())) return false;
    out = static_cast<I>(n.i);
    return true;
  } else {
    return false;
  }
}

// The number of leading elements the array form needs: every element up to the last member
// without a default.
template <class R>
constexpr std::size_t needed_array_length() {
  std::size_t needed = 0;
  for_each_field<R>([&](auto i, const auto& fd) {
    if (fd.array_needs()) needed = i + 1;
  });
  return needed;
}

// The position that a short array form reports: the first member at or after the array's
// end that has no default (a required member or an optional one the array form must hold).
template <class R>
std::size_t first_needed_position(std::size_t length) {
  std::size_t found = RecordTraits<R>::array_min - 1;
  bool done = false;
  for_each_field<R>([&](auto i, const auto& fd) {
    if (done || i < length) return;
    if (fd.array_needs()) {
      found = i;
      done = true;
    }
  });
  return found;
}

template <class R>
std::string expectation_text() {
  return "struct " + std::string(RecordTraits<R>::name);
}
template <class R>
std::string array_expectation_text() {
  return expectation_text<R>() + " with " + std::to_string(field_count<R>) + " elements";
}

template <class E>
E enum_from_text_or_throw(std::string_view text, bool positioned, JsonPullReader* r) {
  if (auto v = from_spelling<E>(text)) return *v;
  std::string msg = unknown_variant_message(
      text, std::span<const std::string_view>(EnumTraits<E>::spellings.data(), EnumTraits<E>::spellings.size()));
  if (positioned) r->fail_consumed(std::move(msg));
  throw_read_error(std::move(msg));
}

}  // namespace json_detail

// ---------------------------------------------------------------------------------------
// Codecs of the member types

template <>
struct JsonCodec<std::string> {
  static constexpr std::string_view expected = "a string";
  static void read(JsonPullReader& r, std::string& out) {
    if (r.peek() != '"') r.fail_invalid_type(expected);
    out = r.read_string();
  }
  static void read(const JsonValue& v, std::string& out) {
    if (!v.is_string()) throw_read_error(json_detail::invalid_type_message(describe_json_value(v), expected));
    out = v.get_ref<const std::string&>();
  }
  static JsonValue to_value(const std::string& v) { return JsonValue(v); }
  static void write(JsonTextWriter& w, const std::string& v) { w.string(v); }
};

template <>
struct JsonCodec<bool> {
  static constexpr std::string_view expected = "a boolean";
  static void read(JsonPullReader& r, bool& out) {
    int c = r.peek();
    if (c != 't' && c != 'f') r.fail_invalid_type(expected);
    out = r.read_bool();
  }
  static void read(const JsonValue& v, bool& out) {
    if (!v.is_boolean()) throw_read_error(json_detail::invalid_type_message(describe_json_value(v), expected));
    out = v.get<bool>();
  }
  static JsonValue to_value(bool v) { return JsonValue(v); }
  static void write(JsonTextWriter& w, bool v) { w.boolean(v); }
};

template <class I>
struct JsonIntegerCodec {
  static constexpr std::string_view expected = json_detail::integer_type_name<I>();
  static void read(JsonPullReader& r, I& out) {
    int c = r.peek();
    if (c != '-' && !(c >= '0' && c <= '9')) r.fail_invalid_type(expected);
    JsonNumber n = r.read_number();
    if (n.kind == JsonNumber::Kind::Float) {
      r.fail_consumed(json_detail::invalid_type_message("floating point `" + std::string(n.raw) + "`", expected));
    }
    if (!json_detail::integer_fits(n, out)) {
      r.fail_consumed(json_detail::invalid_value_integer_message(n, expected));
    }
  }
  static void read(const JsonValue& v, I& out) {
    JsonNumber n;
    if (v.is_number_unsigned()) {
      n.kind = JsonNumber::Kind::Unsigned;
      n.u = v.get<uint64_t>();
    } else if (v.is_number_integer()) {
      int64_t s = v.get<int64_t>();
      if (s >= 0) {
        n.kind = JsonNumber::Kind::Unsigned;
        n.u = static_cast<uint64_t>(s);
      } else {
        n.kind = JsonNumber::Kind::Signed;
        n.i = s;
      }
    } else {
      throw_read_error(json_detail::invalid_type_message(describe_json_value(v), expected));
    }
    if (!json_detail::integer_fits(n, out)) throw_read_error(json_detail::invalid_value_integer_message(v, expected));
  }
  static JsonValue to_value(I v) {
    if constexpr (std::is_signed_v<I>) return JsonValue(static_cast<int64_t>(v));
    else return JsonValue(static_cast<uint64_t>(v));
  }
  static void write(JsonTextWriter& w, I v) {
    if constexpr (std::is_signed_v<I>) w.integer(static_cast<int64_t>(v));
    else w.unsigned_integer(static_cast<uint64_t>(v));
  }
};

template <>
struct JsonCodec<int32_t> : JsonIntegerCodec<int32_t> {};
template <>
struct JsonCodec<int64_t> : JsonIntegerCodec<int64_t> {};
template <>
struct JsonCodec<uint8_t> : JsonIntegerCodec<uint8_t> {};

// Any JSON value, held as read (null included).
template <>
struct JsonCodec<JsonValue> {
  static constexpr std::string_view expected = "any valid JSON value";
  static void read(JsonPullReader& r, JsonValue& out) { out = r.read_value(); }
  static void read(const JsonValue& v, JsonValue& out) { out = v; }
  static JsonValue to_value(const JsonValue& v) { return v; }
  static void write(JsonTextWriter& w, const JsonValue& v) { w.value(v); }
};

// An enumeration: its exact spelling, or the one-member object form {"spelling": null}.
template <JsonEnum E>
struct JsonCodec<E> {
  static constexpr std::string_view expected_value = "string or map";
  static void read(JsonPullReader& r, E& out) {
    int c = r.peek();
    if (c == '"') {
      std::string text = r.read_string();
      out = json_detail::enum_from_text_or_throw<E>(text, true, &r);
      return;
    }
    if (c != '{') r.fail_expected_value();
    r.begin_object();
    bool first = true;
    std::string key;
    if (!r.next_key(first, key)) r.fail_consumed(std::string(json_detail::kSingleKeyMap));
    E variant = json_detail::enum_from_text_or_throw<E>(key, true, &r);
    r.expect_colon();
    if (r.peek() != 'n') r.fail_invalid_type("unit");
    r.read_null();
    if (r.next_key(first, key)) r.fail_consumed(std::string(json_detail::kSingleKeyMap));
    out = variant;
  }
  static void read(const JsonValue& v, E& out) {
    if (v.is_string()) {
      out = json_detail::enum_from_text_or_throw<E>(v.get_ref<const std::string&>(), false, nullptr);
      return;
    }
    if (!v.is_object()) throw_read_error(json_detail::invalid_type_message(describe_json_value(v), expected_value));
    if (v.size() != 1) throw_read_error(std::string(json_detail::kSingleKeyMap));
    auto it = v.begin();
    E variant = json_detail::enum_from_text_or_throw<E>(it.key(), false, nullptr);
    if (!it.value().is_null()) throw_read_error(json_detail::invalid_type_message(describe_json_value(it.value()), "unit"));
    out = variant;
  }
  static JsonValue to_value(E v) { return JsonValue(std::string(spelling(v))); }
  static void write(JsonTextWriter& w, E v) { w.string(spelling(v)); }
};

// optional X: null is none, anything else is read as X.
template <class T>
struct JsonCodec<std::optional<T>> {
  static void read(JsonPullReader& r, std::optional<T>& out) {
    if (r.peek() == 'n') {
      r.read_null();
      out.reset();
      return;
    }
    T v{};
    JsonCodec<T>::read(r, v);
    out = std::move(v);
  }
  static void read(const JsonValue& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return;
    }
    T x{};
    JsonCodec<T>::read(v, x);
    out = std::move(x);
  }
  static JsonValue to_value(const std::optional<T>& v) { return v ? JsonCodec<T>::to_value(*v) : JsonValue(nullptr); }
  static void write(JsonTextWriter& w, const std::optional<T>& v) {
    if (v) JsonCodec<T>::write(w, *v);
    else w.null();
  }
};

// list of X: a JSON array; the first element that fails fails the list.
template <class T>
struct JsonCodec<std::vector<T>> {
  static constexpr std::string_view expected = "a sequence";
  static void read(JsonPullReader& r, std::vector<T>& out) {
    if (r.peek() != '[') r.fail_invalid_type(expected);
    r.begin_array();
    out.clear();
    bool first = true;
    while (r.next_element(first)) {
      T v{};
      JsonCodec<T>::read(r, v);
      out.push_back(std::move(v));
    }
  }
  static void read(const JsonValue& v, std::vector<T>& out) {
    if (!v.is_array()) throw_read_error(json_detail::invalid_type_message(describe_json_value(v), expected));
    out.clear();
    out.reserve(v.size());
    for (const auto& e : v) {
      T x{};
      JsonCodec<T>::read(e, x);
      out.push_back(std::move(x));
    }
  }
  static JsonValue to_value(const std::vector<T>& v) {
    JsonValue a = JsonValue::array();
    for (const auto& e : v) a.push_back(JsonCodec<T>::to_value(e));
    return a;
  }
  static void write(JsonTextWriter& w, const std::vector<T>& v) {
    w.begin_array();
    for (const auto& e : v) JsonCodec<T>::write(w, e);
    w.end_array();
  }
};

// A record: object form or array form, driven by its field table.
template <JsonRecord R>
struct JsonCodec<R> {
  static constexpr std::size_t N = json_detail::field_count<R>;
  static_assert(N <= 64, "a record has at most 64 members");
  static_assert(RecordTraits<R>::array_min == json_detail::needed_array_length<R>(),
                "array_min must count every element up to the last member without a default");
  static constexpr auto keys = json_detail::field_keys<R>();

  static std::optional<std::size_t> index_of(std::string_view key) {
    for (std::size_t i = 0; i < N; ++i) {
      if (keys[i] == key) return i;
    }
    return std::nullopt;
  }

  static void reset(R& out) {
    out = R{};
    json_detail::for_each_field<R>([&](auto, const auto& fd) {
      if constexpr (requires { (out.*fd.member).reset(); }) {
        if (fd.presence == Presence::Optional) (out.*fd.member).reset();
      }
    });
  }

  static void read(JsonPullReader& r, R& out) {
    int c = r.peek();
    if (c == '{') {
      read_object(r, out);
    } else if (c == '[') {
      read_array(r, out);
    } else {
      r.fail_invalid_type(json_detail::expectation_text<R>());
    }
  }

  static void read(const JsonValue& v, R& out) {
    if (v.is_object()) {
      reset(out);
      std::bitset<N> seen;
      for (auto it = v.begin(); it != v.end(); ++it) {
        auto idx = index_of(it.key());
        if (!idx) continue;
        seen.set(*idx);
        json_detail::visit_field<R>(*idx, [&](const auto& fd) {
          using T = typename std::remove_cvref_t<decltype(fd)>::value_type;
          JsonCodec<T>::read(it.value(), out.*fd.member);
        });
      }
      check_required(seen, nullptr);
    } else if (v.is_array()) {
      reset(out);
      const std::size_t len = v.size();
      json_detail::for_each_field<R>([&](auto i, const auto& fd) {
        if (i >= len) {
          if (i < RecordTraits<R>::array_min && i == len) {
            throw_read_error(json_detail::invalid_length_message(json_detail::first_needed_position<R>(len),
                                                                 json_detail::array_expectation_text<R>()));
          }
          return;
        }
        using T = typename std::remove_cvref_t<decltype(fd)>::value_type;
        JsonCodec<T>::read(v[i], out.*fd.member);
      });
      if (len > N) throw_read_error("invalid length " + std::to_string(len) + ", expected fewer elements in array");
    } else {
      throw_read_error(json_detail::invalid_type_message(describe_json_value(v), json_detail::expectation_text<R>()));
    }
  }

  static JsonValue to_value(const R& rec) {
    JsonValue obj = JsonValue::object();
    auto& members = obj.get_ref<JsonValue::object_t&>();
    members.reserve(N);
    json_detail::for_each_field<R>([&](auto, const auto& fd) {
      using T = typename std::remove_cvref_t<decltype(fd)>::value_type;
      members.emplace_back(std::string(fd.key), JsonCodec<T>::to_value(rec.*fd.member));
    });
    return obj;
  }

  static void write(JsonTextWriter& w, const R& rec) {
    w.begin_object();
    json_detail::for_each_field<R>([&](auto, const auto& fd) {
      using T = typename std::remove_cvref_t<decltype(fd)>::value_type;
      w.key(fd.key);
      JsonCodec<T>::write(w, rec.*fd.member);
    });
    w.end_object();
  }

 private:
  static void check_required(const std::bitset<N>& seen, JsonPullReader* r) {
    json_detail::for_each_field<R>([&](auto i, const auto& fd) {
      if (fd.presence == Presence::Required && !seen.test(i)) {
        if (r) r->fail_consumed(json_detail::missing_field_message(fd.key));
        throw_read_error(json_detail::missing_field_message(fd.key));
      }
    });
  }

  static void read_object(JsonPullReader& r, R& out) {
    reset(out);
    r.begin_object();
    std::bitset<N> seen;
    bool first = true;
    std::string key;
    while (r.next_key(first, key)) {
      auto idx = index_of(key);
      if (!idx) {
        r.expect_colon();
        r.skip_value();
        continue;
      }
      if (seen.test(*idx)) r.fail_consumed(json_detail::duplicate_field_message(key));
      seen.set(*idx);
      r.expect_colon();
      json_detail::visit_field<R>(*idx, [&](const auto& fd) {
        using T = typename std::remove_cvref_t<decltype(fd)>::value_type;
        JsonCodec<T>::read(r, out.*fd.member);
      });
    }
    check_required(seen, &r);
  }

  static void read_array(JsonPullReader& r, R& out) {
    reset(out);
    r.begin_array();
    bool first = true;
    bool ended = false;
    json_detail::for_each_field<R>([&](auto i, const auto& fd) {
      if (ended) return;
      if (!r.next_element(first)) {
        ended = true;
        if (i < RecordTraits<R>::array_min) {
          r.fail_consumed(json_detail::invalid_length_message(json_detail::first_needed_position<R>(i),
                                                              json_detail::array_expectation_text<R>()));
        }
        return;
      }
      using T = typename std::remove_cvref_t<decltype(fd)>::value_type;
      JsonCodec<T>::read(r, out.*fd.member);
    });
    if (!ended) r.close_array();
  }
};

// ---------------------------------------------------------------------------------------
// Entry points

template <class T>
ReadResult<T> read_with(JsonPullReader& r) {
  try {
    T out{};
    JsonCodec<T>::read(r, out);
    r.finish();
    return out;
  } catch (ReadFailure& f) {
    return std::unexpected(std::move(f.error));
  }
}

// Record text: one value, white space around it allowed; depth 127.
template <class T>
ReadResult<T> read_from_text(std::string_view text) {
  JsonPullReader r(text, false, kRecordDepthLimit);
  return read_with<T>(r);
}

// Record bytes: as record text, and every string must be valid UTF-8.
template <class T>
ReadResult<T> read_from_bytes(std::string_view bytes) {
  JsonPullReader r(bytes, true, kRecordDepthLimit);
  return read_with<T>(r);
}
template <class T>
ReadResult<T> read_from_bytes(std::span<const uint8_t> bytes) {
  return read_from_bytes<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A parsed value; errors carry no position.
template <class T>
ReadResult<T> read_from_value(const JsonValue& value) {
  try {
    T out{};
    JsonCodec<T>::read(value, out);
    return out;
  } catch (ReadFailure& f) {
    return std::unexpected(std::move(f.error));
  }
}

template <class T>
JsonValue write_value(const T& v) {
  return JsonCodec<T>::to_value(v);
}

template <class T>
void write_json(JsonTextWriter& w, const T& v) {
  JsonCodec<T>::write(w, v);
}

template <class T>
std::string write_compact_text(const T& v) {
  JsonTextWriter w(JsonLayout::Compact);
  JsonCodec<T>::write(w, v);
  return w.take();
}

template <class T>
std::string write_pretty_text(const T& v, int indent_level = 0) {
  JsonTextWriter w(JsonLayout::Pretty, indent_level);
  JsonCodec<T>::write(w, v);
  return w.take();
}

// The key table of a record: the member's position for a key (compared exactly), or none
// for a key to skip.
template <JsonRecord R>
std::optional<std::size_t> record_field_index(std::string_view key) {
  return JsonCodec<R>::index_of(key);
}

// "struct X" and "struct X with N elements".
template <JsonRecord R>
std::string record_expectation_text() {
  return json_detail::expectation_text<R>();
}
template <JsonRecord R>
std::string record_array_expectation_text() {
  return json_detail::array_expectation_text<R>();
}

// ---------------------------------------------------------------------------------------
// Helpers called directly by the service client and the sync run.

// Puts a text member at the end of an object value (a key already present keeps its place
// and takes the new value). A null `object` becomes an object.
void value_field_string(JsonValue& object, std::string_view key, std::string_view value);
// The same for an int64 member.
void value_field_i64(JsonValue& object, std::string_view key, int64_t value);
// The same for a member of any type (optional texts, enumerations, nested records ...).
template <class T>
void value_field(JsonValue& object, std::string_view key, const T& value) {
  if (!object.is_object()) object = JsonValue::object();
  object[std::string(key)] = JsonCodec<T>::to_value(value);
}
// An optional UseCase from a parsed value: null gives none; a spelling or {"spelling": null}
// gives the variant.
ReadResult<std::optional<UseCase>> use_case_from_value(const JsonValue& value);
// A ThemeStyle from a parsed value.
ReadResult<ThemeStyle> theme_style_from_value(const JsonValue& value);
// The element at `index` of a parsed array read as an int32, advancing `index`; none when
// the array has ended. A value that is not an array is a type error ("expected a sequence").
ReadResult<std::optional<int32_t>> next_i32_from_values(const JsonValue& array, std::size_t& index);

}  // namespace velto
