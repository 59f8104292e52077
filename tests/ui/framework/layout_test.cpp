#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/framework/testing.hpp"
#include "ui/framework/numbered_ids.hpp"

namespace velto::ui {
namespace {

void expect_bounds(const Window& w, std::string_view id, Bounds expected) {
  auto b = w.bounds_of(id);
  ASSERT_TRUE(b) << id;
  EXPECT_FLOAT_EQ(b->x, expected.x) << id;
  EXPECT_FLOAT_EQ(b->y, expected.y) << id;
  EXPECT_FLOAT_EQ(b->width, expected.width) << id;
  EXPECT_FLOAT_EQ(b->height, expected.height) << id;
}

// The main shell's frame: root box with a 1 px border, a 46 px title bar, then the main row with
// the 218 px sidebar beside the scrolling main column.
Element shell(bool mirrored, int content_rows) {
  Element content = div().id("content").flex_col();
  for (int i = 0; i < content_rows; ++i) content = std::move(content).child(div().h(px(40)));
  return div()
      .id("root")
      .relative()
      .size_full()
      .flex_col()
      .border(1)
      .child(div().id("title-bar").h(px(46)).w_full())
      .child(div()
                 .id("main-row")
                 .direction(mirrored ? FlexDirection::RowReverse : FlexDirection::Row)
                 .flex_1()
                 .w_full()
                 .min_h(px(0))
                 .child(div().id("sidebar").w(px(218)).h_full().no_shrink().border_right(1))
                 .child(div()
                            .id("main-scroll-viewport")
                            .flex_1()
                            .min_w(px(0))
                            .h_full()
                            .overflow_y_scroll()
                            .padding(rem(1))
                            .flex_col()
                            .gap(rem(0.875))
                            .child(std::move(content))));
}

TEST(Layout, MainShellFrame) {
  for (int rows : {0, 100}) {  // a long view scrolls inside the main column instead of growing it
    TestApp t;
    Window& w = t.open_window({1240, 800});
    w.set_root([rows](Window&) { return shell(false, rows); });
    w.draw();
    expect_bounds(w, "title-bar", {1, 1, 1238, 46});
    expect_bounds(w, "sidebar", {1, 47, 218, 752});
    expect_bounds(w, "main-scroll-viewport", {219, 47, 1020, 752});
    expect_bounds(w, "content", {235, 63, 988, 40.0f * static_cast<float>(rows)});
  }
}

TEST(Layout, MainShellMirroredWithRowReverse) {
  TestApp t;
  Window& w = t.open_window({1240, 800});
  w.set_root([](Window&) { return shell(true, 3); });
  w.draw();
  expect_bounds(w, "title-bar", {1, 1, 1238, 46});
  expect_bounds(w, "sidebar", {1021, 47, 218, 752});
  expect_bounds(w, "main-scroll-viewport", {1, 47, 1020, 752});
}

struct ItemSpec {
  Length w = auto_length();
  Length basis = auto_length();
  float grow = 0;
  float shrink = 1;
  Length min_w = auto_length();
  Length max_w = auto_length();
  float margin_left = 0;
};

struct FlexCase {
  const char* name;
  FlexDirection direction;
  Justify justify;
  float gap;
  std::vector<ItemSpec> items;
  std::vector<float> xs;
  std::vector<float> widths;
};

TEST(Layout, RowDistributesSpace) {
  const std::vector<FlexCase> cases = {
      {"grow shares from zero basis", FlexDirection::Row, Justify::Start, 0,
       {{.basis = px(0), .grow = 1}, {.basis = px(0), .grow = 2}}, {0, 100}, {100, 200}},
      {"grow adds to the widths", FlexDirection::Row, Justify::Start, 0,
       {{.w = px(50), .grow = 1}, {.w = px(100), .grow = 1}}, {0, 125}, {125, 175}},
      {"shrink by width times factor", FlexDirection::Row, Justify::Start, 0,
       {{.w = px(200), .shrink = 1, .min_w = px(0)}, {.w = px(200), .shrink = 3, .min_w = px(0)}}, {0, 175}, {175, 125}},
      {"no-shrink keeps its width", FlexDirection::Row, Justify::Start, 0,
       {{.w = px(200), .shrink = 0}, {.w = px(200), .min_w = px(0)}}, {0, 200}, {200, 100}},
      {"gap between items", FlexDirection::Row, Justify::Start, 10,
       {{.w = px(50)}, {.w = px(50)}, {.w = px(50)}}, {0, 60, 120}, {50, 50, 50}},
      {"gap is taken before growing", FlexDirection::Row, Justify::Start, 20,
       {{.basis = px(0), .grow = 1}, {.basis = px(0), .grow = 1}}, {0, 160}, {140, 140}},
      {"justify center", FlexDirection::Row, Justify::Center, 0, {{.w = px(50)}, {.w = px(50)}}, {100, 150}, {50, 50}},
      {"justify end", FlexDirection::Row, Justify::End, 0, {{.w = px(50)}, {.w = px(50)}}, {200, 250}, {50, 50}},
      {"space between", FlexDirection::Row, Justify::SpaceBetween, 0,
       {{.w = px(50)}, {.w = px(50)}, {.w = px(50)}}, {0, 125, 250}, {50, 50, 50}},
      {"space between with one item starts it", FlexDirection::Row, Justify::SpaceBetween, 0, {{.w = px(50)}}, {0}, {50}},
      {"max width caps growth, the rest goes on", FlexDirection::Row, Justify::Start, 0,
       {{.basis = px(0), .grow = 1, .max_w = px(80)}, {.basis = px(0), .grow = 1}}, {0, 80}, {80, 220}},
      {"max width of 100 percent", FlexDirection::Row, Justify::Start, 0, {{.w = px(500), .max_w = percent(100)}}, {0}, {300}},
      {"min width stops shrinking", FlexDirection::Row, Justify::Start, 0,
       {{.w = px(250), .min_w = px(200)}, {.w = px(250), .min_w = px(0)}}, {0, 200}, {200, 100}},
      {"min width raises a small item", FlexDirection::Row, Justify::Start, 0,
       {{.w = px(10), .min_w = px(120)}, {.basis = px(0), .grow = 1}}, {0, 120}, {120, 180}},
      {"margins push the item", FlexDirection::Row, Justify::Start, 0,
       {{.w = px(50), .margin_left = 10}, {.w = px(50)}}, {10, 60}, {50, 50}},
      {"percent and rem widths", FlexDirection::Row, Justify::Start, 0, {{.w = percent(50)}, {.w = rem(2)}}, {0, 150}, {150, 32}},
      {"row-reverse starts at the right", FlexDirection::RowReverse, Justify::Start, 0,
       {{.w = px(50)}, {.w = px(100)}}, {250, 150}, {50, 100}},
      {"row-reverse with gap and end", FlexDirection::RowReverse, Justify::End, 10,
       {{.w = px(50)}, {.w = px(100)}}, {110, 0}, {50, 100}},
  };
  for (const auto& c : cases) {
    TestApp t;
    Window& w = t.open_window({300, 100});
    w.set_root([&c](Window&) {
      Element row = div().size_full().direction(c.direction).justify(c.justify).gap(px(c.gap));
      int n = 0;
      for (const auto& it : c.items) {
        row = std::move(row).child(div()
                                       .id(numbered("i", n++))
                                       .w(it.w)
                                       .basis(it.basis)
                                       .grow(it.grow)
                                       .shrink(it.shrink)
                                       .min_w(it.min_w)
                                       .max_w(it.max_w)
                                       .margin_left(px(it.margin_left)));
      }
      return row;
    });
    w.draw();
    for (size_t k = 0; k < c.items.size(); ++k) {
      auto b = w.bounds_of(numbered("i", k));
      ASSERT_TRUE(b) << c.name;
      EXPECT_FLOAT_EQ(b->x, c.xs[k]) << c.name << " item " << k;
      EXPECT_FLOAT_EQ(b->width, c.widths[k]) << c.name << " item " << k;
      EXPECT_FLOAT_EQ(b->height, 100) << c.name << " item " << k << " (stretched)";
    }
  }
}

TEST(Layout, CrossAxisAlignment) {
  struct Case {
    Align align;
    float x;
    float width;
  };
  // A column 300 wide: a text child of 10 characters (80 px at 16 px with half-em advances).
  for (const Case& c : {Case{Align::Start, 0, 80}, Case{Align::Center, 110, 80}, Case{Align::End, 220, 80},
                        Case{Align::Stretch, 0, 300}}) {
    TestApp t;
    Window& w = t.open_window({300, 200});
    w.set_root([&](Window&) {
      return div().size_full().flex_col().items(c.align).child(div().id("t").child(text("abcdefghij")));
    });
    w.draw();
    auto b = w.bounds_of("t");
    ASSERT_TRUE(b);
    EXPECT_FLOAT_EQ(b->x, c.x) << static_cast<int>(c.align);
    EXPECT_FLOAT_EQ(b->width, c.width) << static_cast<int>(c.align);
  }
  // In a row, a child is centred vertically.
  TestApp t;
  Window& w = t.open_window({300, 100});
  w.set_root([](Window&) { return div().size_full().flex_row().items_center().child(div().id("c").w(px(10)).h(px(20))); });
  w.draw();
  expect_bounds(w, "c", {0, 40, 10, 20});
}

TEST(Layout, WrapStartsNewLinesWithRowGap) {
  TestApp t;
  Window& w = t.open_window({300, 200});
  w.set_root([](Window&) {
    Element row = div().w(px(300)).flex_row().flex_wrap().gap_x(px(10)).gap_y(px(5));
    for (int i = 0; i < 5; ++i) row = std::move(row).child(div().id(numbered("w", i)).w(px(100)).h(px(20)));
    return div().size_full().child(std::move(row).id("wrap"));
  });
  w.draw();
  expect_bounds(w, "w0", {0, 0, 100, 20});
  expect_bounds(w, "w1", {110, 0, 100, 20});
  expect_bounds(w, "w2", {0, 25, 100, 20});
  expect_bounds(w, "w3", {110, 25, 100, 20});
  expect_bounds(w, "w4", {0, 50, 100, 20});
  EXPECT_FLOAT_EQ(w.bounds_of("wrap")->height, 70);
}

TEST(Layout, TextHeightFollowsTheWidth) {
  TestApp t;
  Window& w = t.open_window({400, 400});
  // Words of 4 characters are 32 px at 16 px; "aaaa bbbb" is 72 px, the third word does not fit in 100.
  w.set_root([](Window&) {
    return div()
        .size_full()
        .flex_col()
        .items_start()
        .line_height(line_height_px(20))
        .child(div().id("narrow").w(px(100)).child(text("aaaa bbbb cccc")))
        .child(div().id("wide").w(px(200)).child(text("aaaa bbbb cccc")))
        .child(div().id("nowrap").w(px(50)).nowrap().child(text("aaaa bbbb cccc")))
        .child(div().id("fit").padding(px(4)).child(text("aaaa bbbb")));
  });
  w.draw();
  EXPECT_FLOAT_EQ(w.bounds_of("narrow")->height, 40);
  EXPECT_FLOAT_EQ(w.bounds_of("wide")->height, 20);
  EXPECT_FLOAT_EQ(w.bounds_of("nowrap")->height, 20);
  expect_bounds(w, "fit", {0, 80, 80, 28});
}

TEST(Layout, TextKeepsItsMinimumWidthInARow) {
  // A flex item does not shrink below its content's minimum, unless given a zero minimum.
  for (bool zero_min : {false, true}) {
    TestApp t;
    Window& w = t.open_window({300, 50});
    w.set_root([zero_min](Window&) {
      Element label = div().id("label").nowrap().child(text("abcdefghij"));  // 80 px
      if (zero_min) label = std::move(label).min_w(px(0));
      return div().size_full().flex_row().child(std::move(label)).child(div().id("wide").w(px(300)));
    });
    w.draw();
    float label_w = w.bounds_of("label")->width;
    float wide_w = w.bounds_of("wide")->width;
    if (zero_min) {
      // Shrinks in proportion to the widths: 80 overflow split 80:300.
      EXPECT_NEAR(label_w, 80 - 80 * 80.0f / 380, 0.01);
      EXPECT_NEAR(wide_w, 300 - 80 * 300.0f / 380, 0.01);
    } else {
      EXPECT_FLOAT_EQ(label_w, 80);
      EXPECT_FLOAT_EQ(wide_w, 220);
    }
  }
}

// A text with shorter forms shows the first that fits the room its box gets, and the last cut
// where none does; squeezed, it narrows to the form it shows, so what follows it stays beside it
// (in a row, and as a box sized in a column). It asks for the first form's width, can shrink to
// nothing, keeps one line, and reads back as it shows. At 16 px a character is 8 px: "Wednesday"
// 72, "Wed" 24, "W" 8.
TEST(Layout, FittingTextTakesTheFirstFormThatFits) {
  struct Case {
    float room;
    const char* shown;
    float width;  // of the box showing it
  };
  const Case cases[] = {{200, "Wednesday", 72}, {72, "Wednesday", 72}, {71.5f, "Wednesday", 71.5f},
                        {71, "Wed", 24},        {24, "Wed", 24},        {23, "W", 8},
                        {4, "W", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    TestApp t;
    Window& w = t.open_window({400, 100});
    w.set_root([&](Window&) {
      return div()
          .size_full()
          .flex_col()
          .items_start()
          .line_height(line_height_px(20))
          .child(div()
                     .w(px(c.room + 10))
                     .flex_row()
                     .child(div().id("name").min_w(px(0)).ellipsis().child(text_fitting({"Wednesday", "Wed", "W"})))
                     .child(div().id("after").w(px(10)).h(px(10)).no_shrink()))
          .child(div().w(px(c.room + 4)).flex_col().items_start().child(
              div().id("pill").max_w(full()).padding_x(px(2)).overflow_hidden().child(
                  text_fitting({"Wednesday", "Wed", "W"}))))
          .child(div().id("alone").child(text_fitting({"Wednesday", "Wed"})));
    });
    w.draw();
    EXPECT_EQ(w.text_of("name"), c.shown);
    EXPECT_FLOAT_EQ(w.bounds_of("name")->width, std::min(c.width, 72.0f));
    EXPECT_FLOAT_EQ(w.bounds_of("name")->height, 20);
    EXPECT_FLOAT_EQ(w.bounds_of("after")->x, w.bounds_of("name")->right());
    EXPECT_EQ(w.text_of("pill"), c.shown);
    EXPECT_FLOAT_EQ(w.bounds_of("pill")->width, std::min(c.width, 72.0f) + 4);
    EXPECT_EQ(w.text_of("alone"), "Wednesday");
    EXPECT_FLOAT_EQ(w.bounds_of("alone")->width, 72);
  }
}

// Fitting texts of one row change form together: where one's full form does not fit, all take
// their short ones, though theirs would fit.
TEST(Layout, FittingTextsOfARowChangeFormTogether) {
  auto row = std::make_shared<const std::vector<std::vector<std::string>>>(
      std::vector<std::vector<std::string>>{{"Wednesday", "Wed"}, {"Friday", "Fri"}});
  for (const float width : {72.0f, 60.0f}) {
    TestApp t;
    Window& w = t.open_window({400, 100});
    w.set_root([&](Window&) {
      return div()
          .size_full()
          .flex_col()
          .items_start()
          .child(div().id("wed").w(px(width)).child(text_fitting_alike(row, 0)))
          .child(div().id("fri").w(px(width)).child(text_fitting_alike(row, 1)));
    });
    w.draw();
    EXPECT_EQ(w.text_of("wed"), width >= 72 ? "Wednesday" : "Wed");
    EXPECT_EQ(w.text_of("fri"), width >= 72 ? "Friday" : "Fri");
  }
}

TEST(Layout, MinAndMaxHeights) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  w.set_root([](Window&) {
    return div()
        .size_full()
        .flex_col()
        .child(div().id("min").min_h(px(30)))
        .child(div().id("max").h(px(500)).max_h(px(40)).no_shrink())
        .child(div().id("fill").flex_1());
  });
  w.draw();
  expect_bounds(w, "min", {0, 0, 300, 30});
  expect_bounds(w, "max", {0, 30, 300, 40});
  expect_bounds(w, "fill", {0, 70, 300, 230});
}

TEST(Layout, AbsoluteInsetsAgainstTheNearestRelativeAncestor) {
  TestApp t;
  Window& w = t.open_window({800, 600});
  w.set_root([](Window&) {
    return div()
        .size_full()
        .padding(px(20))
        .child(div()
                   .id("frame")
                   .relative()
                   .w(px(400))
                   .h(px(300))
                   .border(2)
                   .padding(px(10))
                   .child(div()
                              .id("static-parent")
                              .margin_left(px(50))
                              .h(px(40))
                              .child(div().id("corner").absolute().top(px(5)).right(px(5)).w(px(50)).h(px(20))))
                   .child(div().id("cover").absolute().inset(px(0)))
                   .child(div().id("bottom-left").absolute().bottom(px(0)).left(percent(10)).size(px(10)))
                   .child(div().id("after").h(px(10))));
  });
  w.draw();
  // The frame's padding box starts at (22, 22) and is 396 × 296.
  expect_bounds(w, "corner", {22 + 396 - 5 - 50, 22 + 5, 50, 20});
  expect_bounds(w, "cover", {22, 22, 396, 296});
  expect_bounds(w, "bottom-left", {22 + 39.6f, 22 + 296 - 10, 10, 10});
  // Absolute children take no room in the flow.
  expect_bounds(w, "after", {32, 72, 376, 10});
}

TEST(Layout, ScrollOffsetIsKeptAndClampedAfterLayout) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  int rows = 10;
  w.set_root([&rows](Window&) {
    Element list = div().id("list").h(px(100)).overflow_y_scroll().flex_col();
    for (int i = 0; i < rows; ++i) list.child(div().id(numbered("r", i)).h(px(30)).no_shrink());
    return div().size_full().child(std::move(list));
  });
  w.draw();
  w.set_scroll_offset("list", {0, 500});
  w.draw();
  EXPECT_FLOAT_EQ(w.scroll_offset("list").y, 200);  // 300 of content in a 100 px viewport
  EXPECT_FLOAT_EQ(w.bounds_of("r0")->y, -200);
  EXPECT_FLOAT_EQ(w.bounds_of("r9")->y, 70);
  // The content shrinks: the kept offset follows it down.
  rows = 5;
  w.draw();
  EXPECT_FLOAT_EQ(w.scroll_offset("list").y, 50);
  rows = 2;
  w.draw();
  EXPECT_FLOAT_EQ(w.scroll_offset("list").y, 0);
}

// A pinned header placed last in a scroll area is laid out first, stays at the area's top while
// it scrolls, paints over the rows (a press there reaches it), and coming or going while the area
// is scrolled leaves the rows where they were on the screen; at the area's top it pushes them.
TEST(Layout, PinnedHeaderStaysAtTheTopOfItsScrollArea) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  float header = 0;  // its height; 0: none
  w.set_root([&header](Window&) {
    Element list =
        div().id("list").h(px(200)).padding(px(10)).gap(px(5)).border(1).overflow_y_scroll().flex_col();
    for (int i = 0; i < 20; ++i) list.child(div().id(numbered("r", i)).h(px(30)).no_shrink());
    if (header > 0) list.child(div().id("header").pinned_top().h(px(header)).no_shrink());
    return div().size_full().child(std::move(list));
  });
  header = 40;
  w.draw();
  // Ahead of the rows, where a first child stands.
  expect_bounds(w, "header", {11, 11, 278, 40});
  EXPECT_FLOAT_EQ(w.bounds_of("r0")->y, 11 + 40 + 5);

