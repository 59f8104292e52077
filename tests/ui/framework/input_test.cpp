#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/framework/testing.hpp"
#include "ui/framework/numbered_ids.hpp"

namespace velto::ui {
namespace {

// "r" and 3 make "r3" (appending keeps GCC 12 from a false -Wrestrict warning).

// Records which listeners saw a press.
struct Log {
  std::vector<std::string> entries;
  MouseListener add(std::string name) {
    return [this, name](const MouseEvent&, EventContext&) { entries.push_back(name); };
  }
};

TEST(Pointer, OverlayTakesThePressAndTheCardStopsItBeforeTheBackdrop) {
  TestApp t;
  Window& w = t.open_window({800, 600});
  Log log;
  w.set_root([&](Window&) {
    return div()
        .id("root")
        .relative()
        .size_full()
        .on_press(log.add("root"))
        .child(div().id("button").w(px(100)).h(px(40)).on_press(log.add("button")))
        .child(div()
                   .id("backdrop")
                   .absolute()
                   .inset(px(0))
                   .center()
                   .on_press(log.add("backdrop"))
                   .child(div().id("card").w(px(300)).h(px(200)).stop_press_propagation().child(
                       div().id("save").h(px(30)).on_press(log.add("save")))));
  });
  w.draw();

  // The button lies under the backdrop: only the overlay (and its ancestors) hear the press.
  ASSERT_TRUE(w.press("button"));
  EXPECT_EQ(log.entries, (std::vector<std::string>{"backdrop", "root"}));

  log.entries.clear();
  ASSERT_TRUE(w.press("save"));
  EXPECT_EQ(log.entries, (std::vector<std::string>{"save"}));

  log.entries.clear();
  ASSERT_TRUE(w.press("card"));
  EXPECT_TRUE(log.entries.empty());
}

TEST(Pointer, OnlyTheLeftButtonPressesControls) {
  TestApp t;
  Window& w = t.open_window({200, 200});
  Log log;
  w.set_root([&](Window&) { return div().size_full().child(div().id("b").size(px(50)).on_press(log.add("b"))); });
  w.draw();
  for (MouseButton other : {MouseButton::Right, MouseButton::Middle, MouseButton::Back}) {
    w.press("b", other);
  }
  EXPECT_TRUE(log.entries.empty());
  w.press("b");
  EXPECT_EQ(log.entries.size(), 1u);
}

TEST(Pointer, LaterSiblingIsOnTopAndClipsLimitHits) {
  TestApp t;
  Window& w = t.open_window({400, 400});
  Log log;
  w.set_root([&](Window&) {
    return div()
        .relative()
        .size_full()
        .child(div().id("under").absolute().top(px(0)).left(px(0)).size(px(100)).on_press(log.add("under")))
        .child(div().id("over").absolute().top(px(50)).left(px(50)).size(px(100)).on_press(log.add("over")))
        .child(div()
                   .id("clipper")
                   .absolute()
                   .top(px(200))
                   .left(px(0))
                   .size(px(50))
                   .overflow_hidden()
                   .child(div().id("wide").w(px(300)).h(px(50)).on_press(log.add("wide"))));
  });
  w.draw();
  w.pointer_down({75, 75}, MouseButton::Left);
  w.pointer_down({25, 25}, MouseButton::Left);
  w.pointer_down({40, 210}, MouseButton::Left);   // inside the clip
  w.pointer_down({200, 210}, MouseButton::Left);  // the child reaches here, but is clipped away
  EXPECT_EQ(log.entries, (std::vector<std::string>{"over", "under", "wide"}));
}

TEST(Pointer, ElementsAreHitWhereTheyReachBeyondTheirAncestors) {
  TestApp t;
  Window& w = t.open_window({400, 400});
  w.set_root([](Window&) {
    // "spill" is wider than its 20 px parent; "far" is placed against the root, well away
    // from its static ancestors; "cover" comes later and lies over part of "spill".
    return div()
        .id("root")
        .relative()
        .size_full()
        .child(div().id("small").size(px(20)).child(div().id("spill").w(px(200)).h(px(20)).no_shrink().child(
            div().id("holder").child(div().id("far").absolute().left(px(300)).top(px(300)).size(px(20))))))
        .child(div().id("cover").absolute().left(px(100)).top(px(0)).size(px(50)));
  });
  w.draw();
  struct Case {
    Point at;
    const char* id;
  };
  for (const Case& c : {Case{{50, 10}, "spill"}, Case{{10, 10}, "spill"}, Case{{120, 10}, "cover"}, Case{{180, 10}, "spill"},
                        Case{{310, 310}, "far"}, Case{{250, 250}, "root"}}) {
    int hit = w.layout().hit_test(c.at);
    ASSERT_GE(hit, 0);
    EXPECT_EQ(w.layout().nodes[static_cast<size_t>(hit)].element->element_id(), c.id) << c.at.x << "," << c.at.y;
  }
  EXPECT_EQ(w.layout().hit_test({500, 10}), -1);
}

TEST(Pointer, ScrolledContentIsHitWhereItIsDrawn) {
  TestApp t;
  Window& w = t.open_window({200, 200});
  Log log;
  w.set_root([&](Window&) {
    Element list = div().id("list").h(px(100)).overflow_y_scroll().flex_col();
    for (int i = 0; i < 10; ++i) {
      list.child(div().id(numbered("r", i)).h(px(50)).no_shrink().on_press(log.add(numbered("r", i))));
    }
    return div().size_full().child(std::move(list));
  });
  w.draw();
  EXPECT_TRUE(w.scroll({10, 10}, 0, 120));
  w.draw();
  w.pointer_down({10, 10}, MouseButton::Left);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"r2"}));
  // Rows scrolled out of the viewport cannot be hit below it.
  log.entries.clear();
  w.pointer_down({10, 150}, MouseButton::Left);
  EXPECT_TRUE(log.entries.empty());
}

