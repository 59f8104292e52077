// Feeds arbitrary bytes to the quick-capture parser and the clock-time reader. The first
// byte picks the default duration and a base date, so odd dates and defaults are covered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calendar/quick_parser.hpp"
#include "calendar/regex.hpp"
#include "calendar/text_scan.hpp"
#include "calendar/time_blocks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static constexpr std::string_view kBases[] = {"2026-03-10", "9999-12-31", "1000-01-01",
                                                "2024-02-30", "not a date", ""};
  static constexpr int32_t kDefaults[] = {45, 0, -2147483647 - 1, 2147483647, 900};
  const uint8_t selector = size > 0 ? data[0] : 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view base = kBases[selector % std::size(kBases)];
  const int32_t fallback = kDefaults[(selector / 8) % std::size(kDefaults)];

  const velto::QuickParse p = velto::parse_quick_input(text, base, fallback);
  if (p.duration_minutes < 15) std::abort();
  if (static_cast<uint8_t>(p.kind) > 3) std::abort();
  // The title is well-formed and never empty when the line holds more than white space.
  if (!velto::is_valid_utf8(p.title)) std::abort();
  const std::string clean = velto::make_valid_utf8(text);
  if (p.title.empty() && !velto::trim_white_space(clean).empty()) std::abort();

  const int32_t minute = velto::parse_hhmm(text, -1);
  if (minute != -1 && (minute < 0 || minute > 1440)) std::abort();
  return 0;
}
