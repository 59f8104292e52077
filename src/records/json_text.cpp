/*
 * Parses JSON text with a cursor-driven pull reader and writes JSON with a writer that tracks open
 * containers; it also quotes and describes values for error messages. Callers drive the reader in
 * grammar order (begin_object, next_key, expect_colon, value; begin_array, next_element, value) or
 * call read_value to build a whole tree, and then call finish to reject trailing text. All reader
 * methods share pos_, which peek advances past whitespace, and depth_, which begin_object and
 * begin_array raise and the closing-bracket paths lower. Errors are thrown as ReadFailure with a
 * message and a line and column computed from the byte offset; parse_with turns them into an
 * unexpected result.
 */
#include "records/json_text.hpp"

#include "core/utf8.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace velto {

// The location suffix is added only when a position was recorded; errors from throw_read_error
// have none, so their text is just the message.
std::string ReadError::text() const {
  if (!position) return message;
  return message + " at line " + std::to_string(position->line) + " column " + std::to_string(position->column);
}

// Throws rather than returns, with no position, so text() gives the bare message.
void throw_read_error(std::string message) { throw ReadFailure{ReadError{std::move(message), std::nullopt}}; }

namespace {

// Only these four bytes count as whitespace; a form feed or a vertical tab is not skipped by peek.
bool is_ws(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Returns -1 for a non-hex byte so read_hex4 can reject it; for example 'B' gives 11.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Picks 1 to 4 bytes by code point range; for example U+00E9 becomes 0xC3 0xA9 (0xC0|(0xE9>>6),
// 0x80|(0xE9&0x3F)).
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence starting at s[i] (a byte >= 0x80), or 0.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  // Only the returned length is used; the extra output of utf8_well_formed_length is discarded.
  std::size_t bad = 0;
  return utf8_well_formed_length(s, i, bad);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// JsonPullReader

JsonPullReader::JsonPullReader(std::string_view input, bool validate_utf8, int max_depth)
    : in_(input), validate_utf8_(validate_utf8), max_depth_(max_depth) {}

// The line comes from counting newlines before the offset, and the column is the byte count since
// the last newline. With at_byte the column is one higher, so it names the offending byte itself;
// at end of input nothing is added. For example, in "ab\ncd" offset 4 ('d') gives one newline,
// line_start 3 and column 4-3+1=2.
TextPosition JsonPullReader::position_of(std::size_t offset, bool at_byte) const {
  TextPosition p;
  std::size_t line_start = 0;
  const std::size_t end = offset < in_.size() ? offset : in_.size();
  for (std::size_t i = 0; i < end; ++i) {
    if (in_[i] == '\n') {
      ++p.line;
      line_start = i + 1;
    }
  }
  p.column = static_cast<uint64_t>(end - line_start) + ((at_byte && offset < in_.size()) ? 1 : 0);
  return p;
}

void JsonPullReader::fail_at(std::size_t offset, bool at_byte, std::string message) const {
  throw ReadFailure{ReadError{std::move(message), position_of(offset, at_byte)}};
}

// Points at the byte under the cursor, or at the end of input once the cursor has run past it.
void JsonPullReader::fail_here(std::string message) {
  if (pos_ < in_.size()) fail_at(pos_, true, std::move(message));
  fail_at(in_.size(), false, std::move(message));
}

// Points at the last consumed byte; used when a problem shows only after a whole token was read,
// such as a number out of range.
void JsonPullReader::fail_consumed(std::string message) {
  if (pos_ == 0) fail_at(0, false, std::move(message));
  fail_at(pos_ - 1, true, std::move(message));
}

// peek skips whitespace first, so input that ends in spaces is still reported as EOF.
void JsonPullReader::fail_expected_value() {
  if (peek() < 0) fail_here("EOF while parsing a value");
  fail_here("expected value");
}

// Skips whitespace without consuming the next token byte and returns -1 at end of input. Most
// reader methods start with it, which is why whitespace may come before any token.
int JsonPullReader::peek() {
  while (pos_ < in_.size() && is_ws(static_cast<unsigned char>(in_[pos_]))) ++pos_;
  if (pos_ >= in_.size()) return -1;
  return static_cast<unsigned char>(in_[pos_]);
}

void JsonPullReader::enter() {
  // The check comes before the increment, so max_depth_ containers may nest; with a limit of 2,
  // the third open bracket fails.
  if (depth_ >= max_depth_) fail_here("recursion limit exceeded");
  ++depth_;
}

// Compares from the cursor without skipping whitespace and does not look at the byte after the
// word. "nullx" therefore consumes "null" and leaves 'x' for later checks such as finish.
void JsonPullReader::read_literal(std::string_view word) {
  for (char expected : word) {
    if (pos_ >= in_.size()) fail_here("EOF while parsing a value");
    if (in_[pos_] != expected) fail_here("expected ident");
    ++pos_;
  }
}

void JsonPullReader::read_null() {
  // The result is unused; the call only moves the cursor past whitespace so the literal is matched
  // at the token.
  peek();
  read_literal("null");
}

bool JsonPullReader::read_bool() {
  int c = peek();
  if (c == 't') {
    read_literal("true");
    return true;
  }
  if (c == 'f') {
    read_literal("false");
    return false;
  }
  // Any other token is reported by fail_invalid_type, which names what was found and does not
  // return.
  fail_invalid_type("a boolean");
}

void JsonPullReader::read_hex4(uint32_t& cp) {
  // Reads exactly four hex digits, most significant first; for example "00e9" gives 0xE9.
  cp = 0;
  for (int k = 0; k < 4; ++k) {
    if (pos_ >= in_.size()) fail_here("EOF while parsing a string");
    int h = hex_value(static_cast<unsigned char>(in_[pos_]));
    if (h < 0) fail_here("invalid escape");
    cp = cp * 16 + static_cast<uint32_t>(h);
    ++pos_;
  }
}

void JsonPullReader::parse_string_into(std::string* out) {
  // The cursor is at the opening quotation mark.
  ++pos_;
  // run marks the start of the current unescaped span. flush copies in_[run, pos_) in one append
  // before each escape and at the closing quote. With out null the string is only checked, as
  // skip_value needs.
  std::size_t run = pos_;
  const auto flush = [&]() {
    if (out && pos_ > run) out->append(in_.data() + run, pos_ - run);
  };
  for (;;) {
    if (pos_ >= in_.size()) fail_here("EOF while parsing a string");
    const unsigned char c = static_cast<unsigned char>(in_[pos_]);
    if (c == '"') {
      flush();
      ++pos_;
      return;
    }
    if (c == '\\') {
      flush();
      ++pos_;
      if (pos_ >= in_.size()) fail_here("EOF while parsing a string");
      const char e = in_[pos_];
      ++pos_;
      char simple = 0;
      switch (e) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          read_hex4(cp);
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (pos_ + 1 >= in_.size() || in_[pos_] != '\\' || in_[pos_ + 1] != 'u') {
              // Separates running out of input from any other byte after the leading surrogate.
              if (pos_ >= in_.size()) fail_here("EOF while parsing a string");
              fail_here("lone leading surrogate in hex escape");
            }
            pos_ += 2;
            uint32_t low = 0;
            read_hex4(low);
            if (low < 0xDC00 || low > 0xDFFF) fail_consumed("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            // A trailing surrogate that comes without a leading one is rejected.
            fail_consumed("invalid unicode code point");
          }
          if (out) append_utf8(*out, cp);
          break;
        }
        default:
          // Steps back so the error column names the unknown escape letter and not the byte after
          // it.
          --pos_;
          fail_here("invalid escape");
      }
      if (simple && out) *out += simple;
      // The literal span restarts after the escape, so the escape text itself is never copied.
      run = pos_;
      continue;
    }
    // Raw bytes below 0x20 must be written as escapes inside a string.
    if (c < 0x20) fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    // With validation on, each multibyte sequence is checked and skipped whole. Without it, bytes
    // of 0x80 and above pass one at a time unchecked, which is how parse_json_text reads.
    if (c >= 0x80 && validate_utf8_) {
      const std::size_t n = utf8_sequence_length(in_, pos_);
      if (n == 0) fail_here("invalid unicode code point");
      pos_ += n;
      continue;
    }
    ++pos_;
  }
}

std::string JsonPullReader::read_string() {
  // A non-string token is consumed and named in the error by fail_invalid_type.
  if (peek() != '"') fail_invalid_type("a string");
  std::string s;
  parse_string_into(&s);
  return s;
}

JsonNumber JsonPullReader::read_number() {
  // Scans the JSON number grammar, keeps the raw text in n.raw and sorts the number into Unsigned,
  // Signed or Float. Integer digits build magnitude, and a fraction, an exponent or uint64
  // overflow makes it Float.
  peek();
  const std::size_t start = pos_;
  const auto at = [&](std::size_t k) -> int {
    return k < in_.size() ? static_cast<unsigned char>(in_[k]) : -1;
  };
  bool negative = false;
  if (at(pos_) == '-') {
    negative = true;
    ++pos_;
  }
  uint64_t magnitude = 0;
  bool overflow = false;
  int c = at(pos_);
  if (c < 0) fail_here("EOF while parsing a value");
  // A leading zero may not be followed by another digit: "01" fails, while "0" and "0.5" pass.
  if (c == '0') {
    ++pos_;
    if (is_digit(at(pos_))) fail_here("invalid number");
  } else if (c >= '1' && c <= '9') {
    while (is_digit(at(pos_))) {
      const uint64_t d = static_cast<uint64_t>(at(pos_) - '0');
      // Sets the overflow flag if magnitude*10+d would pass UINT64_MAX; for example
      // 18446744073709551616 overflows at its last digit. After that, magnitude stops changing.
      if (magnitude > (UINT64_MAX - d) / 10) overflow = true;
      else magnitude = magnitude * 10 + d;
      ++pos_;
    }
  } else {
    fail_here("invalid number");
  }
  bool is_float = overflow;
  if (at(pos_) == '.') {
    ++pos_;
    if (at(pos_) < 0) fail_here("EOF while parsing a value");
    if (!is_digit(at(pos_))) fail_here("invalid number");
    while (is_digit(at(pos_))) ++pos_;
    is_float = true;
  }
  if (at(pos_) == 'e' || at(pos_) == 'E') {
    ++pos_;
    if (at(pos_) == '+' || at(pos_) == '-') ++pos_;
    if (at(pos_) < 0) fail_here("EOF while parsing a value");
    if (!is_digit(at(pos_))) fail_here("invalid number");
    while (is_digit(at(pos_))) ++pos_;
    is_float = true;
  }
  JsonNumber n;
  n.raw = in_.substr(start, pos_ - start);
  // A negative integer fits int64 only up to a magnitude of 2^63; for example -9223372036854775809
  // becomes Float.
  if (!is_float && negative && magnitude > (uint64_t{1} << 63)) is_float = true;
  if (is_float) {
    n.kind = JsonNumber::Kind::Float;
  } else if (negative && magnitude != 0) {
    n.kind = JsonNumber::Kind::Signed;
    // 2^63 is mapped directly to INT64_MIN, because the int64 cast of that magnitude cannot be
    // negated within range.
    n.i = magnitude == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude);
  } else {
    n.kind = JsonNumber::Kind::Unsigned;
    n.u = magnitude;
  }
  return n;
}