  for (const float offset : {100.0f, 300.0f}) {
    SCOPED_TRACE(offset);
    w.set_scroll_offset("list", {0, offset});
    w.draw();
    expect_bounds(w, "header", {11, 11, 278, 40});  // at the top edge plus the area's padding
    EXPECT_FLOAT_EQ(w.bounds_of("r0")->y, 56 - offset);
    const LayoutTree& tree = w.layout();
    EXPECT_EQ(tree.hit_test({150, 30}), static_cast<int>(w.find("header") - tree.nodes.data()));
  }

  // Scrolled: the header goes, grows and comes back; the rows stay put.
  const float r5 = w.bounds_of("r5")->y;
  for (const float height : {0.0f, 60.0f, 40.0f}) {
    SCOPED_TRACE(height);
    header = height;
    w.draw();
    EXPECT_FLOAT_EQ(w.bounds_of("r5")->y, r5);
    EXPECT_EQ(w.find("header") != nullptr, height > 0);
  }

  // At the top, it pushes the rows down as it comes.
  w.set_scroll_offset("list", {0, 0});
  header = 0;
  w.draw();
  EXPECT_FLOAT_EQ(w.bounds_of("r0")->y, 11);
  header = 40;
  w.draw();
  EXPECT_FLOAT_EQ(w.scroll_offset("list").y, 0);
  EXPECT_FLOAT_EQ(w.bounds_of("r0")->y, 56);
}

