/*
 * Implements the busy-day level cycle and the ids of busy days and weekly wrap-ups, and
 * instantiates the text readers that the header declares extern. cycle_busy_day ties these
 * together: it takes the next level from next_busy_level and sets available_minutes from
 * busy_level_capacity with the given preferences, so the returned record's minutes match its
 * level.
 */
#include "records/busy_day_wrap_up.hpp"

#include <algorithm>

namespace velto {

template ReadResult<BusyDay> read_from_text<BusyDay>(std::string_view);
template ReadResult<WrapUp> read_from_text<WrapUp>(std::string_view);

JsonValue busy_day_to_value(const BusyDay& day) { return write_value(day); }
JsonValue wrap_up_to_value(const WrapUp& wrap_up) { return write_value(wrap_up); }
ReadResult<BusyDay> busy_day_from_text(std::string_view text) { return read_from_text<BusyDay>(text); }
ReadResult<WrapUp> wrap_up_from_text(std::string_view text) { return read_from_text<WrapUp>(text); }

std::string busy_day_id(std::string_view date) { return "busy-" + std::string(date); }

std::string weekly_wrap_up_id(std::string_view week_start_date) { return "wrapup-week-" + std::string(week_start_date); }

BusyLevel next_busy_level(BusyLevel level) {
  switch (level) {
    case BusyLevel::Normal:
      return BusyLevel::Reduced;
    case BusyLevel::Reduced:
      return BusyLevel::Busy;
    case BusyLevel::Busy:
      return BusyLevel::Unavailable;
    case BusyLevel::Unavailable:
      return BusyLevel::Normal;
  }
  // Reached only for a value outside the four named levels.
  return BusyLevel::Normal;
}

int32_t busy_level_capacity(BusyLevel level, const AppPreferences& prefs) {
  const int32_t daily = prefs.daily_capacity_minutes;
  switch (level) {
    case BusyLevel::Normal:
      return daily;
    // With daily 240: min(240, max(120, 60)) = 120; with daily 90: min(90, max(45, 60)) = 60; with
    // daily 40: min(40, max(20, 60)) = 40.
    case BusyLevel::Reduced:
      // Never more than a normal day, never less than an hour unless a normal day is shorter.
      return std::min(daily, std::max(daily / 2, int32_t{60}));
    case BusyLevel::Busy:
      return prefs.busy_day_capacity_minutes;
    case BusyLevel::Unavailable:
      return 0;
  }
  // Same fallback: an unnamed level gets a normal day's capacity.
  return daily;
}

BusyDay cycle_busy_day(const std::optional<BusyDay>& existing, std::string_view date, const AppPreferences& prefs) {
  BusyDay day;
  if (existing) {
    day.id = existing->id;
    day.label = existing->label;
    day.level = next_busy_level(existing->level);
  } else {
    day.id = busy_day_id(date);
    day.level = BusyLevel::Reduced;
  }
  // The date is the one passed in, even over an existing record's date.
  day.date = std::string(date);
  day.available_minutes = busy_level_capacity(day.level, prefs);
  return day;
}

}  // namespace velto
