// What a kept subtree's painted node holds of the painter's caches stays cached while the node is
// reused: the sidebar's photo, the mascot's drawn paths and the painted texts are not made again
// when, after frames that reused the sidebar, it is painted anew. The profile photo is decoded by
// the job that checks it, beside the window, and no paint decodes it again.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/profile_photo.hpp"
#include "ui/app/profile_tasks.hpp"
#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/shell/root_render.hpp"
#include "ui/theme/image_bytes.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto::test {
namespace {

class ShellKeptCaches : public PlanOpsFixture {
 protected:
  void SetUp() override {
    if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  }

  // The shell in an offscreen window of the usual size.
  ui::Window& open_window() {
    offscreen_.emplace(harness_.app(), ui::Size{1240, 800});
    ui::mount_velto_app(offscreen_->window(), entity_);
    return offscreen_->window();
  }

  // One frame as the window paints it, once, with its caches; how many subtrees it kept.
  size_t frame() {
    harness_.run_until_parked();
    ui::Window& w = offscreen_->window();
    w.draw();
    GtkSnapshot* snapshot = gtk_snapshot_new();
    ui::gtk::paint_frame(snapshot, w, offscreen_->text_system(), offscreen_->images(), &paths_, &kept_);
    if (GskRenderNode* node = gtk_snapshot_free_to_node(snapshot)) gsk_render_node_unref(node);
    offscreen_->text_system().end_frame();
    offscreen_->images().end_frame();
    paths_.end_frame();
    kept_.end_frame();
    return kept_.reused();
  }

  void type(std::string_view typed) {
    entity_.read().quick_capture_input.update([&](ui::TextInput& input, ui::TextInputContext& cx) {
      ui::text_input_replace_text_in_range(input, cx, std::nullopt, typed);
    });
  }

  std::optional<ui::gtk::OffscreenWindow> offscreen_;
  ui::gtk::KeptPaths paths_;
  ui::gtk::KeptSubtrees kept_;
};

TEST_F(ShellKeptCaches, WhatAReusedSubtreeHoldsStaysCachedUntilItIsPaintedAnew) {
  build_guest();
  std::vector<uint8_t> rgba(64 * 64 * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 200;
    rgba[i + 1] = static_cast<uint8_t>(i % 251);
    rgba[i + 2] = 60;
    rgba[i + 3] = 255;
  }
  // A picture given without its pixels: the cache decodes it.
  auto photo = ui::image_from_bytes(ui::gtk::test::png_of_rgba(rgba, 64, 64));
  entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) {
    a.avatar_image = photo;
    cx.notify();
  });
  harness_.run_until_parked();

  ui::Window& w = open_window();
  ui::gtk::PangoTextSystem& text = offscreen_->text_system();
  ui::gtk::ImageCache& images = offscreen_->images();
  ui::gtk::KeptPaths& paths = paths_;

  frame();
  ASSERT_NE(w.find("nav-Assistant"), nullptr);  // the mascot's canvas
  ASSERT_EQ(images.decodes(), 1u);
  const size_t drawn = paths.drawn();
  ASSERT_GT(drawn, 0u);

  ASSERT_TRUE(entity_.read().quick_capture_input);
  type("t");
  frame();
  type("o");
  ASSERT_GE(frame(), 1u);  // the sidebar, among others, appended as it was

  // The pointer on a sidebar entry paints the sidebar anew, as the same pictures, paths and texts.
  const size_t texts = text.text_nodes_painted();
  ASSERT_TRUE(w.hover("nav-Month"));
  frame();
  EXPECT_EQ(images.decodes(), 1u);
  EXPECT_EQ(paths.drawn(), drawn);
  EXPECT_EQ(text.text_nodes_painted(), texts);

  // A new photo is decoded once, and kept through the frames that reuse the sidebar.
  auto second = ui::image_from_bytes(ui::gtk::test::png_of_rgba(std::vector<uint8_t>(32 * 32 * 4, 128), 32, 32));
  entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) {
    a.avatar_image = second;
    cx.notify();
  });
  frame();
  EXPECT_EQ(images.decodes(), 2u);
  type("d");
  frame();
  w.pointer_leave();
  frame();
  EXPECT_EQ(images.decodes(), 2u);
  EXPECT_EQ(paths.drawn(), drawn);
}

// A PNG of one colour, wider than high, larger than the photo is kept decoded.
std::vector<uint8_t> solid_png(uint8_t r, uint8_t g, uint8_t b) {
  constexpr int kWidth = 600, kHeight = 300;
  std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = r;
    rgba[i + 1] = g;
    rgba[i + 2] = b;
    rgba[i + 3] = 255;
  }
  return ui::gtk::test::png_of_rgba(rgba, kWidth, kHeight);
}

TEST_F(ShellKeptCaches, ThePhotoIsDecodedBesideTheWindowAndNeverInAPaint) {
  build_guest();
  // The photo cached at the previous run, read and checked at start by the background job.
  {
    const std::vector<uint8_t> png = solid_png(230, 120, 30);
    std::ofstream out(data_dir() / ui::kAvatarCacheFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) { ui::load_cached_photo_task(a, cx); });
  harness_.run_until_parked();
  ASSERT_NE(app().avatar_image, nullptr);
  ASSERT_NE(app().avatar_image->decoded, nullptr);
  // Shrunk to what the avatar needs, in proportion.
  EXPECT_EQ(app().avatar_image->decoded->width, 2 * ui::kDecodedPhotoSide);
  EXPECT_EQ(app().avatar_image->decoded->height, ui::kDecodedPhotoSide);

  ui::Window& w = open_window();
  ui::gtk::ImageCache& images = offscreen_->images();
  // The middle of the avatar circle at the card's start: its border and padding, then half the
  // circle.
  auto avatar_colour = [&] {
    auto pixels = offscreen_->render_pixels();
    EXPECT_TRUE(pixels.has_value());
    const auto card = w.bounds_of("sidebar-user-card");
    EXPECT_TRUE(card.has_value());
    if (!pixels || !card) return ui::gtk::Pixels::Rgba8{};
    const bool persian = app().prefs.locale == Locale::Fa;
    const float x = persian ? card->x + card->width - 30 : card->x + 30;
    return pixels->at(static_cast<int>(x), static_cast<int>(card->y + card->height / 2));
  };
  using ui::gtk::test::describe;
  using ui::gtk::test::near;

  frame();
  ASSERT_TRUE(entity_.read().quick_capture_input);
  type("t");
  frame();
  ASSERT_TRUE(w.hover("nav-Month"));
  frame();
  const auto first = avatar_colour();
  EXPECT_TRUE(near(first, {230, 120, 30, 255}, 3)) << describe(first);

  // A new photo, checked (and so decoded) as every photo is, off the window's paint.
  auto second = ui::checked_profile_photo(solid_png(40, 160, 200));
  ASSERT_NE(second, nullptr);
  entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) {
    a.avatar_image = second;
    cx.notify();
  });
  frame();
  type("o");
  frame();
  w.pointer_leave();
  frame();
  const auto shown = avatar_colour();
  EXPECT_TRUE(near(shown, {40, 160, 200, 255}, 3)) << describe(shown);
  EXPECT_EQ(images.decodes(), 0u);
}

}  // namespace
}  // namespace velto::test
