#pragma once
// A large iCalendar file in a temporary folder, as a calendar program exports one: each event
// with a folded description, UTC times and an alarm (about 550 bytes an event).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace velto::bench {

inline void append_calendar_event(std::string& out, int i) {
  const int day = 1 + i % 28;
  const int hour = 6 + i % 12;
  char when[64];
  std::snprintf(when, sizeof when, "202512%02dT%02d0000Z", day, hour);
  char until[64];
  std::snprintf(until, sizeof until, "202512%02dT%02d4500Z", day, hour);
  out += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(i) + "@calendar.example.com\r\n";
  out += "DTSTAMP:20251201T080000Z\r\nDTSTART:" + std::string(when) + "\r\nDTEND:" + until + "\r\n";
  out += "SUMMARY:Imported meeting number " + std::to_string(i) + " with the team\r\n";
  out +=
      "DESCRIPTION:Agenda: review the open items\\, agree on next steps and share the notes af\r\n"
      " terwards with everyone who could not attend. Room 4\\, second floor.\r\n";
  out += "LOCATION:Main office\\, building B\\, room 4 (the one with the long table by the window)\r\n";
  out += "STATUS:CONFIRMED\r\nSEQUENCE:0\r\n";
  out += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n";
  out += "END:VEVENT\r\n";
}

// The file of `events` events; removed with its folder.
struct CalendarFile {
  std::filesystem::path dir;
  std::filesystem::path path;
  double mb = 0;
  explicit CalendarFile(int events) {
    char tmpl[] = "/tmp/velto-bench-import-XXXXXX";
    dir = mkdtemp(tmpl);
    path = dir / "big.ics";
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Calendar//EN\r\n";
    for (int i = 0; i < events; ++i) append_calendar_event(text, i);
    text += "END:VCALENDAR\r\n";
    std::ofstream(path, std::ios::binary) << text;
    mb = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  }
  ~CalendarFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  CalendarFile(const CalendarFile&) = delete;
  CalendarFile& operator=(const CalendarFile&) = delete;
};

}  // namespace velto::bench
