/*
 * Turns a weekday's time blocks into a minute budget and reads typed clock times.
 * compute_day_capacity filters and orders the blocks and splits them by is_fixed. It passes each
 * group through merge_minute_intervals so that overlapping blocks count once. It then walks the
 * merged union to find free windows inside the day window, and derives capacity from the fixed and
 * flexible totals. parse_hhmm turns a digit-normalized, trimmed text into minutes since midnight.
 */
#include "calendar/time_blocks.hpp"

#include <algorithm>
#include <string>

#include "calendar/digits.hpp"
#include "calendar/text_scan.hpp"

namespace velto {
namespace {

constexpr int32_t kMinutesPerDay = 1440;

std::vector<MinuteInterval> intervals_of(const std::vector<DailyTimeBlock>& blocks) {
  std::vector<MinuteInterval> out;
  out.reserve(blocks.size());
  for (const DailyTimeBlock& b : blocks) out.push_back({b.start_minute, b.end_minute});
  return out;
}

int64_t total_minutes(const std::vector<MinuteInterval>& merged) {
  int64_t sum = 0;
  // Widened to 64 bits before subtracting; merged intervals lie inside 0..1440, so the sum is at
  // most 1440.
  for (const MinuteInterval& i : merged) sum += int64_t{i.end} - i.start;
  return sum;
}

bool recurs_on(const DailyTimeBlock& block, uint8_t weekday) {
  return std::find(block.weekdays.begin(), block.weekdays.end(), weekday) != block.weekdays.end();
}

int32_t non_negative(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

}  // namespace

std::vector<MinuteInterval> merge_minute_intervals(const std::vector<MinuteInterval>& intervals) {
  std::vector<MinuteInterval> clamped;
  clamped.reserve(intervals.size());
  for (const MinuteInterval& i : intervals) {
    // Clamping happens before the emptiness test, so an interval lying wholly outside 0..1440, or
    // whose end is not after its start, is dropped.
    const int32_t start = std::max(i.start, 0);
    const int32_t end = std::min(i.end, kMinutesPerDay);
    if (start < end) clamped.push_back({start, end});
  }
  std::stable_sort(clamped.begin(), clamped.end(),
                   [](const MinuteInterval& a, const MinuteInterval& b) { return a.start < b.start; });
  std::vector<MinuteInterval> merged;
  for (const MinuteInterval& i : clamped) {
    // The <= also joins touching intervals: [60,120) and [120,180) become [60,180).
    if (!merged.empty() && i.start <= merged.back().end) {
      // max keeps the longer end when one interval lies inside another: [60,300) followed by
      // [100,200) stays [60,300).
      merged.back().end = std::max(merged.back().end, i.end);
    } else {
      merged.push_back(i);
    }
  }
  return merged;
}

DayCapacity compute_day_capacity(const std::vector<DailyTimeBlock>& blocks, uint8_t weekday,
                                 int32_t planned_minutes) {
  DayCapacity cap;
  for (const DailyTimeBlock& b : blocks) {
    if (b.is_enabled && recurs_on(b, weekday)) cap.day_blocks.push_back(b);
  }
  // Blocks with the same start are ordered by sort_order, and ties there keep their input order
  // because the sort is stable.
  std::stable_sort(cap.day_blocks.begin(), cap.day_blocks.end(),
                   [](const DailyTimeBlock& a, const DailyTimeBlock& b) {
                     if (a.start_minute != b.start_minute) return a.start_minute < b.start_minute;
                     return a.sort_order < b.sort_order;
                   });
  for (const DailyTimeBlock& b : cap.day_blocks) {
    (b.is_fixed ? cap.fixed_blocks : cap.flexible_blocks).push_back(b);
  }

  const auto fixed = merge_minute_intervals(intervals_of(cap.fixed_blocks));
  const auto flexible = merge_minute_intervals(intervals_of(cap.flexible_blocks));
  // The union of all enabled blocks, fixed and flexible together, decides the free windows.
  const auto all = merge_minute_intervals(intervals_of(cap.day_blocks));
  cap.fixed_minutes = non_negative(total_minutes(fixed));
  cap.flexible_minutes = non_negative(total_minutes(flexible));

  int32_t cursor = kDayWindowStart;
  for (const MinuteInterval& i : all) {
    // Starts are pulled into the window, so blocks before 08:00 or after 22:00 make no gap outside
    // it. Example: blocks [540,600) and [700,720) give the free windows [480,540), [600,700) and
    // [720,1320). A gap of 20 minutes would be skipped.
    const int32_t s = std::min(std::max(i.start, kDayWindowStart), kDayWindowEnd);
    if (s - cursor >= kMinFreeWindowMinutes) cap.free_windows.push_back({cursor, s});
    // max keeps the cursor from moving back, for example when a merged interval ends before the
    // window start.
    cursor = std::max(cursor, std::min(i.end, kDayWindowEnd));
  }
  if (kDayWindowEnd - cursor >= kMinFreeWindowMinutes) {
    cap.free_windows.push_back({cursor, kDayWindowEnd});
  }

  // Capacity subtracts the fixed total over the whole day, not only the part inside the window, so
  // fixed time before 08:00 still reduces it.
  cap.capacity_minutes = non_negative(int64_t{kDayWindowMinutes} - cap.fixed_minutes);
  cap.free_for_goals_minutes =
      non_negative(int64_t{cap.capacity_minutes} - cap.flexible_minutes -
                   std::max<int64_t>(planned_minutes, 0));
  return cap;
}

int32_t parse_hhmm(std::string_view text, int32_t fallback) {
  const std::string ascii = digits_to_ascii(text);
  const std::string_view t = trim_white_space(ascii);
  // Only the first colon splits hour from minute; a text without any colon gives the fallback.
  const std::size_t colon = t.find(':');
  if (colon == std::string_view::npos) return fallback;
  const std::string_view rest = t.substr(colon + 1);
  const auto hour = read_decimal_i32(t.substr(0, colon));
  // The minute stops at a second colon, so "9:30:15" reads as 9:30.
  const auto minute = read_decimal_i32(rest.substr(0, rest.find(':')));
  if (!hour || !minute) return fallback;
  if (*hour < 0 || *hour > 24 || *minute < 0 || *minute > 59) return fallback;
  // Hour 24 passes the range check, but the result is capped: "24:30" gives 1440, the same as
  // "24:00".
  return std::min(*hour * 60 + *minute, kMinutesPerDay);
}

}  // namespace velto
