#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ui/framework/block_cache.hpp"
#include "ui/framework/numbered_ids.hpp"
#include "ui/framework/testing.hpp"

namespace velto::ui {
namespace {

// A box whose children are texts "0", "1", ... added one by one, each with its own subtree.
Element row_of(size_t count) {
  Element row = div().id("row");
  for (size_t i = 0; i < count; ++i) {
    row.child(div().id(numbered("c", i)).child(text(std::to_string(i))));
  }
  return row;
}

void expect_children(const Element& row, size_t count) {
  const ElementList& kids = row.child_elements();
  ASSERT_EQ(kids.size(), count);
  EXPECT_EQ(kids.empty(), count == 0);
  size_t i = 0;
  for (const Element& c : kids) {
    EXPECT_EQ(c.element_id(), numbered("c", i)) << i;
    ASSERT_EQ(c.child_elements().size(), 1u) << i;
    EXPECT_EQ(c.child_elements()[0].text_content(), std::to_string(i)) << i;
    ++i;
  }
}

// Children keep their order and their own subtrees as the list outgrows its storage, when
// moved along with their parent and when added as a batch after single ones.
TEST(ElementTree, ChildrenKeepOrderAndSubtreesAsTheListGrows) {
  for (size_t count : {0u, 1u, 2u, 3u, 4u, 7u, 8u, 15u, 16u, 130u}) {
    SCOPED_TRACE(count);
    Element row = row_of(count);
    expect_children(row, count);
    Element moved = std::move(row);
    expect_children(moved, count);
    EXPECT_TRUE(row.child_elements().empty());

    std::vector<Element> batch;
    for (size_t i = count; i < count + 5; ++i)
      batch.push_back(div().id(numbered("c", i)).child(text(std::to_string(i))));
    moved = std::move(moved).children(std::move(batch));
    expect_children(moved, count + 5);
  }
  EXPECT_THROW((void)row_of(2).child_elements().at(2), std::out_of_range);
}

// A child moved to the end of its own full list, and an element replaced by its own child.
TEST(ElementTree, MovesWithinOneTree) {
  Element row = row_of(3);
  ElementList& kids = row.mutable_children();
  while (kids.size() < kids.capacity()) kids.push_back(div());
  const size_t full = kids.size();
  kids.push_back(std::move(kids[0]));
  ASSERT_EQ(kids.size(), full + 1);
  EXPECT_EQ(kids.back().element_id(), "c0");
  EXPECT_EQ(kids.back().child_elements()[0].text_content(), "0");

  Element outer = div().id("outer").child(
      div().id("inner").on_press([](const MouseEvent&, EventContext&) {}).child(text("kept")));
  outer = std::move(outer.mutable_children()[0]);
  EXPECT_EQ(outer.element_id(), "inner");
  EXPECT_TRUE(outer.has_listener(ListenerKind::MouseDown));
  ASSERT_EQ(outer.child_elements().size(), 1u);
  EXPECT_EQ(outer.child_elements()[0].text_content(), "kept");
}

// Trees built on one thread and dropped on another, both ways, while frames keep drawing.
TEST(ElementTree, TreesCrossThreads) {
  TestApp t;
  Window& w = t.open_window({400, 300});
  Element from_worker;
  std::thread([&] { from_worker = row_of(40); }).join();
  expect_children(from_worker, 40);
  w.set_root([&](Window&) { return row_of(20); });
  for (int frame = 0; frame < 3; ++frame) {
    w.draw();
    Element to_worker = row_of(30);
    std::thread([tree = std::move(to_worker)]() mutable { tree = Element(); }).join();
  }
  from_worker = Element();
  EXPECT_EQ(w.text_of("row/c19"), "19");
}

// An element's own style, its hover and pressed overrides, listeners and payload stay with it
// as it moves between lists and threads; what it was moved from reads as a plain element.
TEST(ElementTree, StylesAndSideRecordsFollowTheirElement) {
  auto card = [](size_t i) {
    return div()
        .id(numbered("card", i))
        .w(px(static_cast<float>(i)))
        .padding(px(4))
        .font_weight(700)
        .hover({.opacity = 0.5f})
        .active({.margin_top = px(2)})
        .on_press([](const MouseEvent&, EventContext&) {})
        .child(text(std::to_string(i)));
  };
  auto expect_card = [](const Element& e, size_t i) {
    EXPECT_EQ(e.element_id(), numbered("card", i));
    EXPECT_EQ(e.get_style().width, px(static_cast<float>(i)));
    EXPECT_EQ(e.get_style().padding.left, px(4));
    ASSERT_NE(e.hover_style(), nullptr);
    EXPECT_EQ(e.hover_style()->opacity, 0.5f);
    ASSERT_NE(e.active_style(), nullptr);
    EXPECT_EQ(e.active_style()->margin_top, px(2));
    EXPECT_TRUE(e.has_listener(ListenerKind::MouseDown));
    EXPECT_EQ(e.get_style().text, div().font_weight(700).get_style().text);
  };
  Element list = div();
  for (size_t i = 0; i < 40; ++i) list.child(card(i));
  Element on_worker;
  std::thread([&] { on_worker = std::move(list); }).join();
  ASSERT_EQ(on_worker.child_elements().size(), 40u);
  for (size_t i = 0; i < 40; ++i) expect_card(on_worker.child_elements()[i], i);

  Element taken = std::move(on_worker.mutable_children()[7]);
  expect_card(taken, 7);
  const Element& left = on_worker.child_elements()[7];
  EXPECT_EQ(left.get_style().width, auto_length());
  EXPECT_EQ(left.hover_style(), nullptr);
  EXPECT_TRUE(left.listeners().empty());
  std::thread([tree = std::move(on_worker)]() mutable { tree = Element(); }).join();
  expect_card(taken, 7);

  Element plain = text("t");
  EXPECT_EQ(plain.get_style().opacity, 1);
  plain.mutable_style().opacity = 0.25f;
  EXPECT_EQ(plain.get_style().opacity, 0.25f);
  EXPECT_EQ(text("u").get_style().opacity, 1);
}

TEST(ElementTree, ReusedBlocksStayWithinTheBound) {
  const size_t big = size_t{256} << 10;
  std::vector<void*> blocks;
  for (size_t kept = 0; kept <= detail::kMaxCachedBytes + big; kept += big)
    blocks.push_back(detail::allocate_block(big));
  for (void* b : blocks) detail::free_block(b, big);
  EXPECT_LE(detail::cached_block_bytes(), detail::kMaxCachedBytes);
  EXPECT_GT(detail::cached_block_bytes(), 0u);
  // Sizes round up to a power of two (and a floor), and the rounded size is what comes back.
  EXPECT_EQ(detail::block_size_for(1), detail::kMinBlock);
  EXPECT_EQ(detail::block_size_for(1057), 2048u);
  void* b = detail::allocate_block(1057);
  detail::free_block(b, 2048);
}

// Siblings that refine the text style alike share a resolved style; ones that differ, or sit
// under another parent, get their own.
TEST(ElementTree, TextStylesOfSiblingsResolveEachOnTheirOwn) {
  TestApp t;
  Window& w = t.open_window({600, 400});
  struct Case {
    const char* id;
    float size;
    const char* family;
    int weight;
  };
  const std::vector<Case> cases = {
      {"a", 11, "Inter", 400},     {"b", 12, "Inter", 400}, {"c", 11, "Inter", 400},
      {"d", 11, "Vazirmatn", 400}, {"e", 11, "Inter", 700}, {"f", 11, "Vazirmatn", 400},
      {"g", 13, "Inter", 400},     {"h", 12, "Inter", 400}, {"i", 11, "Inter", 400},
  };
  w.set_root([&](Window&) {
    Element top = div().id("top").text_color(rgb(200, 0, 0));
    Element bold = div().id("bold").font_weight(700);
    for (const Case& c : cases) {
      top.child(
          div().id(c.id).text_size(c.size).font_family(c.family).font_weight(c.weight).child(text(c.id)));
      bold.child(div().id(c.id).text_size(c.size).child(text(c.id)));
    }
    return div().child(std::move(top)).child(std::move(bold));
  });
  w.draw();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto s = w.text_style_of(std::string("top/") + c.id);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size, c.size);
    EXPECT_EQ(s->family, c.family);
    EXPECT_EQ(s->weight, c.weight);
    EXPECT_EQ(s->color, rgb(200, 0, 0));
    auto under_bold = w.text_style_of(std::string("bold/") + c.id);
    ASSERT_TRUE(under_bold);
    EXPECT_EQ(under_bold->size, c.size);
    EXPECT_EQ(under_bold->weight, 700);
    EXPECT_EQ(under_bold->color, black());
  }
}

}  // namespace
}  // namespace velto::ui
