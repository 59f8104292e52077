// Reading calendar text into new planner items.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/ics.hpp"
#include "core/clock.hpp"
#include "support/test_files.hpp"

namespace velto {
namespace {

// The tests expect created_at, updated_at, completed_at and sort_order to be taken from this
// instant, so it must stay the value handed to FixedClock below.
constexpr int64_t kImportMs = 1'773'130'530'000;  // 2026-03-10T08:15:30Z

using test::read_file;

// One VEVENT around the given property lines, in a calendar, with CR LF line ends.
std::string calendar_with(const std::vector<std::string>& lines) {
  // Each caller line is appended verbatim with CR LF after it and nothing is escaped or folded, so
  // a line that starts with a space or tab becomes a continuation of the line before it, which the
  // folding cases rely on.
  std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n";
  for (const std::string& l : lines) out += l + "\r\n";
  // The event and calendar are always closed here, so tests that need an unfinished or unframed
  // event build their text by hand instead.
  return out + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// What of an imported item the tables look at.
struct Seen {
  std::string title;
  std::string date;
  // Empty where the tables expect an all-day item, including a start whose time part is out of
  // range.
  std::optional<int32_t> start;
  // Minutes; the tables expect 45 wherever the event gives no usable end.
  int32_t duration;
  ItemStatus status;
  // The defaulted equality compares all five fields, so EXPECT_EQ on vectors of Seen catches a
  // mismatch in any of them.
  friend bool operator==(const Seen&, const Seen&) = default;
  // Lets gtest print a readable Seen when a comparison fails; status is printed as its underlying
  // integer.
  friend std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << s.title << " " << s.date << " start=" << (s.start ? std::to_string(*s.start) : "none")
              << " dur=" << s.duration << " status=" << static_cast<int>(s.status);
  }
};

std::vector<Seen> seen(const std::vector<PlannerItem>& items) {
  std::vector<Seen> out;
  for (const PlannerItem& i : items) {
    // A missing scheduled date shows as "?", so such an item fails the comparison visibly instead
    // of matching an expected date.
    out.push_back({i.title, i.scheduled_date.value_or("?"), i.start_minute, i.duration_minutes, i.status});
  }
  return out;
}

// Every test below runs with the clock and the local zone pinned, so times and timestamps are
// reproducible.
class IcsImport : public ::testing::Test {
 protected:
  FixedClock fixed_{kImportMs};
  // Members are constructed in declaration order, so fixed_ exists before clock_ is built from it;
  // swapping the two lines would hand ScopedClock an unconstructed clock.
  ScopedClock clock_{fixed_};
  // Worked example: 17:00Z plus 3:30 is 20:30, start minute 1230.
  ScopedTimeZone tz_{"Asia/Tehran"};  // UTC+03:30 all year
};

TEST_F(IcsImport, WebCalendarExport) {
  const auto items = import_ics(read_file(VELTO_TEST_DATA_DIR "/web_calendar.ics"), std::nullopt);
  // Items come back in file order. The Tokyo call at 20:30Z plus 3:30 lands exactly on local
  // midnight, so it moves to the next day at minute 0.
  EXPECT_EQ(seen(items), (std::vector<Seen>{
                             {"Team sync, weekly", "2026-03-10", 20 * 60 + 30, 60, ItemStatus::Todo},  // 17:00Z
                             {"Nowruz", "2026-03-20", std::nullopt, 45, ItemStatus::Todo},
                             {"Dentist", "2026-03-10", 16 * 60 + 30, 60, ItemStatus::Todo},  // 09:00 New York
                             {"Call with Tokyo", "2026-03-11", 0, 60, ItemStatus::Todo},     // 20:30Z
                         }));
  // Asserting the count before indexing ends the test on a short vector instead of reading past
  // its end.
  ASSERT_EQ(items.size(), 4u);
  // The folded description is whole; the alarm's description does not replace it.
  EXPECT_EQ(items[0].notes, "Agenda: budget, hiring, roadmap\nJoin: https://meet.example.org/abc-defg-hij");
  // With no DESCRIPTION the notes stay empty rather than becoming an empty string.
  EXPECT_EQ(items[1].notes, std::nullopt);
}

TEST_F(IcsImport, MailClientExport) {
  // The owner given here is copied onto each imported item; only the first is checked below.
  const auto items = import_ics(read_file(VELTO_TEST_DATA_DIR "/mail_client.ics"), std::string("user-7"));
  // A zone name the database does not know is read as local wall time.
  EXPECT_EQ(seen(items), (std::vector<Seen>{
                             {"Quarterly planning", "2026-03-12", 14 * 60, 90, ItemStatus::Todo},
                             {"Company holiday", "2026-04-02", std::nullopt, 45, ItemStatus::Todo},
                         }));
  ASSERT_EQ(items.size(), 2u);
  // A quoted parameter may hold a colon.
  EXPECT_EQ(items[0].notes, "Slides are attached.\nPlease read them before the meeting.\n");
  EXPECT_EQ(items[1].notes, std::nullopt);
  EXPECT_EQ(items[0].owner_id, "user-7");
}

TEST_F(IcsImport, PhoneCalendarExportWithBareLineFeeds) {
  // This sample ends its lines with LF alone.
  const auto items = import_ics(read_file(VELTO_TEST_DATA_DIR "/phone_calendar.ics"), std::nullopt);
  // 09:30 in Berlin (UTC+1 before the March change) is 12:00 in Tehran. Nothing nested in
  // the event (alarm, extension component) changes it.
  EXPECT_EQ(seen(items), (std::vector<Seen>{
                             {"خرید کتاب\u200cها، دفتر و مداد برای ترم جدید", "2026-03-15", 12 * 60, 90,
                              ItemStatus::Todo},
                             {"Finished report", "2026-03-09", 8 * 60, 30, ItemStatus::Done},
                         }));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].notes, std::nullopt);
}

