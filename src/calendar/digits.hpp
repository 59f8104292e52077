#pragma once
// Digits: ASCII "0".."9", Persian digits U+06F0..U+06F9 and Arabic-Indic digits U+0660..U+0669
// (the last accepted on input only).
//
// The digit rule of every label: a number is shown with ASCII digits when the interface
// language is English or the numeral preference is latin, and with Persian digits otherwise.

#include <cstddef>
#include <string>
#include <string_view>

#include "records/enums.hpp"

namespace velto {

// Every Persian and Arabic-Indic digit becomes its ASCII digit; everything else is copied
// unchanged (also bytes that are not valid UTF-8).
std::string digits_to_ascii(std::string_view text);

// Every ASCII digit becomes its Persian digit; everything else (Arabic-Indic digits too) is
// copied unchanged.
std::string digits_to_persian(std::string_view text);

// True when numbers are shown with ASCII digits.
constexpr bool uses_latin_digits(bool english, bool latin_digits) { return english || latin_digits; }
constexpr bool uses_latin_digits(Locale locale, NumeralSystem numerals) {
  return locale == Locale::En || numerals == NumeralSystem::Latin;
}

// Applies the digit rule to a text written with ASCII digits.
std::string apply_digit_rule(std::string_view text, bool english, bool latin_digits);
std::string apply_digit_rule(std::string_view text, Locale locale, NumeralSystem numerals);

// The number in decimal with the digit rule applied.
std::string localized_number(long long value, bool english, bool latin_digits);

// Counts the digits of a text: ASCII, Persian and Arabic-Indic alike (for length checks of
// typed numbers, which count digits, not bytes).
std::size_t count_digits(std::string_view text);

}  // namespace velto