void JsonPullReader::begin_object() {
  // Reports a wrong token through fail_invalid_type before depth is raised, and consumes '{' only
  // after enter succeeds.
  if (peek() != '{') fail_invalid_type("a map");
  enter();
  ++pos_;
}

bool JsonPullReader::next_key(bool& first, std::string& key) {
  // first is caller-held and true before the first member; key is cleared and reused on each call.
  // A '}' is consumed and the depth lowered, giving false. On true, the caller must call
  // expect_colon and read or skip the value before calling again.
  int c = peek();
  if (c == '}') {
    ++pos_;
    leave();
    return false;
  }
  if (first) {
    first = false;
  } else {
    if (c == ',') {
      ++pos_;
      c = peek();
      // A comma directly followed by '}' is rejected.
      if (c == '}') fail_here("trailing comma");
    } else if (c < 0) {
      fail_here("EOF while parsing an object");
    } else {
      fail_here("expected `,` or `}`");
    }
  }
  if (c == '"') {
    key.clear();
    parse_string_into(&key);
    return true;
  }
  if (c < 0) fail_here("EOF while parsing an object");
  // fail_here never returns, so control never falls off the end.
  fail_here("key must be a string");
}

void JsonPullReader::expect_colon() {
  int c = peek();
  if (c == ':') {
    ++pos_;
    return;
  }
  if (c < 0) fail_here("EOF while parsing an object");
  fail_here("expected `:`");
}

