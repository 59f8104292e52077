/*
 * Reads named time zones from TZif files in the system zone directory and answers UTC offsets for
 * Unix instants. `load` checks the name, reads the whole file within a size cap and hands the
 * bytes to `from_tzif`. `from_tzif` checks the header or headers and skips the 32-bit block of
 * version 2 and later files. It keeps the transition times, their type indices, the type offsets
 * and the POSIX rule from the footer. `ZoneRules::utc_offset_at` searches the transitions and
 * falls back to the footer rule after the last one; `wall_to_unix` builds on it by testing
 * candidate offsets.
 */
#include "calendar/ics_zone.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace velto {
namespace {

constexpr int64_t kDay = 86400;
constexpr std::string_view kZoneDir = "/usr/share/zoneinfo/";
constexpr size_t kMaxZoneFile = 1 << 20;
constexpr size_t kMaxZoneName = 128;

// Rounds the quotient toward negative infinity, so zone_floor_div(-1, 86400) is -1, not 0, and an
// instant before the epoch lands on the previous day.
int64_t zone_floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the last months of the previous year, so the leap day ends the
  // year; 1970-01-01 traces to y 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080
  // - 719468 = 0.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = zone_floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, kept to the year only: the shift counts days from 0000-03-01,
// and a January or February date moves back into its civil year.
int64_t year_from_days(int64_t z) {
  z += 719468;
  const int64_t era = zone_floor_div(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return yoe + era * 400 + (m <= 2 ? 1 : 0);
}

bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1..12 because it indexes the table at m - 1.
int month_length(int64_t y, int m) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[static_cast<size_t>(m - 1)];
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Reads an unsigned decimal number of at most `max_digits` digits.
std::optional<int64_t> read_number(std::string_view& s, size_t max_digits) {
  size_t n = 0;
  int64_t v = 0;
  while (n < s.size() && n < max_digits && is_digit(s[n])) {
    v = v * 10 + (s[n] - '0');
    ++n;
  }
  if (n == 0) return std::nullopt;
  s.remove_prefix(n);
  return v;
}

// [+-]hh[:mm[:ss]] as seconds; hours up to `max_hours`.
std::optional<int64_t> read_hms(std::string_view& s, int64_t max_hours) {
  int64_t sign = 1;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    if (s[0] == '-') sign = -1;
    s.remove_prefix(1);
  }
  auto h = read_number(s, 3);
  if (!h || *h > max_hours) return std::nullopt;
  int64_t total = *h * 3600;
  for (int64_t unit : {int64_t{60}, int64_t{1}}) {
    if (s.empty() || s[0] != ':') break;
    s.remove_prefix(1);
    auto part = read_number(s, 2);
    if (!part || *part > 59) return std::nullopt;
    total += *part * unit;
  }
  return sign * total;
}

// Accepts either the quoted form, with at least one character between "<" and ">", as in
// "<+0330>", or a run of three or more ASCII letters.
bool read_zone_abbreviation(std::string_view& s) {
  if (!s.empty() && s[0] == '<') {
    const size_t close = s.find('>');
    if (close == std::string_view::npos || close < 2) return false;
    s.remove_prefix(close + 1);
    return true;
  }
  size_t n = 0;
  while (n < s.size() && is_alpha(s[n])) ++n;
  if (n < 3) return false;
  s.remove_prefix(n);
  return true;
}

// Reads "Mm.w.d", "Jn" (1..365) or a bare "n" (0..365), then an optional "/time"; any piece out of
// range gives none.
std::optional<PosixZoneRule::Boundary> read_boundary(std::string_view& s) {
  using Form = PosixZoneRule::Boundary::Form;
  PosixZoneRule::Boundary b;
  if (s.empty()) return std::nullopt;
  if (s[0] == 'M') {
    s.remove_prefix(1);
    auto m = read_number(s, 2);
    if (!m || *m < 1 || *m > 12 || s.empty() || s[0] != '.') return std::nullopt;
    s.remove_prefix(1);
    auto w = read_number(s, 1);
    if (!w || *w < 1 || *w > 5 || s.empty() || s[0] != '.') return std::nullopt;
    s.remove_prefix(1);
    auto d = read_number(s, 1);
    if (!d || *d > 6) return std::nullopt;
    b.form = Form::MonthWeekDay;
    b.month = static_cast<int>(*m);
    b.week = static_cast<int>(*w);
    b.day = static_cast<int>(*d);
  } else if (s[0] == 'J') {
    s.remove_prefix(1);
    auto n = read_number(s, 3);
    if (!n || *n < 1 || *n > 365) return std::nullopt;
    b.form = Form::Julian1;
    b.day = static_cast<int>(*n);
  } else {
    auto n = read_number(s, 3);
    if (!n || *n > 365) return std::nullopt;
    b.form = Form::Julian0;
    b.day = static_cast<int>(*n);
  }
  if (!s.empty() && s[0] == '/') {
    s.remove_prefix(1);
    auto t = read_hms(s, 167);
    if (!t) return std::nullopt;
    b.time = *t;
  }
  return b;
}

// Seconds since the epoch, on the local clock of the rule's year, of a boundary.
int64_t boundary_local_seconds(const PosixZoneRule::Boundary& b, int64_t year) {
  using Form = PosixZoneRule::Boundary::Form;
  const int64_t jan1 = days_from_civil(year, 1, 1);
  int64_t day = jan1;
  switch (b.form) {
    case Form::Julian1:
      // Jn never counts February 29, so in a leap year every day from 60 on moves one later.
      day = jan1 + b.day - 1 + (is_leap(year) && b.day >= 60 ? 1 : 0);
      break;
    case Form::Julian0:
      day = jan1 + b.day;
      break;
    case Form::MonthWeekDay: {
      const int64_t first = days_from_civil(year, b.month, 1);
      const int64_t first_weekday = ((first + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday; 0 = Sunday
      // Moves to the first wanted weekday of the month, then adds whole weeks; M3.2.0 in 2024:
      // March 1 is weekday 5, so dom = 1 + 2 + 7 = 10, the second Sunday.
      int64_t dom = 1 + (b.day - first_weekday + 7) % 7 + 7 * (b.week - 1);
      while (dom > month_length(year, b.month)) dom -= 7;
      day = first + dom - 1;
      break;
    }
  }
  // `b.time` may be negative or longer than a day, so the result can fall on a neighbouring day.
  return day * kDay + b.time;
}

// Reads a big-endian signed integer of `width` bytes.
int64_t read_be(const unsigned char* p, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v = (v << 8) | p[i];
  // Sign-extends widths under eight bytes; the header counts mask this back to unsigned 32-bit
  // values.
  if (width < 8 && (v >> (width * 8 - 1)) != 0) v |= ~uint64_t{0} << (width * 8);
  return static_cast<int64_t>(v);
}

// Only relative names of letters, digits and "_-+./" pass, and no component may start with "." or
// "/", which rules out "..", hidden names and empty components.
bool plain_zone_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxZoneName || name.front() == '/' || name.back() == '/') return false;
  bool component_start = true;
  for (char c : name) {
    if (component_start && (c == '.' || c == '/')) return false;
    component_start = c == '/';
    if (!(is_alpha(c) || is_digit(c) || c == '_' || c == '-' || c == '+' || c == '.' || c == '/')) return false;
  }
  return true;
}

std::optional<std::string> read_small_regular_file(const std::string& path) {
  // O_NONBLOCK stops the open from waiting on a FIFO, and fstat below then rejects anything not a
  // regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxZoneFile) {
    std::string data;
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // A read that ends early, for example because the file shrank after fstat, gives none rather
    // than a partial file.
    if (got == data.size()) out = std::move(data);
  }
  ::close(fd);
  return out;
}

}  // namespace