TEST(Pointer, WheelScrollsTheInnermostAreaThatCanMove) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  w.set_root([](Window&) {
    Element inner = div().id("inner").h(px(100)).no_shrink().overflow_y_scroll().flex_col();
    inner.child(div().h(px(150)).no_shrink());
    Element row = div().id("row").w(px(100)).h(px(40)).no_shrink().overflow_x_scroll().flex_row();
    row.child(div().w(px(250)).h(px(40)).no_shrink());
    return div().size_full().child(div()
                                       .id("outer")
                                       .h(px(200))
                                       .overflow_y_scroll()
                                       .flex_col()
                                       .child(std::move(inner))
                                       .child(std::move(row))
                                       .child(div().h(px(300)).no_shrink()));
  });
  w.draw();
  EXPECT_TRUE(w.scroll({10, 10}, 0, 30));
  EXPECT_EQ(w.scroll_offset("outer/inner").y, 30);
  EXPECT_EQ(w.scroll_offset("outer").y, 0);
  w.draw();
  // The inner area stops at its end (50); the rest of the way the outer one takes the wheel.
  EXPECT_TRUE(w.scroll({10, 10}, 0, 100));
  EXPECT_EQ(w.scroll_offset("outer/inner").y, 50);
  w.draw();
  EXPECT_TRUE(w.scroll({10, 10}, 0, 25));
  EXPECT_EQ(w.scroll_offset("outer").y, 25);
  w.draw();
  // Shift turns the wheel horizontal for the horizontal strip (now at y 75..115 on screen).
  EXPECT_TRUE(w.scroll({10, 90}, 0, 40, Modifiers{.shift = true}));
  EXPECT_EQ(w.scroll_offset("outer/row").x, 40);
  EXPECT_EQ(w.scroll_offset("outer").y, 25);
  // Upwards past the start does nothing to an area already at 0.
  EXPECT_FALSE(w.scroll({250, 250}, 0, 0));
}