void JsonPullReader::begin_array() {
  if (peek() != '[') fail_invalid_type("a sequence");
  enter();
  ++pos_;
}

bool JsonPullReader::next_element(bool& first) {
  // A true result means a value comes next and the caller must read or skip it. For the first
  // element only EOF is checked here; the caller's read then checks the value's first byte.
  int c = peek();
  if (c == ']') {
    ++pos_;
    leave();
    return false;
  }
  if (first) {
    first = false;
    if (c < 0) fail_here("EOF while parsing a list");
    return true;
  }
  if (c == ',') {
    ++pos_;
    c = peek();
    if (c == ']') fail_here("trailing comma");
    if (c < 0) fail_here("EOF while parsing a value");
    return true;
  }
  if (c < 0) fail_here("EOF while parsing a list");
  fail_here("expected `,` or `]`");
}

void JsonPullReader::close_array() {
  // Lets a caller that read a known number of elements require the array to end here. Extra
  // elements or a trailing comma are reported.
  int c = peek();
  if (c == ']') {
    ++pos_;
    leave();
    return;
  }
  if (c < 0) fail_here("EOF while parsing a list");
  if (c == ',') {
    ++pos_;
    if (peek() == ']') fail_here("trailing comma");
  }
  fail_here("trailing characters");
}

