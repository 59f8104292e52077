/*
 * Checks parse_quick_input, which turns one typed line, a base date text and a default duration
 * into a QuickParse with a title, a date, a duration in minutes, an importance flag and an
 * ItemKind. The tests cover English and Persian day words, durations with units in several digit
 * sets, importance markers and kind keywords. They also cover ill-formed UTF-8, very long inputs
 * and calls from several threads. Cases use kBase as the base date unless they give their own.
 * When removing the recognised words leaves nothing, the title falls back to the whole line with
 * its white space collapsed, as with "!" or "tomorrow".
 */
#include "calendar/quick_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/clock.hpp"

namespace velto {
namespace {

// 2026-03-10 is a Tuesday.
constexpr const char* kBase = "2026-03-10";

// One whole-line expectation: the input and the value of each QuickParse field it should yield.
// The date is the expected text, which may be the base text itself.
struct Case {
  const char* input;
  const char* title;
  const char* date;
  int32_t minutes;
  bool important;
  ItemKind kind;
};

// Parses with kBase and a 45-minute default unless told otherwise, then compares all five fields.
// The trace names the input because these checks run in a loop.
void expect_parse(const Case& c, const char* base = kBase, int32_t default_minutes = 45) {
  SCOPED_TRACE(std::string("input: ") + c.input);
  const QuickParse p = parse_quick_input(c.input, base, default_minutes);
  EXPECT_EQ(p.title, c.title);
  EXPECT_EQ(p.date, c.date);
  EXPECT_EQ(p.duration_minutes, c.minutes);
  EXPECT_EQ(p.important, c.important);
  EXPECT_EQ(p.kind, c.kind);
}

// The three meeting lines write the same 2 hours and 30 minutes with three different digit sets,
// and each must give 150 minutes. In "tomorrow 2h design !" the day word, the duration and the
// marker all come out, leaving "design".
TEST(QuickParser, WholeLinesInBothLanguages) {
  const Case cases[] = {
      {"tomorrow 2h design !", "design", "2026-03-11", 120, true, ItemKind::Task},
      {"call mom!", "call mom", kBase, 45, true, ItemKind::Event},
      {"جلسه ۲ ساعت و ۳۰ دقیقه فردا", "جلسه", "2026-03-11", 150, false, ItemKind::Event},
      {"جلسه 2 ساعت و 30 دقیقه فردا", "جلسه", "2026-03-11", 150, false, ItemKind::Event},
      {"جلسه ٢ ساعت و ٣٠ دقیقه فردا", "جلسه", "2026-03-11", 150, false, ItemKind::Event},
      {"پرواز به مشهد پس\u200cفردا ۳ساعت مهم", "پرواز به مشهد", "2026-03-12", 180, true,
       ItemKind::Trip},
      {"  flight   to   Paris  ", "flight to Paris", kBase, 45, false, ItemKind::Trip},
      {"!", "!", kBase, 45, true, ItemKind::Task},
      {"urgent", "urgent", kBase, 45, true, ItemKind::Task},
      {"tomorrow", "tomorrow", "2026-03-11", 45, false, ItemKind::Task},
      {"ورزش هر روز ۲۰ دقیقه", "ورزش هر روز", kBase, 20, false, ItemKind::Routine},
  };
  for (const Case& c : cases) expect_parse(c);
}

// Read durations are clamped to 15..720 minutes. "0.1h" is 6 minutes and "5m" is 5, so both rise
// to 15, while "13h" is 780 and falls to 720. A bare number with no unit is no duration, so
// "review 30" keeps the default.
TEST(QuickParser, Durations) {
  const struct {
    const char* input;
    int32_t minutes;
    const char* title;
  } cases[] = {
      {"1h 30min read", 90, "read"},
      {"1h 30mins read", 90, "read"},
      {"1h30m read", 90, "read"},
      {"2 hr 5 m", 125, "2 hr 5 m"},  // the whole line is the duration: title falls back
      {"2 hr 5 m call", 125, "call"},
      {"1h 30 mango", 60, "30 mango"},  // "m" of "mango" is no unit
      {"1.5h review", 90, "review"},
      {"0.1h", 15, "0.1h"},
      {"0.1h x", 15, "x"},
      {"13h x", 720, "x"},
      {"5m x", 15, "x"},
      {"review 30", 33, "review 30"},
      {"x 2 hours", 120, "x"},
      {"x 0.25 hour", 15, "x"},
      {"x 1.26h", 76, "x"},          // 75.6 rounds up
      {"x 0.375 hours", 23, "x"},    // 22.5 rounds away from zero
      {"x 90 minutes", 90, "x"},
      {"x 10 min y", 15, "x y"},
      {"x ۲۵ دقیقه", 25, "x"},
      {"x 25د", 25, "x"},
      {"x 45 دو", 33, "x 45 دو"},  // "د" must end a word
      {"x 3 ساعت", 180, "x"},
      {"x ۱٫۵ ساعت", 90, "x"},  // the Arabic decimal separator is a decimal point
      {"x 2٫25h", 135, "x"},
      {"x 9999999999h 30m", 90, "x"},    // hours too long for 32 bits count as 60
      {"x 2h 99999999999m", 120, "x"},  // unreadable minutes count as 0
      {"x 2147483647h 2147483647m", 720, "x"},
      {"x 99999999999m", 33, "x"},       // unreadable minutes give the default argument
      {"x 1e3h", 180, "x 1e"},  // no boundary is needed before the number
      {"x 20mins y", 20, "x y"},
      {"x 2 h 10", 120, "x 10"},  // no minutes unit: the hours form wins
      {"x 5 hours 10 min", 300, "x 10 min"},  // "hours" is no unit of the combined form
      {"x 10 min 2h", 120, "x 10 min"},  // the hours form is tried before the minutes form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // No case writes 33 minutes, so a result of 33 shows that no duration was read and the default
    // stood.
    const QuickParse p = parse_quick_input(c.input, kBase, 33);
    EXPECT_EQ(p.duration_minutes, c.minutes);
    EXPECT_EQ(p.title, c.title);
  }
}

// Here the raw default is clamped to 15..720, so 10 gives 15 and 900 gives 720. Unreadable hours
// count as 60, and with 30 minutes added they give 90.
TEST(QuickParser, UnreadableMinutesUseTheRawDefaultClamped) {
  // Digits of another script pass `\d` but do not read as a number.
  EXPECT_EQ(parse_quick_input("x \u0967\u0968m", kBase, 10).duration_minutes, 15);
  EXPECT_EQ(parse_quick_input("x \u0967\u0968m", kBase, 900).duration_minutes, 720);
  EXPECT_EQ(parse_quick_input("x \u0967\u0968h", kBase, 900).duration_minutes, 60);
  EXPECT_EQ(parse_quick_input("x \u0967h 30m", kBase, 900).duration_minutes, 90);
}

// The default on its own is only raised to 15: -50 becomes 15 and 900 stays 900. A duration read
// from the line replaces the default.
TEST(QuickParser, DefaultDurationHasAFloorButNoCeiling) {
  EXPECT_EQ(parse_quick_input("task", kBase, 10).duration_minutes, 15);
  EXPECT_EQ(parse_quick_input("task", kBase, -50).duration_minutes, 15);
  EXPECT_EQ(parse_quick_input("task", kBase, 900).duration_minutes, 900);
  EXPECT_EQ(parse_quick_input("task 30m", kBase, 900).duration_minutes, 30);
}

// A weekday word resolves to the first day on or after the base with that weekday, so 0 to 6 days
// ahead; from Tuesday 2026-03-10, "monday" gives 2026-03-16. Only one day word is taken out, and
// "next" stays in the title. The word must end where the day word ends, so "todays", "thunder" and
// the suffixed Persian word leave the date alone. A found date is written with a two-digit month
// and day, while a line with no day word returns the base text untouched.
TEST(QuickParser, DayWords) {
  const struct {
    const char* input;
    const char* base;
    const char* date;
    const char* title;
  } cases[] = {
      {"friday", "2026-03-13", "2026-03-13", "friday"},  // a Friday: the same day
      {"x friday", "2026-03-14", "2026-03-20", "x"},     // a Saturday: six days later
      {"next friday", kBase, "2026-03-13", "next"},
      {"x mon tue", kBase, "2026-03-10", "x mon"},  // table order beats position
      {"x monday", kBase, "2026-03-16", "x"},
      {"x sun", kBase, "2026-03-15", "x"},
      {"x sat", kBase, "2026-03-14", "x"},
      {"x THU", kBase, "2026-03-12", "x"},
      {"x wed", kBase, "2026-03-11", "x"},
      {"x TOMORROW", kBase, "2026-03-11", "x"},
      {"x tmr y", kBase, "2026-03-11", "x y"},
      {"x today", kBase, "2026-03-10", "x"},
      {"x day after tomorrow", kBase, "2026-03-12", "x"},
      {"x day  after\ttomorrow", kBase, "2026-03-12", "x"},
      {"todays plan", kBase, kBase, "todays plan"},
      {"thunder", kBase, kBase, "thunder"},
      {"x tomorrow", "2026-12-31", "2027-01-01", "x"},
      {"x tomorrow", "2024-02-28", "2024-02-29", "x"},
      {"x tomorrow", "2024-1-5", "2024-01-06", "x"},
      {"x فردا", kBase, "2026-03-11", "x"},
      {"x امروز", kBase, "2026-03-10", "x"},
      {"x پس فردا", kBase, "2026-03-12", "x"},
      {"x پسفردا", kBase, "2026-03-12", "x"},
      {"x پس \u200cفردا", kBase, "2026-03-12", "x"},
      {"x پنج\u200cشنبه", kBase, "2026-03-12", "x"},
      {"x پنجشنبه", kBase, "2026-03-12", "x"},
      {"x پنج شنبه", kBase, "2026-03-12", "x"},
      {"x پنج  \u200cشنبه", kBase, "2026-03-12", "x"},
      {"x چهارشنبه", kBase, "2026-03-11", "x"},
      {"x سه\u200cشنبه", kBase, "2026-03-10", "x"},
      {"x دو شنبه", kBase, "2026-03-16", "x"},
      {"x یک\u200cشنبه", kBase, "2026-03-15", "x"},
      {"x جمعه", kBase, "2026-03-13", "x"},
      {"x شنبه", kBase, "2026-03-14", "x"},
      {"x شنبهها", kBase, kBase, "x شنبهها"},
      // The date text without a day word comes back exactly as passed in.
      {"x", "2026-3-9", "2026-3-9", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const QuickParse p = parse_quick_input(c.input, c.base, 45);
    EXPECT_EQ(p.date, c.date);
    EXPECT_EQ(p.title, c.title);
  }
}

// The scoped zone and clock pin the current day while these objects live. A base that does not
// read as a date is replaced by that day, a Sunday, so "tomorrow" gives the 16th and "sunday"
// gives the 15th itself.
TEST(QuickParser, UnreadableBaseDateCountsFromToday) {
  ScopedTimeZone tz("UTC");
  FixedClock fixed(1'773'576'000'000);  // 2026-03-15 12:00 UTC, a Sunday
  ScopedClock use(fixed);
  EXPECT_EQ(parse_quick_input("x tomorrow", "not a date", 45).date, "2026-03-16");
  EXPECT_EQ(parse_quick_input("x sunday", "", 45).date, "2026-03-15");
  EXPECT_EQ(parse_quick_input("x", "not a date", 45).date, "not a date");
}

// Markers here include "!" or a run of them as a word, "important" and "urgent" in any letter
// case, and the Persian words shown with or without "#". Each marker found is removed from the
// title. A marker glued inside a word, as in "wow!x" or "importantly", does not count.
TEST(QuickParser, Importance) {
  const struct {
    const char* input;
    bool important;
    const char* title;
  } cases[] = {
      {"a ! b", true, "a b"},
      {"a!! ", true, "a"},
      {"design !!", true, "design"},
      {"fix bug #مهم", true, "fix bug"},
      {"مهم خرید نان", true, "خرید نان"},
      {"#پین note", true, "note"},
      {"IMPORTANT report", true, "report"},
      {"report Urgent now", true, "report now"},
      {"importantly", false, "importantly"},
      {"wow!x", false, "wow!x"},
      {"a ! ! b", true, "a ! b"},  // matches do not overlap
      {"!!!", true, "!!!"},
      {"hello", false, "hello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const QuickParse p = parse_quick_input(c.input, kBase, 45);
    EXPECT_EQ(p.important, c.important);
    EXPECT_EQ(p.title, c.title);
  }
}

// English kind keywords match whole words in any letter case, so "trips" and "recall" give Task.
// "-" ends a word, but "_", a combining mark and the zero-width non-joiner continue it. With no
// keyword the kind is Task.
TEST(QuickParser, Kinds) {
  const struct {
    const char* input;
    ItemKind kind;
  } cases[] = {
      {"flight meeting", ItemKind::Trip},
      {"daily routine call", ItemKind::Event},
      {"my Habit", ItemKind::Routine},
      {"TRAVEL plans", ItemKind::Trip},
      {"trips", ItemKind::Task},
      {"recall notes", ItemKind::Task},
      {"call", ItemKind::Event},
      {"call-back", ItemKind::Event},
      {"call_back", ItemKind::Task},        // "_" is a word character
      {"call\u0301 x", ItemKind::Task},     // a combining mark continues the word
      {"call\u200c x", ItemKind::Task},     // so does the zero-width non-joiner
      {"سفرنامه", ItemKind::Trip},           // Persian words need no boundary
      {"رویداد مدرسه", ItemKind::Event},
      {"روتین صبح", ItemKind::Routine},
      {"هرروز", ItemKind::Routine},
      {"review", ItemKind::Task},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parse_quick_input(c.input, kBase, 45).kind, c.kind);
  }
}

// The title keeps U+200C inside words. Runs of ideographic, no-break and em spaces become one
// ASCII space and are trimmed at the ends.
TEST(QuickParser, TitleKeepsNonJoinersAndCollapsesUnicodeSpace) {
  EXPECT_EQ(parse_quick_input("می\u200cروم\u3000\u00a0 خانه\u2003", kBase, 45).title,
            "می\u200cروم خانه");
  // U+180E is not white space (any more) and stays inside the title.
  EXPECT_EQ(parse_quick_input("a\u180eb", kBase, 45).title, "a\u180eb");
  // Persian digits stay as typed in the fallback title only.
  EXPECT_EQ(parse_quick_input("۳۰ دقیقه", kBase, 45).title, "۳۰ دقیقه");
  EXPECT_EQ(parse_quick_input("کتاب ۳۰", kBase, 45).title, "کتاب 30");
}

// Each ill-formed sequence becomes U+FFFD (bytes EF BF BD) in the title, and the rest still
// parses: "tomorrow" still moves the date and "call" still makes an Event.
TEST(QuickParser, HostileInputNeverBreaksTheParse) {
  // Ill-formed UTF-8 reads as U+FFFD.
  const QuickParse bad = parse_quick_input("call \xff\xfe mom\xe2\x80 tomorrow", kBase, 45);
  EXPECT_EQ(bad.title, "call \xef\xbf\xbd\xef\xbf\xbd mom\xef\xbf\xbd");
  EXPECT_EQ(bad.date, "2026-03-11");
  EXPECT_EQ(bad.kind, ItemKind::Event);
  EXPECT_EQ(parse_quick_input("\xc0", kBase, 45).title, "\xef\xbf\xbd");

  // A lone combining mark and a NUL byte are ordinary characters.
  EXPECT_EQ(parse_quick_input("\u0301", kBase, 45).title, "\u0301");
  // The string_view length of 6 carries the embedded NUL into the parse. "5m" is removed and the
  // NUL stays in the title.
  EXPECT_EQ(parse_quick_input(std::string_view("a\0b 5m", 6), kBase, 45).title,
            std::string("a\0b", 3));

  // Long lines of the characters the patterns backtrack on finish and keep their text.
  const std::string digits(200'000, '7');
  EXPECT_EQ(parse_quick_input(digits, kBase, 45).title, digits);
  const QuickParse tail = parse_quick_input(digits + " x 2h 5m", kBase, 45);
  EXPECT_EQ(tail.duration_minutes, 125);
  EXPECT_EQ(tail.title, digits + " x");
  // Hours written with this many digits end at the 720 ceiling. In the Persian combined form the
  // unreadable hours count as 60 and the 5 minutes are added, giving 65.
  EXPECT_EQ(parse_quick_input(digits + "h x", kBase, 45).duration_minutes, 720);
  EXPECT_EQ(parse_quick_input(digits + ".5 hours x", kBase, 45).duration_minutes, 720);
  EXPECT_EQ(parse_quick_input(digits + " ساعت و 5 دقیقه x", kBase, 45).duration_minutes, 65);
  // Each of the 20,000 copies of "1.2 h" reads as 1.2 × 60 = 72 minutes, and 72 is what must come
  // back.
  std::string mixed;
  for (int i = 0; i < 20'000; ++i) mixed += "1.2 h ";
  EXPECT_EQ(parse_quick_input(mixed + "x", kBase, 45).duration_minutes, 72);
  // The Persian word followed by 100,000 spaces and "x" must finish and must find no routine
  // keyword.
  std::string spaces = "هر" + std::string(100'000, ' ') + "x";
  EXPECT_EQ(parse_quick_input(spaces, kBase, 45).kind, ItemKind::Task);
  // A line of 100,000 "!" is important, and its fallback title keeps every mark.
  std::string bangs(100'000, '!');
  const QuickParse b = parse_quick_input(bangs, kBase, 45);
  EXPECT_TRUE(b.important);
  EXPECT_EQ(b.title, bangs);
  // Repeating only the first half of a split weekday word, each time followed by a non-joiner,
  // never completes a day word, so the date stays at the base.
  std::string days;
  for (int i = 0; i < 20'000; ++i) days += "پنج \u200c";
  EXPECT_EQ(parse_quick_input(days, kBase, 45).date, kBase);
}

TEST(QuickParser, FirstUseFromManyThreadsAgrees) {
  const QuickParse expected{"جلسه", "2026-03-11", 150, false, ItemKind::Event};
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      int good = 0;
      for (int i = 0; i < 200; ++i) {
        good += parse_quick_input("جلسه ۲ ساعت و ۳۰ دقیقه فردا", kBase, 45) == expected;
      }
      ok[t] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(ok[t], 200);
}

}  // namespace
}  // namespace velto
