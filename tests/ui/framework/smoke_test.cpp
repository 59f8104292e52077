/*
 * Checks that drawing a window whose root is one empty div leaves no further frame requested.
 */
#include <gtest/gtest.h>

#include "ui/framework/testing.hpp"

namespace velto::ui {
namespace {

TEST(UiFrameworkSmoke, WindowDrawsAnEmptyFrame) {
  TestApp t;
  Window& w = t.open_window();
  w.set_root([](Window&) { return div(); });
  w.draw();
  EXPECT_FALSE(t.app().frame_requested());
}

}  // namespace
}  // namespace velto::ui
