#pragma once
// A fast reader for record text in the plain form the store writes, in front of the exact
// reader of json_record.hpp.
//
// `read_stored_record<R>(text)` gives exactly what `read_from_text<R>(text)` gives, for any
// text. It first tries a quick pass that accepts only the ordinary shape of stored text: the
// record as one object (no array form) whose keys are all the record's own, each once, with
// strings free of escapes and control characters, integers in plain form and in range,
// enumerations spelled exactly, lists and nested records of the same kind, white space
// around tokens. Anything else (an unknown or repeated key, an escape, a missing member, a
// number with a fraction, a JSON-value member, deep nesting, trailing text ...) makes the
// quick pass give up, and the exact reader reads the text from its start, so every record,
// error text and position stays the exact reader's.
//
// Keys are found through a small perfect hash of the record's keys made at compile time
// (one comparison per key), and each member is read through a table of per-member readers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/json_record.hpp"

namespace velto {
namespace stored_text {

// The text still to read. Every step returns false when the text leaves the plain form.
struct Cursor {
  const char* p;
  const char* end;
  int depth = 0;
  unsigned char high = 0;  // the high bits of every string byte read: 0 when all were ASCII

  void skip_ws() {
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  }
  // The next byte after white space, or -1 at the end.
  int next() {
    skip_ws();
    return p == end ? -1 : static_cast<unsigned char>(*p);
  }
  bool eat(char c) {
    if (next() != c) return false;
    ++p;
    return true;
  }
  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0)
      return false;
    p += word.size();
    return true;
  }
};

// Nesting the quick pass handles; deeper text goes to the exact reader.
inline constexpr int kMaxDepth = 8;

