#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/framework/testing.hpp"

namespace velto::ui {
namespace {

// "r" and 3 make "r3" (appending keeps GCC 12 from a false -Wrestrict warning).
std::string numbered(const char* prefix, int n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}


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

}  // namespace
}  // namespace velto::ui