std::optional<PosixZoneRule> PosixZoneRule::parse(std::string_view s) {
  PosixZoneRule r;
  if (!read_zone_abbreviation(s)) return std::nullopt;
  auto std_off = read_hms(s, 24);
  if (!std_off) return std::nullopt;
  // POSIX writes offsets west-positive, so they are negated: "CET-1" gives 3600 seconds east.
  r.std_offset_ = -*std_off;
  if (s.empty()) return r;
  if (!read_zone_abbreviation(s)) return std::nullopt;
  r.has_dst_ = true;
  // Daylight time defaults to one hour ahead of standard time when no offset follows its name.
  r.dst_offset_ = r.std_offset_ + 3600;
  if (!s.empty() && s[0] != ',') {
    auto dst_off = read_hms(s, 24);
    if (!dst_off) return std::nullopt;
    r.dst_offset_ = -*dst_off;
  }
  if (s.empty()) {
    // No dates given: the traditional default of the second Sunday in March to the
    // first Sunday in November.
    r.start_ = Boundary{Boundary::Form::MonthWeekDay, 0, 3, 2, 7200};
    r.end_ = Boundary{Boundary::Form::MonthWeekDay, 0, 11, 1, 7200};
    return r;
  }
  // Otherwise exactly two comma-separated boundaries must follow, with nothing after the second.
  if (s[0] != ',') return std::nullopt;
  s.remove_prefix(1);
  auto start = read_boundary(s);
  if (!start || s.empty() || s[0] != ',') return std::nullopt;
  s.remove_prefix(1);
  auto end = read_boundary(s);
  if (!end || !s.empty()) return std::nullopt;
  r.start_ = *start;
  r.end_ = *end;
  return r;
}