// A mirrored row that scrolls horizontally starts at its end: the first item, at the right, is
// in view at first; the offset counts leftward, reaches every item, and is kept by id.
TEST(Layout, MirroredRowScrollsFromItsEnd) {
  TestApp t;
  Window& w = t.open_window({400, 300});
  int items = 5;
  w.set_root([&items](Window&) {
    Element strip = div()
                        .id("strip")
                        .w(px(222))
                        .h(px(50))
                        .border(1)
                        .padding_x(px(10))
                        .flex_row_reverse()
                        .overflow_x_scroll();
    for (int i = 0; i < items; ++i) strip.child(div().id(numbered("i", i)).w(px(100)).h(px(30)).no_shrink());
    return div().id("root").size_full().child(std::move(strip));
  });
  auto hit_id = [&](Point at) {
    int hit = w.layout().hit_test(at);
    return hit < 0 ? std::string() : w.layout().nodes[static_cast<size_t>(hit)].element->element_id();
  };
  w.draw();
  // The content box is (11, 1, 200, 48): "i0" ends at its right edge, the rest lie to the left.
  EXPECT_EQ(w.scroll_offset("root/strip"), (Point{0, 0}));
  expect_bounds(w, "i0", {111, 1, 100, 30});
  expect_bounds(w, "i4", {-289, 1, 100, 30});
  // 5 items and the padding on both sides: 520 px in a 220 px padding box.
  EXPECT_FLOAT_EQ(w.find("strip")->content_size.width, 520);
  EXPECT_EQ(hit_id({150, 10}), "i0");
  EXPECT_FALSE(w.scroll({150, 10}, 48, 0));  // already at the right end
  // Turning the wheel left shows what lies to the left.
  EXPECT_TRUE(w.scroll({150, 10}, -120, 0));
  w.draw();
  EXPECT_FLOAT_EQ(w.scroll_offset("root/strip").x, 120);
  expect_bounds(w, "i0", {231, 1, 100, 30});
  expect_bounds(w, "i2", {31, 1, 100, 30});
  EXPECT_EQ(hit_id({220, 10}), "i1");
  EXPECT_EQ(hit_id({221.5f, 10}), "strip");  // "i0" lies past the padding box: clipped away
  // The last item is reachable, and stops at the start with the padding before it.
  EXPECT_TRUE(w.scroll({150, 10}, -1000, 0));
  w.draw();
  EXPECT_FLOAT_EQ(w.scroll_offset("root/strip").x, 300);
  expect_bounds(w, "i4", {11, 1, 100, 30});
  EXPECT_EQ(hit_id({50, 10}), "i4");
  // A wheel turned right goes back toward the first item; the offset is kept across frames.
  EXPECT_TRUE(w.scroll({50, 10}, 48, 0));
  w.draw();
  w.draw();
  EXPECT_FLOAT_EQ(w.scroll_offset("root/strip").x, 252);
  expect_bounds(w, "i4", {-37, 1, 100, 30});
  // Fewer items: the kept offset is clamped to what is left.
  items = 3;
  w.draw();
  EXPECT_FLOAT_EQ(w.scroll_offset("root/strip").x, 100);
  expect_bounds(w, "i2", {11, 1, 100, 30});
  // Content that fits does not scroll.
  items = 2;
  w.draw();
  EXPECT_FLOAT_EQ(w.scroll_offset("root/strip").x, 0);
  expect_bounds(w, "i0", {111, 1, 100, 30});
  expect_bounds(w, "i1", {11, 1, 100, 30});
}

