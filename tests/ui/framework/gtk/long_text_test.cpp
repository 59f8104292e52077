// Text of any length: a title of a megabyte, with or without spaces, in any script, is laid out
// only as far as it can be seen, drawn inside its box, and never shortened itself.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk_fixture.hpp"
#include "ui/framework/gtk/bidi_isolation.hpp"
#include "ui/framework/gtk/line_breaking.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/gtk/text_system.hpp"
#include "ui/framework/testing.hpp"

namespace velto::ui::gtk {
namespace {

// `characters` code points taken in turn from `unit` (a whole number of units, then a part).
std::string repeated(std::string_view unit, size_t characters) {
  std::vector<std::string_view> points;
  for (size_t i = 0; i < unit.size();) {
    size_t n = 1;
    while (i + n < unit.size() && (static_cast<unsigned char>(unit[i + n]) & 0xC0) == 0x80) ++n;
    points.push_back(unit.substr(i, n));
    i += n;
  }
  std::string out;
  out.reserve(characters * 4);
  for (size_t k = 0; k < characters; ++k) out.append(points[k % points.size()]);
  return out;
}

struct Kind {
  const char* name;
  const char* unit;
  const char* family;
};

const Kind kKinds[] = {
    {"unbroken Latin", "Aa", "Inter"},
    {"unbroken Persian", "برنامهریزیهفته", "Vazirmatn"},
    {"unbroken emoji", "😀👩‍👩‍👧🇮🇷", "Inter"},
    {"unbroken mixed", "Aب😀۱2", "Vazirmatn"},
    {"Latin words", "plan the week ", "Inter"},
    {"Persian words", "برنامه‌ریزی هفته ", "Vazirmatn"},
};

// How often the digest put in by a test was taken.
size_t colliding_digests = 0;

class GtkLongText : public ::testing::Test {
 protected:
  void SetUp() override { test::gtk_ready(); }

  static TextStyle style(const char* family) {
    TextStyle s;
    s.family = family;
    s.size = 13;
    s.line_height = line_height_px(19.5f);
    return s;
  }

