// Memos: a subtree is built again only when its key changes, and what holds state of its own is
// never kept.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/framework/kept_reuse.hpp"
#include "ui/framework/same_frame.hpp"
#include "ui/framework/testing.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui {
namespace {

struct Counter final : CustomElement {
  int* paints;
  explicit Counter(int* p) : paints(p) {}
  void paint(const Bounds&, Painter&, Window&) override { ++*paints; }
};

// A key that counts the builds made from it (and the paints of what they hold); only `value`
// is compared.
struct Counted {
  int value = 0;
  int* builds = nullptr;
  int* paints = nullptr;
  bool operator==(const Counted& o) const { return value == o.value; }
};

// A build receives only its key: one that captures anything does not compile.
template <class F>
concept MemoBuild = requires(F f) { memo("m", 0, f); };
static_assert(MemoBuild<decltype([](const int&) { return div(); })>);
static_assert(!MemoBuild<decltype([n = 0](const int&) { return div().id(std::to_string(n)); })>);
static_assert(!MemoBuild<decltype([] { return div(); })>);

TEST(Memo, BuildsAgainOnlyWhatChangedOrHoldsStateOfItsOwn) {
  TestApp t;
  Window& w = t.open_window({400, 300});
  int key = 1;
  int builds = 0, view_renders = 0, custom_builds = 0, nested_builds = 0;
  int paints = 0;
  w.set_root([&](Window&) {
    return div()
        .id("root")
        .flex_col()
        .child(div().id("hot").h(px(20)).hover({.background = Background{rgb(10, 20, 30)}}))
        .child(memo("plain", Counted{key, &builds},
                    [](const Counted& k) {
                      ++*k.builds;
                      return div().padding(px(4)).child(text("key " + std::to_string(k.value)));
                    }))
        // A memo around an embedded view: the view renders every frame.
        .child(memo("around-view", Counted{0, &view_renders},
                    [](const Counted& k) {
                      return view_element([renders = k.builds](Window&) {
                        ++*renders;
                        return div().id("inside").child(text("view"));
                      });
                    }))
        // A memo holding a custom element: built every frame.
        .child(memo("around-custom", Counted{0, &custom_builds, &paints},
                    [](const Counted& k) {
                      ++*k.builds;
                      return div().child(custom(std::make_shared<Counter>(k.paints)));
                    }))
        // A memo whose build gives another memo: the inner one is kept.
        .child(memo("outer", Counted{0, &nested_builds}, [](const Counted& k) {
          return memo("inner", k, [](const Counted& inner) {
            ++*inner.builds;
            return div().child(text("inner"));
          });
        }));
  });
  w.draw();
  EXPECT_EQ(builds, 1);
  const Element* first = w.find("plain")->element->child_elements().begin();
  w.draw();
  w.draw();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(w.find("plain")->element->child_elements().begin(), first);
  EXPECT_EQ(w.text_of("plain"), "key 1");
  EXPECT_EQ(view_renders, 3);
  EXPECT_EQ(custom_builds, 3);
  EXPECT_EQ(nested_builds, 1);
  EXPECT_EQ(w.text_of("inner"), "inner");

  key = 2;
  w.draw();
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(w.text_of("plain"), "key 2");
  // Hover and press state change what a subtree shows: kept subtrees are built again.
  w.pointer_move({10, 10});
  w.draw();
  EXPECT_EQ(builds, 3);
  w.draw();
  EXPECT_EQ(builds, 3);
}

// Two builds taking one key type, standing at one id path in turn with equal keys: each frame
// shows what its own build makes, never the other's subtree.
TEST(Memo, AnotherBuildWithAnEqualKeyBuildsAgain) {
  TestApp t;
  Window& w = t.open_window({300, 200});
  bool summary = false;
  int builds = 0;
  w.set_root([&](Window&) {
    Counted key{7, &builds};
    Element shown = summary ? memo("m", key,
                                   [](const Counted& k) {
                                     ++*k.builds;
                                     return div().child(text("summary " + std::to_string(k.value)));
                                   })
                            : memo("m", key, [](const Counted& k) {
                                ++*k.builds;
                                return div().child(text("detail " + std::to_string(k.value)));
                              });
    return div().id("root").child(std::move(shown));
  });
  struct Step {
    bool summary;
    const char* text;
    int builds;
  };
  const Step steps[] = {{false, "detail 7", 1}, {false, "detail 7", 1}, {true, "summary 7", 2},
                        {true, "summary 7", 2}, {false, "detail 7", 3}};
  for (const Step& s : steps) {
    summary = s.summary;
    w.draw();
    EXPECT_EQ(w.text_of("root/m"), s.text);
    EXPECT_EQ(builds, s.builds) << s.text;
  }
}

// A subtree taken again stands wherever the frame now puts it, below whatever style its parent
// gives, and holds absolute boxes, scroll areas, hover styles and ids used twice: through each
// change the window shows, finds and reports what a window building afresh does.
TEST(Memo, TakenSubtreesShowWhatAFreshBuildShows) {
  TestApp t;
  Size size{400, 600};
  Window& w = t.open_window(size);
  int rows = 1;  // text rows ahead of the memos, refining the text style as the card does
  int trailing = 1;  // boxes after the last memo
  int key = 1;
  Hsla ink = rgb(20, 20, 20);
  int card_builds = 0;
  auto render = [&](Window&) {
    Element root = div().id("root").flex_col().relative().text_color(ink);
    for (int r = 0; r < rows; ++r) root.child(div().id("row-" + std::to_string(r)).text_size(12).child(text("row")));
    root.child(memo("card", Counted{key, &card_builds}, [](const Counted& c) {
      const int k = c.value;
      ++*c.builds;
      Element list = div().id("list").h(px(30)).overflow_y_scroll();
      for (int l = 0; l < 6; ++l) list.child(text("line " + std::to_string(l)));
      return div()
          .flex_col()
          .padding(px(4))
          .text_size(12)
          .child(text("card " + std::to_string(k)))
          .child(div().id("dup").font_weight(700).child(text("a")))
          .child(div().id("dup").font_weight(700).child(text("b")))
          .child(div()
                     .id("badged")
                     .relative()
                     .h(px(40))
                     .child(div().id("mark").absolute().top(px(2)).right(px(2)).size(px(8)))
                     .child(div().id("mark2").absolute().bottom(px(2)).left(px(2)).size(px(6)))
                     .child(div().id("inner").relative().h(px(20)).child(div().id("dot").absolute().inset(px(1)))))
          .child(std::move(list))
          .child(div().id("hot").h(px(20)).hover({.background = Background{rgb(200, 0, 0)}}));
    }));
    // Placed against the root: laid out with the root's absolute list.
    root.child(memo("corner", 0, [](const int&) { return div().absolute().bottom(px(0)).right(px(0)).size(px(12)); }));
    root.child(memo("holder", 0, [](const int&) {
      return div().id("h").text_size(14).child(text("held")).child(div().absolute().top(px(0)).left(px(0)).size(px(4)));
    }));
    root.child(div().id("after").child(text("after")));
    root.child(memo("tail", 0, [](const int&) { return div().id("t").h(px(10)).child(text("tail")); }));
    for (int r = 0; r < trailing; ++r) root.child(div().id("end-" + std::to_string(r)).h(px(6)));
    return root;
  };
  w.set_root(render);
  std::optional<Point> pointer;

  auto expect_as_fresh = [&](const std::string& step) {
    Window fresh(t.app(), t.text_system(), size);
    fresh.set_root(render);
    fresh.draw();
    if (pointer) {
      fresh.pointer_move(*pointer);
      fresh.draw();
    }
    for (const auto& [path, offset] : {std::pair<const char*, Point>{"root/card/list", w.scroll_offset("root/card/list")}}) {
      fresh.set_scroll_offset(path, offset);
    }
    fresh.draw();
    velto::test::expect_same_frame(w, fresh, step);
    EXPECT_EQ(w.duplicate_ids(), fresh.duplicate_ids()) << step;
    const auto& nodes = w.layout().nodes;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const std::string path = w.id_path(nodes[i]);
      if (path.empty()) continue;
      const LayoutNode* mine = w.find(path);
      const LayoutNode* theirs = fresh.find(path);
      ASSERT_NE(mine, nullptr) << step << ": " << path;
      ASSERT_NE(theirs, nullptr) << step << ": " << path;
      EXPECT_EQ(mine - nodes.data(), theirs - fresh.layout().nodes.data()) << step << ": " << path;
      EXPECT_EQ(w.text_style_of(path), fresh.text_style_of(path)) << step << ": " << path;
    }
    EXPECT_EQ(w.bounds_of("mark"), fresh.bounds_of("mark")) << step;
  };