TEST(Layout, HiddenOverflowClipsDescendants) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  w.set_root([](Window&) {
    return div().size_full().child(
        div().id("box").w(px(100)).h(px(50)).border(5).overflow_hidden().child(div().id("tall").w(px(200)).h(px(200))));
  });
  w.draw();
  const LayoutNode* tall = w.find("tall");
  ASSERT_NE(tall, nullptr);
  EXPECT_EQ(tall->clip, (Bounds{5, 5, 90, 40}));
  EXPECT_EQ(tall->clip_owner, static_cast<int>(w.find("box") - w.layout().nodes.data()));
}

// A scroll area clips its descendants on both axes, whichever axis scrolls: what overflows
// across the scroll axis is neither shown nor pressed outside the area.
TEST(Layout, ScrollAreaClipsBothAxes) {
  struct Case {
    bool scroll_y;
    FlexDirection direction;
    float card_x;  // where the 300 px card starts in the 198 px content box
    Point spill;   // outside the area, where the card reaches
  };
  const Case cases[] = {
      {true, FlexDirection::Row, 101, {350, 150}},
      {true, FlexDirection::RowReverse, -1, {50, 150}},
      {false, FlexDirection::Row, 101, {350, 150}},
      {false, FlexDirection::RowReverse, -1, {50, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.scroll_y ? "vertical" : "horizontal") << " area, "
                                    << (c.direction == FlexDirection::Row ? "row" : "mirrored row"));
    TestApp t;
    Window& w = t.open_window({500, 400});
    w.set_root([&c](Window&) {
      Element area = div().id("area").w(px(200)).h(px(100)).border(1).direction(c.direction);
      if (c.scroll_y) {
        area.overflow_y_scroll();
      } else {
        area.overflow_x_scroll();
      }
      return div().id("root").size_full().padding(px(100)).child(
          std::move(area).child(div().id("card").w(px(300)).h(px(150)).no_shrink()));
    });
    w.draw();
    expect_bounds(w, "card", {c.card_x, 101, 300, 150});
    const LayoutNode* card = w.find("card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->clip, (Bounds{101, 101, 198, 98}));
    EXPECT_EQ(card->clip_owner, static_cast<int>(w.find("area") - w.layout().nodes.data()));
    auto hit_id = [&](Point at) {
      int hit = w.layout().hit_test(at);
      return hit < 0 ? std::string() : w.layout().nodes[static_cast<size_t>(hit)].element->element_id();
    };
    EXPECT_EQ(hit_id({150, 150}), "card");
    EXPECT_EQ(hit_id({298.5f, 198.5f}), "card");
    EXPECT_EQ(hit_id({299.5f, 150}), "area");  // the right border
    EXPECT_EQ(hit_id(c.spill), "root");
    EXPECT_EQ(hit_id({150, 230}), "root");  // below, across the other axis
  }
}

// An absolutely positioned element without insets on an axis stands where its parent's
// alignment would put it as the parent's only item; an inset on an axis places it on that axis.
TEST(Layout, AbsoluteStaticPositionFollowsTheContainersAlignment) {
  struct Case {
    FlexDirection direction;
    Justify justify;
    Align align;
    std::optional<Align> self;
    std::optional<float> left, right, top, bottom;
    Point at;  // in the stage's border box, which is 224 × 124 with a 2 px border and 10 px padding
  };
  using enum FlexDirection;
  const std::nullopt_t none = std::nullopt;
  const Case cases[] = {
      // Without insets: the content box (12, 12, 200, 100) and a 40 × 20 element.
      {Column, Justify::Start, Align::Stretch, none, none, none, none, none, {12, 12}},
      {Column, Justify::Center, Align::Center, none, none, none, none, none, {92, 52}},
      {Column, Justify::End, Align::End, none, none, none, none, none, {172, 92}},
      {Column, Justify::SpaceBetween, Align::Start, none, none, none, none, none, {12, 12}},
      {Column, Justify::SpaceAround, Align::Center, none, none, none, none, none, {92, 52}},
      {Row, Justify::Start, Align::Start, none, none, none, none, none, {12, 12}},
      {Row, Justify::Center, Align::End, none, none, none, none, none, {92, 92}},
      {Row, Justify::End, Align::Center, none, none, none, none, none, {172, 52}},
      {Row, Justify::SpaceBetween, Align::Stretch, none, none, none, none, none, {12, 12}},
      {Row, Justify::SpaceAround, Align::Start, none, none, none, none, none, {92, 12}},
      {Row, Justify::Center, Align::Center, Align::End, none, none, none, none, {92, 92}},
      {Row, Justify::Start, Align::Center, Align::Stretch, none, none, none, none, {12, 12}},
      {RowReverse, Justify::Start, Align::Start, none, none, none, none, none, {172, 12}},
      {RowReverse, Justify::End, Align::End, none, none, none, none, none, {12, 92}},
      {RowReverse, Justify::Center, Align::Center, none, none, none, none, none, {92, 52}},
      {ColumnReverse, Justify::Start, Align::Start, none, none, none, none, none, {12, 92}},
      {ColumnReverse, Justify::End, Align::End, none, none, none, none, none, {172, 12}},
      // Insets on both axes: against the padding box (2, 2, 220, 120), whatever the alignment.
      {Row, Justify::Center, Align::Center, none, 6.0f, none, 4.0f, none, {8, 6}},
      {RowReverse, Justify::End, Align::End, none, none, 6.0f, none, 4.0f, {176, 98}},
      {Column, Justify::Start, Align::Stretch, none, 6.0f, 6.0f, 4.0f, 4.0f, {8, 6}},
      // An inset on one axis only: the other axis keeps the static position.
      {Row, Justify::Center, Align::Center, none, 6.0f, none, none, none, {8, 52}},
      {RowReverse, Justify::Start, Align::End, none, none, none, 4.0f, none, {172, 6}},
      {Column, Justify::End, Align::Center, none, none, none, none, 4.0f, {92, 98}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << static_cast<int>(c.direction) << " justify "
                                    << static_cast<int>(c.justify) << " align " << static_cast<int>(c.align));
    TestApp t;
    Window& w = t.open_window({400, 300});
    w.set_root([&c](Window&) {
      Element item = div().id("item").absolute().w(px(40)).h(px(20));
      if (c.self) item.self_align(*c.self);
      if (c.left) item.left(px(*c.left));
      if (c.right) item.right(px(*c.right));
      if (c.top) item.top(px(*c.top));
      if (c.bottom) item.bottom(px(*c.bottom));
      return div().size_full().padding(px(30)).child(div()
                                                         .id("stage")
                                                         .relative()
                                                         .w(px(224))
                                                         .h(px(124))
                                                         .border(2)
                                                         .padding(px(10))
                                                         .direction(c.direction)
                                                         .justify(c.justify)
                                                         .items(c.align)
                                                         .child(std::move(item)));
    });
    w.draw();
    expect_bounds(w, "item", {30 + c.at.x, 30 + c.at.y, 40, 20});
  }
}

TEST(Layout, AbsoluteStaticPositionInsideAStaticParentAndWithMargins) {
  TestApp t;
  Window& w = t.open_window({400, 400});
  w.set_root([](Window&) {
    // The splash stage: halos centred on the logo. Then a static wrapper that centres its
    // absolute child, placed against the stage it sits in; margins move the static position.
    return div().size_full().child(
        div()
            .id("stage")
            .relative()
            .w(px(220))
            .h(px(320))
            .flex_col()
            .items_center()
            .child(div()
                       .id("halo-box")
                       .w(px(220))
                       .h(px(220))
                       .no_shrink()
                       .flex_row()
                       .justify_center()
                       .items_center()
                       .child(div().id("outer").absolute().size(px(190)).rounded(9999))
                       .child(div().id("inner").absolute().size(px(136.8f)).rounded(9999))
                       .child(div().id("logo").size(px(88))))
            .child(div()
                       .id("wrap")
                       .w(px(100))
                       .h(px(60))
                       .no_shrink()
                       .flex_row()
                       .justify_end()
                       .items_center()
                       .child(div().id("dot").absolute().size(px(10)).margin_right(px(5)).margin_top(px(4)))
                       .child(div().id("flow").w(px(20)).h(px(20)))));
  });
  w.draw();
  expect_bounds(w, "outer", {15, 15, 190, 190});
  expect_bounds(w, "inner", {41.6f, 41.6f, 136.8f, 136.8f});
  expect_bounds(w, "logo", {66, 66, 88, 88});
  // The wrapper stands at (60, 220); its only in-flow child is not moved by the absolute one.
  expect_bounds(w, "flow", {140, 240, 20, 20});
  expect_bounds(w, "dot", {60 + 100 - 5 - 10, 220 + 4 + (60 - 14) / 2.0f, 10, 10});
}

// Presses in the cut-away corner of a rounded element, or of a rounded clip, miss it; presses
// inside the curve hit it. Radii are scaled down to fit the box as painting scales them.
TEST(Layout, HitTestingFollowsRoundedCorners) {
  TestApp t;
  Window& w = t.open_window({400, 400});
  w.set_root([](Window&) {
    return div()
        .id("root")
        .relative()
        .size_full()
        // A round 40 px avatar at (10, 10): radius 9999 fits to 20.
        .child(div().id("avatar").absolute().left(px(10)).top(px(10)).size(px(40)).rounded(9999))
        // Different radii per corner on a 100 × 60 badge at (100, 10).
        .child(div().id("badge").absolute().left(px(100)).top(px(10)).w(px(100)).h(px(60)).rounded(
            Corners<float>{30, 0, 10, 0}))
        // A rounded clip at (10, 100), 100 × 100 with a 4 px border and radius 24: the padding
        // box (14, 104, 92, 92) is clipped with radius 20; its child fills more than the box.
        .child(div()
                   .id("clipper")
                   .absolute()
                   .left(px(10))
                   .top(px(100))
                   .size(px(100))
                   .border(4)
                   .rounded(24)
                   .overflow_hidden()
                   .child(div().id("photo").w(px(150)).h(px(150)).no_shrink()));
  });
  w.draw();
  struct Case {
    Point at;
    const char* id;
  };
  // 45° from a corner's centre the curve lies at r·(1 − 1/√2) from each side: 5.86 for r = 20.
  const Case cases[] = {
      {{15.0f, 15.0f}, "root"},                                   // avatar, top left: 5 px in on each side
      {{17.0f, 17.0f}, "avatar"},                                 // 7 px in
      {{45.0f, 45.0f}, "root"},                                   // bottom right
      {{43.0f, 43.0f}, "avatar"},    {{10.5f, 30.0f}, "avatar"},  // the middle of an edge
      {{108.0f, 18.0f}, "root"},  // badge, radius 30: the curve is 8.79 px in at 45°
      {{110.0f, 20.0f}, "badge"},    {{199.5f, 10.5f}, "badge"},  // square top right corner
      {{198.0f, 68.0f}, "root"},                                  // radius 10: 2.93 px
      {{196.0f, 66.0f}, "badge"},    {{100.5f, 69.5f}, "badge"},  // square bottom left corner
      {{18.0f, 108.0f}, "clipper"},   // between the clip's curve (r 20 at (34, 124)) and the outer (r 24)
      {{16.0f, 106.0f}, "root"},      // outside both
      {{20.0f, 120.0f}, "photo"},     // inside the inner curve
      {{104.0f, 190.0f}, "clipper"},  // the photo is cut away at the bottom right...
      {{100.0f, 190.0f}, "photo"},    // ... and shows inside the curve
      {{112.0f, 150.0f}, "root"},     // past the clip
  };
  for (const Case& c : cases) {
    int hit = w.layout().hit_test(c.at);
    ASSERT_GE(hit, 0) << c.at.x << "," << c.at.y;
    EXPECT_EQ(w.layout().nodes[static_cast<size_t>(hit)].element->element_id(), c.id)
        << c.at.x << "," << c.at.y;
  }
}

TEST(Layout, RoundedShapesContainPoints) {
  // Radii that do not fit are scaled together by the tightest side: 60 on a 40 px side gives 40.
  const RoundedBounds r{{0, 0, 100, 40}, fit_radii({0, 0, 100, 40}, {60, 60, 0, 0})};
  EXPECT_EQ(r.radii, (Corners<float>{40, 40, 0, 0}));
  EXPECT_TRUE(r.contains({12, 12}));   // 39.6 from the corner's centre at (40, 40)
  EXPECT_FALSE(r.contains({11, 11}));  // 41.0
  EXPECT_TRUE(r.contains({39.5f, 0.5f}));
  EXPECT_FALSE(r.contains({99, 1}));
  EXPECT_TRUE(r.contains({0.5f, 39.5f}));  // square bottom corners
  EXPECT_FALSE(r.contains({100, 20}));     // the right edge is outside, as for Bounds
}

TEST(Layout, InheritedTextStyle) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  w.set_root([](Window&) {
    return div()
        .font_family("Vazirmatn")
        .text_color(rgb(10, 20, 30))
        .child(div().id("label").text_size(12).font_weight(700).child(text("x")))
        .child(div().id("plain").child(text("y")));
  });
  w.draw();
  auto label = w.text_style_of("label");
  auto plain = w.text_style_of("plain");
  ASSERT_TRUE(label && plain);
  EXPECT_EQ(label->family, "Vazirmatn");
  EXPECT_EQ(label->size, 12);
  EXPECT_EQ(label->weight, 700);
  EXPECT_EQ(label->color, rgb(10, 20, 30));
  EXPECT_EQ(plain->size, 16);
  EXPECT_EQ(plain->weight, 400);
  EXPECT_EQ(plain->family, "Vazirmatn");
  EXPECT_EQ(w.text_of("label"), "x");
}