  TestApp app_;
};

// A piece too long for a word counts only its widest grapheme in the narrowest width, in a short
// text as in a long one; words keep theirs.
TEST_F(GtkLongText, NarrowestWidthOfARunIsItsWidestGrapheme) {
  PangoTextSystem text;
  const TextStyle s = style("Inter");
  const float letters = text.measure("WW", s, std::nullopt).width;
  const float word = text.measure("extraordinarily", s, std::nullopt).width;
  EXPECT_LT(text.min_content_width("a " + repeated("W", 300) + " b", s), letters);
  EXPECT_LT(text.min_content_width(repeated("W", 3000), s), letters);
  EXPECT_FLOAT_EQ(text.min_content_width("a extraordinarily " + repeated("W", 300), s), word);
  EXPECT_NEAR(text.min_content_width(repeated("W", 600) + " extraordinarily", s), word, 0.5f);
}

// Every kind of long text, at a day column's width and a dialog's: a wrapping box shows as many
// lines as can be shown and no line wider than the box; a one-line box cuts it with an ellipsis;
// nothing is drawn outside the two boxes; the element still holds the whole text.
TEST_F(GtkLongText, IsDrawnCutToItsBoxAndKeptWhole) {
  const float kLine = 19.5f;
  const int kMostLines = static_cast<int>(PangoTextSystem::kMaxShownHeight / kLine);
  for (const Kind& kind : kKinds) {
    for (size_t characters : {size_t{10'000}, size_t{1'000'000}}) {
      const std::string title = repeated(kind.unit, characters);
      for (float width : {72.0f, 600.0f}) {
        SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(characters) + " characters, width " +
                     std::to_string(static_cast<int>(width)));
        OffscreenWindow offscreen(app_.app(), {1400, 500});
        Window& w = offscreen.window();
        w.set_root([&](Window&) {
          return div()
              .id("root")
              .size_full()
              .overflow_hidden()
              .relative()
              .font_family(kind.family)
              .text_size(13)
              .line_height(line_height_px(kLine))
              .text_color(black())
              .child(div().id("wrapped").absolute().left(px(20)).top(px(20)).w(px(width)).child(text(title)))
              .child(div()
                         .id("cut")
                         .absolute()
                         .left(px(700))
                         .top(px(20))
                         .w(px(width))
                         .ellipsis()
                         .child(text(title)));
        });
        auto rendered = offscreen.render_pixels();
        ASSERT_TRUE(rendered.has_value()) << rendered.error().full_text();
        const Pixels& p = *rendered;

        const Bounds wrapped = *w.bounds_of("wrapped");
        const Bounds cut = *w.bounds_of("cut");
        EXPECT_EQ(wrapped.width, width);
        EXPECT_LE(wrapped.height, PangoTextSystem::kMaxShownHeight);
        EXPECT_EQ(cut.height, kLine);
        const TextMetrics m = offscreen.text_system().measure(title, style(kind.family), width);
        EXPECT_LE(m.width, width + 0.5f);
        if (characters == 1'000'000) {
          EXPECT_EQ(m.lines, kMostLines);
        }
        EXPECT_FLOAT_EQ(m.height, wrapped.height);
        // A run too long for a word wraps at graphemes: the box may be as narrow as a word.
        EXPECT_LT(offscreen.text_system().min_content_width(title, style(kind.family)), 100.0f);

        // Ink inside each box (a pixel of antialiasing aside), and only there.
        const test::InkBox in_wrapped = test::ink_box(p, {0, 0, 690, 500});
        const test::InkBox in_cut = test::ink_box(p, {690, 0, 710, 500});
        ASSERT_FALSE(in_wrapped.empty());
        ASSERT_FALSE(in_cut.empty());
        EXPECT_GE(in_wrapped.left, 19);
        EXPECT_LE(in_wrapped.right, 20 + static_cast<int>(width) + 1);
        EXPECT_GE(in_cut.left, 699);
        EXPECT_LE(in_cut.right, 700 + static_cast<int>(width) + 1);
        EXPECT_LE(in_cut.bottom, 20 + static_cast<int>(kLine) + 1);

        // The element was given the whole text and keeps it.
        size_t held = 0;
        for (const LayoutNode& n : w.layout().nodes) {
          if (n.element->kind() != ElementKind::Text) continue;
          EXPECT_EQ(n.element->text_content().size(), title.size());
          EXPECT_TRUE(n.element->text_content() == title);
          ++held;
        }
        EXPECT_EQ(held, 2u);
      }
    }
  }
}

// A wrapped long text taller than the window is drawn where it is in sight, whichever of its
// lines those are: lines at the top of the box, lines in its middle, and its last lines down to
// the box's bottom edge, each in the rows the box gives it and nowhere else.
TEST_F(GtkLongText, IsDrawnWhereverItIsInSight) {
  const float kLine = 19.5f;
  const std::string kinds[] = {repeated("Aa", 1'000'000), repeated("برنامهریزیهفته", 1'000'000),
                               repeated("😀👩‍👩‍👧", 300'000)};
  for (const std::string& title : kinds) {
    // The box's top: in the window, above it by half the box, and above it by all but its last
    // lines.
    for (float top : {20.0f, -500.0f, -880.0f}) {
      SCOPED_TRACE(title.substr(0, 12) + " at " + std::to_string(static_cast<int>(top)));
      OffscreenWindow offscreen(app_.app(), {500, 300});
      Window& w = offscreen.window();
      w.set_root([&](Window&) {
        return div()
            .id("root")
            .size_full()
            .overflow_hidden()
            .relative()
            .font_family("Vazirmatn")
            .text_size(13)
            .line_height(line_height_px(kLine))
            .text_color(black())
            .child(div().id("wrapped").absolute().left(px(20)).top(px(top)).w(px(300)).child(text(title)));
      });
      auto rendered = offscreen.render_pixels();
      ASSERT_TRUE(rendered.has_value()) << rendered.error().full_text();
      const Bounds box = *w.bounds_of("wrapped");
      ASSERT_GT(box.height, 900.0f);
      const int box_bottom = static_cast<int>(std::ceil(box.y + box.height));
      // Rows of the window the box covers, and in each band of two lines there is ink.
      const int from = std::max(0, static_cast<int>(box.y));
      const int to = std::min(300, box_bottom);
      for (int y = from; y + 2 * static_cast<int>(kLine) <= to; y += 2 * static_cast<int>(kLine)) {
        SCOPED_TRACE(y);
        EXPECT_FALSE(test::ink_box(*rendered, {0, static_cast<float>(y), 500, 2 * kLine}).empty());
      }
      const test::InkBox ink = test::ink_box(*rendered, {0, 0, 500, 300});
      ASSERT_FALSE(ink.empty());
      EXPECT_GE(ink.left, 19);
      EXPECT_LE(ink.right, 20 + 300 + 1);
      if (box_bottom < 300) {
        // The last line is drawn, in the box's last line (an emoji's ink stands out of its line
        // by less than the font size).
        EXPECT_LE(ink.bottom, box_bottom + 13);
        EXPECT_GE(ink.bottom, box_bottom - static_cast<int>(kLine));
      }
    }
  }
}

// A long text is aligned by what can be shown of it: a run of emoji (no letter to read either
// way) followed, a megabyte on, by Persian sits at the edge the style names, like the same run
// without the Persian. The box holds one emoji and half of the next, so the edge shows.
TEST_F(GtkLongText, IsAlignedByWhatCanBeShownOfIt) {
  const std::string run = repeated("😀", 250'000);
  for (const std::string& title : {run, run + "برنامه"}) {
    SCOPED_TRACE(title.size());
    OffscreenWindow offscreen(app_.app(), {400, 200});
    TextStyle s;
    s.size = 13;
    const float emoji = offscreen.text_system().measure("😀", s, std::nullopt).width;
    ASSERT_GT(emoji, 8.0f);
    const float width = std::round(emoji * 1.5f);
    Window& w = offscreen.window();
    w.set_root([&](Window&) {
      return div()
          .size_full()
          .overflow_hidden()
          .relative()
          .text_size(13)
          .line_height(line_height_px(19.5f))
          .text_color(black())
          .child(div().absolute().left(px(20)).top(px(20)).w(px(width)).text_align(TextAlign::Right).child(text(title)));
    });
    auto rendered = offscreen.render_pixels();
    ASSERT_TRUE(rendered.has_value()) << rendered.error().full_text();
    const test::InkBox ink = test::ink_box(*rendered, {0, 0, 400, 200});
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.right, 20 + static_cast<int>(width) - 3);
    EXPECT_LE(ink.right, 20 + static_cast<int>(width) + 1);
    EXPECT_GE(ink.left, 20 + static_cast<int>(width - emoji) - 3);
  }
}

// Text that fills no width (spaces, joiners, marks on one letter) still lays out at a bounded
// cost, on one line or cut, and measures within what can be shown.
TEST_F(GtkLongText, TextThatFillsNoWidthIsCutToo) {
  PangoTextSystem text;
  TextStyle cut = style("Inter");
  cut.ellipsis = true;
  for (const std::string& unit : {std::string(" "), std::string("\u200D"), std::string("a\u0301\u0301")}) {
    SCOPED_TRACE(unit.size());
    const std::string title = repeated(unit, 1'000'000);
    for (std::optional<float> width : {std::optional<float>(), std::optional<float>(72.0f)}) {
      const TextMetrics m = text.measure(title, style("Inter"), width);
      EXPECT_LE(m.height, PangoTextSystem::kMaxShownHeight);
      EXPECT_LE(m.width, PangoTextSystem::kMaxShownWidth);
      EXPECT_EQ(text.measure(title, cut, width).lines, 1);
    }
  }
}

// Where we break lines ourselves (an unbroken run, or a long text), they break as Pango would
// break them on its own.
TEST_F(GtkLongText, RunsBreakWherePangoWouldBreakThem) {
  PangoTextSystem text;
  struct Case {
    std::string text;
    const char* family;
    float width;
  } cases[] = {
      {repeated("A", 300), "Inter", 72},
      {repeated("Aa", 300), "Inter", 200},
      {repeated("برنامه", 300), "Vazirmatn", 72},
      {repeated("😀", 120), "Inter", 72},
      {"a short start " + repeated("Aa", 200) + " and words after it", "Inter", 120},
      // Texts long enough for their lines to be broken by us, not by Pango.
      {repeated("Aa", 1200), "Inter", 200},
      {repeated("plan the week ", 120), "Inter", 150},
      {repeated("برنامه‌ریزی هفته ", 100), "Vazirmatn", 150},
      {"first line\n" + repeated("second paragraph ", 80) + "\nlast", "Inter", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const TextStyle s = style(c.family);
    PangoLayout* layout = pango_layout_new(text.context());
    pango_layout_set_text(layout, c.text.data(), static_cast<int>(c.text.size()));
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, c.family);
    pango_font_description_set_absolute_size(d, s.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_width(layout, static_cast<int>(c.width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    const int pango_lines = pango_layout_get_line_count(layout);
    g_object_unref(layout);
    const TextMetrics m = text.measure(c.text, s, c.width);
    EXPECT_LE(m.width, c.width);
    EXPECT_NEAR(m.lines, pango_lines, 1 + pango_lines / 20);
  }
}

// A long text's lines, broken by us from one shaping of its start, are the lines Pango's own
// wrapping gives the same text at the same width: the same words on each line, no word sent
// alone to a line of its own. Words and unbroken runs, Latin, Persian and both mixed, at
// widths from a day column's to a dialog's. Each text is long enough (over a kilobyte) to be
// broken by us, and short enough for Pango to wrap it quickly.
TEST_F(GtkLongText, LongTextsWrapIntoPangosOwnLines) {
  const std::string request =
      "Sentence 2 of a long request about planning my study week with enough time to rest, "
      "to read and to meet friends. ";
  const std::string persian = "برنامه‌ریزی هفتهٔ درسی من با وقت کافی برای استراحت و دیدار دوستان. ";
  const std::string mixed = "جلسه با Sara دربارهٔ planning هفته و report ماهانه ساعت ۱۰ ";
  struct Case {
    const char* name;
    std::string text;
    const char* family;
  } cases[] = {
      {"Latin words", repeated(request, 1400), "Inter"},
      {"Persian words", repeated(persian, 1000), "Vazirmatn"},
      {"mixed words", repeated(mixed, 1000), "Vazirmatn"},
      {"Latin words in the Persian interface", repeated(request, 1400), "Vazirmatn"},
      {"unbroken Latin", repeated("Aa", 2000), "Inter"},
      {"unbroken Persian", repeated("برنامهریزیهفته", 2000), "Vazirmatn"},
      {"words around a long run", "a short start " + repeated("Aa", 700) + " " + repeated(request, 400), "Inter"},
  };
  for (const Case& c : cases) {
    for (float width : {72.0f, 151.5f, 213.0f, 347.0f, 480.0f}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
      ASSERT_GT(c.text.size(), 1024u);
      PangoTextSystem text;
      const TextStyle s = style(c.family);
      const std::vector<std::string> ours = text.wrapped_lines(c.text, s, width);
      // Pango's own wrapping of the same text, as the text system sets it up.
      const std::string isolated_text = isolate_left_to_right_runs(c.text);
      PangoLayout* layout = pango_layout_new(text.context());
      pango_layout_set_text(layout, isolated_text.data(), static_cast<int>(isolated_text.size()));
      PangoFontDescription* d = pango_font_description_new();
      pango_font_description_set_family(d, std::string(c.family) == "Inter" ? "Inter,Vazirmatn" : "Vazirmatn,Inter");
      pango_font_description_set_absolute_size(d, s.size * PANGO_SCALE);
      pango_layout_set_font_description(layout, d);
      pango_font_description_free(d);
      pango_layout_set_width(layout, static_cast<int>(std::lround(width * PANGO_SCALE)));
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      std::vector<std::string> pangos;
      const std::string_view laid(pango_layout_get_text(layout));
      for (GSList* l = pango_layout_get_lines_readonly(layout); l != nullptr && pangos.size() < ours.size(); l = l->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(l->data);
        std::string piece(laid.substr(static_cast<size_t>(line->start_index), static_cast<size_t>(line->length)));
        for (const char* mark : {"\u2066", "\u2067", "\u2068", "\u2069"}) {
          for (size_t at = piece.find(mark); at != std::string::npos; at = piece.find(mark)) piece.erase(at, 3);
        }
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();
        pangos.push_back(std::move(piece));
      }
      g_object_unref(layout);
      // The last line shown holds the start of the next and ends in "…": it is left out.
      ASSERT_GT(ours.size(), 8u);
      for (size_t k = 0; k + 1 < ours.size(); ++k) {
        ASSERT_EQ(ours[k], pangos.at(k)) << "line " << k;
      }
    }
  }
}

// A word broken between two lines keeps the forms its letters take inside it: where the letters
// on either side of the break join, the next line starts with a joiner (after the mark of the
// paragraph it continues) standing for the letter before the break, also when that letter
// carries marks (diacritics, which letters join through). After a letter that joins nothing
// after it there is none.
TEST_F(GtkLongText, AWordBrokenBetweenLinesKeepsItsJoinedForms) {
  PangoTextSystem text;
  // Shapes in the embedded Persian face, as the text system does.
  struct Shaper final : LineShaper {
    explicit Shaper(PangoContext* c) : context(c) {}
    PangoLayout* plain_layout(const std::string& shaped) const override {
      PangoLayout* layout = pango_layout_new(context);
      pango_layout_set_text(layout, shaped.data(), static_cast<int>(shaped.size()));
      PangoFontDescription* d = pango_font_description_from_string("Vazirmatn 13px");
      pango_layout_set_font_description(layout, d);
      pango_font_description_free(d);
      return layout;
    }
    float line_width(const std::string& drawn) const override {
      PangoLayout* layout = plain_layout(drawn);
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      g_object_unref(layout);
      return static_cast<float>(logical.width) / PANGO_SCALE;
    }
    float near() const override { return 20; }
    float hyphen() const override { return 4; }
    bool right_to_left() const override { return true; }
    PangoContext* context;
  } shaper(text.context());
  const std::string joiner = "\u200D";
  const struct {
    const char* letter;
    bool joins;
  } cases[] = {{"\u0628", true}, {"\u0628\u064E", true}, {"\u0633\u0651\u064F", true}, {"\u0631\u064E", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    const std::string word = repeated(c.letter, 3 * 120);
    const BrokenLines broken = break_lines(word, shaper, 90, LineStart{}, 3, word.size(), word.size());
    ASSERT_EQ(broken.lines.size(), 3u);
    for (size_t k = 1; k < 3; ++k) {
      EXPECT_EQ(broken.lines[k].starts_with("\u200F" + joiner), c.joins) << "line " << k;
    }
  }
}

// A long text shown whole is broken only as far as the lines in sight: measured first from the
// lines of a window and an estimate for the rest, then broken on as the view scrolls down. The
// lines it draws, at the top, scrolled a few pages at a time and at its end, are the lines the
// whole text is broken into at once; once broken to its end it measures exactly.
TEST_F(GtkLongText, ATextShownWholeIsBrokenAsFarAsItIsSeen) {
  const std::string request =
      "Sentence 2 of a long request about planning my study week with enough time to rest, "
      "to read and to meet friends. ";
  const std::string persian = "برنامه‌ریزی هفتهٔ درسی من با وقت کافی برای استراحت و دیدار دوستان. ";
  struct Case {
    const char* name;
    std::string text;
    const char* family;
  } cases[] = {
      {"Latin words", repeated(request, 20000) + "The very end.", "Inter"},
      {"Persian words", repeated(persian, 24000) + " پایان.", "Vazirmatn"},
      {"mixed words", repeated("جلسه با Sara دربارهٔ planning / review هفته و report ماهانه ساعت ۱۰ ", 24000), "Vazirmatn"},
      {"paragraphs", repeated(request + "\n" + persian + "\n", 24000), "Vazirmatn"},
      {"unbroken Latin", repeated("Aa", 20000), "Inter"},
      {"unbroken Persian", repeated("برنامهریزیهفته", 24000), "Vazirmatn"},
  };
  constexpr size_t kSight = 40;  // lines in sight
  for (const Case& c : cases) {
    for (float width : {151.5f, 213.0f}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
      ASSERT_GT(c.text.size(), PangoTextSystem::kBrokenAtOnce);
      TextStyle s = style(c.family);
      s.whole = true;
      const std::vector<std::string> all = PangoTextSystem().wrapped_lines(c.text, s, width);
      ASSERT_GT(all.size(), 2 * PangoTextSystem::kLinesFar);
      auto expect_lines = [&](const std::vector<std::string>& shown, size_t first) {
        ASSERT_EQ(shown.size(), kSight);
        for (size_t k = 0; k < kSight; ++k) ASSERT_EQ(shown[k], all.at(first + k)) << "line " << first + k;
      };
      {
        PangoTextSystem text;
        const auto estimated = static_cast<size_t>(text.measure(c.text, s, width).lines);
        EXPECT_NEAR(static_cast<double>(estimated), static_cast<double>(all.size()), 0.1 * static_cast<double>(all.size()));
        // Scrolled down a few pages at a time, then to its end.
        size_t first = 0;
        for (; first + kSight < all.size(); first += PangoTextSystem::kLinesFar - kSight) {
          expect_lines(text.whole_lines_in_sight(c.text, s, width, first, first + kSight, estimated), first);
        }
        expect_lines(text.whole_lines_in_sight(c.text, s, width, all.size() - kSight, all.size(), all.size()),
                     all.size() - kSight);
        EXPECT_EQ(static_cast<size_t>(text.measure(c.text, s, width).lines), all.size());
      }
      // Sent straight to its end, the box's last line shows the end of the text, and every line
      // in sight shows some of it.
      PangoTextSystem text;
      const auto estimated = static_cast<size_t>(text.measure(c.text, s, width).lines);
      const std::vector<std::string> end = text.whole_lines_in_sight(c.text, s, width, estimated - kSight, estimated, estimated);
      ASSERT_EQ(end.size(), kSight);
      EXPECT_FALSE(end.back().empty());
      EXPECT_TRUE(c.text.ends_with(end.back())) << end.back();
      for (const std::string& line : end) EXPECT_FALSE(line.empty());
      // A paragraph broken from its start is broken as it is in the whole text.
      if (std::string(c.name) == "paragraphs") expect_lines(end, all.size() - kSight);
    }
  }
}

// At a width new to it, a long text shown whole measured from its lines at the width it had
// breaks only the lines that come into sight and a few on either side: not its first window of
// lines, nor half a far line before those in sight. Scrolled back from there, lines are broken
// half a far line ahead of the view, so that scrolling on back breaks none for a while. The lines
// drawn follow each other in the text.
TEST_F(GtkLongText, AWidthNewToALongTextBreaksWhatComesIntoSight) {
  // Sentences that differ, so that lines broken from anywhere fall into the whole text's lines.
  std::string text;
  const char* words[] = {"morning", "focus", "block", "rest", "read", "chapter", "walk", "review"};
  for (int i = 0; text.size() < 120000; ++i) {
    text +=
        "Step " + std::to_string(i) + ": plan the " + words[i % 8] + " and " + words[(i * 3 + 1) % 8] + ". ";
  }
  TextStyle s = style("Inter");
  s.whole = true;
  constexpr size_t kSight = 40;
  const size_t all = PangoTextSystem().wrapped_lines(text, s, 560).size();
  // Lines in sight are consecutive lines of the text, each broken where it fits.
  auto expect_consecutive = [&](const std::vector<std::string>& shown) {
    ASSERT_EQ(shown.size(), kSight);
    std::string joined;
    for (const std::string& line : shown) {
      EXPECT_FALSE(line.empty());
      EXPECT_LE(PangoTextSystem().measure(line, style("Inter"), std::nullopt).width, 560.5f) << line;
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_NE(text.find(joined), std::string::npos) << joined;
  };
  PangoTextSystem system;
  ASSERT_GT(system.measure(text, s, 600).lines, 1000);
  system.end_frame();
  const auto estimated = static_cast<size_t>(system.measure(text, s, 560).lines);
  EXPECT_NEAR(static_cast<double>(estimated), static_cast<double>(all), 0.05 * static_cast<double>(all));
  const size_t middle = estimated / 2;
  size_t broken = system.whole_lines_broken();
  expect_consecutive(system.whole_lines_in_sight(text, s, 560, middle, middle + kSight, estimated));
  EXPECT_LE(system.whole_lines_broken() - broken, kSight + 2 * WholeLines::kLinesAhead + 2);
  // Scrolled back a little at a time.
  broken = system.whole_lines_broken();
  expect_consecutive(system.whole_lines_in_sight(text, s, 560, middle - 20, middle - 20 + kSight, estimated));
  EXPECT_LE(system.whole_lines_broken() - broken,
            PangoTextSystem::kLinesFar / 2 + kSight + WholeLines::kLinesAhead + 2);
  broken = system.whole_lines_broken();
  for (size_t back = 40; back <= 100; back += 20) {
    expect_consecutive(
        system.whole_lines_in_sight(text, s, 560, middle - back, middle - back + kSight, estimated));
  }
  EXPECT_EQ(system.whole_lines_broken(), broken);
}

// Jumped into the middle of a long paragraph (a scrollbar dragged), then scrolled back up a few
// lines at a time past where the lines jumped to begin, at a width measured from its start and
// at one new to it: every line keeps its place from one view to the next (the lines above meet
// those below without a hop), and the lines in sight follow each other in the text.
TEST_F(GtkLongText, LinesScrolledBackToMeetTheLinesJumpedTo) {
  const char* words[] = {"morning", "focus", "block", "rest", "read", "chapter", "walk", "review"};
  const char* persian[] = {"صبح", "تمرکز", "بلوک", "استراحت", "خواندن", "فصل", "پیاده‌روی", "مرور"};
  struct Case {
    const char* name;
    const char* family;
    bool persian;
    bool new_width;
  } cases[] = {{"English", "Inter", false, false},
               {"English at a new width", "Inter", false, true},
               {"Persian", "Vazirmatn", true, false},
               {"Persian at a new width", "Vazirmatn", true, true}};
  constexpr size_t kSight = 40;
  constexpr size_t kStep = 5;  // lines a wheel notch of 96 px moves at 19.5 px a line
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int i = 0; text.size() < 300000; ++i) {
      const char* const* w = c.persian ? persian : words;
      text += (c.persian ? "گام " : "Step ") + std::to_string(i) + (c.persian ? ": برنامهٔ " : ": plan the ") +
              w[i % 8] + (c.persian ? " و " : " and ") + w[(i * 3 + 1) % 8] + ". ";
    }
    TextStyle s = style(c.family);
    s.whole = true;
    PangoTextSystem system;
    if (c.new_width) {
      ASSERT_GT(system.measure(text, s, 600).lines, 1000);
      system.end_frame();
    }
    std::string plain = text;
    std::erase(plain, ' ');
    const auto box = static_cast<size_t>(system.measure(text, s, 560).lines);
    const size_t middle = box / 2;
    std::vector<std::string> before = system.whole_lines_in_sight(text, s, 560, middle, middle + kSight, box);
    for (size_t top = middle - kStep; top + 30 * kStep >= middle; top -= kStep) {
      SCOPED_TRACE("view from line " + std::to_string(top));
      const std::vector<std::string> shown =
          system.whole_lines_in_sight(text, s, 560, top, top + kSight, box);
      ASSERT_EQ(shown.size(), kSight);
      // What was in sight before is where it was: kStep lines further down.
      for (size_t k = kStep; k < kSight; ++k) {
        ASSERT_EQ(shown[k], before[k - kStep]) << "line " << top + k;
      }
      std::string joined;
      for (const std::string& line : shown) {
        ASSERT_FALSE(line.empty());
        joined += shown_characters(line);
      }
      std::erase(joined, ' ');
      EXPECT_NE(plain.find(joined), std::string::npos) << joined;
      before = shown;
      system.end_frame();
    }
    // Scrolled on back to the text's start, where the lines from its start take the ones met in:
    // the lines in sight still follow each other, and the first is the text's first.
    std::vector<std::string> shown;
    for (size_t top = middle - 30 * kStep;; top -= std::min(top, kStep)) {
      shown = system.whole_lines_in_sight(text, s, 560, top, top + kSight, box);
      std::string joined;
      for (const std::string& line : shown) joined += shown_characters(line);
      std::erase(joined, ' ');
      ASSERT_NE(plain.find(joined), std::string::npos) << "view from line " << top << ": " << joined;
      system.end_frame();
      if (top == 0) break;
    }
    EXPECT_TRUE(text.starts_with(shown.front())) << shown.front();
  }
}

// Texts shown whole keep their broken lines while frames use them, however many they are: a
// conversation of seventy answers of two kilobytes, each measured and drawn every frame, is
// broken once; scrolled so that five are in sight for a while, and then measured again whole
// (a frame that builds the conversation anew), none is broken again.
TEST_F(GtkLongText, SeventyTextsShownWholeAreBrokenOnce) {
  PangoTextSystem text;
  TextStyle s = style("Inter");
  s.whole = true;
  std::vector<std::string> answers;
  for (int i = 0; i < 70; ++i) answers.push_back("Answer " + std::to_string(i) + ": " + repeated("plan the week ", 2100));
  ASSERT_GT(answers.front().size(), 2000u);
  auto frame = [&](size_t in_sight) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    for (size_t i = 0; i < answers.size(); ++i) {
      const TextMetrics m = text.measure(answers[i], s, 300.0f);
      if (i < in_sight) text.paint_text(snapshot, answers[i], s, {0, 0, 300, m.height}, {0, 0, 300, 600});
    }
    if (GskRenderNode* node = gtk_snapshot_free_to_node(snapshot)) gsk_render_node_unref(node);
    text.end_frame();
  };
  frame(answers.size());
  const size_t broken = text.whole_lines_broken();
  ASSERT_GT(broken, 70u);
  frame(answers.size());
  EXPECT_EQ(text.whole_lines_broken(), broken);
  for (int f = 0; f < 5; ++f) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    for (size_t i = 0; i < 5; ++i) text.paint_text(snapshot, answers[i], s, {0, 0, 300, 600}, {0, 0, 300, 600});
    if (GskRenderNode* node = gtk_snapshot_free_to_node(snapshot)) gsk_render_node_unref(node);
    text.end_frame();
  }
  frame(answers.size());
  EXPECT_EQ(text.whole_lines_broken(), broken);
}

// A text in a view that scrolls, shown whole, keeps every line however tall: scrolled to its end
// the view shows its last line. The same text where it is not shown whole keeps about a window
// of lines, the last cut with "…".
TEST_F(GtkLongText, ATallTextShownWholeScrollsToItsLastLine) {
  std::string answer;
  for (int i = 1; i <= 150; ++i) answer += "Sentence " + std::to_string(i) + " of a long answer, with words to wrap. ";
  answer += "The very end.";
  OffscreenWindow offscreen(app_.app(), {400, 300});
  Window& w = offscreen.window();
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "shown whole" : "cut");
    w.set_root([&](Window&) {
      Element t = text(answer);
      if (whole) t = std::move(t).shown_whole();
      return div().id("root").size_full().bg(white()).font_family("Inter").text_size(13).line_height(line_height_px(20))
          .text_color(black()).child(div().id("answer-scroll").size_full().overflow_y_scroll().child(
              div().id("answer").w_full().child(std::move(t))));
    });
    w.draw();
    const Bounds box = *w.bounds_of("answer");
    TextStyle s = style("Inter");
    s.line_height = line_height_px(20);
    s.whole = whole;
    const std::vector<std::string> lines = offscreen.text_system().wrapped_lines(answer, s, box.width);
    if (!whole) {
      EXPECT_LE(box.height, PangoTextSystem::kMaxShownHeight + 20);
      EXPECT_LE(lines.size() * 20, PangoTextSystem::kMaxShownHeight + 20);
      continue;
    }
    ASSERT_GT(lines.size(), 100u);
    EXPECT_TRUE(lines.back().ends_with("The very end.")) << lines.back();
    EXPECT_FLOAT_EQ(box.height, static_cast<float>(lines.size()) * 20);
    // Scrolled to its end, the last line is drawn at the bottom of the view.
    w.scroll({200, 150}, 0, 1e7f);
    auto rendered = offscreen.render_pixels();
    ASSERT_TRUE(rendered.has_value()) << rendered.error().full_text();
    EXPECT_TRUE(test::save_pixels(*rendered, "tall_text_scrolled_to_its_end.png"));
    EXPECT_FLOAT_EQ(w.bounds_of("answer")->bottom(), 300);
    int dark = 0;
    for (int y = 280; y < 300; ++y) {
      for (int x = 0; x < 400; ++x) dark += rendered->at(x, y).r < 128 ? 1 : 0;
    }
    EXPECT_GT(dark, 50);
  }
}

// What a memo for a text shown whole is built from: the text, by its address (tests keep it).
struct ShownText {
  const std::string* text = nullptr;
  bool operator==(const ShownText&) const = default;
};

Element shown_text(const ShownText& k) { return div().w_full().shown_whole().child(text(*k.text)); }

// Two texts shown whole of the same length whose first 68 KB are the same draw their own last
// lines: each is known by all of its letters, not by its start.
TEST_F(GtkLongText, TextsShownWholeAreKnownByAllOfTheirLetters) {
  const std::string common = repeated("plan the week before lunch ", 68 * 1024);
  for (const char* family : {"Inter", "Vazirmatn"}) {
    SCOPED_TRACE(family);
    PangoTextSystem text;
    TextStyle s = style(family);
    s.whole = true;
    for (const char* word : {"apple", "mango", "peach"}) {
      const std::string answer = common + repeated(std::string(" ") + word, 600) + " end";
      ASSERT_EQ(answer.size(), common.size() + 604);
      const auto n = static_cast<size_t>(text.measure(answer, s, 400).lines);
      const std::vector<std::string> end = text.whole_lines_in_sight(answer, s, 400, n - 3, n, n);
      ASSERT_EQ(end.size(), 3u);
      EXPECT_TRUE(end.back().ends_with(std::string(word) + " end")) << end.back();
      EXPECT_NE(end.front().find(word), std::string::npos) << end.front();
    }
  }
}

// Texts shown whole whose digests are the same (made to collide here; a 64-bit hash's can be
// built) are still told apart by their letters: each measures and draws its own lines, at
// widths measured once or again, from a copy or from a shared buffer. A shared buffer is hashed
// once, however often it is measured and drawn.
size_t colliding_digest(std::string_view) {
  ++colliding_digests;
  return 42;
}

TEST_F(GtkLongText, TextsShownWholeWithCollidingDigestsDrawTheirOwnLines) {
  struct Digest {
    Digest() { PangoTextSystem::set_text_digest(&colliding_digest); }
    ~Digest() { PangoTextSystem::set_text_digest(nullptr); }
  } colliding;
  const std::string common = repeated("plan the week before lunch ", 4 * 1024);
  struct Case {
    const char* name;
    size_t tail;  // characters after the common start
  } cases[] = {{"short", 300}, {"past a first window", 40 * 1024}};
  for (const Case& c : cases) {
    for (bool shared : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (shared ? " shared" : " copied"));
      PangoTextSystem text;
      TextStyle s = style("Inter");
      s.whole = true;
      std::vector<std::shared_ptr<const std::string>> answers;
      for (const char* word : {"apple", "mango"}) {
        answers.push_back(
            std::make_shared<const std::string>(common + repeated(std::string(" ") + word, c.tail) + " end"));
      }
      ASSERT_EQ(answers[0]->size(), answers[1]->size());
      colliding_digests = 0;
      for (int round = 0; round < 3; ++round) {
        for (float width : {400.0f, 311.0f}) {
          for (size_t k = 0; k < answers.size(); ++k) {
            SCOPED_TRACE("answer " + std::to_string(k) + " at " + std::to_string(width) + " in round " +
                         std::to_string(round));
            const std::string& answer = *answers[k];
            if (shared) text.share_text(answers[k]);
            const auto n = static_cast<size_t>(text.measure(answer, s, width).lines);
            // Its last lines are its own: the other's tail ends in another word.
            const std::vector<std::string> end = text.whole_lines_in_sight(answer, s, width, n - 2, n, n);
            ASSERT_EQ(end.size(), 2u);
            ASSERT_FALSE(end.back().empty());
            EXPECT_TRUE(answer.ends_with(end.back())) << end.back();
            EXPECT_NE(answer.find(end.front()), std::string::npos) << end.front();
          }
          text.end_frame();
        }
      }
      if (shared) {
        EXPECT_EQ(colliding_digests, answers.size());
      }
    }
  }
}

// Two long texts not shown whole that share their length and their first kilobyte, and whose
// digests collide, each draw their own lines: narrow letters after the common start in one,
// wide ones in the other.
TEST_F(GtkLongText, CutTextsWithCollidingDigestsDrawTheirOwnLines) {
  struct Digest {
    Digest() { PangoTextSystem::set_text_digest(&colliding_digest); }
    ~Digest() { PangoTextSystem::set_text_digest(nullptr); }
  } colliding;
  const std::string common = repeated("plan the week before lunch ", 2 * 1024);
  const std::string narrow = common + repeated(" i", 4 * 1024);
  const std::string wide = common + repeated(" W", 4 * 1024);
  ASSERT_EQ(narrow.size(), wide.size());
  TextStyle s = style("Inter");
  s.wrap = true;
  const Bounds box{0, 0, 300, 4000};
  colliding_digests = 0;
  PangoTextSystem text;
  const std::vector<Bounds> narrow_lines = text.drawn_lines(narrow, s, box, box);
  const std::vector<Bounds> wide_lines = text.drawn_lines(wide, s, box, box);
  PangoTextSystem fresh;
  EXPECT_EQ(wide_lines, fresh.drawn_lines(wide, s, box, box));
  EXPECT_NE(narrow_lines, wide_lines);
  EXPECT_GT(colliding_digests, 0u);
}

// A text shown whole reads in the direction of its first strong letter wherever that is: 70 KB
// of numbers ending in a Persian word read right to left (the numbers on a line in the other
// order), ending in an English one left to right; not shown whole, both read as what can be
// shown of them does.
TEST_F(GtkLongText, ATextShownWholeReadsAsItsFirstStrongLetterWhereverItIs) {
  const std::string numbers = repeated("12 345 6789 ", 70 * 1024);
  auto first_line = [&](const std::string& t, bool whole) {
    OffscreenWindow offscreen(app_.app(), {400, 100});
    offscreen.window().set_root([&](Window&) {
      Element shown = text(t);
      if (whole) shown = std::move(shown).shown_whole();
      return div().size_full().bg(white()).font_family("Inter").text_size(13).line_height(line_height_px(20))
          .text_color(black()).child(div().absolute().left(px(20)).top(px(20)).w(px(300)).child(std::move(shown)));
    });
    auto rendered = offscreen.render_pixels();
    EXPECT_TRUE(rendered.has_value());
    std::vector<int> row;
    for (int y = 20; y < 40; ++y) {
      for (int x = 0; x < 400; ++x) row.push_back(rendered->at(x, y).r);
    }
    return row;
  };
  const std::string persian = numbers + " برنامه";
  const std::string english = numbers + " planning";
  EXPECT_NE(first_line(persian, true), first_line(english, true));
  EXPECT_EQ(first_line(english, true), first_line(numbers, true));
  EXPECT_EQ(first_line(persian, false), first_line(english, false));
}

// A text over 16 KB shown whole is measured first from an estimate of its lines; where its lines
// run on past it, the text is still drawn to its last word once it is scrolled to its end: the
// lines then known make it as tall as they are, also where it is kept from the last frame. The
// lengths of answers that lost their last words; each starts with narrow letters, so that the
// estimate from its start falls short, or is plain words.
TEST_F(GtkLongText, ATextShownWholeIsDrawnToItsLastWord) {
  const std::string plain = "early evening week focus morning plan the review ";
  const std::string narrow = "ill lit tilt fill ";
  struct Case {
    size_t characters;
    bool narrow_start;
  } cases[] = {{20'005, true}, {30'007, true}, {35'007, false}, {40'011, true}};
  for (const Case& c : cases) {
    for (Size viewport : {Size{1240, 800}, Size{960, 640}}) {
      SCOPED_TRACE(std::to_string(c.characters) + (c.narrow_start ? " narrow start" : " plain") + " in " +
                   std::to_string(static_cast<int>(viewport.width)));
      std::string answer = c.narrow_start ? repeated(narrow, 6000) : std::string();
      answer += repeated(plain, c.characters - answer.size() - 6);
      answer += " ZZEND";
      ASSERT_EQ(answer.size(), c.characters);
      OffscreenWindow offscreen(app_.app(), viewport);
      Window& w = offscreen.window();
      w.set_root([&](Window&) {
        return div().id("root").size_full().bg(white()).font_family("Inter").text_size(13)
            .line_height(line_height_px(20)).text_color(black())
            .child(div().id("answer-scroll").size_full().overflow_y_scroll()
                       .child(memo("answer", ShownText{&answer}, &shown_text)));
      });
      ASSERT_TRUE(offscreen.render_pixels().has_value());
      const float first_height = w.bounds_of("answer")->height;
      // Scrolled to the end until the box stays as it is.
      std::optional<Pixels> picture;
      for (int round = 0; round < 4; ++round) {
        const float before = w.bounds_of("answer")->height;
        w.scroll({viewport.width / 2, viewport.height / 2}, 0, 1e7f);
        auto rendered = offscreen.render_pixels();
        ASSERT_TRUE(rendered.has_value()) << rendered.error().full_text();
        picture = std::move(*rendered);
        if (w.bounds_of("answer")->height == before) break;
      }
      const Bounds box = *w.bounds_of("answer");
      const TextStyle s = *w.text_style_of("answer");
      ASSERT_TRUE(s.whole);
      const std::vector<std::string> all = PangoTextSystem().wrapped_lines(answer, s, box.width);
      ASSERT_TRUE(all.back().ends_with("ZZEND")) << all.back();
      if (c.narrow_start) {
        EXPECT_LT(first_height, static_cast<float>(all.size()) * 20);
      }
      EXPECT_FLOAT_EQ(box.height, static_cast<float>(all.size()) * 20);
      EXPECT_FLOAT_EQ(box.bottom(), viewport.height);
      // The lines drawn at the box's end are the text's last lines.
      const size_t n = static_cast<size_t>(std::lround(box.height / 20));
      const std::vector<std::string> end = offscreen.text_system().whole_lines_in_sight(answer, s, box.width, n - 3, n, n);
      ASSERT_EQ(end.size(), 3u);
      for (size_t k = 0; k < 3; ++k) EXPECT_EQ(end[k], all.at(all.size() - 3 + k));
      // And the last one is drawn at the bottom of the view.
      const test::InkBox ink = test::ink_box(*picture, {0, viewport.height - 20, viewport.width, 20});
      EXPECT_FALSE(ink.empty());
    }
  }
}

// Made narrower beside a long answer in paragraphs, each shown whole, the window breaks only the
// paragraphs that come into sight at the new width, long ones (broken by us) and short ones
// (laid out by Pango) alike; the others keep a height from their lines at the old width until
// they come into sight, and then are as tall as their lines.
TEST_F(GtkLongText, AResizeBreaksOnlyWhatComesIntoSight) {
  std::vector<std::string> paragraphs;
  for (int i = 0; i < 80; ++i) {
    paragraphs.push_back("Paragraph " + std::to_string(i) + ": " +
                         repeated("plan the morning focus block and rest ", i % 2 == 0 ? 1500 : 400));
  }
  ASSERT_GT(paragraphs[0].size(), 1024u);
  ASSERT_LT(paragraphs[1].size(), 1024u);
  OffscreenWindow offscreen(app_.app(), {900, 600});
  Window& w = offscreen.window();
  w.set_root([&](Window&) {
    Element column = div().id("column").flex_col().w_full();
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      column = std::move(column).child(memo("p" + std::to_string(i), ShownText{&paragraphs[i]}, &shown_text));
    }
    return div().id("root").size_full().bg(white()).font_family("Inter").text_size(13)
        .line_height(line_height_px(20)).text_color(black())
        .child(div().id("scroll").size_full().overflow_y_scroll().child(std::move(column)));
  });
  PangoTextSystem& text = offscreen.text_system();
  ASSERT_TRUE(offscreen.render_pixels().has_value());
  // Each paragraph's lines and whether it is in sight.
  auto lines_of = [&](size_t i) {
    const Bounds box = *w.bounds_of("p" + std::to_string(i));
    return PangoTextSystem().wrapped_lines(paragraphs[i], *w.text_style_of("p" + std::to_string(i)), box.width).size();
  };
  auto in_sight = [&](size_t i) {
    const Bounds box = *w.bounds_of("p" + std::to_string(i));
    return box.bottom() > 0 && box.y < w.viewport().height;
  };
  auto expect_exact_in_sight = [&] {
    size_t shown = 0;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      if (!in_sight(i)) continue;
      ++shown;
      EXPECT_FLOAT_EQ(w.bounds_of("p" + std::to_string(i))->height, static_cast<float>(lines_of(i)) * 20) << i;
    }
    return shown;
  };
  size_t all_lines = 0;
  for (size_t i = 0; i < paragraphs.size(); i += 2) all_lines += lines_of(i);
  expect_exact_in_sight();