// Equal texts, compared inline (keys and spellings are short).
inline bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    uint64_t x = 0, y = 0;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  for (; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// A string without escapes or control characters, as it stands in the text.
inline bool plain_string(Cursor& c, std::string_view& out) {
  if (c.next() != '"') return false;
  const char* start = ++c.p;
  const char* q = start;
  // Eight bytes at a time up to the first quotation mark, reverse solidus or control
  // character (the lowest flagged byte of the word is the first such byte).
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  while (c.end - q >= 8) {
    uint64_t w = 0;
    std::memcpy(&w, q, 8);
    const uint64_t quote = w ^ (kOnes * '"');
    const uint64_t solidus = w ^ (kOnes * '\\');
    const uint64_t flagged =
        ((quote - kOnes) & ~quote) | ((solidus - kOnes) & ~solidus) | ((w - kOnes * 0x20) & ~w);
    if ((flagged & kHigh) != 0) {
      // The bytes before the first flagged one are string bytes too.
      const uint64_t first = flagged & kHigh & (~(flagged & kHigh) + 1);
      c.high |= (w & kHigh & (first - 1)) != 0 ? 0x80 : 0;
      q += __builtin_ctzll(first) / 8;
      break;
    }
    c.high |= (w & kHigh) != 0 ? 0x80 : 0;
    q += 8;
  }
  while (q != c.end) {
    const unsigned char b = static_cast<unsigned char>(*q);
    c.high |= b & 0x80;
    if (b == '"') {
      out = std::string_view(start, static_cast<std::size_t>(q - start));
      c.p = q + 1;
      return true;
    }
    if (b == '\\' || b < 0x20) return false;
    ++q;
  }
  return false;
}

// An integer in plain form (no leading zeros, no fraction or exponent) of at most 18 digits.
inline bool plain_integer(Cursor& c, int64_t& out) {
  c.skip_ws();
  const char* q = c.p;
  const bool negative = q != c.end && *q == '-';
  if (negative) ++q;
  const char* digits = q;
  uint64_t v = 0;
  while (q != c.end && *q >= '0' && *q <= '9') {
    v = v * 10 + static_cast<uint64_t>(*q - '0');
    ++q;
  }
  const auto n = q - digits;
  if (n == 0 || n > 18 || (n > 1 && *digits == '0')) return false;
  if (q != c.end && (*q == '.' || *q == 'e' || *q == 'E')) return false;
  out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  c.p = q;
  return true;
}

template <class T>
struct Codec {
  static constexpr bool supported = false;
};

template <>
struct Codec<std::string> {
  static constexpr bool supported = true;
  static bool read(Cursor& c, std::string& out) {
    std::string_view s;
    if (!plain_string(c, s)) return false;
    out.assign(s.data(), s.size());
    return true;
  }
};

template <>
struct Codec<bool> {
  static constexpr bool supported = true;
  static bool read(Cursor& c, bool& out) {
    const int b = c.next();
    if (b == 't' && c.literal("true")) {
      out = true;
      return true;
    }
    if (b == 'f' && c.literal("false")) {
      out = false;
      return true;
    }
    return false;
  }
};

template <class I>
requires(std::is_same_v<I, int32_t> || std::is_same_v<I, int64_t> ||
         std::is_same_v<I, uint8_t>) struct Codec<I> {
  static constexpr bool supported = true;
  static bool read(Cursor& c, I& out) {
    int64_t v = 0;
    if (!plain_integer(c, v)) return false;
    if (v < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
        v > static_cast<int64_t>(std::numeric_limits<I>::max()))
      return false;
    out = static_cast<I>(v);
    return true;
  }
};

template <JsonEnum E>
struct Codec<E> {
  static constexpr bool supported = true;
  static bool read(Cursor& c, E& out) {
    std::string_view s;
    if (!plain_string(c, s)) return false;
    const auto& spellings = EnumTraits<E>::spellings;
    for (std::size_t i = 0; i < spellings.size(); ++i) {
      if (same_text(spellings[i], s)) {
        out = static_cast<E>(i);
        return true;
      }
    }
    return false;
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static constexpr bool supported = Codec<T>::supported;
  static bool read(Cursor& c, std::optional<T>& out) {
    if (c.next() == 'n') {
      if (!c.literal("null")) return false;
      out.reset();
      return true;
    }
    out.emplace();
    return Codec<T>::read(c, *out);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static constexpr bool supported = Codec<T>::supported;
  static bool read(Cursor& c, std::vector<T>& out) {
    if (!c.eat('[') || ++c.depth > kMaxDepth) return false;
    out.clear();
    if (c.next() != ']') {
      for (;;) {
        T v{};
        if (!Codec<T>::read(c, v)) return false;
        out.push_back(std::move(v));
        const int b = c.next();
        if (b == ',') {
          ++c.p;
          continue;
        }
        if (b != ']') return false;
        break;
      }
    }
    ++c.p;
    --c.depth;
    return true;
  }
};

namespace detail {

// The perfect hash of a record's keys: length and three bytes, mixed with a seed found at
// compile time so that no two keys share a slot.
constexpr uint32_t key_hash(std::string_view k, uint32_t seed) {
  const auto at = [&](std::size_t i) -> uint32_t { return static_cast<unsigned char>(k[i]); };
  const std::size_t n = k.size();
  uint32_t h = static_cast<uint32_t>(n) * 0x9E3779B1u;
  if (n > 0) h ^= at(0) * 0x85EBCA77u ^ at(n - 1) * 0xC2B2AE3Du ^ at(n / 2) * 0x27D4EB2Fu;
  h *= seed;
  return h ^ (h >> 15);
}

template <std::size_t N>
struct KeyIndex {
  static constexpr std::size_t kSlots = N <= 16 ? 64 : (N <= 32 ? 128 : 256);
  uint32_t seed = 0;
  std::array<uint8_t, kSlots> slot{};  // member index + 1, or 0
};

template <std::size_t N>
constexpr KeyIndex<N> make_key_index(const std::array<std::string_view, N>& keys) {
  KeyIndex<N> index;
  for (uint32_t seed = 1; seed < 100000; seed += 2) {
    std::array<uint8_t, KeyIndex<N>::kSlots> slot{};
    bool clash = false;
    for (std::size_t i = 0; i < N && !clash; ++i) {
      auto& s = slot[key_hash(keys[i], seed) % KeyIndex<N>::kSlots];
      if (s != 0) clash = true;
      s = static_cast<uint8_t>(i + 1);
    }
    if (!clash) {
      index.seed = seed;
      index.slot = slot;
      return index;
    }
  }
  return index;  // seed 0: no perfect hash found (checked where it is used)
}

}  // namespace detail

template <JsonRecord R>
struct Codec<R> {
  static constexpr std::size_t N = json_detail::field_count<R>;
  static constexpr auto keys = json_detail::field_keys<R>();
  static constexpr auto index = detail::make_key_index<N>(keys);
  static_assert(index.seed != 0, "no perfect hash for the record's keys");

  static constexpr bool all_supported() {
    bool ok = true;
    json_detail::for_each_field<R>([&](auto, const auto& fd) {
      using T = typename std::remove_cvref_t<decltype(fd)>::value_type;
      ok = ok && Codec<T>::supported;
    });
    return ok;
  }
  static constexpr bool supported = all_supported();

  static constexpr uint64_t required_mask() {
    uint64_t m = 0;
    json_detail::for_each_field<R>([&](auto i, const auto& fd) {
      if (fd.presence == Presence::Required) m |= uint64_t{1} << i;
    });
    return m;
  }

  // The member at `key`, or N.
  static std::size_t find(std::string_view key) {
    const uint8_t s = index.slot[detail::key_hash(key, index.seed) % index.slot.size()];
    if (s == 0 || !same_text(keys[s - 1], key)) return N;
    return s - 1;
  }

  template <std::size_t I>
  static bool read_member(Cursor& c, R& out) {
    const auto& fd = std::get<I>(RecordTraits<R>::fields);
    using T = typename std::remove_cvref_t<decltype(fd)>::value_type;
    return Codec<T>::read(c, out.*fd.member);
  }

  using MemberReader = bool (*)(Cursor&, R&);
  static constexpr auto readers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<MemberReader, N>{&read_member<I>...};
  }
  (std::make_index_sequence<N>{});

  static bool read(Cursor& c, R& out) {
    if constexpr (!supported) {
      return false;
    } else {
      if (!c.eat('{') || ++c.depth > kMaxDepth) return false;
      // `out` is default-constructed: optional members start as none, as the exact reader has them.
      json_detail::for_each_field<R>([&](auto, const auto& fd) {
        if constexpr (requires { (out.*fd.member).reset(); }) {
          if (fd.presence == Presence::Optional) (out.*fd.member).reset();
        }
      });
      uint64_t seen = 0;
      if (c.next() != '}') {
        std::size_t expected = 0;  // the writers put the members in table order
        for (;;) {
          std::size_t i = N;
          if (c.next() != '"') return false;
          if (expected < N) {
            const std::string_view k = keys[expected];
            if (static_cast<std::size_t>(c.end - c.p) > k.size() + 1 &&
                same_text(k, std::string_view(c.p + 1, k.size())) && c.p[k.size() + 1] == '"') {
              i = expected;
              c.p += k.size() + 2;
            }
          }
          if (i == N) {
            std::string_view key;
            if (!plain_string(c, key)) return false;
            i = find(key);
          }
          if (i == N || (seen >> i & 1) != 0) return false;
          expected = i + 1;
          seen |= uint64_t{1} << i;
          if (!c.eat(':') || !readers[i](c, out)) return false;
          const int b = c.next();
          if (b == ',') {
            ++c.p;
            continue;
          }
          if (b != '}') return false;
          break;
        }
      }
      ++c.p;
      --c.depth;
      constexpr auto required = required_mask();
      return (seen & required) == required;
    }
  }
};

}  // namespace stored_text

// Only the quick pass, into a default-constructed `out`: true and the record when the text
// is in the plain form, false when the exact reader must decide. Exposed for tests and fuzzing, which check
// that whatever the quick pass accepts the exact reader reads to the same record. `ascii_only` (when given)
// learns whether the text accepted is all ASCII (outside strings the plain form is ASCII anyway), which
// spares a caller a separate UTF-8 check.
template <JsonRecord R>
bool read_plain_stored_record(std::string_view text, R& out, bool* ascii_only = nullptr) {
  stored_text::Cursor c{text.data(), text.data() + text.size()};
  if (!stored_text::Codec<R>::read(c, out)) return false;
  c.skip_ws();
  if (c.p != c.end) return false;
  if (ascii_only != nullptr) *ascii_only = c.high == 0;
  return true;
}

// Record text as stored: the same result as read_from_text<R>(text), faster for the plain
// form.
template <JsonRecord R>
ReadResult<R> read_stored_record(std::string_view text) {
  R out{};
  if (read_plain_stored_record(text, out)) return out;
  return read_from_text<R>(text);
}

}  // namespace velto