  w.draw();
  expect_as_fresh("first frame");
  ASSERT_EQ(w.duplicate_ids(), std::vector<std::string>{"root/card/dup"});
  const Element* first_line = w.find("root/card/list")->element->child_elements().begin();
  struct Step {
    const char* name;
    std::function<void()> change;
    bool builds;  // the card is built again
  };
  const std::vector<Step> steps = {
      {"same again", [] {}, false},
      {"more rows ahead", [&] { rows = 4; }, false},
      {"no rows ahead", [&] { rows = 0; }, false},
      {"rows back", [&] { rows = 2; }, false},
      {"nothing after the tail", [&] { trailing = 0; }, false},
      {"boxes after the tail", [&] { trailing = 2; }, false},
      {"narrower", [&] { size = {260, 600}; w.resize(size); }, false},
      {"wider again", [&] { size = {400, 600}; w.resize(size); }, false},
      {"list scrolled", [&] { w.set_scroll_offset("root/card/list", {0, 12}); }, false},
      {"other ink", [&] { ink = rgb(0, 0, 200); }, true},
      {"other key", [&] { key = 2; }, true},
      {"hovered", [&] { pointer = w.find("root/card/hot")->bounds.center(); w.pointer_move(*pointer); }, true},
      {"hover kept", [] {}, false},
      {"left", [&] { pointer.reset(); w.pointer_leave(); }, true},
  };
  bool rebuilt = false;
  int kept_steps = 0;  // steps before the first rebuild, whose elements are checked
  for (const Step& step : steps) {
    const int before = card_builds;
    step.change();
    w.draw();
    EXPECT_EQ(card_builds > before, step.builds) << step.name;
    expect_as_fresh(step.name);
    // Until the card is built again, its elements stay where they were built.
    rebuilt = rebuilt || step.builds;
    if (!rebuilt) {
      const LayoutNode* list = w.find("root/card/list");
      ASSERT_NE(list, nullptr) << step.name;
      EXPECT_EQ(list->element->child_elements().begin(), first_line) << step.name;
      ++kept_steps;
    }
  }
  EXPECT_GT(kept_steps, 0);
}