  for (float width : {820.0f, 700.0f}) {
    SCOPED_TRACE(width);
    const size_t broken_before = text.whole_lines_broken();
    const size_t made_before = text.layouts_made();
    w.resize({width, 600});
    ASSERT_TRUE(offscreen.render_pixels().has_value());
    const size_t broken = text.whole_lines_broken() - broken_before;
    const size_t made = text.layouts_made() - made_before;
    const size_t shown = expect_exact_in_sight();
    ASSERT_GT(shown, 0u);
    size_t longest = 0;
    for (size_t i = 0; i < paragraphs.size(); i += 2) longest = std::max(longest, lines_of(i));
    // The lines of the long paragraphs in sight, and of one more on either side at most; a
    // layout or two (measured, painted) of the short ones.
    EXPECT_GT(broken, 0u);
    EXPECT_LE(broken, (shown + 2) * longest);
    EXPECT_LT(4 * (shown + 2) * longest, all_lines);
    EXPECT_LE(made, 2 * (shown + 2));
    EXPECT_LT(2 * 2 * (shown + 2), paragraphs.size() / 2);
  }
  // Scrolled to the end, what comes into sight is broken and as tall as its lines.
  const size_t before = text.whole_lines_broken();
  w.scroll({350, 300}, 0, 1e7f);
  ASSERT_TRUE(offscreen.render_pixels().has_value());
  EXPECT_GT(text.whole_lines_broken(), before);
  EXPECT_TRUE(in_sight(paragraphs.size() - 1));
  expect_exact_in_sight();
}

}  // namespace
}  // namespace velto::ui::gtk
