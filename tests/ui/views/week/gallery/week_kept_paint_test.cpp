// The painter keeps the render nodes of memo subtrees that did not change: through keystrokes,
// scrolling, hover, a week step, another language, theme and size, a frame painted with kept
// subtrees renders to exactly the pixels of the same frame painted anew.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/shown_band.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/week/week_fixture.hpp"

namespace velto::test {
namespace {

class WeekKeptPaint : public WeekViewFixture {
 protected:
  void SetUp() override {
    if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
    WeekViewFixture::SetUp();
  }
};

ui::gtk::Pixels rendered(GskRenderNode* node, ui::Size viewport) {
  auto texture = ui::gtk::render_node(node, viewport);
  EXPECT_TRUE(texture.has_value());
  if (!texture) return {};
  ui::gtk::Pixels p = ui::gtk::read_pixels(*texture);
  g_object_unref(*texture);
  return p;
}

TEST_F(WeekKeptPaint, KeptSubtreesRenderWhatAFreshPaintRenders) {
  put_sample_week();
  build();

  ui::gtk::OffscreenWindow offscreen(harness_.app(), {1240, 800});
  ui::Window& w = offscreen.window();
  ui::TestApp* harness = &harness_;
  w.set_root_view(entity_, [harness](ui::VeltoApp& app, ui::Window& win, ui::AppContext& cx) {
    return page_root(app, cx, harness->clock(), [&win](std::string_view id) { return ui::shown_band(win, id); });
  });
  ui::gtk::KeptPaths paths;
  ui::gtk::KeptSubtrees kept;

  // Draws a frame, paints it with the kept subtrees and anew, and compares what both render to;
  // gives how many subtrees the frame appended as kept.
  auto frame = [&](const std::string& step) -> size_t {
    SCOPED_TRACE(step);
    harness_.run_until_parked();
    w.draw();
    GtkSnapshot* with_kept = gtk_snapshot_new();
    ui::gtk::paint_frame(with_kept, w, offscreen.text_system(), offscreen.images(), &paths, &kept);
    GskRenderNode* kept_node = gtk_snapshot_free_to_node(with_kept);
    GtkSnapshot* anew = gtk_snapshot_new();
    ui::gtk::paint_frame(anew, w, offscreen.text_system(), offscreen.images());
    GskRenderNode* fresh_node = gtk_snapshot_free_to_node(anew);
    const ui::gtk::Pixels a = rendered(kept_node, w.viewport());
    const ui::gtk::Pixels f = rendered(fresh_node, w.viewport());
    EXPECT_EQ(a.width, f.width);
    EXPECT_TRUE(a.data == f.data);
    if (kept_node != nullptr) gsk_render_node_unref(kept_node);
    if (fresh_node != nullptr) gsk_render_node_unref(fresh_node);
    offscreen.text_system().end_frame();
    offscreen.images().end_frame();
    paths.end_frame();
    kept.end_frame();
    return kept.reused();
  };
  auto type = [&](std::string_view text) {
    entity_.read().quick_capture_input.update([&](ui::TextInput& input, ui::TextInputContext& cx) {
      ui::text_input_replace_text_in_range(input, cx, std::nullopt, text);
    });
  };
  auto change = [&](const std::function<void(ui::VeltoApp&)>& f) {
    entity_.update([&](ui::VeltoApp& app, ui::AppContext& cx) {
      f(app);
      cx.notify();
    });
  };

  EXPECT_EQ(frame("first frame"), 0u);
  type("t");
  frame("a key");  // the preview under the line moves what lies below it
  type("o");
  // The day cards, goals and sections around the line are appended as they were.
  EXPECT_GE(frame("another key"), 7u);

  // Scrolling moves every kept section: each is painted again where it now is.
  w.scroll({700, 500}, 0, 120);
  EXPECT_EQ(frame("scrolled"), 0u);
  type(" ");
  EXPECT_GE(frame("scrolled, then a key"), 7u);
  w.scroll({700, 500}, 0, -120);
  frame("scrolled back");

  // The pointer over a card's button restyles it.
  ASSERT_TRUE(w.hover("add-day-2025-12-08"));
  frame("hovered");
  type("x");
  frame("hovered, then a key");
  w.pointer_leave();
  frame("pointer gone");

  const std::vector<std::pair<const char*, std::function<void(ui::VeltoApp&)>>> steps = {
      {"next week", [](ui::VeltoApp& app) { app.week_anchor = "2025-12-13"; }},
      {"back to this week", [](ui::VeltoApp& app) { app.week_anchor = "2025-12-06"; }},
      {"subtasks expanded", [](ui::VeltoApp& app) { app.expanded_subtasks.insert("a"); }},
      {"Persian",
       [](ui::VeltoApp& app) {
         app.prefs.locale = Locale::Fa;
         app.prefs.numeral_system = NumeralSystem::Persian;
       }},
      {"dark theme", [](ui::VeltoApp& app) { app.prefs.theme_mode = ThemeMode::Dark; }},
  };
  for (const auto& [name, f] : steps) {
    change(f);
    frame(name);
    type("y");
    EXPECT_GE(frame(std::string(name) + ", then a key"), 7u);
  }

  w.resize({960, 640});
  frame("smallest window");
  type("z");
  frame("smallest window, then a key");
}

}  // namespace
}  // namespace velto::test