int64_t PosixZoneRule::utc_offset_at(int64_t t) const {
  if (!has_dst_) return std_offset_;
  // The year is that of the instant's standard-time local date.
  const int64_t year = year_from_days(zone_floor_div(t + std_offset_, kDay));
  // The start boundary is a standard-time wall time and the end a daylight-time one, so each
  // becomes UTC with the offset in force just before it.
  const int64_t start = boundary_local_seconds(start_, year) - std_offset_;
  const int64_t end = boundary_local_seconds(end_, year) - dst_offset_;
  // When the end comes before the start in the year, daylight time spans the new year and holds
  // everywhere outside [end, start).
  const bool dst = start < end ? (t >= start && t < end) : !(t >= end && t < start);
  return dst ? dst_offset_ : std_offset_;
}

std::optional<ZoneRules> ZoneRules::load(std::string_view name) {
  if (!plain_zone_name(name)) return std::nullopt;
  std::string path(kZoneDir);
  path.append(name);
  auto data = read_small_regular_file(path);
  if (!data) return std::nullopt;
  return from_tzif(*data);
}

std::optional<ZoneRules> ZoneRules::from_tzif(std::string_view bytes) {
  const auto* base = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  constexpr size_t kHeader = 44;

  struct Counts {
    uint64_t isut, isstd, leap, time, type, chars;
  };
  auto read_header = [&](size_t at) -> std::optional<Counts> {
    if (size < kHeader || at > size - kHeader || std::memcmp(base + at, "TZif", 4) != 0) return std::nullopt;
    const unsigned char* p = base + at + 20;
    auto u32 = [&](size_t i) { return static_cast<uint64_t>(read_be(p + 4 * i, 4)) & 0xffffffffu; };
    return Counts{u32(0), u32(1), u32(2), u32(3), u32(4), u32(5)};
  };
  auto block_size = [](const Counts& c, uint64_t time_width) {
    // Sums the data block: times, one type index per time, 6-byte type records, abbreviation
    // characters, leap records (a time plus 4 bytes) and the two indicator arrays.
    return c.time * time_width + c.time + c.type * 6 + c.chars + c.leap * (time_width + 4) + c.isstd + c.isut;
  };

  auto first = read_header(0);
  if (!first) return std::nullopt;
  const unsigned char version = base[4];
  Counts counts = *first;
  size_t data_at = kHeader;
  size_t time_width = 4;
  // For version 2 and later, the first block uses 32-bit times and is skipped; a second header
  // with 64-bit data follows it.
  if (version >= '2') {
    const uint64_t v1_size = block_size(*first, 4);
    if (v1_size > size - kHeader) return std::nullopt;
    auto second = read_header(kHeader + static_cast<size_t>(v1_size));
    if (!second) return std::nullopt;
    counts = *second;
    data_at = 2 * kHeader + static_cast<size_t>(v1_size);
    time_width = 8;
  }
  // At least one type is needed because offsets fall back to the first type; the other caps bound
  // the reserve and the loops below.
  if (counts.type == 0 || counts.type > 256 || counts.time > (1u << 20) || counts.chars > (1u << 16) ||
      counts.leap > (1u << 16) || counts.isstd > 256 || counts.isut > 256) {
    return std::nullopt;
  }
  const uint64_t data_size = block_size(counts, time_width);
  // Checking data_at against size first keeps the subtraction from wrapping.
  if (data_at > size || data_size > size - data_at) return std::nullopt;

  ZoneRules z;
  const unsigned char* p = base + data_at;
  z.transitions_.reserve(static_cast<size_t>(counts.time));
  for (uint64_t i = 0; i < counts.time; ++i) {
    z.transitions_.push_back(read_be(p, time_width));
    p += time_width;
    // Transitions must strictly increase, because utc_offset_at searches them with upper_bound.
    if (i > 0 && z.transitions_[i] <= z.transitions_[i - 1]) return std::nullopt;
  }
  for (uint64_t i = 0; i < counts.time; ++i) {
    // Each index must name an existing type, so type_offsets_[transition_types_[i]] stays in
    // range.
    if (*p >= counts.type) return std::nullopt;
    z.transition_types_.push_back(*p++);
  }
  for (uint64_t i = 0; i < counts.type; ++i) {
    const int64_t offset = read_be(p, 4);
    if (offset <= -(26 * 3600) || offset >= 26 * 3600) return std::nullopt;
    z.type_offsets_.push_back(static_cast<int32_t>(offset));
    // Each type record is 6 bytes: the 4-byte offset read above, then a daylight flag and an
    // abbreviation index, both skipped.
    p += 6;
  }

  if (version >= '2') {
    const size_t footer_at = data_at + static_cast<size_t>(data_size);
    std::string_view rest = bytes.substr(footer_at);
    // The footer is a newline, the TZ string and a newline; an empty or unreadable one leaves
    // footer_ empty without failing the file.
    if (rest.size() >= 2 && rest[0] == '\n') {
      const size_t close = rest.find('\n', 1);
      if (close != std::string_view::npos && close > 1) {
        z.footer_ = PosixZoneRule::parse(rest.substr(1, close - 1));
      }
    }
  }
  return z;
}