// Boxes without ids give their children the id paths of their parent: two memos of the same id
// path below differently styled boxes each show their own text style, frame after frame.
TEST(Memo, SameIdPathsBelowBoxesWithoutIdsKeepTheirOwnTextStyles) {
  TestApp t;
  Window& w = t.open_window({300, 200});
  auto render = [](Window&) {
    auto part = [](Hsla ink) {
      return div().text_color(ink).child(memo("m", 0, [](const int&) { return div().font_weight(700).child(text("same")); }));
    };
    return div().id("root").flex_col().child(part(rgb(200, 0, 0))).child(part(rgb(0, 0, 200)));
  };
  w.set_root(render);
  for (int frame = 1; frame <= 4; ++frame) {
    w.draw();
    Window fresh(t.app(), t.text_system(), {300, 200});
    fresh.set_root(render);
    fresh.draw();
    velto::test::expect_same_frame(w, fresh, "frame " + std::to_string(frame));
  }
}

// Measures as the fixed-advance text system does, except that one text, once made taller,
// measures a line more; counts the measures of each text.
class GrowingTextSystem final : public TextSystem {
 public:
  TextMetrics measure(std::string_view text, const TextStyle& style,
                      std::optional<float> wrap_width) override {
    ++measures[std::string(text)];
    TextMetrics m = base.measure(text, style, wrap_width);
    if (text == taller) {
      m.lines += 1;
      m.height += style.line_height_px();
    }
    return m;
  }
  float min_content_width(std::string_view text, const TextStyle& style) override {
    return base.min_content_width(text, style);
  }
  ShapedLine shape_line(std::string_view text, float font_size, std::span<const TextRun> runs) override {
    return base.shape_line(text, font_size, runs);
  }
  uint64_t measure_generation() const override { return generation; }
  bool measure_changed_since(std::string_view text, uint64_t since) const override {
    return since != generation && text == taller;
  }
  void make_taller(std::string text) {
    taller = std::move(text);
    ++generation;
  }

  FixedAdvanceTextSystem base;
  std::map<std::string, int, std::less<>> measures;
  std::string taller;
  uint64_t generation = 0;
};

// A text in a kept subtree whose measure changed is measured again, with the boxes that hold it,
// and what follows moves; the texts of the other kept subtrees keep their measures.
TEST(Memo, AChangedMeasureMeasuresAgainOnlyItsText) {
  TestApp t;
  GrowingTextSystem text_system;
  Window w(t.app(), text_system, {400, 600});
  std::vector<std::string> paragraphs;
  for (int i = 0; i < 12; ++i)
    paragraphs.push_back("Paragraph " + std::to_string(i) + " of the plan for the week");
  w.set_root([&](Window&) {
    Element column = div().id("column").flex_col().w_full();
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      column = std::move(column).child(
          memo("p" + std::to_string(i), static_cast<const std::string*>(&paragraphs[i]),
               [](const std::string* const& p) { return div().padding(px(2)).child(text(*p)); }));
    }
    return div().id("root").size_full().child(std::move(column));
  });
  w.draw();
  w.draw();
  const Bounds before[] = {*w.bounds_of("p6"), *w.bounds_of("p7"), *w.bounds_of("p8")};
  text_system.measures.clear();
  text_system.make_taller(paragraphs[7]);
  ASSERT_TRUE(w.measures_changed());
  w.draw();
  EXPECT_FALSE(w.measures_changed());
  EXPECT_GE(text_system.measures[paragraphs[7]], 1);
  // Only a window that keeps arrangements has measures to keep (the reuse-off run walks all).
  if (kept_reuse().arrange) {
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      if (i != 7) {
        EXPECT_EQ(text_system.measures[paragraphs[i]], 0) << i;
      }
    }
  }
  const float line = w.bounds_of("p7")->height - before[1].height;
  EXPECT_GT(line, 0);
  EXPECT_EQ(*w.bounds_of("p6"), before[0]);
  EXPECT_FLOAT_EQ(w.bounds_of("p8")->y, before[2].y + line);
}

}  // namespace
}  // namespace velto::ui
