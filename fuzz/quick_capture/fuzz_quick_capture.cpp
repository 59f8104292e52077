// Feeds arbitrary bytes to the quick-capture parser and the clock-time reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calendar/quick_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)velto::parse_quick_input(text, "2026-03-10", 45);
  return 0;
}
