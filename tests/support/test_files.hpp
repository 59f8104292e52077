#pragma once
// Files of the tests: whole files read back for a comparison, and calendar files to import.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velto::test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An iCalendar file of `count` (at most 9) one-hour events: "Event N" on 2025-12-0N at 09:00.
inline std::string ics_with_events(int count) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (int i = 1; i <= count; ++i) {
    text += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) + "@x\r\nSUMMARY:Event " + std::to_string(i) +
            "\r\nDTSTART:2025120" + std::to_string(i) + "T090000\r\nDTEND:2025120" + std::to_string(i) +
            "T100000\r\nEND:VEVENT\r\n";
  }
  return text + "END:VCALENDAR\r\n";
}

}  // namespace velto::test