TEST(Layout, ConditionalStyling) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  w.set_root([](Window&) {
    auto chip = [](const char* id, bool selected) {
      return div().id(id).h(px(10)).when(selected, [](Element e) { return std::move(e).h(px(20)).child(text("on")); });
    };
    return div().child(chip("a", true)).child(chip("b", false));
  });
  w.draw();
  EXPECT_FLOAT_EQ(w.bounds_of("a")->height, 20);
  EXPECT_EQ(w.text_of("a"), "on");
  EXPECT_FLOAT_EQ(w.bounds_of("b")->height, 10);
}

TEST(Layout, EmbeddedViewRendersInPlace) {
  struct Field {
    std::string content;
  };
  TestApp t;
  auto field = t.app().new_entity(Field{"typed"});
  Window& w = t.open_window({300, 300});
  w.set_root([&](Window&) {
    return div().child(view(field, [](Field& f, Window&, Context<Field>&) { return div().id("field").h(px(30)).child(text(f.content)); }));
  });
  w.draw();
  EXPECT_EQ(w.text_of("field"), "typed");
  EXPECT_FLOAT_EQ(w.bounds_of("field")->height, 30);
}

}  // namespace
}  // namespace velto::ui

namespace velto::ui {
namespace {

// Random trees of every property: layout always finishes with finite, non-negative sizes.
class RandomTree {
 public:
  explicit RandomTree(uint32_t seed) : state_(seed) {}

