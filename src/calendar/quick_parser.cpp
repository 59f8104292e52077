#include "calendar/quick_parser.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "calendar/dates.hpp"
#include "calendar/digits.hpp"
#include "calendar/regex.hpp"
#include "calendar/text_scan.hpp"

namespace velto {
namespace {

constexpr int32_t kMinDuration = 15;
constexpr int32_t kMaxDuration = 720;

constexpr Utf8Check kValid = Utf8Check::AlreadyValid;

bool is_ascii_word_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The patterns are written with `\s` as Unicode White_Space, `\d` as any Unicode decimal
// digit and `\b` as a Unicode word boundary. PCRE2 (in UCP mode) reads `\d` that way but not
// `\s` and `\b`, so those two are spelled out before compiling. A `\b` next to a letter of
// the pattern only has to look at the other side. No pattern here uses `\\`.
std::string with_unicode_classes(std::string_view pattern) {
  const std::string w(kRegexWordClass);
  const std::string not_after_word = "(?<!" + w + ")";
  const std::string not_before_word = "(?!" + w + ")";
  const std::string boundary = "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
  std::string out;
  out.reserve(pattern.size() * 2);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      const char next = pattern[i + 1];
      if (next == 's') {
        out.append(kRegexWhiteSpaceClass);
      } else if (next == 'b') {
        if (i + 2 < pattern.size() && is_ascii_word_letter(pattern[i + 2])) {
          out.append(not_after_word);
        } else if (i > 0 && is_ascii_word_letter(pattern[i - 1])) {
          out.append(not_before_word);
        } else {
          out.append(boundary);
        }
      } else {
        out.push_back('\\');
        out.push_back(next);
      }
      ++i;
      continue;
    }
    out.push_back(pattern[i]);
  }
  return out;
}

// Compiled once, on first use, and kept for the life of the process (never destroyed, so a
// thread still parsing while the process exits cannot meet a freed pattern).
const Regex* compile_pattern(std::string_view pattern) {
  return new Regex(Regex::compile_fixed(with_unicode_classes(pattern)));
}

std::string words_pattern(std::string_view words) { return "(?i)(" + std::string(words) + ")"; }

// A marker word or "!" standing alone, with the white space around it.
const Regex& importance_pattern() {
  static const Regex* const re = compile_pattern(R"((?i)(^|\s)(!|#?مهم|#?پین|urgent|important)(\s|$))");
  return *re;
}

constexpr std::string_view kTripWords = R"(سفر|پرواز|بلیط|مسافرت|\btrip\b|\bflight\b|\btravel\b)";
constexpr std::string_view kMeetingWords = R"(جلسه|رویداد|میهمانی|ملاقات|\bmeeting\b|\bevent\b|\bcall\b)";
constexpr std::string_view kRoutineWords = R"(روتین|عادت|هر\s*روز|\broutine\b|\bhabit\b)";

const Regex& trip_pattern() {
  static const Regex* const re = compile_pattern(words_pattern(kTripWords));
  return *re;
}

const Regex& meeting_pattern() {
  static const Regex* const re = compile_pattern(words_pattern(kMeetingWords));
  return *re;
}

const Regex& routine_pattern() {
  static const Regex* const re = compile_pattern(words_pattern(kRoutineWords));
  return *re;
}

// Matches exactly when one of the three kind patterns does: most lines name no kind, and
// one search then replaces three.
const Regex& any_kind_pattern() {
  static const Regex* const re = compile_pattern(words_pattern(
      std::string(kTripWords) + "|" + std::string(kMeetingWords) + "|" + std::string(kRoutineWords)));
  return *re;
}

// "1h 30min", "2 hr 5 m", "۲ ساعت و ۳۰ دقیقه". The minutes unit is taken longest first and
// must end a word, so "1h 30 mango" is no duration of this form.
const Regex& hours_and_minutes_pattern() {
  static const Regex* const re = compile_pattern(
      R"((?i)(\d+)\s*(?:h|hr|hrs|ساعت)\s*(?:و\s*)?(\d+)\s*(?:mins|min|m|دقیقه|د)\b)");
  return *re;
}