TEST_F(IcsImport, NewItemFields) {
  // Two calendars joined into one text yield two items; the first has padded title text, a
  // mixed-case status and a blank second description after a real one.
  const std::string text = calendar_with({"SUMMARY:  First  ", "DTSTART:20260310T090000", "STATUS:Completed",
                                          "DESCRIPTION:Kept", "DESCRIPTION:\u00a0\u3000"}) +
                           calendar_with({"SUMMARY:Second", "DTSTART:20260311", "DESCRIPTION:\u00a0"});
  const auto a = import_ics(text, std::string("owner-1"));
  // The same text is imported with and without an owner, so ids and owners can be compared item by
  // item.
  const auto b = import_ics(text, std::nullopt);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  // Version-7 UUID pattern: lower-case hex, version digit 7, variant digit 8, 9, a or b.
  const std::regex uuid_v7("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  for (size_t k = 0; k < 2; ++k) {
    const PlannerItem& i = a[k];
    EXPECT_TRUE(std::regex_match(i.id, uuid_v7)) << i.id;
    EXPECT_NE(i.id, b[k].id);  // importing twice makes new items
    EXPECT_EQ(i.owner_id, "owner-1");
    EXPECT_EQ(b[k].owner_id, std::nullopt);
    EXPECT_EQ(i.kind, ItemKind::Event);
    // The first item gets kImportMs and the second kImportMs + 1, so imported items keep their
    // file order when sorted.
    EXPECT_EQ(i.sort_order, kImportMs + static_cast<int64_t>(k));
    EXPECT_EQ(i.created_at, kImportMs);
    EXPECT_EQ(i.updated_at, kImportMs);
    EXPECT_EQ(i.version, 1);
    EXPECT_EQ(i.end_date, std::nullopt);
    EXPECT_FALSE(i.is_pinned);
  }
  EXPECT_NE(a[0].id, a[1].id);
  EXPECT_EQ(a[0].title, "First");
  // A description of white space only is blank: it neither replaces an earlier one nor
  // becomes the notes.
  EXPECT_EQ(a[0].notes, "Kept");
  EXPECT_EQ(a[1].notes, std::nullopt);
  EXPECT_EQ(a[0].status, ItemStatus::Done);
  // Only the item imported as done gets a completion time, and that time is the import instant.
  EXPECT_EQ(a[0].completed_at, kImportMs);
  EXPECT_EQ(a[1].status, ItemStatus::Todo);
  EXPECT_EQ(a[1].completed_at, std::nullopt);
}