// A plain wheel over a row that scrolls only sideways moves the row on in its reading order;
// a row that also scrolls vertically, or one already at its end, leaves the wheel to others.
TEST(Pointer, PlainWheelMovesASidewaysOnlyRowSideways) {
  struct Case {
    FlexDirection direction;
    float wheel;            // positive: down
    float expected_offset;  // the row's horizontal offset afterwards
    float page_offset;      // the page's vertical offset afterwards
  };
  const Case cases[] = {
      {FlexDirection::Row, 40, 40, 0},
      {FlexDirection::RowReverse, 40, 40, 0},  // from the end: moving on is moving left
      {FlexDirection::Row, -40, 0, 0},         // at its start already: the page is at its top too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    TestApp t;
    Window& w = t.open_window({300, 200});
    w.set_root([&](Window&) {
      Element row = div().id("row").h(px(60)).no_shrink().overflow_x_scroll().direction(c.direction);
      for (int i = 0; i < 6; ++i) row.child(div().w(px(100)).h(px(60)).no_shrink());
      return div().id("page").size_full().overflow_y_scroll().flex_col().child(std::move(row)).child(
          div().h(px(400)).no_shrink());
    });
    w.draw();
    w.scroll({50, 30}, 0, c.wheel);
    EXPECT_EQ(w.scroll_offset("page/row").x, c.expected_offset);
    EXPECT_EQ(w.scroll_offset("page").y, c.page_offset);
  }
  // A row at its end hands a plain wheel on to the page around it.
  TestApp t;
  Window& w = t.open_window({300, 200});
  w.set_root([](Window&) {
    Element row = div().id("row").h(px(60)).no_shrink().overflow_x_scroll().flex_row();
    row.child(div().w(px(400)).h(px(60)).no_shrink());
    return div().id("page").size_full().overflow_y_scroll().flex_col().child(std::move(row)).child(
        div().h(px(400)).no_shrink());
  });
  w.draw();
  EXPECT_TRUE(w.scroll({50, 30}, 0, 500));
  EXPECT_EQ(w.scroll_offset("page/row").x, 100);
  w.draw();
  EXPECT_TRUE(w.scroll({50, 30}, 0, 30));
  EXPECT_EQ(w.scroll_offset("page").y, 30);
}

// Offsets belong to what is shown: an area that leaves the frame and comes back starts at its
// beginning (a dialog opened again shows its top).
TEST(Pointer, AScrollAreaShownAgainStartsAtItsBeginning) {
  TestApp t;
  Window& w = t.open_window({200, 200});
  bool open = true;
  w.set_root([&](Window&) {
    Element root = div().id("root").size_full();
    if (open) {
      Element card = div().id("card").h(px(100)).overflow_y_scroll().flex_col();
      card.child(div().h(px(400)).no_shrink());
      root.child(std::move(card));
    }
    return root;
  });
  w.draw();
  EXPECT_TRUE(w.scroll({10, 10}, 0, 120));
  w.draw();
  EXPECT_EQ(w.scroll_offset("root/card").y, 120);  // kept while shown
  open = false;
  w.draw();
  open = true;
  w.draw();
  EXPECT_EQ(w.scroll_offset("root/card").y, 0);
  EXPECT_EQ(w.bounds_of("card")->y, 0);
}

// The bars of a scroll area: where they stand, how long the thumb is and where it sits.
TEST(ScrollBars, StandOnTheReadingSideAndShowTheVisiblePart) {
  struct Case {
    bool rtl;
    FlexDirection direction;
    float content_w, content_h;  // of the area's single child
    Point offset;
    bool vertical, horizontal;
    float thumb_x, thumb_y, thumb_w, thumb_h;  // of the bar shown (vertical first)
  };
  // The area is 200 × 100 at (0, 0); bars are 6 px thick, 2 px from the edge.
  const Case cases[] = {
      // Fits: no bar.
      {false, FlexDirection::Column, 200, 100, {}, false, false, 0, 0, 0, 0},
      // Twice as tall: a thumb half the track, at the right, at the top then at the bottom.
      {false, FlexDirection::Column, 200, 200, {}, true, false, 192, 2, 6, 48},
      {false, FlexDirection::Column, 200, 200, {0, 100}, true, false, 192, 50, 6, 48},
      // Right to left: the vertical bar stands at the left.
      {true, FlexDirection::Column, 200, 200, {}, true, false, 2, 2, 6, 48},
      // Twice as wide: along the bottom; an area that scrolls from the end starts at the right.
      {false, FlexDirection::Row, 400, 100, {}, false, true, 2, 92, 98, 6},
      {false, FlexDirection::RowReverse, 400, 100, {}, false, true, 100, 92, 98, 6},
      {false, FlexDirection::RowReverse, 400, 100, {200, 0}, false, true, 2, 92, 98, 6},
      // Ten times as tall: the thumb keeps a length a pointer can take.
      {false, FlexDirection::Column, 200, 1000, {}, true, false, 192, 2, 6, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rtl << " " << static_cast<int>(c.direction) << " " << c.content_w << "x"
                                    << c.content_h << " at " << c.offset.x << "," << c.offset.y);
    TestApp t;
    Window& w = t.open_window({400, 400});
    w.set_right_to_left(c.rtl);
    w.set_root([&](Window&) {
      Element area = div().id("area").w(px(200)).h(px(100)).direction(c.direction);
      area = c.direction == FlexDirection::Column ? std::move(area).overflow_y_scroll()
                                                  : std::move(area).overflow_x_scroll();
      area.child(div().w(px(c.content_w)).h(px(c.content_h)).no_shrink());
      return div().id("root").size_full().items_start().child(std::move(area));
    });
    w.set_scroll_offset("root/area", c.offset);
    w.draw();
    const ScrollBars bars = scroll_bars(*w.find("area"), w.layout().right_to_left);
    EXPECT_EQ(bars.vertical.has_value(), c.vertical);
    EXPECT_EQ(bars.horizontal.has_value(), c.horizontal);
    const std::optional<ScrollBar>& bar = c.vertical ? bars.vertical : bars.horizontal;
    if (!bar) continue;
    EXPECT_NEAR(bar->thumb.x, c.thumb_x, 0.01);
    EXPECT_NEAR(bar->thumb.y, c.thumb_y, 0.01);
    EXPECT_NEAR(bar->thumb.width, c.thumb_w, 0.01);
    EXPECT_NEAR(bar->thumb.height, c.thumb_h, 0.01);
  }
}

