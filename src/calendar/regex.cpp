/*
 * Wraps PCRE2 for compiling patterns, searching them and replacing matches with literal text.
 * Compile checks the capture count against RegexMatch::kMaxGroups and tries a JIT build. Every
 * search runs through `search`, which pairs the pattern with the calling thread's match data and
 * one shared limits context. Replacement walks the text by repeated searches, each starting where
 * the last match ended. RegexMatchAccess is the only code that fills a RegexMatch's private
 * offsets.
 */
#include "calendar/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace velto {

// Fills a match from the engine's output vector.
struct RegexMatchAccess {
  static RegexMatch make(std::string_view subject, std::size_t count, const PCRE2_SIZE* ov) {
    RegexMatch m;
    m.subject_ = subject;
    m.count_ = count;
    // `count` is at most kMaxGroups: compile rejects patterns with more groups and the match data
    // holds that many pairs, so `offsets_` never overflows.
    for (std::size_t k = 0; k < 2 * count; ++k) m.offsets_[k] = ov[k];
    return m;
  }
};

namespace {

// Budget of one search. Well-behaved patterns on a typed line stay far below these; the
// limits only cut short pathological backtracking.
constexpr uint32_t kMatchLimit = 2'000'000;
constexpr uint32_t kDepthLimit = 100'000;
// The heap limit is counted in kibibytes, so this is 64 MiB.
constexpr uint32_t kHeapLimitKib = 64 * 1024;

// `\C` is refused because it could match half a code point; DOLLAR_ENDONLY keeps `$` from matching
// before a final newline.
constexpr uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C;

pcre2_code* as_code(void* p) { return static_cast<pcre2_code*>(p); }

// The shared, read-only search settings. Made once and kept for the life of the process.
pcre2_match_context* match_context() {
  // Created once, under the thread-safe initialisation of function statics; failure to allocate
  // ends the process.
  static pcre2_match_context* const ctx = [] {
    pcre2_match_context* c = pcre2_match_context_create(nullptr);
    if (c == nullptr) std::abort();
    pcre2_set_match_limit(c, kMatchLimit);
    pcre2_set_depth_limit(c, kDepthLimit);
    pcre2_set_heap_limit(c, kHeapLimitKib);
    return c;
  }();
  return ctx;
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* md) const { pcre2_match_data_free(md); }
};

// Match data of the calling thread, large enough for every compiled pattern.
pcre2_match_data* thread_match_data() {
  // Freed by the deleter when its thread exits; sized for kMaxGroups pairs, which compile
  // guarantees every pattern fits.
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(
      pcre2_match_data_create(RegexMatch::kMaxGroups, nullptr));
  if (!md) std::abort();
  return md.get();
}

// A stray continuation byte (0x80..0xBF) counts as length 1. For example, lead 0xD8 of an
// Arabic-script letter gives 2.
std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}


// Finds from `from` without the UTF-8 check when the caller already made sure of it.
std::optional<RegexMatch> search(void* code, std::string_view text, std::size_t from,
                                 uint32_t options) {
  if (from > text.size()) return std::nullopt;
  static constexpr char kEmpty[] = "";
  // An empty view may carry a null pointer, so a static empty string gives the engine a real
  // address.
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data() != nullptr ? text.data() : kEmpty);
  pcre2_match_data* md = thread_match_data();
  int rc = pcre2_match(as_code(code), subject, text.size(), from, options, md, match_context());
  // The JIT's own stack ran out, so the search is run again in the interpreter, which the depth
  // and heap limits still bound.
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
    rc = pcre2_match(as_code(code), subject, text.size(), from, options | PCRE2_NO_JIT, md,
                     match_context());
  }
  if (rc <= 0) return std::nullopt;  // no match, budget exceeded or ill-formed text
  return RegexMatchAccess::make(text, static_cast<std::size_t>(rc), pcre2_get_ovector_pointer(md));
}

std::string replace(void* code, std::string_view text, std::string_view replacement, bool all) {
  // The whole text is checked once here, so each search in the loop can skip the check.
  if (!is_valid_utf8(text)) return std::string(text);
  std::string out;
  bool replaced = false;
  std::size_t copied = 0;
  std::size_t pos = 0;
  // `<=` lets a pattern that matches empty text also match at the very end.
  while (pos <= text.size()) {
    const auto m = search(code, text, pos, PCRE2_NO_UTF_CHECK);
    if (!m) break;
    out.append(text.substr(copied, m->start() - copied));
    out.append(replacement);
    replaced = true;
    copied = m->end();
    pos = m->end();
    // Without this step an empty match would repeat forever at the same offset. For example, an
    // empty-matching pattern on "ab" with `all` replaces at offsets 0, 1 and 2.
    if (m->end() == m->start()) {
      // An empty match: step over one code point so the search moves on.
      if (pos >= text.size()) break;
      pos += utf8_sequence_length(static_cast<unsigned char>(text[pos]));
    }
    if (!all) break;
  }
  if (!replaced) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::optional<std::string_view> RegexMatch::group(std::size_t i) const {
  if (i >= count_) return std::nullopt;
  const std::size_t b = offsets_[2 * i];
  const std::size_t e = offsets_[2 * i + 1];
  // A group that did not take part in the match reports PCRE2_UNSET offsets.
  if (b == PCRE2_UNSET || e == PCRE2_UNSET) return std::nullopt;
  return subject_.substr(b, e - b);
}

Result<Regex> Regex::compile(std::string_view pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   kCompileOptions, &error, &offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    return fail("invalid pattern at offset " + std::to_string(offset) + ": " +
                reinterpret_cast<const char*>(message));
  }
  uint32_t captures = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  // Group 0 takes one slot: 9 captures fit in 10 groups, 10 captures fail.
  if (captures + 1 > RegexMatch::kMaxGroups) {
    pcre2_code_free(code);
    return fail("pattern has too many capture groups");
  }
  // Falls back to the interpreter when the JIT is unavailable.
  (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return Regex(code);
}

Regex Regex::compile_fixed(std::string_view pattern) {
  auto r = compile(pattern);
  if (!r) std::abort();
  return std::move(*r);
}

// The source is left with null code, so its destructor frees nothing and its searches find
// nothing.
Regex::Regex(Regex&& other) noexcept : code_(other.code_) { other.code_ = nullptr; }

Regex& Regex::operator=(Regex&& other) noexcept {
  if (this != &other) {
    pcre2_code_free(as_code(code_));
    code_ = other.code_;
    other.code_ = nullptr;
  }
  return *this;
}

Regex::~Regex() { pcre2_code_free(as_code(code_)); }

std::optional<RegexMatch> Regex::find(std::string_view text, std::size_t from,
                                      Utf8Check check) const {
  // Only a moved-from Regex has null code.
  if (code_ == nullptr) return std::nullopt;
  return search(code_, text, from, check == Utf8Check::AlreadyValid ? PCRE2_NO_UTF_CHECK : 0);
}

std::string Regex::replace_first(std::string_view text, std::string_view replacement) const {
  if (code_ == nullptr) return std::string(text);
  return replace(code_, text, replacement, false);
}

std::string Regex::replace_all(std::string_view text, std::string_view replacement) const {
  if (code_ == nullptr) return std::string(text);
  return replace(code_, text, replacement, true);
}

}  // namespace velto
