#include "calendar/digits.hpp"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(Digits, BothWays) {
  EXPECT_EQ(digits_to_persian("12:05"), "۱۲:۰۵");
  EXPECT_EQ(digits_to_persian("0123456789"), "۰۱۲۳۴۵۶۷۸۹");
  EXPECT_EQ(digits_to_ascii("۰۱۲۳۴۵۶۷۸۹"), "0123456789");
  EXPECT_EQ(digits_to_ascii("٠١٢٣٤٥٦٧٨٩"), "0123456789");  // Arabic-Indic
  // Letters, punctuation and other scripts are left alone.
  EXPECT_EQ(digits_to_ascii("ساعت ۹:۳۰ و ٤٥ دقیقه, abc 7"), "ساعت 9:30 و 45 دقیقه, abc 7");
  EXPECT_EQ(digits_to_persian("فردا 2h!"), "فردا ۲h!");
  // Arabic-Indic digits are accepted on input only: the Persian mapping keeps them.
  EXPECT_EQ(digits_to_persian("٤5"), "٤۵");
  EXPECT_EQ(digits_to_persian(digits_to_ascii("۱۴۰۳-۰۱-۰۱")), "۱۴۰۳-۰۱-۰۱");
}

TEST(Digits, BrokenUtf8IsCopiedUnchanged) {
  // A lone lead byte at the end, a lead byte before a non-digit continuation, and stray bytes.
  const std::string broken = std::string("1\xDB") + "\xDB\xBF" + "\xD9\xAA" + "\xB0\xFF";
  EXPECT_EQ(digits_to_ascii(broken), broken);
  EXPECT_EQ(digits_to_ascii("\xDB"), "\xDB");
  EXPECT_EQ(digits_to_ascii(std::string("\xDB\xDB\xB1")), "\xDB" "1");
}

TEST(Digits, DigitRuleAndCounting) {
  EXPECT_EQ(apply_digit_rule("10:30", false, false), "۱۰:۳۰");
  EXPECT_EQ(apply_digit_rule("10:30", true, false), "10:30");
  EXPECT_EQ(apply_digit_rule("۱۰:۳۰", false, true), "10:30");
  EXPECT_EQ(apply_digit_rule("7", Locale::Fa, NumeralSystem::Persian), "۷");
  EXPECT_EQ(apply_digit_rule("۷", Locale::Fa, NumeralSystem::Latin), "7");
  EXPECT_EQ(apply_digit_rule("۷", Locale::En, NumeralSystem::Persian), "7");
  EXPECT_EQ(localized_number(-42, false, false), "-۴۲");
  EXPECT_EQ(count_digits("۰۹۱۲ 34٥-x"), 7u);
  EXPECT_EQ(count_digits(""), 0u);
}

}  // namespace
}  // namespace velto
