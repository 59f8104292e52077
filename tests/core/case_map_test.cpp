/*
 * Checks that utf8_lower and utf8_upper apply full, locale-independent case mappings: one
 * character may become several (ß becomes SS), invalid bytes come out as U+FFFD, and a Turkish
 * LC_CTYPE leaves the plain i untouched.
 */
#include "core/case_map.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace velto {
namespace {

struct CaseRow {
  std::string text, lower, upper;
};

TEST(CaseMap, FullMappingsAndTheLettersLocalesDisagreeOn) {
  const CaseRow rows[] = {
      {"QUOLI", "quoli", "QUOLI"},
      {"Indigo", "indigo", "INDIGO"},
      {"ßen", "ßen", "SSEN"},
      {"\u0130stanbul", "i\u0307stanbul", "\u0130STANBUL"},
      {"ΟΔΟΣ", "οδος", "ΟΔΟΣ"},
      {"ﬁx", "ﬁx", "FIX"},
      {"سلام Sara ۱۲", "سلام sara ۱۲", "سلام SARA ۱۲"},
      {"", "", ""},
      {"a\xFF", "a\uFFFD", "A\uFFFD"},
  };
  for (const CaseRow& row : rows) {
    EXPECT_EQ(utf8_lower(row.text), row.lower) << row.text;
    EXPECT_EQ(utf8_upper(row.text), row.upper) << row.text;
  }
}

TEST(CaseMap, ATurkishLocaleChangesNothing) {
  // The locale name is copied into a std::string because the pointer setlocale returns may be
  // overwritten by the next setlocale call.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "tr_TR.UTF-8") == nullptr) GTEST_SKIP() << "no Turkish locale here";
  EXPECT_EQ(utf8_lower("QUOLI"), "quoli");
  EXPECT_EQ(utf8_upper("quoli"), "QUOLI");
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace velto
