// Escaping, unescaping and value reading of iCalendar text.

#include <gtest/gtest.h>

#include <string>

#include "calendar/ics.hpp"

namespace velto {
namespace {

TEST(IcsEscape, EscapesSpecialsAndLineBreaks) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a,b;c\\d", "a\\,b\\;c\\\\d"},
      {"x\ny", "x\\ny"},
      {"x\r\ny", "x\\ny"},
      {"x\ry", "x\\ny"},             // a lone CR would start a line of its own
      {"x\r\r\ny", "x\\n\\ny"},
      {"a\x01" "b\x7f" "c\x1b", "abc"},  // other control characters are dropped
      {"tab\there", "tab\there"},
      {"\\n", "\\\\n"},
      {"سلام، دنیا", "سلام، دنیا"},  // the Arabic comma is not the separator
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ics_escape_text(c.in), c.out) << c.in;
}

TEST(IcsEscape, UnescapeIsOnePassLeftToRight) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a\\,b\\;c\\\\d", "a,b;c\\d"},
      {"x\\ny\\Nz", "x\ny\nz"},
      {"\\\\n", "\\n"},      // an escaped backslash followed by n is not a line break
      {"\\t\\x", "\\t\\x"},  // unknown escapes stay
      {"end\\", "end\\"},
      {"\\\\\\,", "\\,"},
  };
  for (const Case& c : cases) EXPECT_EQ(ics_unescape_text(c.in), c.out) << c.in;
}

TEST(IcsEscape, UnescapeUndoesEscapeForPrintableText) {
  const std::string texts[] = {"a,b;c\\d\\n", "line one\nline two", "  spaced  ", "جلسه\u200cها؛ دوم, \\N"};
  for (const std::string& t : texts) EXPECT_EQ(ics_unescape_text(ics_escape_text(t)), t);
}

TEST(IcsValues, TwoDigits) {
  struct Case {
    const char* in;
    std::optional<int32_t> out;
  };
  const Case cases[] = {{"09", 9},  {"23", 23}, {"+5", 5},         {"-5", -5},       {"5", std::nullopt},
                        {"a1", {}}, {"1a", {}}, {" 9", std::nullopt}, {"+-", std::nullopt}, {"123", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_two_digits(c.in), c.out) << c.in;
}

TEST(IcsValues, DateTimeForms) {
  struct Case {
    const char* in;
    std::optional<IcsDateTime> out;
  };
  const Case cases[] = {
      {"20260310", IcsDateTime{"2026-03-10", std::nullopt}},
      {"20260310T093000", IcsDateTime{"2026-03-10", 570}},
      {"20260310T093000Z", IcsDateTime{"2026-03-10", 570}},
      {"  20260310T0930ZZ \r", IcsDateTime{"2026-03-10", 570}},
      {"20260310T2359", IcsDateTime{"2026-03-10", 1439}},
      {"20260310T093", IcsDateTime{"2026-03-10", std::nullopt}},   // fewer than four time characters
      // Characters are counted, not bytes: three characters in four bytes are too few for a
      // time, while four characters of which one is not an ASCII digit are unreadable.
      {"20260310T12\u00e9", IcsDateTime{"2026-03-10", std::nullopt}},
      {"20260310T\u00e9\u00e9", IcsDateTime{"2026-03-10", std::nullopt}},
      {"20260310T123\u00e9", std::nullopt},
      {"\u00a020260310T0930\u3000", IcsDateTime{"2026-03-10", 570}},  // Unicode white space is trimmed
      {"20260310T2500", IcsDateTime{"2026-03-10", std::nullopt}},  // hour out of range
      {"20260310T1260", IcsDateTime{"2026-03-10", std::nullopt}},
      {"20261399", IcsDateTime{"2026-13-99", std::nullopt}},       // taken as written
      {"20260310T 930", std::nullopt},                              // a space among the time digits
      {"20260310Tab00", std::nullopt},
      {"2026031", std::nullopt},
      {"2026-03-10", std::nullopt},
      {"۲۰۲۶۰۳۱۰", std::nullopt},  // digits outside ASCII
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_ics_datetime(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace velto
