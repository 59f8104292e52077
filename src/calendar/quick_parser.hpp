#pragma once
// The quick-capture parser: one line of free text in Persian, English or both becomes a
// title, a date, a duration, an importance flag and an item kind.
//
//   parse_quick_input("tomorrow 2h design !", "2026-03-10", 45)
//     -> title "design", date "2026-03-11", 120 minutes, important, kind task
//
// It works offline and keeps no state apart from its patterns, which are compiled once on
// first use and then shared by every thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/enums.hpp"

namespace velto {

struct QuickParse {
  // The input with every recognised phrase removed and runs of white space made single
  // spaces; never empty for non-blank input.
  std::string title;
  // "YYYY-MM-DD": the base date moved by the recognised day word, or the base date text
  // exactly as passed in when there was none.
  std::string date;
  // 15..720 when a duration was written, else the default duration (at least 15).
  int32_t duration_minutes = 15;
  bool important = false;
  ItemKind kind = ItemKind::Task;

  friend bool operator==(const QuickParse&, const QuickParse&) = default;
};

// Parses one capture line. `base_date` is the date the day words count from (today, in both
// callers); `default_duration_minutes` is used when the line names no duration. Every input
// gives a result; text that is not valid UTF-8 is read with each bad sequence as U+FFFD.
QuickParse parse_quick_input(std::string_view text, std::string_view base_date,
                             int32_t default_duration_minutes);

}  // namespace velto
