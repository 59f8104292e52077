// Memos: a subtree is built again only when its key changes, and what holds state of its own is
// never kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/framework/testing.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui {
namespace {

struct Counter final : CustomElement {
  int* paints;
  explicit Counter(int* p) : paints(p) {}
  void paint(const Bounds&, Painter&, Window&) override { ++*paints; }
};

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
        .child(memo("plain", key,
                    [&builds, k = key] {
                      ++builds;
                      return div().padding(px(4)).child(text("key " + std::to_string(k)));
                    }))
        // A memo around an embedded view: the view renders every frame.
        .child(memo("around-view", 0,
                    [&view_renders] {
                      return view_element([&view_renders](Window&) {
                        ++view_renders;
                        return div().id("inside").child(text("view"));
                      });
                    }))
        // A memo holding a custom element: built every frame.
        .child(memo("around-custom", 0,
                    [&custom_builds, &paints] {
                      ++custom_builds;
                      return div().child(custom(std::make_shared<Counter>(&paints)));
                    }))
        // A memo whose build gives another memo: the inner one is kept.
        .child(memo("outer", 0, [&nested_builds] {
          return memo("inner", 0, [&nested_builds] {
            ++nested_builds;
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

}  // namespace
}  // namespace velto::ui
