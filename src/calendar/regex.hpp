#pragma once
// A thin layer over PCRE2 (8-bit code units, UTF + UCP mode).
//
// A `Regex` is compiled once (and JIT-compiled when the library offers it) and is then
// read-only: one object may be searched from any number of threads at once, each thread
// keeping its own match data. Searches carry a backtracking budget, so hostile text cannot
// make one run for long: a search that exceeds it finds nothing, and so does a subject that
// is not valid UTF-8 (see `make_valid_utf8`).
//
// `$` is the end of the whole text only (never before a final newline) and `^` its start.
// PCRE2's own `\s` and `\w` differ from the Unicode definitions in a few code points; the
// constants below spell the Unicode classes out for patterns that need them exactly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/utf8.hpp"

namespace velto {

// Unicode White_Space, as a character class.
inline constexpr std::string_view kRegexWhiteSpaceClass = R"([\p{White_Space}])";
// The Unicode word characters (alphabetic, marks, decimal digits, connector punctuation and
// the two joiners U+200C/U+200D), as a character class.
inline constexpr std::string_view kRegexWordClass =
    R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])";

// Whether a search first checks that its text is well-formed UTF-8. Skip the check only for
// text known to be well-formed (for example the result of `make_valid_utf8`): the engine's
// behaviour on ill-formed text it was told is valid is undefined.
enum class Utf8Check : uint8_t { Check, AlreadyValid };

// One successful search: the whole match (group 0) and the capture groups, as byte offsets
// into the searched text and as views of it.
class RegexMatch {
 public:
  static constexpr std::size_t kMaxGroups = 10;  // group 0 included

  std::size_t start() const { return offsets_[0]; }
  std::size_t end() const { return offsets_[1]; }
  std::string_view text() const { return subject_.substr(start(), end() - start()); }
  // Group i (0 = the whole match); none when the group did not take part or does not exist.
  std::optional<std::string_view> group(std::size_t i) const;

 private:
  friend struct RegexMatchAccess;
  std::string_view subject_;
  std::size_t count_ = 0;
  std::array<std::size_t, 2 * kMaxGroups> offsets_{};
};

class Regex {
 public:
  // Compiles `pattern` (UTF-8). Fails with the engine's message and offset when the pattern
  // does not compile or has more capture groups than a match can hold.
  static Result<Regex> compile(std::string_view pattern);
  // For patterns fixed in the program: a pattern that does not compile is a programming
  // error and ends the process.
  static Regex compile_fixed(std::string_view pattern);

  Regex(Regex&& other) noexcept;
  Regex& operator=(Regex&& other) noexcept;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;
  ~Regex();

  // The leftmost match that starts at byte offset `from` or later (the text before `from`
  // still counts for `^` and look-behind). `from` must be at a code point boundary.
  std::optional<RegexMatch> find(std::string_view text, std::size_t from = 0,
                                 Utf8Check check = Utf8Check::Check) const;
  bool is_match(std::string_view text, Utf8Check check = Utf8Check::Check) const {
    return find(text, 0, check).has_value();
  }

  // The text with its leftmost match, or every non-overlapping match from left to right,
  // replaced by `replacement` taken literally. Text without a match comes back unchanged.
  std::string replace_first(std::string_view text, std::string_view replacement) const;
  std::string replace_all(std::string_view text, std::string_view replacement) const;

 private:
  explicit Regex(void* code) : code_(code) {}
  void* code_ = nullptr;  // pcre2_code_8
};

}  // namespace velto
