// The Pango text system: embedded families and weights, fallback fonts, measuring, wrapping,
// ellipsis, right-to-left shaping and painting.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "gtk_fixture.hpp"
#include "ui/framework/gtk/embedded_files.hpp"
#include "ui/framework/gtk/fonts.hpp"
#include "ui/framework/gtk/text_system.hpp"

namespace velto::ui::gtk {
namespace {

class GtkText : public ::testing::Test {
 protected:
  void SetUp() override { test::gtk_ready(); }

  TextStyle style(std::string family = "Inter", float size = 16, int weight = 400) {
    TextStyle s;
    s.family = std::move(family);
    s.size = size;
    s.weight = weight;
    s.line_height = line_height_px(size * 1.5f);
    return s;
  }

  // The family and weight Pango picked for each run of a one-line layout.
  std::vector<std::pair<std::string, int>> fonts_used(std::string_view text, const TextStyle& s) {
    PangoLayout* layout = pango_layout_new(text_.context());
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, s.family.c_str());
    pango_font_description_set_absolute_size(d, s.size * PANGO_SCALE);
    pango_font_description_set_weight(d, static_cast<PangoWeight>(s.weight));
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    std::vector<std::pair<std::string, int>> out;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
      PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
      if (run == nullptr) continue;
      PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
      out.emplace_back(pango_font_description_get_family(used), pango_font_description_get_weight(used));
      for (int i = 0; i < run->glyphs->num_glyphs; ++i)
        EXPECT_EQ(run->glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG, 0u) << "missing glyph in " << text;
      pango_font_description_free(used);
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
    g_object_unref(layout);
    return out;
  }