void JsonPullReader::skip_value() {
  // Checks and drops one value with the same grammar and depth limit as read_value. Strings are
  // parsed with a null target, so nothing is copied.
  const int c = peek();
  switch (c) {
    case '{': {
      begin_object();
      bool first = true;
      std::string key;
      while (next_key(first, key)) {
        expect_colon();
        skip_value();
      }
      return;
    }
    case '[': {
      begin_array();
      bool first = true;
      while (next_element(first)) skip_value();
      return;
    }
    case '"':
      parse_string_into(nullptr);
      return;
    case 't':
      read_literal("true");
      return;
    case 'f':
      read_literal("false");
      return;
    case 'n':
      read_literal("null");
      return;
    default:
      if (c == '-' || is_digit(c)) {
        read_number();
        return;
      }
      fail_expected_value();
  }
}

namespace {

// Decimal exponent of the first significant digit of a number text, for telling an
// overflow from an underflow when the conversion reports a range error.
long long leading_exponent(std::string_view raw) {
  // first_sig is the 1-based position of the first nonzero digit in the integer part, or minus its
  // position in the fraction. Exponent digits are then added; for example "12.5e3" gives 2-1+3=4
  // (12500 is 1.25e4), and "0.005e2" gives -3+2=-1.
  std::size_t i = 0;
  if (i < raw.size() && raw[i] == '-') ++i;
  long long int_digits = 0;
  long long first_sig = 0;
  bool found = false;
  bool in_fraction = false;
  long long frac_pos = 0;
  for (; i < raw.size(); ++i) {
    const char ch = raw[i];
    if (ch == '.') {
      in_fraction = true;
      continue;
    }
    if (ch == 'e' || ch == 'E') break;
    if (!in_fraction) ++int_digits;
    else ++frac_pos;
    if (!found && ch != '0') {
      found = true;
      first_sig = in_fraction ? -frac_pos : int_digits;
    }
  }
  long long exp = 0;
  if (i < raw.size()) {
    ++i;
    bool neg = false;
    if (i < raw.size() && (raw[i] == '+' || raw[i] == '-')) neg = raw[i++] == '-';
    for (; i < raw.size(); ++i) {
      // The exponent stops growing past 1e9, so a huge exponent cannot overflow the long long
      // while keeping its sign and size.
      if (exp < 1'000'000'000) exp = exp * 10 + (raw[i] - '0');
    }
    if (neg) exp = -exp;
  }
  // A mantissa of only zeros counts as an underflow, so the caller returns a signed zero.
  if (!found) return -1;
  // Turns the position into a power of ten; for example "123" has first_sig 1 and int_digits 3, so
  // the leading digit has exponent 2.
  if (first_sig > 0) first_sig = int_digits - first_sig;  // exponent of that digit
  return first_sig + exp;
}

}  // namespace

// Reads exactly one value; trailing text is not checked here, so callers must call finish
// themselves.
JsonValue JsonPullReader::read_value() { return read_value_inner(); }

JsonValue JsonPullReader::read_value_inner() {
  const int c = peek();
  switch (c) {
    case '{': {
      begin_object();
      JsonValue obj = JsonValue::object();
      bool first = true;
      std::string key;
      while (next_key(first, key)) {
        expect_colon();
        JsonValue v = read_value_inner();
        obj[key] = std::move(v);
      }
      return obj;
    }
    case '[': {
      begin_array();
      JsonValue arr = JsonValue::array();
      bool first = true;
      while (next_element(first)) arr.push_back(read_value_inner());
      return arr;
    }
    case '"': {
      std::string s;
      parse_string_into(&s);
      return JsonValue(std::move(s));
    }
    case 't':
      read_literal("true");
      return JsonValue(true);
    case 'f':
      read_literal("false");
      return JsonValue(false);
    case 'n':
      read_literal("null");
      return JsonValue(nullptr);
    default:
      break;
  }
  // Anything that cannot start a number at this point is not a value.
  if (c != '-' && !is_digit(c)) fail_expected_value();
  const JsonNumber n = read_number();
  switch (n.kind) {
    case JsonNumber::Kind::Unsigned:
      return JsonValue(n.u);
    case JsonNumber::Kind::Signed:
      return JsonValue(n.i);
    case JsonNumber::Kind::Float:
      break;
  }
  double d = 0;
  // Floats are converted from the raw text, so from_chars alone decides the rounding.
  const auto res = std::from_chars(n.raw.data(), n.raw.data() + n.raw.size(), d);
  if (res.ec == std::errc::result_out_of_range) {
    // A range error with a positive leading exponent is an overflow, as in 1e400, and fails.
    // Otherwise it is an underflow, as in -1e-400, and becomes a zero with the text's sign.
    if (leading_exponent(n.raw) > 0) fail_consumed("number out of range");
    d = (!n.raw.empty() && n.raw[0] == '-') ? -0.0 : 0.0;
  } else if (res.ec != std::errc() || !std::isfinite(d)) {
    // Any other conversion error or a non-finite result is also reported as out of range.
    fail_consumed("number out of range");
  }
  return JsonValue(d);
}

void JsonPullReader::finish() {
  // After the top value only whitespace may remain.
  if (peek() >= 0) fail_here("trailing characters");
}

void JsonPullReader::fail_invalid_type(std::string_view expected) {
  // Scalars are consumed first so the message can quote them, and the error then points at their
  // last byte. Containers are not consumed, so the error points at the bracket. It never returns.
  const int c = peek();
  const std::string tail = ", expected " + std::string(expected);
  switch (c) {
    case 'n':
      read_literal("null");
      fail_consumed("invalid type: null" + tail);
    case 't':
      read_literal("true");
      fail_consumed("invalid type: boolean `true`" + tail);
    case 'f':
      read_literal("false");
      fail_consumed("invalid type: boolean `false`" + tail);
    case '"': {
      std::string s;
      parse_string_into(&s);
      fail_consumed("invalid type: string " + quote_for_message(s) + tail);
    }
    case '[':
      fail_here("invalid type: sequence" + tail);
    case '{':
      fail_here("invalid type: map" + tail);
    default:
      break;
  }
  if (c == '-' || is_digit(c)) {
    const JsonNumber n = read_number();
    // Floats show their raw text; integers are shown through to_string, so "-0" appears as 0.
    if (n.kind == JsonNumber::Kind::Float) fail_consumed("invalid type: floating point `" + std::string(n.raw) + "`" + tail);
    const std::string digits = n.kind == JsonNumber::Kind::Signed ? std::to_string(n.i) : std::to_string(n.u);
    fail_consumed("invalid type: integer `" + digits + "`" + tail);
  }
  // The byte starts no JSON value at all.
  fail_expected_value();
}

// ---------------------------------------------------------------------------------------
// Writing

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

std::string format_json_double(double d) {
  // Values with no JSON form are written as null.
  if (!std::isfinite(d)) return "null";
  // Shortest digits that read back equal, laid out like a JSON writer would: plain decimals
  // for exponents -5..15, otherwise d.ddde<exp>.
  std::array<char, 64> buf{};
  // Scientific form gives the shortest round-trip digits and one exponent, which the code below
  // splits into a digit string and an int exponent.
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::scientific);
  const std::string sci(buf.data(), res.ptr);
  std::size_t i = 0;
  std::string out;
  if (sci[i] == '-') {
    out += '-';
    ++i;
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t k = i; k < e; ++k) {
    if (sci[k] != '.') digits += sci[k];
  }
  int exp = 0;
  // The digits after 'e' are parsed with any '+' skipped, since from_chars for int accepts only
  // '-'.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
  // Examples: 1.5e2 gives digits "15" and int_len 3, padded to "150.0"; 1e-3 gives "0.001"; 1e16
  // gives "1e16"; 1.25e-7 gives "1.25e-7".
  if (exp >= -5 && exp < 16) {
    if (exp >= 0) {
      const std::size_t int_len = static_cast<std::size_t>(exp) + 1;
      if (digits.size() < int_len) digits.append(int_len - digits.size(), '0');
      out += digits.substr(0, int_len);
      out += '.';
      out += digits.size() > int_len ? digits.substr(int_len) : "0";
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += 'e';
  out += std::to_string(exp);
  return out;
}

// In pretty layout, indent_level is added to every nesting depth.
JsonTextWriter::JsonTextWriter(JsonLayout layout, int indent_level) : layout_(layout), base_indent_(indent_level) {}

void JsonTextWriter::newline_indent(int level) {
  out_ += '\n';
  // Two spaces per level; a negative level is treated as zero.
  out_.append(static_cast<std::size_t>(level < 0 ? 0 : level) * 2, ' ');
}

void JsonTextWriter::before_value() {
  // A value right after a key goes on the same line with no comma, and a top-level value gets no
  // separator. Otherwise a comma goes before every member but the first, plus a newline and indent
  // in pretty layout.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& l = stack_.back();
  if (l.has_members) out_ += ',';
  l.has_members = true;
  if (layout_ == JsonLayout::Pretty) newline_indent(base_indent_ + static_cast<int>(stack_.size()));
}

void JsonTextWriter::key(std::string_view k) {
  // The key itself writes the member separator, and after_key_ makes the next value skip it. Each
  // key must therefore be followed by exactly one value.
  if (!stack_.empty()) {
    Level& l = stack_.back();
    if (l.has_members) out_ += ',';
    l.has_members = true;
    if (layout_ == JsonLayout::Pretty) newline_indent(base_indent_ + static_cast<int>(stack_.size()));
  }
  append_json_string(out_, k);
  out_ += ':';
  if (layout_ == JsonLayout::Pretty) out_ += ' ';
  after_key_ = true;
}

void JsonTextWriter::open_container(char bracket) {
  before_value();
  out_ += bracket;
  stack_.push_back({});
}

void JsonTextWriter::close_container(char bracket) {
  // The closing bracket goes on its own line only when the container had members, so empty ones
  // print as {} or []. Indentation is taken after the pop, one level out.
  const bool had = !stack_.empty() && stack_.back().has_members;
  if (!stack_.empty()) stack_.pop_back();
  if (layout_ == JsonLayout::Pretty && had) newline_indent(base_indent_ + static_cast<int>(stack_.size()));
  out_ += bracket;
}

void JsonTextWriter::begin_object() { open_container('{'); }
void JsonTextWriter::end_object() { close_container('}'); }
void JsonTextWriter::begin_array() { open_container('['); }
void JsonTextWriter::end_array() { close_container(']'); }

void JsonTextWriter::string(std::string_view s) {
  before_value();
  append_json_string(out_, s);
}

void JsonTextWriter::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void JsonTextWriter::integer(int64_t v) {
  before_value();
  out_ += std::to_string(v);
}

void JsonTextWriter::unsigned_integer(uint64_t v) {
  before_value();
  out_ += std::to_string(v);
}

void JsonTextWriter::null() {
  before_value();
  out_ += "null";
}

void JsonTextWriter::raw_value(std::string_view json) {
  // The text is inserted as is, without any check that it is JSON.
  before_value();
  out_ += json;
}

void JsonTextWriter::value(const JsonValue& v) {
  // Walks the value recursively through the writer's own calls; floats go through
  // format_json_double, and null or any other type is written as null.
  switch (v.type()) {
    case JsonValue::value_t::object:
      begin_object();
      for (auto it = v.begin(); it != v.end(); ++it) {
        key(it.key());
        value(it.value());
      }
      end_object();
      return;
    case JsonValue::value_t::array:
      begin_array();
      for (const auto& e : v) value(e);
      end_array();
      return;
    case JsonValue::value_t::string:
      string(v.get_ref<const std::string&>());
      return;
    case JsonValue::value_t::boolean:
      boolean(v.get<bool>());
      return;
    case JsonValue::value_t::number_integer:
      integer(v.get<int64_t>());
      return;
    case JsonValue::value_t::number_unsigned:
      unsigned_integer(v.get<uint64_t>());
      return;
    case JsonValue::value_t::number_float:
      raw_value(format_json_double(v.get<double>()));
      return;
    default:
      null();
      return;
  }
}

std::string json_compact_text(const JsonValue& v) {
  // In compact layout before_value adds no newlines or indentation, and key adds no space after
  // ':'.
  JsonTextWriter w(JsonLayout::Compact);
  w.value(v);
  return w.take();
}

std::string json_pretty_text(const JsonValue& v) {
  // In pretty layout, newline_indent is used and key adds a space after ':'.
  JsonTextWriter w(JsonLayout::Pretty);
  w.value(v);
  return w.take();
}

// ---------------------------------------------------------------------------------------
// Parsing and describing values

namespace {
ReadResult<JsonValue> parse_with(std::string_view text, bool utf8) {
  // Depth is capped at kValueDepthLimit, and finish makes sure the whole text was used. A thrown
  // ReadFailure becomes the unexpected result.
  JsonPullReader r(text, utf8, kValueDepthLimit);
  try {
    JsonValue v = r.read_value();
    r.finish();
    return v;
  } catch (ReadFailure& f) {
    return std::unexpected(std::move(f.error));
  }
}
}  // namespace

// String contents are not checked for valid UTF-8 here.
ReadResult<JsonValue> parse_json_text(std::string_view text) { return parse_with(text, false); }
// Bytes of 0x80 and above inside strings must form valid UTF-8 sequences.
ReadResult<JsonValue> parse_json_bytes(std::string_view bytes) { return parse_with(bytes, true); }

std::string utf8_for_message(std::string_view s) {
  // ASCII and valid sequences are copied; each byte that does not start a valid sequence becomes
  // one U+FFFD.
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const std::size_t n = utf8_sequence_length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.data() + i, n);
      i += n - 1;
    }
  }
  return out;
}

std::string quote_for_message(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // Valid sequences are kept; stray bytes become U+FFFD so a message is always UTF-8.
      const std::size_t n = utf8_sequence_length(s, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";
      } else {
        out.append(s.data() + i, n);
        i += n - 1;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >> 4) out += kHex[c >> 4];
          out += kHex[c & 0xF];
          out += '}';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string describe_json_value(const JsonValue& v) {
  // The wording matches fail_invalid_type's messages, so errors found on a tree read the same as
  // streaming ones. Any other type is described as null.
  switch (v.type()) {
    case JsonValue::value_t::null:
      return "null";
    case JsonValue::value_t::boolean:
      return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case JsonValue::value_t::number_integer:
      return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case JsonValue::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case JsonValue::value_t::number_float:
      return "floating point `" + format_json_double(v.get<double>()) + "`";
    case JsonValue::value_t::string:
      return "string " + quote_for_message(v.get_ref<const std::string&>());
    case JsonValue::value_t::array:
      return "sequence";
    case JsonValue::value_t::object:
      return "map";
    default:
      return "null";
  }
}

}  // namespace velto
