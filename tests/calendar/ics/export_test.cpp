// Writing planner items as calendar text.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/ics.hpp"
#include "core/clock.hpp"
#include "support/test_files.hpp"

namespace velto {
namespace {

constexpr int64_t kExportMs = 1'773'130'530'000;  // 2026-03-10T08:15:30Z

// Every export starts with these five CR LF lines, even with no items.
const char* const kHeader =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velto//Velto Desktop Windows 1.0.0//EN\r\n"
    "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\n";

using test::read_file;

PlannerItem item(std::string id, std::string title, std::optional<std::string> date,
                 std::optional<int32_t> start = std::nullopt, int32_t duration = 45,
                 ItemStatus status = ItemStatus::Todo) {
  PlannerItem i;
  i.id = std::move(id);
  i.title = std::move(title);
  i.scheduled_date = std::move(date);
  i.start_minute = start;
  i.duration_minutes = duration;
  i.status = status;
  return i;
}

// Splits only on CR LF, the line end the writer uses, so a lone CR or LF stays inside a line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    out.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

bool has_line(const std::string& text, const std::string& line) {
  const auto lines = lines_of(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Pins both the clock and the Tehran zone, so the written text cannot vary with when or where the
// test runs.
class IcsExport : public ::testing::Test {
 protected:
  FixedClock fixed_{kExportMs};
  ScopedClock clock_{fixed_};
  ScopedTimeZone tz_{"Asia/Tehran"};
};

TEST_F(IcsExport, SmallPlanMatchesGoldenText) {
  // Ids share a prefix and differ in the last character. The items cover multi-line notes, blank
  // notes, four statuses, no date, an impossible date and Persian text. They also cover an id with
  // a line break and a title with control characters, all checked against one stored file.
  const std::string id = "0195d2a0-7c00-7000-8000-00000000000";
  std::vector<PlannerItem> plan;
  plan.push_back(item(id + "1", "Budget review: Q2, draft; v2", "2026-03-10", 540, 90));
  plan.back().notes = "Bring the numbers\nand the slides";
  plan.push_back(item(id + "2", "Nowruz trip", "2026-03-20", std::nullopt, 45, ItemStatus::Done));
  plan.push_back(item(id + "3", "Late call", "2026-03-10", 1410, 60, ItemStatus::InProgress));
  plan.back().notes = "   ";
  plan.push_back(item(id + "4", "Cancelled", "2026-03-10", 600, 30, ItemStatus::Cancelled));
  plan.push_back(item(id + "5", "Someday", std::nullopt));
  plan.push_back(item(id + "6", "No such day", "2026-02-30"));
  plan.push_back(item(id + "7", "جلسهٔ برنامه‌ریزی", "2026-12-31"));
  plan.back().notes = "یادداشت‌های جلسه: بودجه، زمان‌بندی و فهرست کارهای هفتهٔ آینده برای تیم طراحی";
  plan.push_back(item("bad\nid", "Injected", "2026-03-10"));
  plan.push_back(item(id + "9", "Line\rbreak\x01", "2026-03-11", 0, 0));

  EXPECT_EQ(build_ics_calendar(plan), read_file(VELTO_TEST_DATA_DIR "/export_golden.ics"));
}

TEST_F(IcsExport, EmptyListGivesHeaderAndEnd) {
  // With no items only the header and the closing line remain.
  EXPECT_EQ(build_ics_calendar({}), std::string(kHeader) + "END:VCALENDAR\r\n");
}

TEST_F(IcsExport, OnlyRealDatesAreWritten) {
  // Only YYYY-MM-DD dates that exist and lie in readable years are written. Short fields, extra
  // characters, 2026-02-29 in a common year, year 999 and empty text leave the item out.
  for (const char* date : {"2026-3-10", "2026-03-10 ", "2026-13-01", "2026-02-29", "0999-12-31", "abcd-ef-gh",
                           "2026-03-10T09:00", ""}) {
    const PlannerItem i = item("x", "t", std::string(date));
    EXPECT_EQ(build_ics_calendar({&i, 1}), std::string(kHeader) + "END:VCALENDAR\r\n") << date;
  }
  // A whole-day entry ends on the following date as a date value, here rolling from the leap day
  // into March.
  const PlannerItem leap = item("x", "t", "2024-02-29");
  EXPECT_TRUE(has_line(build_ics_calendar({&leap, 1}), "DTEND;VALUE=DATE:20240301"));
}

TEST_F(IcsExport, BlankNotesGiveNoDescription) {
  // Blank is white space in the Unicode sense, no-break and ideographic spaces included.
  for (const char* notes : {"", "   ", "\u00a0\u3000 \t", "\r\n"}) {
    PlannerItem i = item("x", "t", "2026-03-10");
    i.notes = notes;
    EXPECT_EQ(build_ics_calendar({&i, 1}).find("DESCRIPTION"), std::string::npos) << notes;
  }
}

TEST_F(IcsExport, TimedEventsStayOnTheirDay) {
  struct Case {
    int32_t start;
    int32_t duration;
    const char* dtstart;
    const char* dtend;
  };
  // Start is clamped into 0..1439. The end is the unclamped start plus duration, clamped the same
  // way, so 1410 + 60 and even the largest int32 duration end at 23:59, and -100 + 45 ends at
  // 00:00. A zero or negative duration counts as 15 minutes.
  const Case cases[] = {
      {1410, 60, "DTSTART:20260310T233000", "DTEND:20260310T235900"},
      {600, 0, "DTSTART:20260310T100000", "DTEND:20260310T101500"},
      {600, -30, "DTSTART:20260310T100000", "DTEND:20260310T101500"},
      {1439, 45, "DTSTART:20260310T235900", "DTEND:20260310T235900"},
      {5000, 45, "DTSTART:20260310T235900", "DTEND:20260310T235900"},
      {-100, 45, "DTSTART:20260310T000000", "DTEND:20260310T000000"},
      {60, 2'147'483'647, "DTSTART:20260310T010000", "DTEND:20260310T235900"},
  };
  for (const Case& c : cases) {
    const PlannerItem i = item("x", "t", "2026-03-10", c.start, c.duration);
    const std::string text = build_ics_calendar({&i, 1});
    EXPECT_TRUE(has_line(text, c.dtstart)) << c.start << "\n" << text;
    EXPECT_TRUE(has_line(text, c.dtend)) << c.start << "\n" << text;
  }
}

TEST_F(IcsExport, LongTextStaysOnOneLine) {
  std::string notes;
  // Forty repeats make a text far longer than a folded line would allow, yet it is written on one
  // line with no space-led continuation.
  for (int k = 0; k < 40; ++k) notes += "ab€ج\u200c";  // 1-, 2- and 3-byte characters mixed
  PlannerItem i = item("x", "t", "2026-03-10");
  i.notes = notes;
  const std::string text = build_ics_calendar({&i, 1});
  EXPECT_TRUE(has_line(text, "DESCRIPTION:" + notes)) << text;
  for (const std::string& line : lines_of(text)) {
    ASSERT_FALSE(line.empty());
    EXPECT_NE(line[0], ' ') << "no line is a continuation: " << line;
  }
}

TEST_F(IcsExport, NoTextCanStartALine) {
  // The title holds bare CR, LF, CR LF, vertical tab and form feed. Each break becomes one escaped
  // \n and the other two controls are dropped, so the title cannot open a BEGIN or END line.
  const PlannerItem i = item("x", "a\rBEGIN:VEVENT\nb\r\nEND:VCALENDAR\x0b\x0c", "2026-03-10");
  const std::string text = build_ics_calendar({&i, 1});
  EXPECT_TRUE(has_line(text, "SUMMARY:a\\nBEGIN:VEVENT\\nb\\nEND:VCALENDAR")) << text;
  // Every line break in the text is one CR LF that ends a line the writer made.
  size_t breaks = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\r' || text[k] == '\n') {
      // A lone CR or LF, or an LF before CR, fails here; matched pairs skip their LF.
      ASSERT_EQ(text.substr(k, 2), "\r\n");
      ++breaks;
      ++k;
    }
  }
  // Equal counts mean every CR LF ends a line that lines_of split out.
  EXPECT_EQ(breaks, lines_of(text).size());
}

}  // namespace
}  // namespace velto