// The fraction's point may be the Arabic decimal separator U+066B, as Persian keyboards type it.
const Regex& hours_pattern() {
  static const Regex* const re =
      compile_pattern(R"((?i)(\d+(?:[.\x{066B}]\d+)?)\s*(?:h|hr|hrs|hour|hours|ساعت)(?:\s|$))");
  return *re;
}

const Regex& minutes_pattern() {
  static const Regex* const re = compile_pattern(
      R"((?i)(\d+)\s*(?:m|min|mins|minute|minutes|دقیقه|د)(?:\s|$))");
  return *re;
}

// Every duration form starts with a decimal digit of some script.
const Regex& any_digit_pattern() {
  static const Regex* const re = compile_pattern(R"(\d)");
  return *re;
}

bool may_hold_duration(std::string_view work) {
  bool non_ascii = false;
  for (const char c : work) {
    if (c >= '0' && c <= '9') return true;
    non_ascii = non_ascii || static_cast<unsigned char>(c) >= 0x80;
  }
  return non_ascii && any_digit_pattern().is_match(work, kValid);
}

struct DayWord {
  std::string_view words;
  bool weekday;   // target is an ISO weekday, else a day offset
  int32_t value;
};

// Tried in this order; the first entry that matches anywhere decides. The two-word Persian
// names may be written together, spaced, with a zero-width non-joiner, or spaced and then
// one; Saturday's name ends all of them, so it comes last.
constexpr std::array<DayWord, 10> kDayWords{{
    {R"(پس\s*\x{200c}?فردا|day\s+after\s+tomorrow)", false, 2},
    {R"(فردا|tomorrow|tmr)", false, 1},
    {R"(امروز|today)", false, 0},
    {R"(پنج\s*\x{200c}?شنبه|thursday|thu)", true, 4},
    {R"(چهار\s*\x{200c}?شنبه|wednesday|wed)", true, 3},
    {R"(سه\s*\x{200c}?شنبه|tuesday|tue)", true, 2},
    {R"(دو\s*\x{200c}?شنبه|monday|mon)", true, 1},
    {R"(یک\s*\x{200c}?شنبه|sunday|sun)", true, 7},
    {R"(جمعه|friday|fri)", true, 5},
    {R"(شنبه|saturday|sat)", true, 6},
}};

// A day word standing alone: white space (or the text's edge) on both sides.
std::string day_word_pattern(std::string_view words) {
  return R"((?i)(?:^|\s)()" + std::string(words) + R"()(?:\s|$))";
}

struct DayWordTable {
  std::array<const Regex*, 10> entries{};
  const Regex* any = nullptr;  // matches exactly when some entry does
};

// All ten entries are compiled together, on first use.
const DayWordTable& day_words() {
  static const DayWordTable* const table = [] {
    auto* t = new DayWordTable;
    std::string all;
    for (std::size_t i = 0; i < kDayWords.size(); ++i) {
      t->entries[i] = compile_pattern(day_word_pattern(kDayWords[i].words));
      if (i > 0) all += "|";
      all += kDayWords[i].words;
    }
    t->any = compile_pattern(day_word_pattern(all));
    return t;
  }();
  return *table;
}

int32_t clamp_duration(int64_t minutes) {
  return static_cast<int32_t>(std::clamp<int64_t>(minutes, kMinDuration, kMaxDuration));
}

std::string replace_span(std::string_view text, const RegexMatch& m) {
  std::string out;
  out.reserve(text.size() + 1);
  out.append(text.substr(0, m.start()));
  out.push_back(' ');
  out.append(text.substr(m.end()));
  return out;
}

