/*
 * Covers three core pieces. An Error chain gives text() as the outermost message, and full_text()
 * joins each level with ": ". new_uuid_v7 makes version-7 ids whose leading 48 bits are the
 * milliseconds, so ids taken from a FixedClock stepped one millisecond apart sort as strings.
 * local_now and utc_time_at turn a pinned clock and a ScopedTimeZone into civil fields.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/clock.hpp"
#include "core/error.hpp"
#include "core/uuid.hpp"

namespace velto {
namespace {

TEST(Error, TextIsTheOutermostContextAndFullTextJoinsTheChain) {
  Error inner("unable to open database file");
  Error outer = inner.wrap("failed to open SQLite DB at /tmp/x/velto.db");
  EXPECT_EQ(outer.text(), "failed to open SQLite DB at /tmp/x/velto.db");
  EXPECT_EQ(outer.full_text(), "failed to open SQLite DB at /tmp/x/velto.db: unable to open database file");
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->text(), "unable to open database file");
}

TEST(Uuid, Version7FormVersionAndVariantBits) {
  // The third group must start with 7, the version, and the fourth with 8, 9, a or b, the variant
  // bits 10.
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string id = new_uuid_v7();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    EXPECT_TRUE(seen.insert(id).second) << "duplicate " << id;
  }
}

TEST(Uuid, IdsMadeAMillisecondApartSortInTimeOrder) {
  FixedClock fixed(1'734'000'000'000);
  ScopedClock scoped(fixed);
  std::string previous = new_uuid_v7();
  for (int i = 0; i < 100; ++i) {
    fixed.advance_ms(1);
    std::string next = new_uuid_v7();
    EXPECT_LT(previous, next);
    previous = next;
  }
  // The leading 48 bits are the milliseconds.
  EXPECT_EQ(new_uuid_v7_at(0x0123456789AB).substr(0, 13), "01234567-89ab");
}

TEST(Clock, PinnedClockAndZoneGiveTheLocalDateAndTime) {
  ScopedTimeZone tz("Asia/Tehran");  // UTC+03:30, no daylight saving since 2022
  FixedClock fixed(1'733'080'500'000);  // 2024-12-01T19:15:00Z
  ScopedClock scoped(fixed);
  CivilTime now = local_now();
  EXPECT_EQ(now.year, 2024);
  EXPECT_EQ(now.month, 12);
  EXPECT_EQ(now.day, 1);
  // 19:15 UTC plus the 3 h 30 min offset gives 22:45 on the same date, a Sunday, so iso_weekday is
  // 7.
  EXPECT_EQ(now.hour, 22);
  EXPECT_EQ(now.minute, 45);
  EXPECT_EQ(now.iso_weekday, 7);
  EXPECT_EQ(now.utc_offset_seconds, 3 * 3600 + 1800);

  // A negative time must round toward earlier, not toward zero, to land on second 59 of 1969.
  CivilTime utc = utc_time_at(-1);  // just before the epoch
  EXPECT_EQ(utc.year, 1969);
  EXPECT_EQ(utc.second, 59);
}

}  // namespace
}  // namespace velto