// The thumb follows the pointer that holds it; a press beside the thumb brings it under the
// pointer. Presses taken by a bar do not reach the content under it.
TEST(ScrollBars, DraggingTheThumbScrollsTheArea) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  Log log;
  w.set_root([&](Window&) {
    Element list = div().id("list").w(px(200)).h(px(100)).overflow_y_scroll().flex_col();
    for (int i = 0; i < 4; ++i)
      list.child(div().id(numbered("r", i)).h(px(100)).no_shrink().on_press(log.add(numbered("r", i))));
    Element row = div().id("row").w(px(200)).h(px(50)).overflow_x_scroll().direction(FlexDirection::RowReverse);
    row.child(div().w(px(400)).h(px(50)).no_shrink().on_press(log.add("cell")));
    return div().id("root").size_full().flex_col().items_start().child(std::move(list)).child(std::move(row));
  });
  w.draw();
  // Track 96 px from y 2; thumb 24 px (a quarter): free travel 72 px for 300 px of content.
  auto thumb = [&] { return scroll_bars(*w.find("list"), false).vertical->thumb; };
  ASSERT_NEAR(thumb().height, 24, 0.01);
  const Point grab{195, thumb().y + 10};
  EXPECT_TRUE(w.pointer_down(grab, MouseButton::Left));
  EXPECT_TRUE(w.pointer_move({150, grab.y + 36}));  // leaving the bar sideways keeps the hold
  EXPECT_NEAR(w.scroll_offset("root/list").y, 150, 0.01);
  w.draw();
  EXPECT_NEAR(thumb().y, 2 + 36, 0.01);
  EXPECT_TRUE(w.pointer_move({195, grab.y + 500}));
  EXPECT_NEAR(w.scroll_offset("root/list").y, 300, 0.01);
  EXPECT_TRUE(w.pointer_up({195, grab.y + 500}, MouseButton::Left));
  w.draw();
  // Released: moving no longer scrolls.
  w.pointer_move({195, 10});
  EXPECT_NEAR(w.scroll_offset("root/list").y, 300, 0.01);
  // A press on the track above the thumb centres the thumb there.
  EXPECT_TRUE(w.pointer_down({195, 2 + 12 + 36}, MouseButton::Left));
  EXPECT_NEAR(w.scroll_offset("root/list").y, 150, 0.01);
  w.pointer_up({195, 50}, MouseButton::Left);
  EXPECT_TRUE(log.entries.empty());

  // The row scrolls from its end: its thumb starts at the right; dragging it left shows the end.
  w.draw();
  const Bounds h = scroll_bars(*w.find("row"), false).horizontal->thumb;
  EXPECT_NEAR(h.right(), 198, 0.01);
  const Point take{h.center().x, h.center().y};
  EXPECT_TRUE(w.pointer_down(take, MouseButton::Left));
  EXPECT_TRUE(w.pointer_move({take.x - 200, take.y}));
  EXPECT_NEAR(w.scroll_offset("root/row").x, 200, 0.01);
  w.pointer_up({take.x - 200, take.y}, MouseButton::Left);
  EXPECT_TRUE(log.entries.empty());
  // Away from the bars, presses reach the content as before.
  w.draw();
  w.pointer_down({50, 50}, MouseButton::Left);
  w.pointer_down({50, 110}, MouseButton::Left);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"r2", "cell"}));  // the list shows 150..250
}

