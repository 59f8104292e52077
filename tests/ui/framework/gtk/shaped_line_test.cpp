// The text field's queries on lines shaped by Pango: x for a byte index, the closest index for
// an x, and the index under an x, on left-to-right, right-to-left and emoji lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtk_fixture.hpp"
#include "ui/framework/gtk/text_system.hpp"

namespace velto::ui::gtk {
namespace {

std::vector<size_t> char_starts(const std::string& s) {
  std::vector<size_t> out;
  for (size_t i = 0; i < s.size(); i = static_cast<size_t>(g_utf8_next_char(s.data() + i) - s.data()))
    out.push_back(i);
  return out;
}

class ShapedLineQueries : public ::testing::Test {
 protected:
  void SetUp() override { test::gtk_ready(); }
  ShapedLine shape(const std::string& text, const char* family = "Inter") {
    TextRun run{.length = text.size(), .family = family, .weight = 400, .color = black()};
    return text_.shape_line(text, 16, std::span(&run, 1));
  }
  PangoTextSystem text_;
};

TEST_F(ShapedLineQueries, LeftToRightCaretPositionsRoundTrip) {
  const std::string text = "Hello, world";
  ShapedLine line = shape(text);
  ASSERT_FALSE(line.rtl);
  EXPECT_FLOAT_EQ(line.x_for_index(0), 0);
  EXPECT_FLOAT_EQ(line.x_for_index(text.size()), line.width);
  float last = -1;
  for (size_t i : char_starts(text)) {
    float x = line.x_for_index(i);
    EXPECT_GT(x, last) << i;
    last = x;
    // A press just right of a caret position lands on it (past the last glyph's edge: the end);
    // the glyph under it is its character.
    EXPECT_EQ(line.closest_index_for_x(x + 0.5f), i + 1 == text.size() ? text.size() : i) << i;
    EXPECT_EQ(line.index_for_x(x + 0.5f), i) << i;
  }
  EXPECT_EQ(line.closest_index_for_x(line.width + 30), text.size());
}

TEST_F(ShapedLineQueries, RightToLeftLineRunsFromTheRightEdge) {
  const std::string text = "سلام دنیا";
  ShapedLine line = shape(text, "Vazirmatn");
  ASSERT_TRUE(line.rtl);
  EXPECT_FLOAT_EQ(line.x_for_index(0), line.width);
  EXPECT_FLOAT_EQ(line.x_for_index(text.size()), 0);
  float last = line.width + 1;
  for (size_t i : char_starts(text)) {
    float x = line.x_for_index(i);
    EXPECT_LT(x, last) << i;  // each later offset lies further left, none shares an edge
    last = x;
    // A press on an offset's edge lands on that offset.
    EXPECT_EQ(line.closest_index_for_x(x), i) << i;
  }
  EXPECT_GT(last, 0);  // the last letter starts right of the line's left end
  // The glyph under the right edge is the first character, under the left edge the last.
  EXPECT_EQ(line.index_for_x(line.width - 0.5f), 0u);
  EXPECT_EQ(line.index_for_x(0.5f), char_starts(text).back());
}

TEST_F(ShapedLineQueries, EmojiIsOneGlyphOfItsFirstByte) {
  const std::string text =
      "a\xF0\x9F\x98\x80"
      "b";
  ShapedLine line = shape(text);
  ASSERT_EQ(line.glyphs.size(), 3u);
  EXPECT_EQ(line.glyphs[1].index, 1u);
  EXPECT_EQ(line.glyphs[2].index, 5u);
  // Offsets inside the emoji give the x of the next character.
  for (size_t i = 2; i <= 5; ++i) EXPECT_FLOAT_EQ(line.x_for_index(i), line.glyphs[2].x) << i;
  EXPECT_GT(line.glyphs[2].x - line.glyphs[1].x, 8);  // drawn by the colour emoji font, not a box
}

}  // namespace
}  // namespace velto::ui::gtk