  PangoTextSystem text_;
};

TEST_F(GtkText, EmbeddedFilesHoldTheFontsAndImages) {
  std::vector<std::string_view> fonts = embedded_paths_with_prefix("fonts/");
  EXPECT_EQ(fonts.size(), 8u);
  for (const FontData& f : embedded_interface_fonts()) {
    EXPECT_GT(f.bytes.size(), 100'000u) << f.name;
    // TrueType files start with the version 1.0 tag.
    ASSERT_GE(f.bytes.size(), 4u);
    EXPECT_EQ(static_cast<int>(f.bytes[1]), 1) << f.name;
  }
  EXPECT_TRUE(embedded_file("velto.svg").has_value());
  EXPECT_TRUE(embedded_file("quoli-owl.svg").has_value());
  EXPECT_FALSE(embedded_file("Velto.svg").has_value());
  EXPECT_FALSE(embedded_file("fonts/Inter-LICENSE.txt").has_value());
  EXPECT_TRUE(embedded_paths_with_prefix("nothing-here").empty());
}

TEST_F(GtkText, FamiliesAndWeightsResolveToTheEmbeddedFaces) {
  struct Case {
    std::string family;
    int weight;
    int expected;
  };
  // 800 has no face of its own: the heaviest file, Bold, serves it.
  for (const Case& c : std::vector<Case>{{"Inter", 400, 400},
                                         {"Inter", 500, 500},
                                         {"Inter", 600, 600},
                                         {"Inter", 700, 700},
                                         {"Inter", 800, 700},
                                         {"Vazirmatn", 400, 400},
                                         {"Vazirmatn", 600, 600},
                                         {"Vazirmatn", 800, 700}}) {
    std::string sample = c.family == "Inter" ? "Weekly plan" : "برنامه هفتگی";
    auto used = fonts_used(sample, style(c.family, 14, c.weight));
    ASSERT_FALSE(used.empty());
    EXPECT_EQ(used.front().first, c.family) << c.weight;
    EXPECT_EQ(used.front().second, c.expected) << c.family << " " << c.weight;
  }
  // 800 measures like 700 and unlike 400.
  TextStyle bold = style("Inter", 20, 700), heavy = style("Inter", 20, 800),
            regular = style("Inter", 20, 400);
  EXPECT_FLOAT_EQ(text_.measure("Velto planner", heavy, std::nullopt).width,
                  text_.measure("Velto planner", bold, std::nullopt).width);
  EXPECT_NE(text_.measure("Velto planner", regular, std::nullopt).width,
            text_.measure("Velto planner", bold, std::nullopt).width);
}

TEST_F(GtkText, SymbolsAndEmojiFallBackToSystemFonts) {
  std::set<std::string> families;
  for (auto& [family, weight] : fonts_used("Done ✓ ★ → 😀 🎉", style())) families.insert(family);
  EXPECT_TRUE(families.count("Inter"));
  EXPECT_TRUE(families.count("Noto Color Emoji"));
  // Persian digits and the Arabic-script letters shape in Vazirmatn without missing glyphs.
  for (auto& [family, weight] : fonts_used("۱۲ تا ۱۸ آذر ۱۴۰۵", style("Vazirmatn")))
    EXPECT_EQ(family, "Vazirmatn");
}

TEST_F(GtkText, MeasuresFractionalSizesWrapsAndCuts) {
  const std::string sentence = "Plan the week ahead with calm focus and clear goals";
  float w13 = text_.measure(sentence, style("Inter", 13), std::nullopt).width;
  float w135 = text_.measure(sentence, style("Inter", 13.5f), std::nullopt).width;
  float w14 = text_.measure(sentence, style("Inter", 14), std::nullopt).width;
  EXPECT_LT(w13, w135);
  EXPECT_LT(w135, w14);

  TextStyle s = style("Inter", 16);
  TextMetrics one = text_.measure(sentence, s, std::nullopt);
  EXPECT_EQ(one.lines, 1);
  EXPECT_FLOAT_EQ(one.height, 24);

  TextMetrics wrapped = text_.measure(sentence, s, 120.0f);
  EXPECT_GT(wrapped.lines, 2);
  EXPECT_LE(wrapped.width, 120.0f);
  EXPECT_FLOAT_EQ(wrapped.height, 24.0f * static_cast<float>(wrapped.lines));

  TextStyle cut = s;
  cut.ellipsis = true;
  cut.wrap = false;
  TextMetrics cut_m = text_.measure(sentence, cut, 120.0f);
  EXPECT_EQ(cut_m.lines, 1);
  EXPECT_LE(cut_m.width, 120.0f);

  TextStyle nowrap = s;
  nowrap.wrap = false;
  EXPECT_EQ(text_.measure(sentence, nowrap, 120.0f).lines, 1);
  EXPECT_FLOAT_EQ(text_.measure(sentence, nowrap, 120.0f).width, one.width);

  // The minimum content width is the widest word.
  EXPECT_FLOAT_EQ(text_.min_content_width("a extraordinarily b", s),
                  text_.measure("extraordinarily", s, std::nullopt).width);
  EXPECT_FLOAT_EQ(text_.measure("", s, std::nullopt).height, 24);
}

// Words are measured once for every text that holds them, in the style they are shown in.
TEST_F(GtkText, NarrowestWidthIsTheWidestWordInTheTextsOwnStyle) {
  TextStyle s = style("Inter", 16);
  s.wrap = true;
  TextStyle bold = style("Inter", 20, 700);
  bold.wrap = true;
  TextStyle centred = s;
  centred.align = TextAlign::Center;
  const float word = text_.measure("extraordinarily", s, std::nullopt).width;
  const float bold_word = text_.measure("extraordinarily", bold, std::nullopt).width;
  const float persian_word =
      text_.measure("برنامه‌ریزی", style("Vazirmatn", 16), std::nullopt).width;
  ASSERT_GT(bold_word, word);
  TextStyle persian = style("Vazirmatn", 16);
  persian.wrap = true;
  struct Case {
    const char* text;
    const TextStyle* style;
    float narrowest;
  } cases[] = {
      {"extraordinarily", &s, word},
      {"a extraordinarily b", &s, word},
      {"extraordinarily a", &bold, bold_word},
      {"b extraordinarily", &s, word},
      {"extraordinarily ", &s, word},
      {"c extraordinarily", &centred, word},
      {"برنامه‌ریزی هفته", &persian, persian_word},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(text_.min_content_width(c.text, *c.style), c.narrowest);
  }
}

TEST_F(GtkText, ShapesRightToLeftAndMixedLines) {
  TextRun run{.length = 0, .family = "Vazirmatn", .weight = 400, .color = black()};
  std::string persian = "سلام دنیا";
  run.length = persian.size();
  ShapedLine rtl = text_.shape_line(persian, 16, std::span(&run, 1));
  EXPECT_TRUE(rtl.rtl);
  ASSERT_FALSE(rtl.glyphs.empty());
  // Visual order: the leftmost glyph is the last character, the rightmost the first.
  EXPECT_GT(rtl.glyphs.front().index, rtl.glyphs.back().index);
  EXPECT_EQ(rtl.glyphs.back().index, 0u);
  for (size_t i = 1; i < rtl.glyphs.size(); ++i) EXPECT_GE(rtl.glyphs[i].x, rtl.glyphs[i - 1].x);
  EXPECT_GT(rtl.width, 0);

  std::string mixed = "Hi Sara · ۱۲ تا ۱۸ آذر ۱۴۰۵";
  run.length = mixed.size();
  ShapedLine line = text_.shape_line(mixed, 16, std::span(&run, 1));
  EXPECT_FALSE(line.rtl);  // the first strong character is Latin
  ASSERT_FALSE(line.glyphs.empty());
  EXPECT_EQ(line.glyphs.front().index, 0u);
  EXPECT_FLOAT_EQ(line.glyphs.front().x, 0);
  // The Persian part runs right to left inside the left-to-right line: its first word "تا"
  // lies to the right of its last word "۱۴۰۵". ("۱۲" follows Latin text, so the bidi rules
  // keep it in the left-to-right flow.)
  size_t first_word = mixed.find("تا"), last_word = mixed.find("۱۴۰۵");
  float x_first = -1, x_last = -1;
  for (const ShapedGlyph& g : line.glyphs) {
    if (g.index == first_word) x_first = g.x;
    if (g.index == last_word) x_last = g.x;
  }
  ASSERT_GE(x_first, 0);
  ASSERT_GE(x_last, 0);
  EXPECT_GT(x_first, x_last);
  // Every character start of the line is the source of some glyph.
  std::set<size_t> sources;
  for (const ShapedGlyph& g : line.glyphs) sources.insert(g.index);
  for (size_t i = 0; i < mixed.size();
       i = static_cast<size_t>(g_utf8_next_char(mixed.data() + i) - mixed.data()))
    EXPECT_TRUE(sources.count(i)) << "byte " << i;
}

// Mixed-direction labels as the views build them, checked on the glyphs Pango draws: each
// piece lies wholly left of the next one in the list, and the listed pieces are drawn in the
// embedded Persian face (as wide as the piece shaped on its own in that face).
TEST_F(GtkText, MixedDirectionLabelsAreDrawnInReadingOrderInTheEmbeddedFaces) {
  struct Case {
    std::string text;
    const char* family;                     // the interface's family
    std::vector<std::string> left_to_right;  // pieces, by their first occurrence in the text
    std::vector<std::string> in_vazirmatn;   // pieces drawn in the embedded Persian face
  };
  const Case cases[] = {
      // Persian buttons: the extension keeps its full stop in front.
      {"ورود .ics", "Vazirmatn", {".", "ics", "ورود"}, {"ورود"}},
      {"خروجی .ics", "Vazirmatn", {".", "ics", "خروجی"}, {}},
      // A Latin phrase with separators inside Persian text keeps its order.
      {"جلوه شیشه\u200cای Windows 11 Mica / Acrylic",
       "Vazirmatn",
       {"Windows", "11", "Mica", "/", "Acrylic", "شیشه", "جلوه"},
       {}},
      {"ولتو دسکتاپ، نسخه بومی ویندوز (C++ · GTK 4) v1.0.0",
       "Vazirmatn",
       {"(", "C++", "·", "GTK", "4", ")", "v1.0.0", "ویندوز", "ولتو"},
       {}},
      // An English label holding a Persian block title: the title reads right to left and the
      // times stay after it, in their own order.
      {"🔒 Overlaps fixed block «" + isolated("مدرسه / دانشگاه") + "» (08:00–14:00)",
       "Inter",
       {"Overlaps", "«", "دانشگاه", "/", "مدرسه", "»", "08:00", "–", "14:00"},
       {"مدرسه", "دانشگاه"}},
      // A Persian chat message in the English interface: a right-to-left paragraph, its full
      // stop and closing note at its left end, in the Persian face.
      {"سه زمان خالی پیدا کردم. (پیام 1)", "Inter", {"1", "پیام", ".", "کردم", "خالی", "سه"}, {"پیام", "کردم", "سه"}},
      // Persian goal and step titles in the English interface.
      {"یادگیری زبان", "Inter", {"زبان", "یادگیری"}, {"یادگیری", "زبان"}},
      // An English title in the Persian interface keeps its order after a Persian word.
      {"هدف: " + isolated("Learn Go / Rust"), "Vazirmatn", {"Learn", "Go", "/", "Rust", "هدف"}, {"هدف"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<ShapedGlyph> glyphs = test::drawn_glyphs(text_, c.text, style(c.family, 13, 700));
    ASSERT_FALSE(glyphs.empty());
    auto span_of = [&](const std::string& piece) {
      const size_t begin = c.text.find(piece);
      EXPECT_NE(begin, std::string::npos) << piece;
      const size_t end = begin + piece.size();
      float left = 1e9f, right = -1e9f;
      for (const ShapedGlyph& g : glyphs) {
        if (g.index < begin || g.index >= end) continue;
        left = std::min(left, g.x);
        right = std::max(right, g.x + g.advance);
      }
      EXPECT_LT(left, right) << "no glyph draws " << piece;
      return std::pair{left, right};
    };
    for (size_t i = 1; i < c.left_to_right.size(); ++i) {
      const auto [left_a, right_a] = span_of(c.left_to_right[i - 1]);
      const auto [left_b, right_b] = span_of(c.left_to_right[i]);
      EXPECT_LE(right_a, left_b + 0.5f) << "'" << c.left_to_right[i - 1] << "' should be left of '"
                                        << c.left_to_right[i] << "'";
    }
    for (const std::string& piece : c.in_vazirmatn) {
      const auto [left, right] = span_of(piece);
      const TextRun run{piece.size(), "Vazirmatn", 700, black(), std::nullopt, false};
      EXPECT_NEAR(right - left, text_.shape_line(piece, 13, std::span(&run, 1)).width, 0.1f) << piece;
    }
  }
}

TEST_F(GtkText, PaintsColourAlphaAlignmentAndUnderlines) {
  TextStyle s = style("Inter", 20);
  s.color = hsla(0, 1, 0.5f, 0.5f);
  s.align = TextAlign::Center;
  s.wrap = false;
  Pixels p = test::render_snapshot({300, 90}, [&](GtkSnapshot* snap) {
    text_.paint_text(snap, "Centred", s, {0, 0, 300, 30}, {0, 0, 300, 60});
    TextStyle persian = style("Vazirmatn", 20);
    // Not wrapped, Left means the left edge whatever the text's direction (a wrapped text starts
    // at the edge its direction starts from: see GtkWrappedText.StartsAtItsOwnDirectionsEdge).
    persian.wrap = false;
    persian.color = black();
    text_.paint_text(snap, "سلام دنیا", persian, {0, 30, 300, 30}, {0, 0, 300, 60});
    TextRun runs[3] = {{.length = 3, .family = "Inter", .weight = 400, .color = black()},
                       {.length = 5,
                        .family = "Inter",
                        .weight = 400,
                        .color = rgb_hex(0x0000FF),
                        .underline = Underline{1, rgb_hex(0x0000FF)}},
                       {.length = 5, .family = "Inter", .weight = 400, .color = black()}};
    ShapedLine line = text_.shape_line("ab composing!", 18, runs);
    PangoTextSystem::paint_line(snap, line, {10, 60}, 30);
  });
  if (!test::save_pixels(p, "text-paint.png")) ADD_FAILURE();
  test::InkBox centred = test::ink_box(p, {0, 0, 300, 30}, 16);
  ASSERT_FALSE(centred.empty());
  EXPECT_NEAR(centred.left, 300 - 1 - centred.right, 3);
  // Half alpha: no text pixel is more than half opaque.
  int max_alpha = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 300; ++x) max_alpha = std::max<int>(max_alpha, p.at(x, y).a);
  EXPECT_NEAR(max_alpha, 128, 3);
  test::InkBox persian = test::ink_box(p, {0, 30, 300, 30});
  ASSERT_FALSE(persian.empty());
  EXPECT_LT(persian.left, 4);
  EXPECT_LT(persian.right, 150);
  // The underlined run: a straight row of blue pixels under the blue letters.
  int blue_row_length = 0;
  for (int y = 60; y < 90; ++y) {
    int run = 0;
    for (int x = 0; x < 300; ++x) {
      Pixels::Rgba8 c = p.at(x, y);
      run = (c.b > 200 && c.r < 60 && c.a > 200) ? run + 1 : 0;
      blue_row_length = std::max(blue_row_length, run);
    }
  }
  EXPECT_GT(blue_row_length, 30);
}

// Text painted again unchanged appends the very node of the last frame (GTK then knows that part
// of the window is unchanged); any change of text, colour, place or width paints anew, and a
// text not painted in a frame gives up its node.
TEST_F(GtkText, UnchangedTextKeepsItsNodeAndAnyChangePaintsAnew) {
  const TextStyle base = [&] {
    TextStyle s = style("Inter", 20);
    s.color = rgb_hex(0xFF0000);
    s.wrap = true;
    return s;
  }();
  const Bounds box{10, 5, 200, 30};
  const Bounds visible{0, 0, 300, 60};
  auto node_of = [&](std::string_view text, const TextStyle& s, const Bounds& at) {
    GtkSnapshot* snap = gtk_snapshot_new();
    text_.paint_text(snap, text, s, at, visible);
    return gtk_snapshot_free_to_node(snap);
  };
  GskRenderNode* first = node_of("Plan the week", base, box);
  ASSERT_NE(first, nullptr);
  text_.end_frame();
  GskRenderNode* again = node_of("Plan the week", base, box);
  EXPECT_EQ(again, first);
  text_.end_frame();

  TextStyle blue = base;
  blue.color = rgb_hex(0x0000FF);
  TextStyle centred = base;
  centred.align = TextAlign::Center;
  const struct {
    const char* what;
    std::string_view text;
    TextStyle style;
    Bounds box;
  } changes[] = {
      {"other text", "Plan the day", base, box},
      {"other colour", "Plan the week", blue, box},
      {"moved half a pixel", "Plan the week", base, {10.5f, 5, 200, 30}},
      {"narrower and centred", "Plan the week", centred, {10, 5, 180, 30}},
  };
  for (const auto& c : changes) {
    GskRenderNode* changed = node_of(c.text, c.style, c.box);
    EXPECT_NE(changed, first) << c.what;
    if (changed != nullptr) gsk_render_node_unref(changed);
  }
  gsk_render_node_unref(again);
  gsk_render_node_unref(first);
  text_.end_frame();

  // The window drawn in blue where red text was before shows blue letters only.
  for (const TextStyle& s : {base, blue}) {
    Pixels p = test::render_snapshot(
        {300, 60}, [&](GtkSnapshot* snap) { text_.paint_text(snap, "Plan the week", s, box, visible); });
    text_.end_frame();
    const Pixels::Rgba8 want = test::rgba8(s.color);
    int inked = 0, wrong = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 300; ++x) {
        const Pixels::Rgba8 c = p.at(x, y);
        if (c.a < 250) continue;
        ++inked;
        if (!test::near(c, want, 40)) ++wrong;
      }
    }
    EXPECT_GT(inked, 20) << test::describe(want);
    EXPECT_EQ(wrong, 0) << test::describe(want);
  }

  // Nothing painted for a frame: no node is kept.
  EXPECT_GT(text_.cached_text_nodes(), 0u);
  text_.end_frame();
  EXPECT_EQ(text_.cached_text_nodes(), 0u);
}

TEST_F(GtkText, BrokenFontDataIsReportedAndSkipped) {
  const std::byte junk[64] = {};
  std::vector<FontData> fonts = {{"broken.ttf", std::span(junk)}, {"empty.ttf", {}}};
  Status s = register_font_data(fonts);
  ASSERT_FALSE(s.has_value());
  EXPECT_NE(s.error().text().find("broken.ttf"), std::string::npos);
  EXPECT_NE(s.error().text().find("empty.ttf"), std::string::npos);
  // The embedded families are still there.
  EXPECT_EQ(fonts_used("Still here", style()).front().first, "Inter");
}

// Fonts made ready on a worker thread are the ones the next text system lays out with, and
// they measure text exactly as fonts loaded on first use do, in the prepared styles and others.
TEST_F(GtkText, FontsPreparedOnAWorkerMeasureAsFontsLoadedOnFirstUse) {
  PangoFontMap* before = pango_context_get_font_map(text_.context());
  std::vector<TextStyle> prepared_styles = {style("Vazirmatn", 13, 700), style("Inter", 11.5f, 400)};
  PangoTextSystem::prepare_fonts(prepared_styles, "\u0628 \u06F1 a 1");
  PangoTextSystem prepared;
  PangoFontMap* taken = pango_context_get_font_map(prepared.context());
  EXPECT_NE(taken, before);
  EXPECT_EQ(taken, pango_cairo_font_map_get_default()) << "the thread's other text uses it too";

  const std::vector<TextStyle> styles = {prepared_styles[0], prepared_styles[1], style("Inter", 17, 600)};
  for (const TextStyle& s : styles) {
    for (std::string_view text : {"Plan the week · \u06F1\u06F2:\u06F3\u06F0",
                                  "\u0628\u0631\u0646\u0627\u0645\u0647 \u06F1\u06F4\u06F0\u06F5"}) {
      SCOPED_TRACE(std::string(text) + " in " + s.family + " " + std::to_string(s.size));
      const TextMetrics plain = text_.measure(text, s, 90.0f);
      const TextMetrics early = prepared.measure(text, s, 90.0f);
      EXPECT_FLOAT_EQ(early.width, plain.width);
      EXPECT_FLOAT_EQ(early.height, plain.height);
      EXPECT_EQ(early.lines, plain.lines);
    }
  }
}

// What the fonts need first (start-up registers them there) runs on the worker before the
// fonts are prepared, and the next text system lays text out only after it has run. A second
// call while the first is pending runs its step at once, where it is called.
TEST_F(GtkText, PreparationsFirstStepRunsOnTheWorkerBeforeAnyTextIsLaidOut) {
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  std::atomic<bool> first_ran{false};
  std::thread::id first_thread;
  PangoTextSystem::prepare_fonts({style("Inter", 13, 400)}, "a 1", [&] {
    // Held until the test has gone on past the call (bounded, should it run on the caller).
    (void)gate.wait_for(std::chrono::seconds(30));
    first_thread = std::this_thread::get_id();
    first_ran = true;
  });
  EXPECT_FALSE(first_ran) << "the step ran before the call returned";

  bool second_ran = false;
  PangoTextSystem::prepare_fonts({style("Inter", 20, 700)}, "b", [&] { second_ran = true; });
  EXPECT_TRUE(second_ran);

  open.set_value();
  PangoTextSystem prepared;
  const TextMetrics m = prepared.measure("Plan the week", style(), 200.0f);
  EXPECT_TRUE(first_ran) << "text was laid out before the fonts' first step had run";
  EXPECT_NE(first_thread, std::this_thread::get_id());
  EXPECT_FLOAT_EQ(m.width, text_.measure("Plan the week", style(), 200.0f).width);
}

TEST_F(GtkText, LayoutsStayUntilTheCacheIsFullThenTheLeastRecentlyUsedGo) {
  const TextStyle s = style();
  auto lay_out = [&](int from, int to) {
    for (int k = from; k < to; ++k) (void)text_.measure("Item " + std::to_string(k), s, 300.0f);
  };
  // A view shown once and left: its layouts stay while the cache has room.
  lay_out(0, 50);
  const size_t first = text_.cached_layouts();
  ASSERT_GE(first, 50u);
  for (int frame = 0; frame < 5; ++frame) text_.end_frame();
  EXPECT_EQ(text_.cached_layouts(), first);

  // Frames of many texts fill the cache: the oldest unused layouts go, the recent ones stay.
  const int per_frame = 1000;
  const int frames = static_cast<int>(PangoTextSystem::kKeptLayouts) / per_frame + 2;
  for (int f = 0; f < frames; ++f) {
    lay_out(1000 + f * per_frame, 1000 + (f + 1) * per_frame);
    text_.end_frame();
  }
  EXPECT_LE(text_.cached_layouts(), PangoTextSystem::kKeptLayouts + 2 * per_frame);
  EXPECT_GE(text_.cached_layouts(), PangoTextSystem::kKeptLayouts);
  const size_t full = text_.cached_layouts();
  lay_out(1000 + (frames - 1) * per_frame, 1000 + frames * per_frame);  // the last frame's texts
  EXPECT_EQ(text_.cached_layouts(), full);
  lay_out(0, 50);  // the first view's, long unused, were dropped
  EXPECT_GE(text_.cached_layouts(), full + 50);
}

// A frame that lays out more texts than the cache has room for makes room on the way without
// ending: a text it painted before is painted again from the same layout and node, and a node of
// the last frame that a kept subtree takes later in the frame is still there to take.
TEST_F(GtkText, AFrameOfMoreTextsThanTheCacheHoldsKeepsWhatItUsed) {
  const TextStyle s = style();
  auto paint = [&](std::string_view text, float y) {
    GtkSnapshot* snap = gtk_snapshot_new();
    text_.paint_text(snap, text, s, {10, y, 200, 30}, {0, 0, 300, 100});
    if (GskRenderNode* node = gtk_snapshot_free_to_node(snap)) gsk_render_node_unref(node);
  };
  std::vector<PangoTextSystem::NodeKey> kept;
  text_.record_into(&kept);
  paint("Painted in a kept subtree", 5);
  text_.record_into(nullptr);
  ASSERT_EQ(kept.size(), 1u);
  text_.end_frame();

  paint("Painted early in the frame", 40);
  const size_t painted = text_.text_nodes_painted();
  for (size_t k = 0; k < PangoTextSystem::kMostLayouts + 4; ++k) {
    (void)text_.measure("Text " + std::to_string(k), s, std::nullopt);
  }
  text_.keep(kept);
  paint("Painted early in the frame", 40);
  EXPECT_EQ(text_.text_nodes_painted(), painted) << "painted anew in the frame that painted it";
  text_.end_frame();
  paint("Painted in a kept subtree", 5);
  EXPECT_EQ(text_.text_nodes_painted(), painted) << "the kept subtree's text was painted anew";
}

}  // namespace
}  // namespace velto::ui::gtk