TEST_F(IcsImport, EventTable) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // Empty means the event must be refused and give no item.
    std::optional<Seen> out;  // none: no item
  };
  const auto todo = ItemStatus::Todo;
  // Worked times in Tehran (+3:30): 09:00Z is 12:30, minute 750; 09:00 Berlin summer (+2) is
  // 07:00Z, so 10:30, minute 630; 09:00 Tokyo (+9) is 00:00Z, so 03:30, minute 210; 23:00 Los
  // Angeles winter (-8) is 07:00Z next day, so 10:30 on the next date. An unknown zone keeps 09:00
  // as local wall time, minute 540.
  const std::vector<Case> cases = {
      // The three time forms.
      {"floating", {"SUMMARY:x", "DTSTART:20260310T090000", "DTEND:20260310T103000"}, Seen{"x", "2026-03-10", 540, 90, todo}},
      {"utc", {"SUMMARY:x", "DTSTART:20260310T090000Z", "DTEND:20260310T103000Z"}, Seen{"x", "2026-03-10", 750, 90, todo}},
      {"tzid", {"SUMMARY:x", "DTSTART;TZID=Europe/Berlin:20260710T090000", "DTEND;TZID=Europe/Berlin:20260710T093000"},
       Seen{"x", "2026-07-10", 630, 30, todo}},
      {"quoted tzid", {"SUMMARY:x", "DTSTART;TZID=\"Asia/Tokyo\":20260710T090000"}, Seen{"x", "2026-07-10", 210, 45, todo}},
      {"unknown tzid", {"SUMMARY:x", "DTSTART;TZID=Mars/Olympus:20260710T090000"}, Seen{"x", "2026-07-10", 540, 45, todo}},
      {"utc late evening", {"SUMMARY:x", "DTSTART:20260310T220000Z"}, Seen{"x", "2026-03-11", 90, 45, todo}},
      {"tzid moves the date", {"SUMMARY:x", "DTSTART;TZID=America/Los_Angeles:20261231T230000"},
       Seen{"x", "2027-01-01", 10 * 60 + 30, 45, todo}},
      {"date", {"SUMMARY:x", "DTSTART;VALUE=DATE:20260310", "DTEND;VALUE=DATE:20260311"}, Seen{"x", "2026-03-10", std::nullopt, 45, todo}},
      {"date with tzid", {"SUMMARY:x", "DTSTART;TZID=America/New_York;VALUE=DATE:20260310"}, Seen{"x", "2026-03-10", std::nullopt, 45, todo}},
      {"time out of range", {"SUMMARY:x", "DTSTART:20260310T2500"}, Seen{"x", "2026-03-10", std::nullopt, 45, todo}},
      // Durations.
      {"5 minutes", {"SUMMARY:x", "DTSTART:20260310T090000", "DTEND:20260310T090500"}, Seen{"x", "2026-03-10", 540, 15, todo}},
      {"13 hours", {"SUMMARY:x", "DTSTART:20260310T060000", "DTEND:20260310T190000"}, Seen{"x", "2026-03-10", 360, 720, todo}},
      {"end before start", {"SUMMARY:x", "DTSTART:20260310T090000", "DTEND:20260310T080000"}, Seen{"x", "2026-03-10", 540, 45, todo}},
      {"end equals start", {"SUMMARY:x", "DTSTART:20260310T090000", "DTEND:20260310T090000"}, Seen{"x", "2026-03-10", 540, 45, todo}},
      {"end without time", {"SUMMARY:x", "DTSTART:20260310T090000", "DTEND;VALUE=DATE:20260311"}, Seen{"x", "2026-03-10", 540, 45, todo}},
      {"over midnight", {"SUMMARY:x", "DTSTART:20260310T230000", "DTEND:20260311T003000"}, Seen{"x", "2026-03-10", 1380, 90, todo}},
      {"unreadable end ignored", {"SUMMARY:x", "DTSTART:20260310T090000", "DTEND:20260310T100000", "DTEND:later"},
       Seen{"x", "2026-03-10", 540, 60, todo}},
      {"later start wins", {"SUMMARY:x", "DTSTART:20260310T090000", "DTSTART:20260312", "DTSTART:garbage"},
       Seen{"x", "2026-03-12", std::nullopt, 45, todo}},
      // Status.
      {"completed", {"summary:x", "dtstart:20260310", "status: completed "}, Seen{"x", "2026-03-10", std::nullopt, 45, ItemStatus::Done}},
      {"tentative", {"SUMMARY:x", "DTSTART:20260310", "STATUS:TENTATIVE"}, Seen{"x", "2026-03-10", std::nullopt, 45, todo}},
      {"later status wins", {"SUMMARY:x", "DTSTART:20260310", "STATUS:COMPLETED", "STATUS:CONFIRMED"},
       Seen{"x", "2026-03-10", std::nullopt, 45, todo}},
      {"cancelled", {"SUMMARY:x", "DTSTART:20260310", "STATUS:Cancelled"}, std::nullopt},
      {"cancelled then confirmed", {"SUMMARY:x", "DTSTART:20260310", "STATUS:CANCELLED", "STATUS:CONFIRMED"},
       Seen{"x", "2026-03-10", std::nullopt, 45, todo}},
      // Texts and folding.
      {"folded summary", {"SUMMARY:Long ti", " tle", "DTSTART:20260310"}, Seen{"Long title", "2026-03-10", std::nullopt, 45, todo}},
      {"folded with tab", {"SUMMARY:a", "\t b", "DTSTART:20260310"}, Seen{"a b", "2026-03-10", std::nullopt, 45, todo}},
      {"escapes", {"SUMMARY:a\\, b\\; c\\\\n", "DTSTART:20260310"}, Seen{"a, b; c\\n", "2026-03-10", std::nullopt, 45, todo}},
      {"value keeps colons", {"SUMMARY:Meet: 10:30 sharp", "DTSTART:20260310"}, Seen{"Meet: 10:30 sharp", "2026-03-10", std::nullopt, 45, todo}},
      {"later summary wins", {"SUMMARY:a", "SUMMARY:b", "DTSTART:20260310"}, Seen{"b", "2026-03-10", std::nullopt, 45, todo}},
      {"unicode spaces trimmed", {"SUMMARY:\u00a0 x\u3000", "DTSTART:20260310"}, Seen{"x", "2026-03-10", std::nullopt, 45, todo}},
      // Nested components count for nothing.
      {"alarm lines ignored",
       {"SUMMARY:x", "DTSTART:20260310T090000", "BEGIN:VALARM", "DTSTART:20270101T000000", "SUMMARY:alarm",
        "STATUS:CANCELLED", "DURATION:PT15M", "END:VALARM", "DTEND:20260310T100000"},
       Seen{"x", "2026-03-10", 540, 60, todo}},
      {"only in alarm", {"BEGIN:VALARM", "SUMMARY:alarm", "DTSTART:20260310", "END:VALARM"}, std::nullopt},
      {"unclosed alarm", {"SUMMARY:x", "DTSTART:20260310", "BEGIN:VALARM", "SUMMARY:alarm"},
       Seen{"x", "2026-03-10", std::nullopt, 45, todo}},
      // Refused events.
      {"no summary", {"DTSTART:20260310"}, std::nullopt},
      {"blank summary", {"SUMMARY:  \\n ", "DTSTART:20260310"}, std::nullopt},
      {"summary of unicode spaces", {"SUMMARY:\u00a0\u2003\u3000", "DTSTART:20260310"}, std::nullopt},
      {"no start", {"SUMMARY:x", "DTEND:20260310T100000"}, std::nullopt},
      {"unreadable start", {"SUMMARY:x", "DTSTART:2026-03-10"}, std::nullopt},
      {"space in time", {"SUMMARY:x", "DTSTART:20260310T 93000"}, std::nullopt},
      {"month 13", {"SUMMARY:x", "DTSTART:20261310"}, std::nullopt},
      {"30 February", {"SUMMARY:x", "DTSTART:20260230T090000"}, std::nullopt},
      {"year 0", {"SUMMARY:x", "DTSTART:00000101"}, std::nullopt},
      {"past the last year", {"SUMMARY:x", "DTSTART:99991231T230000Z"}, std::nullopt},
  };
  // Durations per the table: 5 minutes rises to 15, 13 hours (780) is cut to 720, an end at or
  // before the start or an end with no time falls back to 45, and 23:00 to 00:30 next day gives
  // 90.
  for (const Case& c : cases) {
    // Each case gets a calendar of its own, so no case can affect another.
    const auto items = import_ics(calendar_with(c.lines), std::nullopt);
    if (c.out) {
      // The message names the case; ASSERT stops at the first case with a wrong item count, since
      // indexing would be unsafe.
      ASSERT_EQ(items.size(), 1u) << c.what;
      EXPECT_EQ(seen(items)[0], *c.out) << c.what;
    } else {
      EXPECT_TRUE(items.empty()) << c.what;
    }
  }
}

