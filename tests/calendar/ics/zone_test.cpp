// Named time zones read from the zone database, checked against the C library's reading
// of the same zones.

#include <gtest/gtest.h>

#include <string>

#include "calendar/ics_zone.hpp"
#include "core/clock.hpp"

namespace velto {
namespace {

constexpr int64_t kDay = 86400;

// Unix seconds of a UTC civil time (1970..2100), for readable test values.
int64_t utc_seconds(int y, int m, int d, int hh = 0, int mm = 0) {
  static constexpr int kCumulative[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int64_t days = 0;
  for (int year = 1970; year < y; ++year) days += (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
  days += kCumulative[m - 1] + d - 1;
  if (m > 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ++days;
  return days * kDay + hh * 3600 + mm * 60;
}

// A version-2 TZif file with one type and no transitions, only the rule text.
std::string tzif_with_footer(const std::string& footer, int32_t offset) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto header = [&] {
    std::string h = "TZif2" + std::string(15, '\0');
    for (uint32_t c : {0u, 0u, 0u, 0u, 1u, 4u}) h += be32(c);  // isut isstd leap time type chars
    return h;
  };
  const std::string type = be32(static_cast<uint32_t>(offset)) + std::string{'\0', '\0'};
  const std::string block = type + std::string("XXX\0", 4);
  return header() + block + header() + block + "\n" + footer + "\n";
}

TEST(IcsZone, OffsetsAgreeWithTheSystemLibrary) {
  // Northern and southern daylight saving, a half-hour zone, a zone that dropped its
  // daylight saving, and years past the zone files' listed transitions.
  for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Tehran",
                           "America/Sao_Paulo", "Pacific/Chatham", "UTC"}) {
    auto zone = ZoneRules::load(name);
    ASSERT_TRUE(zone.has_value()) << name;
    ScopedTimeZone tz(name);
    for (int64_t t = utc_seconds(1975, 1, 1); t < utc_seconds(2075, 1, 1); t += 3 * kDay + 3607) {
      ASSERT_EQ(zone->utc_offset_at(t), local_time_at(t * 1000).utc_offset_seconds) << name << " at " << t;
    }
  }
}

TEST(IcsZone, WallTimesAroundChanges) {
  auto berlin = ZoneRules::load("Europe/Berlin");
  ASSERT_TRUE(berlin.has_value());
  struct Case {
    int64_t wall;
    int64_t utc;
  };
  const Case cases[] = {
      {utc_seconds(2026, 1, 15, 9, 0), utc_seconds(2026, 1, 15, 8, 0)},    // winter, +1
      {utc_seconds(2026, 7, 15, 9, 0), utc_seconds(2026, 7, 15, 7, 0)},    // summer, +2
      {utc_seconds(2026, 3, 29, 2, 30), utc_seconds(2026, 3, 29, 1, 30)},  // skipped: offset before the gap
      {utc_seconds(2026, 10, 25, 2, 30), utc_seconds(2026, 10, 25, 0, 30)},  // twice: the first one
      {utc_seconds(2090, 7, 1, 12, 0), utc_seconds(2090, 7, 1, 10, 0)},    // from the rule text
  };
  for (const Case& c : cases) EXPECT_EQ(berlin->wall_to_unix(c.wall), c.utc) << c.wall;
}

TEST(IcsZone, RuleTextAloneServesEveryYear) {
  // Southern hemisphere: daylight saving from the first Sunday in October to the first
  // Sunday in April.
  auto zone = ZoneRules::from_tzif(tzif_with_footer("<+10>-10<+11>,M10.1.0,M4.1.0/3", 36000));
  ASSERT_TRUE(zone.has_value());
  EXPECT_EQ(zone->utc_offset_at(utc_seconds(2031, 1, 10)), 11 * 3600);
  EXPECT_EQ(zone->utc_offset_at(utc_seconds(2031, 6, 10)), 10 * 3600);
  EXPECT_EQ(zone->utc_offset_at(utc_seconds(2031, 12, 31, 20)), 11 * 3600);

  auto fixed = ZoneRules::from_tzif(tzif_with_footer("<+0330>-3:30", 12600));
  ASSERT_TRUE(fixed.has_value());
  EXPECT_EQ(fixed->utc_offset_at(utc_seconds(2040, 6, 1)), 12600);
  EXPECT_EQ(fixed->wall_to_unix(utc_seconds(2040, 6, 1, 9)), utc_seconds(2040, 6, 1, 5, 30));

  // Julian day forms: day 60 of the one-based form is 1 March even in a leap year.
  auto julian = PosixZoneRule::parse("AAA0BBB,J60/0,J300/0");
  ASSERT_TRUE(julian.has_value());
  EXPECT_EQ(julian->utc_offset_at(utc_seconds(2028, 2, 29, 12)), 0);
  EXPECT_EQ(julian->utc_offset_at(utc_seconds(2028, 3, 1, 12)), 3600);
}

TEST(IcsZone, RefusesWhatIsNotAZone) {
  for (const char* name : {"", "../../../etc/passwd", "/etc/localtime", "Europe/../../etc/passwd", ".hidden",
                           "Europe//Berlin", "W. Europe Standard Time", "Mars/Olympus", "zone.tab", "Europe",
                           "Europe/Berlin/"}) {
    EXPECT_FALSE(ZoneRules::load(name).has_value()) << name;
  }
  const std::string good = tzif_with_footer("CET-1CEST,M3.5.0,M10.5.0/3", 3600);
  EXPECT_TRUE(ZoneRules::from_tzif(good).has_value());
  for (size_t cut : {size_t{0}, size_t{4}, size_t{43}, size_t{60}, good.size() / 2}) {
    EXPECT_FALSE(ZoneRules::from_tzif(good.substr(0, cut)).has_value()) << cut;
  }
  for (const char* rule : {"", "C-1", "CET", "CET-1CEST,M13.1.0,M10.5.0", "CET-1CEST,M3.5.0", "CET-99",
                           "CET-1CEST,J0,J100", "<+10-10"}) {
    EXPECT_FALSE(PosixZoneRule::parse(rule).has_value()) << rule;
  }
}

}  // namespace
}  // namespace velto
