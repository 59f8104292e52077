/*
 * Converts digits between ASCII and the two-byte UTF-8 Persian and Arabic-Indic forms, and counts
 * digits of all three kinds. `digits_to_ascii` and `count_digits` share one byte-pair check for
 * non-ASCII digits and skip the second byte after a match. The digit-rule functions pick the
 * direction from the interface language and the numeral preference.
 */
#include "calendar/digits.hpp"

namespace velto {
namespace {

// UTF-8 of U+06F0..U+06F9 is DB B0..DB B9; of U+0660..U+0669 it is D9 A0..D9 A9.
constexpr unsigned char kPersianLead = 0xDB;
constexpr unsigned char kPersianZero = 0xB0;
constexpr unsigned char kArabicLead = 0xD9;
constexpr unsigned char kArabicZero = 0xA0;

// The ASCII digit of a two-byte Persian or Arabic-Indic digit at `i`, or -1.
int non_ascii_digit_at(std::string_view text, std::size_t i) {
  // A lead byte in the last position has no second byte, so it returns -1 and is copied unchanged.
  if (i + 1 >= text.size()) return -1;
  const auto lead = static_cast<unsigned char>(text[i]);
  const auto next = static_cast<unsigned char>(text[i + 1]);
  // For example, DB B5 yields 0xB5 - 0xB0 = 5.
  if (lead == kPersianLead && next >= kPersianZero && next <= kPersianZero + 9) return next - kPersianZero;
  if (lead == kArabicLead && next >= kArabicZero && next <= kArabicZero + 9) return next - kArabicZero;
  return -1;
}

}  // namespace

std::string digits_to_ascii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int digit = non_ascii_digit_at(text, i);
    if (digit >= 0) {
      out.push_back(static_cast<char>('0' + digit));
      // Skips the matched second byte, so the loop's own increment lands after the digit.
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string digits_to_persian(std::string_view text) {
  std::string out;
  // Each ASCII digit grows to two bytes, so twice the input length bounds the output.
  out.reserve(text.size() * 2);
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      out.push_back(static_cast<char>(kPersianLead));
      out.push_back(static_cast<char>(kPersianZero + (c - '0')));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string apply_digit_rule(std::string_view text, bool english, bool latin_digits) {
  return uses_latin_digits(english, latin_digits) ? digits_to_ascii(text) : digits_to_persian(text);
}

std::string apply_digit_rule(std::string_view text, Locale locale, NumeralSystem numerals) {
  return uses_latin_digits(locale, numerals) ? digits_to_ascii(text) : digits_to_persian(text);
}

std::string localized_number(long long value, bool english, bool latin_digits) {
  // A negative value's "-" is copied unchanged; only the digits are converted.
  return apply_digit_rule(std::to_string(value), english, latin_digits);
}

std::size_t count_digits(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++count;
    } else if (non_ascii_digit_at(text, i) >= 0) {
      ++count;
      ++i;
    }
  }
  return count;
}

}  // namespace velto