// Raw texts are used here because calendar_with always adds the frame these cases vary.
TEST_F(IcsImport, EventFraming) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      {"lower-case frame", "begin:vevent\nsummary:a\ndtstart:20260310\nend:vevent\n", {"a"}},
      {"no final line end", "BEGIN:VEVENT\r\nSUMMARY:a\r\nDTSTART:20260310\r\nEND:VEVENT", {"a"}},
      {"unfinished event dropped", "BEGIN:VEVENT\nSUMMARY:a\nDTSTART:20260310\nEND:VEVENT\nBEGIN:VEVENT\nSUMMARY:b\nDTSTART:20260310\n", {"a"}},
      {"restart drops the first", "BEGIN:VEVENT\nSUMMARY:a\nDTSTART:20260310\nBEGIN:VEVENT\nSUMMARY:b\nDTSTART:20260311\nEND:VEVENT\n", {"b"}},
      {"lines outside events", "SUMMARY:a\nDTSTART:20260310\nEND:VEVENT\n", {}},
      {"extra carriage returns", "BEGIN:VEVENT\r\r\nSUMMARY:a\r\r\nDTSTART:20260310\r\nEND:VEVENT\r\n", {"a"}},
      {"byte order mark", "\xef\xbb\xbf" "BEGIN:VEVENT\nSUMMARY:a\nDTSTART:20260310\nEND:VEVENT\n", {"a"}},
      {"leading continuation stays a line", " BEGIN:VEVENT\nBEGIN:VEVENT\nSUMMARY:a\nDTSTART:20260310\nEND:VEVENT\n", {"a"}},
      {"an empty line can be continued", "BEGIN:VEVENT\nSUMMARY:a\n\n DTSTART:20260310\nEND:VEVENT\n", {"a"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> titles;
    // Only titles are compared, which is enough to tell which events survived framing.
    for (const PlannerItem& i : import_ics(c.text, std::nullopt)) titles.push_back(i.title);
    EXPECT_EQ(titles, c.titles) << c.what;
  }
}