  Element make(int depth) {
    Element e = pick(6) == 0 && depth > 0 ? text(std::string(pick(30), 'x') + " y") : div();
    static const Length lengths[] = {auto_length(), px(0), px(40), rem(3), percent(50), full(), px(500)};
    auto len = [&] { return lengths[pick(7)]; };
    e.w(len()).h(len()).min_w(pick(3) == 0 ? len() : auto_length()).max_h(pick(4) == 0 ? len() : auto_length());
    e.basis(pick(3) == 0 ? len() : auto_length()).grow(static_cast<float>(pick(3))).shrink(static_cast<float>(pick(3)));
    e.direction(static_cast<FlexDirection>(pick(4))).justify(static_cast<Justify>(pick(5))).items(static_cast<Align>(pick(4)));
    if (pick(4) == 0) e.flex_wrap();
    e.gap(px(static_cast<float>(pick(12)))).padding(px(static_cast<float>(pick(10)))).margin_left(px(static_cast<float>(pick(8))));
    e.border(static_cast<float>(pick(3)));
    if (pick(5) == 0) e.relative();
    if (pick(6) == 0) e.absolute().top(len()).right(pick(2) == 0 ? len() : auto_length());
    if (pick(5) == 0) e.overflow_y_scroll().id(numbered("s", next_id_++));
    if (pick(7) == 0) e.ellipsis();
    if (depth > 0 && e.kind() == ElementKind::Box) {
      int n = static_cast<int>(pick(5));
      for (int i = 0; i < n; ++i) e.child(make(depth - 1));
    }
    return e;
  }

