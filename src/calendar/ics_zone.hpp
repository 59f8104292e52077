#pragma once
// Named time zones read from the system's zone database (TZif files under
// /usr/share/zoneinfo), for reading calendar times written with a TZID.
//
// The process time zone is never touched: the rules are read from the file and
// evaluated here, so this is safe to use while other threads read local time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// A daylight-saving rule in the POSIX TZ form ("CET-1CEST,M3.5.0,M10.5.0/3"),
// the form a TZif file gives for instants after its last listed transition.
class PosixZoneRule {
 public:
  // None when the text is not a POSIX TZ rule.
  static std::optional<PosixZoneRule> parse(std::string_view text);
  // Offset from UTC, in seconds east, in force at the Unix instant.
  int64_t utc_offset_at(int64_t unix_seconds) const;

  // One end of the daylight-saving period.
  struct Boundary {
    enum class Form : uint8_t { Julian1, Julian0, MonthWeekDay };
    Form form = Form::MonthWeekDay;
    int day = 0;         // Julian1: 1..365; Julian0: 0..365; MonthWeekDay: weekday 0..6 (Sunday 0)
    int month = 0;       // 1..12 (MonthWeekDay)
    int week = 0;        // 1..5, 5 being the last (MonthWeekDay)
    int64_t time = 7200; // seconds after local midnight, may be negative or past a day
  };

 private:
  int64_t std_offset_ = 0;  // seconds east of UTC
  bool has_dst_ = false;
  int64_t dst_offset_ = 0;
  Boundary start_;
  Boundary end_;
};

class ZoneRules {
 public:
  // Reads the zone named `name` ("Europe/Berlin") from the system's zone database.
  // None when the name is not a plain zone name or the database does not hold it.
  static std::optional<ZoneRules> load(std::string_view name);
  // Reads the content of a TZif file. None when it is not one.
  static std::optional<ZoneRules> from_tzif(std::string_view bytes);

  // Offset from UTC, in seconds east, in force at the Unix instant.
  int64_t utc_offset_at(int64_t unix_seconds) const;
  // The Unix instant of a wall-clock time of this zone, given as seconds since
  // 1970-01-01T00:00 of the zone's own clock. A time that occurs twice means its first
  // occurrence; a time skipped by a forward change is read with the offset before it.
  int64_t wall_to_unix(int64_t wall_seconds) const;

 private:
  std::vector<int64_t> transitions_;
  std::vector<uint8_t> transition_types_;
  std::vector<int32_t> type_offsets_;
  std::optional<PosixZoneRule> footer_;
};

}  // namespace velto