TEST(Pointer, WheelEventsBeforeTheNextFrameAddUp) {
  TestApp t;
  Window& w = t.open_window({200, 200});
  w.set_root([](Window&) {
    Element list = div().id("list").h(px(100)).overflow_y_scroll().flex_col();
    for (int i = 0; i < 10; ++i) list.child(div().id(numbered("r", i)).h(px(30)).no_shrink());
    return div().size_full().child(std::move(list));
  });
  w.draw();
  // Two notches before a redraw: the second starts where the first left the offset.
  EXPECT_TRUE(w.scroll({10, 10}, 0, 48));
  EXPECT_TRUE(w.scroll({10, 10}, 0, 48));
  EXPECT_EQ(w.scroll_offset("list").y, 96);
  w.draw();
  EXPECT_EQ(w.bounds_of("r0")->y, -96);

  // A quick reversal within one frame is kept, not lost to the last frame's offset.
  EXPECT_TRUE(w.scroll({10, 10}, 0, 30));
  EXPECT_TRUE(w.scroll({10, 10}, 0, -100));
  EXPECT_EQ(w.scroll_offset("list").y, 26);
  // Pending offsets stop at the content the last frame measured (300 in a 100 px viewport).
  EXPECT_TRUE(w.scroll({10, 10}, 0, 150));
  EXPECT_TRUE(w.scroll({10, 10}, 0, 150));
  EXPECT_EQ(w.scroll_offset("list").y, 200);
  EXPECT_FALSE(w.scroll({10, 10}, 0, 10));
  w.draw();
  EXPECT_EQ(w.bounds_of("r9")->y, 70);
}

TEST(Pointer, HoverAndPressedOverridesFollowTheIdAcrossRebuilds) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  const Hsla base = rgb(200, 200, 200), hovered = rgb(100, 100, 100);
  int frames = 0;
  w.set_root([&](Window&) {
    ++frames;
    return div().size_full().child(div()
                                       .id("btn")
                                       .w(px(100))
                                       .h(px(30))
                                       .bg(base)
                                       .opacity(1)
                                       .cursor_pointer()
                                       .hover({.background = hovered, .text_color = white()})
                                       .active({.opacity = 0.9f, .margin_top = px(1)}));
  });
  w.draw();
  t.app().frame_drawn();
  const uint64_t before = t.app().frame_request_count();

  w.pointer_move({10, 10});
  EXPECT_TRUE(t.app().frame_requested());
  EXPECT_EQ(t.app().frame_request_count(), before + 1);
  EXPECT_EQ(w.cursor(), Cursor::Pointer);
  w.draw();
  EXPECT_EQ(std::get<Hsla>(*w.style_of("btn")->background), hovered);
  EXPECT_EQ(w.text_style_of("btn")->color, white());
  EXPECT_TRUE(w.find("btn")->hovered);

  // Moving within the same element asks for nothing.
  w.pointer_move({20, 10});
  EXPECT_FALSE(t.app().frame_requested());

  w.pointer_down({20, 10}, MouseButton::Left);
  EXPECT_TRUE(t.app().frame_requested());
  w.draw();
  EXPECT_FLOAT_EQ(w.style_of("btn")->opacity, 0.9f);
  EXPECT_FLOAT_EQ(w.bounds_of("btn")->y, 1);  // sinks by its top margin

  w.pointer_up({20, 10}, MouseButton::Left);
  w.draw();
  EXPECT_FLOAT_EQ(w.style_of("btn")->opacity, 1);
  EXPECT_FLOAT_EQ(w.bounds_of("btn")->y, 0);

  w.pointer_leave();
  EXPECT_TRUE(t.app().frame_requested());
  w.draw();
  EXPECT_EQ(std::get<Hsla>(*w.style_of("btn")->background), base);
  EXPECT_EQ(w.cursor(), Cursor::Default);
}

