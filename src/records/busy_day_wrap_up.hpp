#pragma once
// BusyDay (entity type "busy_days") and WrapUp (entity type "wrap_ups"), with the busy-level
// cycle and the ids the planner gives them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/app_preferences.hpp"
#include "records/enums.hpp"
#include "records/json_record.hpp"

namespace velto {

inline constexpr std::string_view kBusyDaysEntity = "busy_days";
inline constexpr std::string_view kWrapUpsEntity = "wrap_ups";

struct BusyDay {
  std::string id;
  std::string date;
  BusyLevel level = BusyLevel::Normal;
  int32_t available_minutes = 0;
  std::optional<std::string> label;

  bool operator==(const BusyDay&) const = default;
};

struct WrapUp {
  std::string id;
  WrapUpPeriod period_type = WrapUpPeriod::Week;
  std::string period_start_date;
  std::string period_end_date;
  int32_t planned_minutes = 0;
  int32_t completed_minutes = 0;
  int32_t tasks_total = 0;
  int32_t tasks_done = 0;
  std::optional<std::string> wins_note;
  std::optional<std::string> blockers_note;
  std::optional<std::string> next_focus_note;
  std::optional<int32_t> mood_score;
  std::optional<int64_t> reviewed_at;

  bool operator==(const WrapUp&) const = default;
};

template <>
struct RecordTraits<BusyDay> {
  static constexpr std::string_view name = "BusyDay";
  static constexpr std::size_t array_min = 4;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &BusyDay::id),
      required_field("date", &BusyDay::date),
      required_field("level", &BusyDay::level),
      required_field("availableMinutes", &BusyDay::available_minutes),
      optional_field("label", &BusyDay::label));
};

template <>
struct RecordTraits<WrapUp> {
  static constexpr std::string_view name = "WrapUp";
  static constexpr std::size_t array_min = 4;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &WrapUp::id),
      default_field("periodType", &WrapUp::period_type),
      required_field("periodStartDate", &WrapUp::period_start_date),
      required_field("periodEndDate", &WrapUp::period_end_date),
      default_field("plannedMinutes", &WrapUp::planned_minutes),
      default_field("completedMinutes", &WrapUp::completed_minutes),
      default_field("tasksTotal", &WrapUp::tasks_total),
      default_field("tasksDone", &WrapUp::tasks_done),
      optional_field("winsNote", &WrapUp::wins_note),
      optional_field("blockersNote", &WrapUp::blockers_note),
      optional_field("nextFocusNote", &WrapUp::next_focus_note),
      optional_field("moodScore", &WrapUp::mood_score),
      optional_field("reviewedAt", &WrapUp::reviewed_at));
};

JsonValue busy_day_to_value(const BusyDay& day);
JsonValue wrap_up_to_value(const WrapUp& wrap_up);
ReadResult<BusyDay> busy_day_from_text(std::string_view text);
ReadResult<WrapUp> wrap_up_from_text(std::string_view text);

// "busy-" + date: one busy-day record per date.
std::string busy_day_id(std::string_view date);
// "wrapup-week-" + the first date of the week: one weekly wrap-up per week start.
std::string weekly_wrap_up_id(std::string_view week_start_date);

// The cycle normal -> reduced -> busy -> unavailable -> normal.
BusyLevel next_busy_level(BusyLevel level);
// The minutes a day at `level` holds: normal dailyCapacityMinutes; reduced
// min(daily, max(daily / 2, 60)); busy busyDayCapacityMinutes; unavailable 0.
int32_t busy_level_capacity(BusyLevel level, const AppPreferences& prefs);
// The record after one step of the cycle for `date`: an existing record keeps its id and
// label and moves to the next level; without one, a new "busy-" + date record at reduced
// with no label. The minutes are the new level's capacity.
BusyDay cycle_busy_day(const std::optional<BusyDay>& existing, std::string_view date, const AppPreferences& prefs);

// The text readers are compiled once, in busy_day_wrap_up.cpp, rather than in every file that reads.
extern template ReadResult<BusyDay> read_from_text<BusyDay>(std::string_view);
extern template ReadResult<WrapUp> read_from_text<WrapUp>(std::string_view);

}  // namespace velto