// A decimal number of ASCII digits with an optional fraction; none when it holds any other
// character (digits of another script). A number too large for a double counts as huge.
std::optional<double> read_decimal_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if ((c < '0' || c > '9') && c != '.') return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                         std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) return HUGE_VAL;
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int32_t hours_to_minutes(std::optional<std::string_view> group) {
  std::optional<double> hours;
  if (group) {
    static constexpr std::string_view kArabicDecimalSeparator = "\u066B";
    std::string number(*group);
    if (const auto at = number.find(kArabicDecimalSeparator); at != std::string::npos) {
      number.replace(at, kArabicDecimalSeparator.size(), ".");
    }
    hours = read_decimal_number(number);
  }
  if (!hours) return 60;
  const double minutes = *hours * 60.0;
  if (!(minutes < kMaxDuration)) return kMaxDuration;
  return clamp_duration(static_cast<int64_t>(std::round(minutes)));
}

std::optional<int32_t> read_group_i32(std::optional<std::string_view> group) {
  return group ? read_decimal_i32(*group) : std::nullopt;
}

// Finds the first duration form that matches, removes it from `work` and gives its minutes.
std::optional<int32_t> take_duration(std::string& work, int32_t default_argument) {
  if (!may_hold_duration(work)) return std::nullopt;
  if (const auto m = hours_and_minutes_pattern().find(work, 0, kValid)) {
    const auto hours = read_group_i32(m->group(1));
    const auto minutes = read_group_i32(m->group(2));
    const int64_t sum = (hours ? int64_t{*hours} * 60 : 60) + (minutes ? int64_t{*minutes} : 0);
    work = replace_span(work, *m);
    return clamp_duration(sum);
  }
  if (const auto m = hours_pattern().find(work, 0, kValid)) {
    const int32_t minutes = hours_to_minutes(m->group(1));
    work = replace_span(work, *m);
    return minutes;
  }
  if (const auto m = minutes_pattern().find(work, 0, kValid)) {
    const auto minutes = read_group_i32(m->group(1));
    work = replace_span(work, *m);
    return clamp_duration(minutes ? *minutes : default_argument);
  }
  return std::nullopt;
}

// Finds the deciding day word, removes it from `work` and gives the date it names.
std::optional<std::string> take_day_word(std::string& work, std::string_view base_date) {
  const DayWordTable& table = day_words();
  if (!table.any->is_match(work, kValid)) return std::nullopt;
  for (std::size_t i = 0; i < kDayWords.size(); ++i) {
    const DayWord& entry = kDayWords[i];
    const auto m = table.entries[i]->find(work, 0, kValid);
    if (!m) continue;
    const CivilDate base = parse_ymd_or_today(base_date);
    int64_t days = entry.value;
    if (entry.weekday) {
      days = ((entry.value - weekday_iso(base)) % 7 + 7) % 7;
    }
    work = replace_span(work, *m);
    return add_days(format_ymd(base), days);
  }
  return std::nullopt;
}

}  // namespace

QuickParse parse_quick_input(std::string_view text, std::string_view base_date,
                             int32_t default_duration_minutes) {
  // The engine reads UTF-8 only: ill-formed bytes become U+FFFD before anything else.
  const std::string input = make_valid_utf8(text);
  std::string work(trim_white_space(digits_to_ascii(input)));

  QuickParse out;
  out.duration_minutes = std::max(default_duration_minutes, kMinDuration);

  out.important =
      (!work.empty() && work.back() == '!') || importance_pattern().is_match(work, kValid);
  if (out.important) {
    work = importance_pattern().replace_all(work, " ");
    while (!work.empty() && work.back() == '!') work.pop_back();
    work = std::string(trim_white_space(work));
  }

  if (any_kind_pattern().is_match(work, kValid)) {
    if (trip_pattern().is_match(work, kValid)) {
      out.kind = ItemKind::Trip;
    } else if (meeting_pattern().is_match(work, kValid)) {
      out.kind = ItemKind::Event;
    } else if (routine_pattern().is_match(work, kValid)) {
      out.kind = ItemKind::Routine;
    }
  }

  if (const auto minutes = take_duration(work, default_duration_minutes)) {
    out.duration_minutes = *minutes;
  }

  if (auto date = take_day_word(work, base_date)) {
    out.date = std::move(*date);
  } else {
    out.date = std::string(base_date);
  }

  out.title = collapse_white_space(work);
  if (out.title.empty()) out.title = std::string(trim_white_space(input));
  return out;
}

}  // namespace velto