TEST_F(IcsImport, BadInputIsSkipped) {
  const std::string good = calendar_with({"SUMMARY:ok", "DTSTART:20260310T090000"});

  // A file cut off in the middle of an event keeps the events before it.
  const std::string two = good + calendar_with({"SUMMARY:cut", "DTSTART:20260311T090000"});
  // The last 30 bytes are END:VEVENT and END:VCALENDAR with their CR LF (12 + 15 bytes) plus the
  // last three bytes of the DTSTART line, so the second event is never closed and is dropped.
  EXPECT_EQ(import_ics(two.substr(0, two.size() - 30), std::nullopt).size(), 1u);

  // Binary junk, alone and inside an event's texts: nothing crashes, texts stay UTF-8.
  std::string junk;
  // A fixed seed makes the junk identical on every run, so a failure can be reproduced.
  uint32_t x = 12345;
  for (int k = 0; k < 1 << 20; ++k) {
    x = x * 1103515245u + 12345u;
    // Only the top 8 bits of each 32-bit state become a byte; 1 << 20 steps give 1,048,576 bytes.
    junk.push_back(static_cast<char>(x >> 24));
  }
  EXPECT_TRUE(import_ics(junk, std::nullopt).empty());
  // Bad bytes in the first event's texts, then the junk, then a good event.
  const auto items = import_ics(
      calendar_with({"SUMMARY:a\xff\xfe b\xc3", "DESCRIPTION:\xed\xa0\x80 \xf4\x90\x80\x80", "DTSTART:20260310"}) + junk +
          good,
      std::nullopt);
  // Only the first item is checked, so the count is held to at least one rather than pinned.
  ASSERT_GE(items.size(), 1u);
  // The expected strings are fixed byte for byte, so any change in how invalid sequences are
  // replaced shows up here.
  EXPECT_EQ(items[0].title, "a\xef\xbf\xbd\xef\xbf\xbd b\xef\xbf\xbd");
  EXPECT_EQ(items[0].notes, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");

  // Deeply nested components inside and outside an event are counted, not recursed into.
  std::string deep = "BEGIN:VEVENT\nSUMMARY:deep\nDTSTART:20260310\n";
  // 200,000 unclosed BEGIN:X lines inside the event; its SUMMARY must stay "deep", and END:VEVENT
  // must still close it. Recursing once per level at this depth would risk exhausting the stack.
  for (int k = 0; k < 200'000; ++k) deep += "BEGIN:X\n";
  deep += "SUMMARY:inner\nEND:VEVENT\n";
  // 200,000 unclosed calendar begins outside any event must not hide the good event that follows.
  for (int k = 0; k < 200'000; ++k) deep += "BEGIN:VCALENDAR\n";
  deep += good;
  const auto nested = import_ics(deep, std::nullopt);
  // Two items are expected: the deep event and the good one.
  ASSERT_EQ(nested.size(), 2u);
  EXPECT_EQ(nested[0].title, "deep");
}

TEST_F(IcsImport, FiftyMegabyteFile) {
  // Many ordinary events, one huge folded description and one huge line without a break.
  const std::string event = calendar_with({"SUMMARY:Standing meeting\\, room 4", "DTSTART:20260310T090000Z",
                                           "DTEND:20260310T093000Z", "DESCRIPTION:Notes for the meeting"});
  std::string text;
  // Reserving about 52 MiB up front avoids repeated reallocation as the text grows to roughly 50
  // MiB.
  text.reserve(52u << 20);
  size_t events = 0;
  // About 10 MiB of ordinary events; events counts them for the size check below.
  while (text.size() < (10u << 20)) {
    text += event;
    ++events;
  }
  text += "BEGIN:VEVENT\r\nSUMMARY:big\r\nDTSTART:20260311\r\nDESCRIPTION:x";
  while (text.size() < (35u << 20)) text += "\r\n 0123456789012345678901234567890123456789012345678901234567890123456789";
  text += "\r\nEND:VEVENT\r\n";
  // 15 MiB of 'A' with no line break and no frame must produce nothing.
  text += std::string(15u << 20, 'A');
  const auto items = import_ics(text, std::nullopt);
  ASSERT_EQ(items.size(), events + 1);
  // 09:00Z plus 3:30 is 12:30 in Tehran.
  EXPECT_EQ(items.front().start_minute, 12 * 60 + 30);
  EXPECT_EQ(items.front().duration_minutes, 30);
  EXPECT_EQ(items.back().title, "big");
  // About 25 MiB of chunks keep 70 of every 73 bytes once unfolded, roughly 24 MiB, so the whole
  // description survives past 20 MiB.
  EXPECT_GT(items.back().notes->size(), 20u << 20);
}

TEST_F(IcsImport, ExportThenImportKeepsThePlan) {
  std::vector<PlannerItem> plan(6);
  plan[0].title = "Design review, v2; final";
  plan[0].notes = "Line one\nLine two with \\ and ,;";
  plan[0].scheduled_date = "2026-03-10";
  plan[0].start_minute = 540;
  plan[0].duration_minutes = 90;
  plan[1].title = "سفر به شیراز";
  plan[1].scheduled_date = "2026-03-20";
  plan[1].status = ItemStatus::Done;
  plan[2].title = "Quick call";
  plan[2].scheduled_date = "2026-03-11";
  plan[2].start_minute = 0;
  plan[2].duration_minutes = 5;  // comes back as 15
  plan[2].status = ItemStatus::InProgress;
  plan[3].title = "Late";
  plan[3].scheduled_date = "2026-03-12";
  plan[3].start_minute = 1380;
  plan[3].duration_minutes = 120;  // cut at 23:59
  plan[4].title = "Long workshop with a title well past seventy-five octets, written on one line";
  plan[4].scheduled_date = "2026-12-31";
  plan[4].start_minute = 600;
  plan[4].duration_minutes = 720;
  plan[4].status = ItemStatus::Done;
  plan[5].title = "Dropped";
  plan[5].scheduled_date = "2026-03-13";
  plan[5].status = ItemStatus::Cancelled;
  // Each item gets a distinct id before export.
  for (size_t k = 0; k < plan.size(); ++k) plan[k].id = "id-" + std::to_string(k);

  // Only what build_ics_calendar writes can come back, so this checks export and import together.
  const auto back = import_ics(build_ics_calendar(plan), std::nullopt);
  EXPECT_EQ(seen(back), (std::vector<Seen>{
                            {plan[0].title, "2026-03-10", 540, 90, ItemStatus::Todo},
                            {plan[1].title, "2026-03-20", std::nullopt, 45, ItemStatus::Done},
                            {plan[2].title, "2026-03-11", 0, 15, ItemStatus::Todo},
                            {plan[3].title, "2026-03-12", 1380, 59, ItemStatus::Todo},
                            {plan[4].title, "2026-12-31", 600, 720, ItemStatus::Done},
                        }));
  ASSERT_EQ(back.size(), 5u);
  // Notes with a line break, a backslash and both separators survive escaping and unescaping.
  EXPECT_EQ(back[0].notes, plan[0].notes);
}

TEST_F(IcsImport, ItemsHandedOneByOneMatchTheListAndAStopEndsTheReading) {
  std::string text = "BEGIN:VCALENDAR\r\n";
  for (int i = 1; i <= 5; ++i) {
    text += "BEGIN:VEVENT\r\nSUMMARY:Event " + std::to_string(i) + "\r\nDTSTART:2026031" + std::to_string(i) +
            "T090000\r\nEND:VEVENT\r\n";
  }
  text += "END:VCALENDAR\r\n";
  // The string literal converts to the optional owner argument.
  const auto listed = import_ics(text, "owner-1");

  std::vector<PlannerItem> handed;
  // The callback takes ownership of each item; returning true asks for the next one, and the
  // return value counts items handed over.
  EXPECT_EQ(import_ics_each(text, "owner-1",
                            [&](PlannerItem&& item) {
                              handed.push_back(std::move(item));
                              return true;
                            }),
            5u);
  // Handing items one by one must give the same items and sort orders as the list form.
  ASSERT_EQ(seen(handed), seen(listed));
  for (size_t i = 0; i < handed.size(); ++i) {
    EXPECT_EQ(handed[i].sort_order, listed[i].sort_order);
    EXPECT_EQ(handed[i].owner_id, "owner-1");
  }

  // Refusing the second item stops there: no third event is read.
  int calls = 0;
  // The first call gives 1 < 2, true; the second gives 2 < 2, false. The result is 2, so the
  // refused item is still counted, and calls stays 2 because reading stops.
  EXPECT_EQ(import_ics_each(text, std::nullopt, [&](PlannerItem&&) { return ++calls < 2; }), 2u);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace velto

namespace velto {
namespace {

// Whether a text is a calendar at all: the sample files and a calendar without events are;
// an empty file, plain text, bare events and a calendar line inside another line are not.
TEST(IcsHoldsCalendar, OnlyTextWithACalendarLine) {
  // The export golden file is included beside the three sample files.
  for (const char* sample : {"web_calendar.ics", "mail_client.ics", "phone_calendar.ics", "export_golden.ics"}) {
    EXPECT_TRUE(ics_has_calendar(test::read_file(std::string(VELTO_TEST_DATA_DIR "/") + sample))) << sample;
  }
  // A calendar line counts only when it starts its own line; case and surrounding white space are
  // ignored, and folding is undone before matching.
  const std::pair<std::string, bool> cases[] = {
      {"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n", true},
      {"\xef\xbb\xbf"
       "begin:vcalendar\nend:vcalendar\n",
       true},
      {"  BEGIN:VCALENDAR \t\r\nEND:VCALENDAR\r\n", true},
      {"BEGIN:VCAL\r\n ENDAR\r\n", true},              // folded
      {"\r\n  begin:vcalendar  \r\n", true},           // a blank line, then the line indented
      {"BEGIN:VCALENDAR", true},                        // no line end at all
      {"PRODID:x\r\n BEGIN:VCALENDAR\r\n", false},     // the rest of the line before
      {"", false},
      {"\r\n\r\n", false},
      {"Shopping list\nmilk\n", false},
      {"BEGIN:VEVENT\r\nSUMMARY:a\r\nDTSTART:20260310\r\nEND:VEVENT\r\n", false},
      {"X-NOTE:BEGIN:VCALENDAR\r\n", false},
      {"BEGIN:VCALENDARS\r\n", false},
      {std::string(1 << 20, 'a'), false},
  };
  for (const auto& [text, calendar] : cases) {
    // Only the first 40 bytes are printed, so the 1 MiB case cannot flood the failure output.
    EXPECT_EQ(ics_has_calendar(text), calendar) << text.substr(0, 40);
  }
}

}  // namespace
}  // namespace velto
