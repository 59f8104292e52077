#pragma once
// Pins the process clock and time zone for the calendar tests: the local time is
// 2024-01-04 00:15, a Thursday, in a fixed UTC+03:30 zone, while the UTC date is still
// 2024-01-03 (so a test notices when today is taken from UTC instead of local time).

#include <gtest/gtest.h>

#include "core/clock.hpp"

namespace velto::testing {

inline constexpr int64_t kPinnedUnixMs = 1'704'314'700'000;  // 2024-01-03T20:45:00Z
inline constexpr const char* kPinnedToday = "2024-01-04";

class PinnedClockTest : public ::testing::Test {
 protected:
  ScopedTimeZone tz_{"XST-3:30"};
  FixedClock clock_{kPinnedUnixMs};
  ScopedClock scoped_{clock_};
};

}  // namespace velto::testing
