// Feeds arbitrary bytes to the calendar import, writes what it made back out and reads
// that again; also checks that escaping then unescaping gives printable text back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calendar/ics.hpp"

namespace {

bool printable(std::string_view s) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7f) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto items = velto::import_ics(text, std::nullopt);
  const std::string exported = velto::build_ics_calendar(items);
  const auto again = velto::import_ics(exported, std::string("owner"));
  if (again.size() > items.size()) std::abort();
  for (const auto& item : again) {
    if (!item.scheduled_date || item.scheduled_date->size() != 10) std::abort();
    if (item.duration_minutes < 15 || item.duration_minutes > 720) std::abort();
    if (item.start_minute && (*item.start_minute < 0 || *item.start_minute > 1439)) std::abort();
  }

  if (printable(text) && velto::ics_unescape_text(velto::ics_escape_text(text)) != text) std::abort();
  (void)velto::parse_ics_datetime(text);
  return 0;
}
