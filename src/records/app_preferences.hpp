#pragma once
// AppPreferences: the user's settings on this computer, stored under the metadata key
// "app_prefs" as compact JSON text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/enums.hpp"
#include "records/json_record.hpp"

namespace velto {

inline constexpr std::string_view kAppPrefsKey = "app_prefs";

// A default-constructed AppPreferences is the built-in default (used whole when nothing
// readable is stored). The reader's defaults for the three members that may be absent are
// false, false and none; `useCase` absent or null reads as none.
struct AppPreferences {
  Locale locale = Locale::Fa;
  CalendarSystem calendar_system = CalendarSystem::Jalali;
  ThemeMode theme_mode = ThemeMode::Light;
  ThemeStyle theme_style = ThemeStyle::Pinterest;
  AccentPreset accent_preset = AccentPreset::Coral;
  std::optional<UseCase> use_case = UseCase::Both;
  bool compact_mode = false;
  bool show_completed_tasks = true;
  bool show_week_progress_bar = true;
  bool highlight_weekends = true;
  bool use_24_hour_clock = true;
  NumeralSystem numeral_system = NumeralSystem::Persian;
  int32_t daily_capacity_minutes = 240;
  int32_t busy_day_capacity_minutes = 60;
  int32_t default_task_duration_minutes = 45;
  uint8_t week_start_day = 6;
  int32_t workday_start_hour = 9;
  bool offline_smart_parser = true;
  bool overload_warning_enabled = true;
  bool native_mica_backdrop = false;
  bool onboarding_completed = false;
  std::optional<std::string> guest_display_name;

  bool operator==(const AppPreferences&) const = default;
};

template <>
struct RecordTraits<AppPreferences> {
  static constexpr std::string_view name = "AppPreferences";
  static constexpr std::size_t array_min = 19;  // through overloadWarningEnabled; useCase may be null
  static constexpr auto fields = std::make_tuple(
      required_field("locale", &AppPreferences::locale),
      required_field("calendarSystem", &AppPreferences::calendar_system),
      required_field("themeMode", &AppPreferences::theme_mode),
      required_field("themeStyle", &AppPreferences::theme_style),
      required_field("accentPreset", &AppPreferences::accent_preset),
      needed_optional_field("useCase", &AppPreferences::use_case),
      required_field("compactMode", &AppPreferences::compact_mode),
      required_field("showCompletedTasks", &AppPreferences::show_completed_tasks),
      required_field("showWeekProgressBar", &AppPreferences::show_week_progress_bar),
      required_field("highlightWeekends", &AppPreferences::highlight_weekends),
      required_field("use24HourClock", &AppPreferences::use_24_hour_clock),
      required_field("numeralSystem", &AppPreferences::numeral_system),
      required_field("dailyCapacityMinutes", &AppPreferences::daily_capacity_minutes),
      required_field("busyDayCapacityMinutes", &AppPreferences::busy_day_capacity_minutes),
      required_field("defaultTaskDurationMinutes", &AppPreferences::default_task_duration_minutes),
      required_field("weekStartDay", &AppPreferences::week_start_day),
      required_field("workdayStartHour", &AppPreferences::workday_start_hour),
      required_field("offlineSmartParser", &AppPreferences::offline_smart_parser),
      required_field("overloadWarningEnabled", &AppPreferences::overload_warning_enabled),
      default_field("nativeMicaBackdrop", &AppPreferences::native_mica_backdrop),
      default_field("onboardingCompleted", &AppPreferences::onboarding_completed),
      optional_field("guestDisplayName", &AppPreferences::guest_display_name));
};

// The built-in default: fa, jalali, light, pinterest, coral, both, false, true, true, true,
// true, persian, 240, 60, 45, 6, 9, true, true, false, false, none.
AppPreferences builtin_app_preferences();

// Reads the stored record text (object or array form; only white space may follow).
ReadResult<AppPreferences> app_preferences_from_text(std::string_view text);
// The compact text stored by the preferences storage: the 22 members in order, no spaces.
std::string app_preferences_to_text(const AppPreferences& prefs);
// The pretty member form, as it stands inside the backup: `indent_level` is the nesting
// level of the record's own braces (the closing brace is indented by it).
std::string app_preferences_to_pretty_text(const AppPreferences& prefs, int indent_level = 0);

}  // namespace velto