 private:
  uint32_t pick(uint32_t n) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % n;
  }
  uint32_t state_;
  int next_id_ = 0;
};

TEST(Layout, RandomTreesGiveFiniteSizes) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    TestApp t;
    Window& w = t.open_window({800, 600});
    w.set_root([seed](Window&) { return RandomTree(seed).make(4); });
    const LayoutTree& tree = w.draw();
    for (const auto& n : tree.nodes) {
      ASSERT_TRUE(std::isfinite(n.bounds.x) && std::isfinite(n.bounds.y)) << "seed " << seed;
      ASSERT_TRUE(std::isfinite(n.bounds.width) && n.bounds.width >= 0) << "seed " << seed;
      ASSERT_TRUE(std::isfinite(n.bounds.height) && n.bounds.height >= 0) << "seed " << seed;
    }
  }
}

// User text put into a label is isolated and takes its direction from its own first strong
// letter, skipping what is already isolated.
TEST(TextDirection, FollowsTheFirstStrongLetterOutsideIsolates) {
  struct Case {
    std::string text;
    TextDirection expected;
  };
  const Case cases[] = {
      {"سه زمان خالی. (پیام 1)", TextDirection::RightToLeft},
      {"(1) «سلام» Sara", TextDirection::RightToLeft},
      {"12:30 – Deep work", TextDirection::LeftToRight},
      {"Écrire", TextDirection::LeftToRight},
      {"שלום", TextDirection::RightToLeft},
      {"۱۲:۳۰ · 🔒", TextDirection::None},
      {"", TextDirection::None},
      {isolated("مدرسه") + " Work", TextDirection::LeftToRight},
      // A label put in the interface's direction reads that way whatever it holds.
      {in_direction("🔒 " + isolated("مدرسه"), false), TextDirection::LeftToRight},
      {in_direction(isolated("Work"), true), TextDirection::RightToLeft},
      {"\xff\xfe ok", TextDirection::LeftToRight},
      // Only the start that can ever be shown counts: a letter past it gives no direction.
      {std::string(kDirectionSpan - 2, ' ') + "ب", TextDirection::RightToLeft},
      {std::string(kDirectionSpan, ' ') + "ب" + std::string(1'000'000, 'A'), TextDirection::None},
  };
  for (const Case& c : cases) EXPECT_EQ(text_direction(c.text), c.expected) << c.text.substr(0, 40);
  EXPECT_EQ(isolated("Work"), "\u2068Work\u2069");
  EXPECT_EQ(isolated(""), "");
  EXPECT_EQ(in_direction("", true), "");
}

}  // namespace
}  // namespace velto::ui