int64_t ZoneRules::utc_offset_at(int64_t t) const {
  if (transitions_.empty()) return footer_ ? footer_->utc_offset_at(t) : type_offsets_.front();
  if (t < transitions_.front()) return type_offsets_.front();
  if (t > transitions_.back() && footer_) return footer_->utc_offset_at(t);
  // At exactly a transition time the new type applies: t equal to transitions_[2] makes
  // upper_bound point at 3, so i is 2.
  const auto it = std::upper_bound(transitions_.begin(), transitions_.end(), t);
  const size_t i = static_cast<size_t>(it - transitions_.begin()) - 1;
  return type_offsets_[transition_types_[i]];
}

int64_t ZoneRules::wall_to_unix(int64_t wall) const {
  // Offsets a day either side bracket one nearby change; each candidate counts only if its offset
  // is really in force then, and the earliest wins. In Berlin, wall 2024-10-27 02:30 gives 00:30
  // UTC at +2h and 01:30 UTC at +1h, and 00:30 is kept.
  const int64_t before = utc_offset_at(wall - kDay);
  const int64_t after = utc_offset_at(wall + kDay);
  std::optional<int64_t> best;
  for (int64_t offset : {before, after, utc_offset_at(wall - before)}) {
    const int64_t candidate = wall - offset;
    if (utc_offset_at(candidate) == offset && (!best || candidate < *best)) best = candidate;
  }
  // A skipped wall time has no consistent candidate, so it falls back to the offset before the
  // change.
  return best ? *best : wall - before;
}

}  // namespace velto
