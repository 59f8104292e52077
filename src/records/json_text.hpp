#pragma once
// JSON text primitives shared by every record: the read error, a small pull reader that
// decodes JSON text straight into records (no intermediate value tree), a text writer for
// the compact and the pretty (two-space) layout, and the generic value parser and printers.
//
// Parsed JSON values are `nlohmann::ordered_json` (`JsonValue`): object members keep the
// order in which they were put in.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.hpp"

namespace velto {

using JsonValue = nlohmann::ordered_json;

// Where a reader of text stopped: line from 1, column in bytes within that line.
struct TextPosition {
  uint64_t line = 1;
  uint64_t column = 0;
  bool operator==(const TextPosition&) const = default;
};

// The one error of every record reader. `message` is the bare text ("missing field `id`");
// readers of text and bytes add the position, and `text()` then appends
// " at line L column C". Readers of parsed values carry no position.
struct ReadError {
  std::string message;
  std::optional<TextPosition> position;

  std::string text() const;
  Error to_error() const { return Error(text()); }
  bool operator==(const ReadError&) const = default;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;

// Thrown inside the readers and caught by every public entry point, which turns it into a
// ReadResult. Code that calls the JsonCodec functions directly must catch it.
struct ReadFailure {
  ReadError error;
};

[[noreturn]] void throw_read_error(std::string message);

// Nesting limits: record text and record bytes allow 127 levels (the record's own object or
// array is level 1), the generic value parser 128.
inline constexpr int kRecordDepthLimit = 127;
inline constexpr int kValueDepthLimit = 128;

// One JSON number as read from text. Integers that fit 64 bits are Unsigned (non-negative)
// or Signed (negative); every other number, including integers past 64 bits, is Float.
struct JsonNumber {
  enum class Kind : uint8_t { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  uint64_t u = 0;
  int64_t i = 0;
  std::string_view raw;  // the number as written
};

// A pull reader over JSON text. Every failure throws ReadFailure carrying the message and
// the position at which the reader stopped. Positions: an error about a byte that was not
// consumed names that byte's column; an error about what was just read (a value of the
// wrong type, a duplicate key, a missing member) names the last byte consumed; at the end
// of the input the column is the length of the last line.
class JsonPullReader {
 public:
  // `validate_utf8`: every string (key or value, skipped or not) must be valid UTF-8
  // (record bytes). `max_depth`: the most levels of arrays and objects.
  explicit JsonPullReader(std::string_view input, bool validate_utf8 = false,
                          int max_depth = kRecordDepthLimit);

  // Skips white space (space, tab, line feed, carriage return) and returns the next byte
  // (0..255) without consuming it, or -1 at the end of the input.
  int peek();

  // Scalars; each expects the cursor at the value (after peek()).
  std::string read_string();
  JsonNumber read_number();
  bool read_bool();
  void read_null();

  // Objects: begin_object() consumes '{'. next_key() reads the next key (handling the
  // commas) and returns true, or consumes '}' and returns false. After a key the caller
  // calls expect_colon() and then reads or skips the value.
  void begin_object();
  bool next_key(bool& first, std::string& key);
  void expect_colon();

  // Arrays: begin_array() consumes '['; next_element() returns true when an element
  // follows, or consumes ']' and returns false. close_array() demands the ']' now:
  // anything else fails with "trailing characters" (a record's array form with too many
  // elements).
  void begin_array();
  bool next_element(bool& first);
  void close_array();

  // Any well-formed value, skipped (keys are not checked for repeats).
  void skip_value();
  // Any well-formed value, built as a JsonValue; a repeated key keeps the last value at
  // the first key's position. A float too large for a double fails ("number out of range").
  JsonValue read_value();

  // Only white space may follow ("trailing characters" otherwise).
  void finish();

  // Failure helpers.
  [[noreturn]] void fail_here(std::string message);      // at the next unconsumed byte
  [[noreturn]] void fail_consumed(std::string message);  // at the last consumed byte
  // The value at the cursor is not of the expected type: names what stands there
  // ("invalid type: string \"45\", expected i32"), consuming a scalar to describe it.
  [[noreturn]] void fail_invalid_type(std::string_view expected);
  // "expected value" (or the EOF error) at the cursor.
  [[noreturn]] void fail_expected_value();

  std::size_t offset() const { return pos_; }
  std::string_view input() const { return in_; }

 private:
  TextPosition position_of(std::size_t offset, bool at_byte) const;
  [[noreturn]] void fail_at(std::size_t offset, bool at_byte, std::string message) const;
  void parse_string_into(std::string* out);
  void read_hex4(uint32_t& cp);
  void read_literal(std::string_view word);
  void enter();
  void leave() { --depth_; }
  JsonValue read_value_inner();

  std::string_view in_;
  std::size_t pos_ = 0;
  bool validate_utf8_;
  int max_depth_;
  int depth_ = 0;
};

// Writes JSON text in the compact layout (no white space) or the pretty layout (two spaces
// per level, "key": value, empty containers as {} and []). Strings escape only the
// quotation mark, the reverse solidus and U+0000..U+001F (\b \t \n \f \r, else \u00xx in
// lower case); every other byte is written as it is.
enum class JsonLayout : uint8_t { Compact, Pretty };

class JsonTextWriter {
 public:
  // `indent_level`: the nesting level at which the first value stands (pretty only).
  explicit JsonTextWriter(JsonLayout layout = JsonLayout::Compact, int indent_level = 0);

  void begin_object();
  void key(std::string_view k);
  void end_object();
  void begin_array();
  void end_array();

  void string(std::string_view s);
  void boolean(bool b);
  void integer(int64_t v);
  void unsigned_integer(uint64_t v);
  void null();
  void value(const JsonValue& v);
  // Writes text that is already JSON as the next value.
  void raw_value(std::string_view json);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void newline_indent(int level);
  // Opens or closes an object or an array: the same steps with another bracket.
  void open_container(char bracket);
  void close_container(char bracket);

  struct Level {
    bool has_members = false;
  };
  std::string out_;
  JsonLayout layout_;
  int base_indent_;
  std::vector<Level> stack_;
  bool after_key_ = false;
};

// Appends `s` as a JSON string (quotes included) with the escaping above.
void append_json_string(std::string& out, std::string_view s);
// Shortest decimal text of a double that reads back equal; always has a fraction part or
// an exponent ("45.0", "1e20"). Non-finite values give "null".
std::string format_json_double(double d);

// Parses any JSON text into a value: depth limit 128, a repeated key keeps the last value at
// the first key's position, errors carry a position. Service answers whose record keys must
// not repeat are better read with the record readers on the body text (json_record.hpp).
ReadResult<JsonValue> parse_json_text(std::string_view text);
// The same for bytes that must be valid UTF-8.
ReadResult<JsonValue> parse_json_bytes(std::string_view bytes);

std::string json_compact_text(const JsonValue& v);
std::string json_pretty_text(const JsonValue& v);

// How a parsed value is named in a type error: "null", "boolean `true`", "integer `5`",
// "floating point `4.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const JsonValue& v);
// How a text is quoted inside such a description: "\"x\"" with \" \\ and control escapes.
std::string quote_for_message(std::string_view s);
// A text as it may stand inside a message: valid UTF-8 sequences are kept, stray bytes
// become U+FFFD, so a message is always UTF-8 even when record text is not.
std::string utf8_for_message(std::string_view s);

}  // namespace velto
