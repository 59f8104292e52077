// Grapheme cluster boundaries: a letter with its marks, emoji sequences, flags, Hangul jamo,
// CR LF and the signs that belong to what follows are never split; the search for the nearest
// boundary gives up at its reach.
#include "core/graphemes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto {
namespace {

std::vector<size_t> boundaries(const std::string& text) {
  std::vector<size_t> out;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (is_grapheme_boundary(text, i)) out.push_back(i);
  }
  return out;
}

TEST(Graphemes, BoundariesFallBetweenWholeClusters) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 18 bytes
  struct Case {
    const char* name;
    std::string text;
    std::vector<size_t> want;
  } cases[] = {
      {"plain letters", "ab", {0, 1, 2}},
      {"a letter and its accent", "e\u0301f", {0, 3, 4}},
      {"a Persian letter and its kasra", "\u0628\u0650\u0628", {0, 4, 6}},
      {"a joiner sequence", family + "x", {0, 18, 19}},
      {"a skin tone", "\U0001F44D\U0001F3FD", {0, 8}},
      {"two flags", "\U0001F1EE\U0001F1F7\U0001F1EB\U0001F1F7", {0, 8, 16}},
      {"a flag and half of one", "a\U0001F1EE\U0001F1F7\U0001F1EE", {0, 1, 9, 13}},
      {"a keycap", "1\uFE0F\u20E3", {0, 7}},
      {"CR LF", "a\r\nb", {0, 1, 3, 4}},
      {"Hangul jamo", "\u1100\u1161\u11A8", {0, 9}},
      {"an Arabic number sign", "\u0600\u0661", {0, 4}},
      {"a zero-width non-joiner", "\u0645\u06CC\u200C\u0631", {0, 2, 7, 9}},
      {"a conjunct", "\u0915\u094D\u0937", {0, 9}},
      {"a direction mark stands alone", "\u200Fab", {0, 3, 4, 5}},
      {"broken bytes stand alone", "a\xFF\xFE", {0, 1, 2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(boundaries(c.text), c.want) << c.name;
}

TEST(Graphemes, NearestBoundaryWithinReach) {
  std::string marked = "a";
  for (int i = 0; i < 300; ++i) marked += "\u0301";  // one cluster of 601 bytes
  marked += "b";
  struct Case {
    size_t at, reach, floor, ceil;
  } cases[] = {
      {100, 1000, 0, 601}, {101, 1000, 0, 601},
      {100, 10, 99, 101},  // longer than the reach: the character boundary
      {0, 0, 0, 0},        {601, 0, 601, 601},
      {5000, 0, 602, 602},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grapheme_floor(marked, c.at, c.reach), c.floor) << c.at << " within " << c.reach;
    EXPECT_EQ(grapheme_ceil(marked, c.at, c.reach), c.ceil) << c.at << " within " << c.reach;
  }
}

}  // namespace
}  // namespace velto
