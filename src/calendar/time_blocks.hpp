#pragma once
// Daily time-block arithmetic: merging minute intervals, a weekday's budget (fixed and
// flexible minutes, capacity, free windows) and the reader of typed clock times.
//
// Times of day are minutes since midnight. The budget's day window is 08:00..22:00
// (480..1320, 840 minutes); a free window shorter than 30 minutes is not worth showing.

#include <cstdint>
#include <string_view>
#include <vector>

#include "records/daily_time_block.hpp"

namespace velto {

inline constexpr int32_t kDayWindowStart = 480;
inline constexpr int32_t kDayWindowEnd = 1320;
inline constexpr int32_t kDayWindowMinutes = kDayWindowEnd - kDayWindowStart;
inline constexpr int32_t kMinFreeWindowMinutes = 30;

// Minutes [start, end): start inclusive, end exclusive.
struct MinuteInterval {
  int32_t start = 0;
  int32_t end = 0;
  friend bool operator==(const MinuteInterval&, const MinuteInterval&) = default;
};

// The budget of one weekday. The block lists hold copies in the day order (start minute,
// then sort order, then input order).
struct DayCapacity {
  std::vector<DailyTimeBlock> fixed_blocks;
  std::vector<DailyTimeBlock> flexible_blocks;
  std::vector<DailyTimeBlock> day_blocks;
  // Stretches of at least 30 minutes inside 480..1320 that no block covers, ascending.
  std::vector<MinuteInterval> free_windows;
  int32_t fixed_minutes = 0;     // merged fixed time, the whole day counted
  int32_t flexible_minutes = 0;  // merged flexible time, the whole day counted
  int32_t capacity_minutes = 0;  // max(0, 840 - fixed)
  int32_t free_for_goals_minutes = 0;  // max(0, capacity - flexible - max(planned, 0))
};

// Clamps each interval into 0..1440, drops the empty ones, sorts by start (stably) and
// merges overlapping and touching intervals.
std::vector<MinuteInterval> merge_minute_intervals(const std::vector<MinuteInterval>& intervals);

// The budget of an ISO weekday (1..7) from the enabled blocks that recur on it, with the
// day's planned task minutes (negative counts as 0). The caller's list is not changed.
DayCapacity compute_day_capacity(const std::vector<DailyTimeBlock>& blocks, uint8_t weekday,
                                 int32_t planned_minutes);

// Reads a typed clock time "H:MM" (Persian and Arabic-Indic digits read as ASCII, white space
// around it ignored, anything from a second ":" on ignored): hour 0..24 and minute 0..59
// give min(hour * 60 + minute, 1440); anything else gives `fallback`.
int32_t parse_hhmm(std::string_view text, int32_t fallback);

}  // namespace velto
