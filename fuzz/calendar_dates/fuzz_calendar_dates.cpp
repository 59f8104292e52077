// Feeds arbitrary date texts, step counts, week starts and minutes to the date readers, the
// day and month stepping, the labels and the grids, and checks what must always hold.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "calendar/dates.hpp"
#include "calendar/digits.hpp"
#include "calendar/labels.hpp"
#include "calendar/month_grid.hpp"
#include "calendar/week_strip.hpp"
#include "core/clock.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool readable(const velto::CivilDate& d) {
  return d.year >= velto::kMinReadableYear && d.year <= velto::kMaxReadableYear && d.month >= 1 && d.month <= 12 &&
         d.day >= 1 && d.day <= 31;
}

// Dates we write must read back as real dates.
void check_written(const std::string& text) { check(velto::parse_ymd(text).has_value()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so the zone and clock are set once per process and every input reads "today" from the
  // same pinned instant.
  static velto::ScopedTimeZone tz("UTC");
  static velto::FixedClock fixed(1'704'314'700'000);
  static velto::ScopedClock pinned(fixed);

  // Bytes are consumed in a fixed order: three 64-bit integers, a flag byte, a text of at most 64
  // bytes, then all remaining bytes as the second text.
  FuzzedDataProvider in(data, size);
  const int64_t steps = in.ConsumeIntegral<int64_t>();
  const int64_t week_start = in.ConsumeIntegral<int64_t>();
  const int64_t minutes = in.ConsumeIntegral<int64_t>();
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  // Bits 1, 2 and 4 pick calendar, language and digits; bits 8, 16 and 32 go straight into the
  // label calls below.
  const bool gregorian = flags & 1;
  const bool english = flags & 2;
  const bool latin = flags & 4;
  const std::string first = in.ConsumeRandomLengthString(64);
  const std::string second = in.ConsumeRemainingBytesAsString();

  for (const std::string* text : {&first, &second}) {
    // Whatever the text, the lenient reader must give a date in the readable year and field
    // ranges.
    check(readable(velto::parse_ymd_or_today(*text)));
    if (auto strict = velto::parse_ymd(*text)) {
      check(velto::read_ymd(*text) == strict);
      // parse_ymd may accept only text that format_ymd writes back unchanged.
      check(velto::format_ymd(*strict) == *text);
    }
    const std::string ascii = velto::digits_to_ascii(*text);
    // Persian digits converted back to ASCII must equal the direct conversion, and the digit count
    // must not change.
    check(velto::digits_to_ascii(velto::digits_to_persian(*text)) == ascii);
    check(velto::count_digits(*text) == velto::count_digits(ascii));
  }

  // The step count is any int64, so stepping past the readable years must still write a parseable
  // date.
  check_written(velto::add_days(first, steps));
  check_written(velto::week_start_date(first, week_start));
  check_written(velto::add_months(first, steps, true));
  check_written(velto::add_months(first, steps, false));

  (void)velto::format_time_of_day(minutes, flags & 8, english, latin);
  (void)velto::format_duration_short(minutes, english, latin);
  (void)velto::format_duration_long(minutes, english, latin);
  (void)velto::format_week_range(first, second, gregorian, english, latin);
  (void)velto::format_month_title(first, gregorian, english, latin);
  (void)velto::format_day_label(second, gregorian, english, latin, flags & 16, flags & 32);

  const auto week = velto::build_week_days(first, week_start, gregorian, english, latin, second);
  check(week.size() == 7);
  const auto grid = velto::build_month_grid(second, gregorian, week_start, english, latin, first);
  check(grid.size() >= 4 && grid.size() <= 6);

  // The step count doubles as a day number, so the calendar conversions see int64 extremes too.
  const int64_t day_number = steps;
  const velto::CivilDate g = velto::gregorian_from_day_number(day_number);
  check(g.month >= 1 && g.month <= 12 && g.day >= 1 && g.day <= 31);
  const velto::JalaliDate j = velto::jalali_from_day_number(day_number);
  check(j.month >= 1 && j.month <= 12 && j.day >= 1 && j.day <= 31);
  (void)velto::jalali_to_gregorian(steps, week_start, minutes);
  // Fields are truncated to int32 and need not form a real date; the weekday must still be at
  // least 1.
  check(velto::weekday_iso(velto::CivilDate{static_cast<int32_t>(steps), static_cast<int32_t>(week_start),
                                            static_cast<int32_t>(minutes)}) >= 1);
  return 0;
}
