// Wrapped text as painted: its lines where the box was measured to hold them, one line height
// apart whatever faces a line draws in, each starting at the edge the text's direction starts
// from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtk_fixture.hpp"
#include "ui/framework/gtk/text_system.hpp"

namespace velto::ui::gtk {
namespace {

// The day cards' title style, in the English (Inter first) or the Persian interface.
TextStyle title_style(bool persian, TextAlign align) {
  TextStyle s;
  s.family = persian ? "Vazirmatn" : "Inter";
  s.size = 12.5f;
  s.weight = 700;
  s.align = align;
  return s;
}

std::string repeated_to(const std::string& unit, size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += unit;
  return out;
}

// A text that does not fit on a line is drawn in the lines it was measured in, at the box's own
// width: broken half a pixel wider, titles whose words only just pass the width lost lines and
// left their boxes' last lines empty (five to ten blank lines under a 300-character title).
TEST(GtkWrappedText, IsDrawnInTheLinesItWasMeasuredIn) {
  test::gtk_ready();
  struct Case {
    bool persian;
    float width;  // the day cards' title widths at 1240 and 960 pixels
  } cases[] = {{false, 72.2857f}, {false, 62.0f}, {true, 72.2857f}, {true, 62.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.persian ? "Persian " : "English ") + std::to_string(c.width));
    PangoTextSystem text;
    const TextStyle style = title_style(c.persian, c.persian ? TextAlign::Right : TextAlign::Left);
    const std::string word =
        c.persian ? test::word_just_wider_than(text, style, c.width, {"س", "ن", "ه", "ی"})
                  : test::word_just_wider_than(text, style, c.width, {"m", "n", "e", "i", "l"});
    ASSERT_FALSE(word.empty());
    const std::string title = repeated_to((c.persian ? "و " : "a ") + word + " ", 300);
    const TextMetrics m = text.measure(title, style, c.width);
    const std::vector<test::PaintedLine> lines =
        test::painted_lines(text, title, style, {10, 20, c.width, m.height});
    EXPECT_EQ(lines.size(), static_cast<size_t>(m.lines));
    ASSERT_FALSE(lines.empty());
    // The last line drawn is the box's last.
    EXPECT_GT(lines.back().baseline, 20 + m.height - style.line_height_px());
    EXPECT_LT(lines.back().baseline, 20 + m.height);
  }
}

// A line that draws Latin letters in Inter and Persian ones in Vazirmatn is a line height tall
// like any other: every line is drawn in its own band of the box, so the last ones stay in it
// (the two faces centre apart, and Pango stacked each such line 1.5 px lower than the last).
// Short texts, texts of a run too long for a word, long ones cut at a window's height, and
// texts shown whole.
TEST(GtkWrappedText, MixedScriptLinesStayInTheirBands) {
  test::gtk_ready();
  const std::string mixed = "Plan برنامه هفته review با تیم and notes یادداشت‌ها ";
  struct Case {
    const char* name;
    std::string text;
    bool whole;
  } cases[] = {
      {"300 characters", repeated_to(mixed, 300), false},
      {"a long run", repeated_to("Plan برنامه ", 200) + repeated_to("x", 120), false},
      {"200 KB", repeated_to(mixed, 200 * 1024), false},
      {"shown whole", repeated_to(mixed, 900), true},
      {"long shown whole", repeated_to(mixed, 40 * 1024), true},
  };
  for (const Case& c : cases) {
    for (const float width : {62.0f, 180.0f}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
      PangoTextSystem text;
      TextStyle style = title_style(false, TextAlign::Left);
      style.whole = c.whole;
      const TextMetrics m = text.measure(c.text, style, width);
      const float line = style.line_height_px();
      const Bounds box{10, 20, width, m.height};
      const std::vector<test::PaintedLine> lines = test::painted_lines(text, c.text, style, box);
      ASSERT_GT(lines.size(), 3u);
      if (c.whole) {
        EXPECT_EQ(lines.size(), static_cast<size_t>(m.lines));
      }
      for (size_t k = 0; k < lines.size(); ++k) {
        const float band = box.y + static_cast<float>(k) * line;
        EXPECT_GT(lines[k].baseline, band) << k;
        EXPECT_LT(lines[k].baseline, band + line) << k;
      }
      EXPECT_LT(lines.back().baseline, box.y + box.height);
    }
  }
}

// A wrapped text starts at the edge its own direction starts from, whatever edge the interface
// reads from: Persian first at the right in the English interface, English first at the left in
// the Persian one, on every line. A text without a letter to read by keeps to the edge named.
TEST(GtkWrappedText, StartsAtItsOwnDirectionsEdge) {
  test::gtk_ready();
  struct Case {
    const char* text;
    bool persian_interface;
    bool at_right;
  } cases[] = {
      {"برنامه هفته با تیم", false, true},
      {"برنامه هفته Plan the review با تیم و یادداشت‌های جلسه", false, true},
      {"۱۲ مهر: Plan the review با تیم", false, true},
      {"Plan the week", true, false},
      {"12:30 Plan the review با تیم و یادداشت‌های جلسه", false, false},
      {"Plan the review برنامه هفته with the team and notes", true, false},
      {"12:30 - 14:00", false, false},
      {"۱۲:۳۰ - ۱۴:۰۰", true, true},
  };
  for (const Case& c : cases) {
    for (const float width : {120.0f, 400.0f}) {
      SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(width));
      PangoTextSystem text;
      const TextStyle style =
          title_style(c.persian_interface, c.persian_interface ? TextAlign::Right : TextAlign::Left);
      const TextMetrics m = text.measure(c.text, style, width);
      const Bounds box{10, 20, width, m.height};
      const std::vector<test::PaintedLine> lines = test::painted_lines(text, c.text, style, box);
      ASSERT_FALSE(lines.empty());
      for (const test::PaintedLine& l : lines) {
        if (c.at_right) {
          EXPECT_NEAR(l.right, box.x + box.width, 1.0f);
        } else {
          EXPECT_NEAR(l.left, box.x, 1.0f);
        }
      }
    }
  }
}

}  // namespace
}  // namespace velto::ui::gtk