TEST(Pointer, ReleaseOutsideAndMovesWhileHeldReachThePressedElement) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  Log log;
  w.set_root([&](Window&) {
    return div()
        .size_full()
        .flex_row()
        .child(div()
                   .id("field")
                   .size(px(100))
                   .on_press(log.add("down"))
                   .on_mouse_up(MouseButton::Left, log.add("up"))
                   .on_mouse_up_out(MouseButton::Left, log.add("up-out"))
                   .on_mouse_move(log.add("move")))
        .child(div().id("other").size(px(100)));
  });
  w.draw();
  w.pointer_move({150, 50});  // over "other": the field hears nothing
  EXPECT_TRUE(log.entries.empty());
  w.pointer_down({50, 50}, MouseButton::Left);
  w.pointer_move({150, 50});  // dragged out while held
  w.pointer_up({150, 50}, MouseButton::Left);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"down", "move", "up-out"}));
  log.entries.clear();
  w.pointer_down({50, 50}, MouseButton::Left);
  w.pointer_up({50, 50}, MouseButton::Left);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"down", "up"}));
}

TEST(Pointer, ListenerReachesStateThroughAWeakHandle) {
  struct Counter {
    int presses = 0;
  };
  TestApp t;
  Window& w = t.open_window({300, 300});
  auto counter = t.app().new_entity(Counter{});
  w.set_root_view(counter, [](Counter& c, Window&, Context<Counter>& cx) {
    auto weak = cx.weak_entity();
    return div().size_full().child(div().id("inc").size(px(20)).child(text(std::to_string(c.presses))).on_press(
        [weak](const MouseEvent&, EventContext&) {
          weak.update([](Counter& cc, Context<Counter>& ccx) {
            ++cc.presses;
            ccx.notify();
          });
        }));
  });
  w.draw();
  EXPECT_FALSE(t.app().frame_requested());
  w.press("inc");
  EXPECT_TRUE(t.app().frame_requested());
  w.draw();
  EXPECT_EQ(w.text_of("inc"), "1");
}

TEST(Ids, DuplicateSiblingIdsAreReported) {
  TestApp t;
  Window& w = t.open_window({300, 300});
  w.set_root([](Window&) {
    return div()
        .id("list")
        .child(div().id("a"))
        .child(div().child(div().id("a")))  // no id on the wrapper: same path "list/a"
        .child(div().id("b").child(div().id("a")));
  });
  w.draw();
  EXPECT_EQ(w.duplicate_ids(), (std::vector<std::string>{"list/a"}));
  EXPECT_NE(w.find("list/b/a"), nullptr);
}

TEST(Text, ShapedLineQueries) {
  FixedAdvanceTextSystem ts;
  TextStyle style;
  std::vector<TextRun> runs{{.length = 3}};
  ShapedLine ltr = ts.shape_line("abc", 16, runs);  // glyphs at 0, 8, 16; width 24
  EXPECT_FALSE(ltr.rtl);
  EXPECT_FLOAT_EQ(ltr.x_for_index(1), 8);
  EXPECT_FLOAT_EQ(ltr.x_for_index(3), 24);
  EXPECT_EQ(ltr.closest_index_for_x(3), 0u);
  EXPECT_EQ(ltr.closest_index_for_x(5), 1u);
  EXPECT_EQ(ltr.closest_index_for_x(30), 3u);
  EXPECT_EQ(ltr.index_for_x(9), 1u);
  ShapedLine one = ts.shape_line("a", 16, std::vector<TextRun>{{.length = 1}});
  EXPECT_EQ(one.closest_index_for_x(5), 1u);
  EXPECT_EQ(one.closest_index_for_x(3), 0u);

  // "سلام": four two-byte letters, shown right to left.
  std::string fa = "\u0633\u0644\u0627\u0645";
  ShapedLine rtl = ts.shape_line(fa, 16, std::vector<TextRun>{{.length = fa.size()}});
  EXPECT_TRUE(rtl.rtl);
  EXPECT_FLOAT_EQ(rtl.x_for_index(0), 32);
  // Each offset lies between the letters before and after it: the second letter starts at the
  // first one's left edge, the last letter at the third one's.
  EXPECT_FLOAT_EQ(rtl.x_for_index(2), 24);
  EXPECT_FLOAT_EQ(rtl.x_for_index(6), 8);
  EXPECT_FLOAT_EQ(rtl.x_for_index(8), 0);
  EXPECT_EQ(rtl.index_for_x(1), 6u);
  // A press near an edge between letters lands on that offset.
  EXPECT_EQ(rtl.closest_index_for_x(31), 0u);
  EXPECT_EQ(rtl.closest_index_for_x(23), 2u);
  EXPECT_EQ(rtl.closest_index_for_x(9), 6u);
  EXPECT_EQ(rtl.closest_index_for_x(1), 8u);
}

}  // namespace
}  // namespace velto::ui
