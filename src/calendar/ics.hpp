#pragma once
// iCalendar text: writing the planner items as one VCALENDAR and reading events back
// as new planner items. Pure text functions; reading and writing files is the caller's.
//
// Export writes one VEVENT per dated item: timed items as floating local times, items
// without a clock time as all-day (VALUE=DATE) events. Import accepts what common
// calendar programs write: folded lines, CR LF or LF line ends, VALUE=DATE events, UTC
// times (converted to local time), TZID times (converted from that zone when the system's
// zone database knows it), alarms and other components nested in an event (ignored),
// escaped texts and non-ASCII text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/planner_item.hpp"

namespace velto {

// The domain written after the at sign of every exported UID.
inline constexpr std::string_view kIcsUidDomain = "velto.local";

// A DATE or DATE-TIME value as read, before any time-zone conversion.
struct IcsDateTime {
  // "YYYY-MM-DD" from the value's first eight digits; month and day as written, unchecked.
  std::string date;
  // Minute of day 0..1439; none for a date without a (readable) time.
  std::optional<int32_t> minute;
  friend bool operator==(const IcsDateTime&, const IcsDateTime&) = default;
};

// The calendar text of the items, in list order. Cancelled items, items without a real
// "YYYY-MM-DD" date and items whose id holds a control character are left out. Every line
// is written whole (never folded) and ends with CR LF. The DTSTAMP is the process clock's
// now, read once.
std::string build_ics_calendar(std::span<const PlannerItem> items);

// New planner items, one per readable VEVENT in text order (kind event, new ids, stamped
// with the process clock's now, read once). Never fails: what cannot be read is skipped.
std::vector<PlannerItem> import_ics(std::string_view text, const std::optional<std::string>& owner_id);

// The same items as `import_ics`, handed to `take` one by one in text order as soon as each
// event has been read, so a large calendar never needs all its items in memory at once.
// A `take` that answers false stops the reading there. Gives the number of items handed over.
size_t import_ics_each(std::string_view text, const std::optional<std::string>& owner_id,
                       const std::function<bool(PlannerItem&&)>& take);

// Whether the text has a "BEGIN:VCALENDAR" line (letter case and surrounding white space aside).
bool ics_has_calendar(std::string_view text);

// Escapes a text value: "\" ";" "," become "\\" "\;" "\,"; CR LF, LF and a lone CR
// become "\n"; other control characters except tab are dropped.
std::string ics_escape_text(std::string_view text);
// One left-to-right pass: "\n" and "\N" give LF, "\," "\;" "\\" give the character;
// any other backslash stays as it is.
std::string ics_unescape_text(std::string_view text);

// Reads a DATE ("20260310") or DATE-TIME ("20260310T090000", trailing "Z" allowed) value
// as wall time. None when the first eight characters are not digits or the time's four
// characters do not read; fewer than four characters after the "T", or a time out of range,
// give the date alone. Characters are code points, not bytes.
std::optional<IcsDateTime> parse_ics_datetime(std::string_view value);

// "+d" and "-d" give ±d; two digits give their value; anything else none.
std::optional<int32_t> parse_two_digits(std::string_view two);

}  // namespace velto
