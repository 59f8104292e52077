// A real top-level window under the X server: options, sizes and placement, pointer input by
// XTEST reaching the right elements, cursors, resize edges, redraws and closing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "../gtk_fixture.hpp"
#include "ui/framework/gtk/application.hpp"
#include "ui/framework/gtk/host_window.hpp"
#include "ui/framework/gtk/x11_support.hpp"
#include "ui/framework/testing.hpp"
#include "xtest_driver.hpp"

namespace velto::ui::gtk {
namespace {

// Runs the main loop until `done` holds; false after the deadline.
using test::spin_until;

std::string cursor_of(GtkWidget* w) {
  GdkCursor* c = gtk_widget_get_cursor(w);
  return c != nullptr && gdk_cursor_get_name(c) != nullptr ? gdk_cursor_get_name(c) : "";
}

class GtkWindowHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::gtk_ready()) GTEST_SKIP() << "no display";
    bridge_ = std::make_unique<MainLoopBridge>(app_.app());
  }

  void TearDown() override {
    if (host_ != nullptr) {
      host_->close();
      EXPECT_TRUE(spin_until([&] { return bridge_->windows().empty(); }));
    }
    bridge_.reset();
  }

  HostWindow* open(WindowOptions options, std::function<Element(Window&)> root) {
    auto host = HostWindow::open(*bridge_, nullptr, options, [&](Window& w) { w.set_root(std::move(root)); });
    EXPECT_TRUE(host.has_value());
    if (!host) return nullptr;
    host_ = *host;
    EXPECT_TRUE(
        spin_until([&] { return host_->frames_painted() > 0 && gtk_widget_get_mapped(host_->canvas()); }));
    return host_;
  }

  TestApp app_;
  std::unique_ptr<MainLoopBridge> bridge_;
  HostWindow* host_ = nullptr;
};

TEST_F(GtkWindowHost, OpensWithTheMainWindowOptions) {
  auto display = primary_display_bounds();
  ASSERT_TRUE(display.has_value());
  EXPECT_GT(display->width, 0);
  WindowOptions options;
  options.position = centred_on(*display, options.size);
  options.backdrop = WindowBackdrop::Blurred;
  HostWindow* host = open(options, [](Window&) { return div().size(full()).bg(rgb_hex(0x202124)); });
  ASSERT_NE(host, nullptr);

  EXPECT_STREQ(gtk_window_get_title(host->gtk_window()), "Velto · ولتو");
  EXPECT_FALSE(gtk_window_get_decorated(host->gtk_window()));
  EXPECT_EQ(gtk_widget_get_width(host->canvas()), 1240);
  EXPECT_EQ(gtk_widget_get_height(host->canvas()), 800);
  EXPECT_EQ(host->window().viewport(), (Size{1240, 800}));
  int min_w = 0, min_h = 0;
  gtk_widget_measure(GTK_WIDGET(host->gtk_window()), GTK_ORIENTATION_HORIZONTAL, -1, &min_w, nullptr, nullptr,
                     nullptr);
  gtk_widget_measure(GTK_WIDGET(host->gtk_window()), GTK_ORIENTATION_VERTICAL, -1, &min_h, nullptr, nullptr,
                     nullptr);
  EXPECT_EQ(min_w, 960);
  EXPECT_EQ(min_h, 640);
  // The blurred backdrop is recorded; the window itself stays opaque.
  EXPECT_EQ(host->backdrop(), WindowBackdrop::Blurred);
  host->set_backdrop(WindowBackdrop::Opaque);
  EXPECT_EQ(host->backdrop(), WindowBackdrop::Opaque);

  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(host->gtk_window()));
  if (!x11::is_x11(gdk_surface_get_display(surface))) GTEST_SKIP() << "placement is checked on X11 only";
  // Centred on the primary display: its centre minus (620, 400), not clamped to the screen.
  auto frame = x11::surface_frame(surface);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->x, static_cast<int>(display->center().x) - 620);
  EXPECT_EQ(frame->y, static_cast<int>(display->center().y) - 400);
  EXPECT_EQ(frame->width, 1240);
  EXPECT_EQ(frame->height, 800);
  // Window managers are told the minimum size.
  auto min = x11::surface_min_size(surface);
  ASSERT_TRUE(min.has_value());
  EXPECT_EQ(min->width, 960);
  EXPECT_EQ(min->height, 640);
}

// Presses, hover and wheel scrolling by real pointer events.
class GtkWindowPointer : public GtkWindowHost {
 protected:
  void SetUp() override {
    GtkWindowHost::SetUp();
    if (IsSkipped()) return;
    if (!test::xtest_available()) GTEST_SKIP() << "needs X11 with XTEST";
    WindowOptions options;
    options.position = Point{0, 0};  // window coordinates are screen coordinates
    open(options, [this](Window&) { return tree(); });
    ASSERT_NE(host_, nullptr);
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(host_->gtk_window()));
    x11::raise_surface(surface);
    auto frame = x11::surface_frame(surface);
    ASSERT_TRUE(frame.has_value());
    origin_ = {static_cast<float>(frame->x), static_cast<float>(frame->y)};
  }

  // The list, the strip and the drag region carry a hover style that paints nothing different,
  // so that a test sees when the window has taken the pointer over them.
  static StyleOverride seen() { return {.opacity = 1.0f}; }

  Element tree() {
    auto rows = div().id("list").w(px(300)).h(px(200)).overflow_y_scroll().flex_col().hover(seen());
    for (int i = 0; i < 20; ++i)
      rows = std::move(rows).child(
          div().id("row-" + std::to_string(i)).h(px(40)).no_shrink().child(text("Row")));
    auto cells = div().id("strip").w(px(300)).h(px(60)).overflow_x_scroll().flex_row().hover(seen());
    for (int i = 0; i < 20; ++i)
      cells = std::move(cells).child(div().id("cell-" + std::to_string(i)).w(px(80)).h(px(60)).no_shrink());
    return div()
        .id("root")
        .size(full())
        .padding(px(40))
        .flex_col()
        .gap(px(20))
        .items_start()
        .on_press([this](const MouseEvent& e, EventContext&) {
          ++root_presses_;
          last_root_press_ = e.position;
        })
        .child(div()
                   .id("drag")
                   .w(px(200))
                   .h(px(30))
                   .bg(rgb_hex(0xEEEEEE))
                   .hover(seen())
                   .on_press([this](const MouseEvent&, EventContext& cx) {
                     ++drag_presses_;
                     cx.window().begin_move();
                     cx.stop_propagation();
                   }))
        .child(div()
                   .id("btn")
                   .w(px(200))
                   .h(px(60))
                   .bg(rgb_hex(0xDDDDDD))
                   .cursor_pointer()
                   .hover({.background = Background(rgb_hex(0x3366FF))})
                   .on_press([this](const MouseEvent& e, EventContext& cx) {
                     ++presses_;
                     last_press_ = e.position;
                     cx.stop_propagation();
                   }))
        .child(std::move(rows))
        .child(std::move(cells));
  }

  void move_to(Point window_point) {
    test::xtest_move(static_cast<int>(origin_.x + window_point.x),
                     static_cast<int>(origin_.y + window_point.y));
  }
  Point centre(const char* id) { return host_->window().bounds_of(id).value_or(Bounds{}).center(); }
  const LayoutNode* node(const char* id) { return host_->window().find(id); }
  bool hovered(const char* id) { return node(id) != nullptr && node(id)->hovered; }
  // Moves the pointer to `window_point` and waits until the window has taken it over `id`.
  bool point_over(const char* id, Point window_point) {
    move_to(window_point);
    return spin_until([&] { return hovered(id); });
  }
  bool point_over(const char* id) { return point_over(id, centre(id)); }

  Point origin_;
  int presses_ = 0;
  int root_presses_ = 0;
  int drag_presses_ = 0;
  Point last_press_;
  Point last_root_press_;
};

TEST_F(GtkWindowPointer, PressAndHoverReachTheElementUnderThePointer) {
  Point btn = centre("btn");
  ASSERT_TRUE(point_over("btn"));
  // The hover override repaints the button and the cursor becomes the pointing hand.
  ASSERT_TRUE(spin_until([&] { return cursor_of(host_->canvas()) == "pointer"; }));
  EXPECT_EQ(host_->window().style_of("btn")->background, std::optional<Background>(rgb_hex(0x3366FF)));

  test::xtest_click(1);
  ASSERT_TRUE(spin_until([&] { return presses_ == 1; }));
  EXPECT_NEAR(last_press_.x, btn.x, 1);
  EXPECT_NEAR(last_press_.y, btn.y, 1);
  EXPECT_EQ(root_presses_, 0);  // the button stopped the press

  // The right button is not a press of a control: the window takes it before the press off the
  // button below (the X server and GDK keep the order of events), which finds one press still.
  test::xtest_click(3);

  // Off the button: the press goes to the root; the hover and the hand cursor go away.
  Bounds b = host_->window().bounds_of("btn").value_or(Bounds{});
  move_to({b.right() + 100, b.center().y});
  ASSERT_TRUE(spin_until([&] { return !hovered("btn") && cursor_of(host_->canvas()) == "default"; }));
  test::xtest_click(1);
  ASSERT_TRUE(spin_until([&] { return root_presses_ == 1; }));
  EXPECT_EQ(presses_, 1);
  EXPECT_GT(last_root_press_.x, b.right());

  // Leaving the window ends the hover.
  ASSERT_TRUE(point_over("btn", btn));
  auto screen = primary_display_bounds();
  ASSERT_TRUE(screen.has_value());
  if (screen->width < 1250 && screen->height < 810) GTEST_SKIP() << "no room outside the window";
  move_to(screen->width >= 1250 ? Point{1245, 300} : Point{300, 805});
  EXPECT_TRUE(spin_until([&] { return !node("btn")->hovered; }));
}

TEST_F(GtkWindowPointer, WheelScrollsTheInnermostScrollArea) {
  ASSERT_TRUE(point_over("list"));
  test::xtest_click(5);  // wheel down
  ASSERT_TRUE(spin_until([&] { return host_->window().scroll_offset("root/list").y > 0; }));
  EXPECT_EQ(host_->window().scroll_offset("root/strip").x, 0);
  float after_one = host_->window().scroll_offset("root/list").y;
  test::xtest_click(4);  // and back up
  ASSERT_TRUE(spin_until([&] { return host_->window().scroll_offset("root/list").y < after_one; }));

  // A horizontal wheel over the strip scrolls it sideways, and only it.
  ASSERT_TRUE(point_over("strip"));
  test::xtest_click(7);  // wheel right
  ASSERT_TRUE(spin_until([&] { return host_->window().scroll_offset("root/strip").x > 0; }));
  // The painted frame follows: the first row has moved up under the list's clip.
  EXPECT_LT(host_->window().bounds_of("row-0")->y, host_->window().bounds_of("list")->y + 1);
}

TEST_F(GtkWindowPointer, PlainWheelMovesASidewaysStripAndBarsAreDrawnAndDragged) {
  // A plain wheel over the strip, which scrolls only sideways, moves it sideways.
  ASSERT_TRUE(point_over("strip"));
  test::xtest_click(5);  // wheel down
  ASSERT_TRUE(spin_until([&] { return host_->window().scroll_offset("root/strip").x > 0; }));
  EXPECT_EQ(host_->window().scroll_offset("root/list").y, 0);

  // Both areas overflow: each shows its bar's thumb, drawn over the content.
  ASSERT_TRUE(spin_until([&] { return node("list") != nullptr && node("list")->scroll_offset.y == 0; }));
  const ScrollBars bars = scroll_bars(*node("list"), false);
  ASSERT_TRUE(bars.vertical.has_value());
  const Bounds thumb = bars.vertical->thumb;
  const std::string path = test::output_path("scroll-bars.png");
  ASSERT_TRUE(host_->save_screenshot(path).has_value());
  GError* error = nullptr;
  GdkTexture* t = gdk_texture_new_from_filename(path.c_str(), &error);
  ASSERT_NE(t, nullptr) << (error != nullptr ? error->message : "");
  Pixels shot = read_pixels(t);
  g_object_unref(t);
  const Pixels::Rgba8 on_thumb = shot.at(static_cast<int>(thumb.center().x), static_cast<int>(thumb.center().y));
  const Pixels::Rgba8 beside = shot.at(static_cast<int>(thumb.x - 20), static_cast<int>(thumb.center().y));
  EXPECT_FALSE(test::near(on_thumb, beside, 20)) << test::describe(on_thumb) << " vs " << test::describe(beside);

  // Dragging the thumb down scrolls the list (the press reaches the window before the motion).
  ASSERT_TRUE(point_over("list", thumb.center()));
  test::xtest_button(1, true);
  move_to({thumb.center().x, thumb.center().y + 60});
  ASSERT_TRUE(spin_until([&] { return host_->window().scroll_offset("root/list").y > 100; }));
  test::xtest_button(1, false);
  EXPECT_EQ(presses_, 0);
  EXPECT_EQ(root_presses_, 0);
}

TEST_F(GtkWindowPointer, DragRegionMovesTheWindow) {
  // Without a window manager GDK moves the window itself, following the pointer: each step of
  // the pointer moves the window as far.
  Point grip = centre("drag");
  ASSERT_TRUE(point_over("drag", grip));
  test::xtest_button(1, true);
  ASSERT_TRUE(spin_until([&] { return drag_presses_ == 1; }));
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(host_->gtk_window()));
  const auto window_at = [&](int dx, int dy) {
    auto frame = x11::surface_frame(surface);
    return frame && frame->x == static_cast<int>(origin_.x) + dx &&
           frame->y == static_cast<int>(origin_.y) + dy;
  };
  for (int step = 1; step <= 5; ++step) {
    // Screen coordinates: the window's own move does not change where the pointer goes.
    move_to({grip.x + 10.0f * static_cast<float>(step), grip.y + 6.0f * static_cast<float>(step)});
    ASSERT_TRUE(spin_until([&] { return window_at(10 * step, 6 * step); })) << "step " << step;
  }
  test::xtest_button(1, false);
  EXPECT_TRUE(window_at(50, 30));
  EXPECT_EQ(root_presses_, 0);
}

TEST_F(GtkWindowPointer, EdgesShowResizeCursorsAndSwallowPresses) {
  const float w = 1240, h = 800;
  struct Case {
    Point at;
    const char* cursor;
  };
  for (const Case& c :
       {Case{{2, 400}, "w-resize"}, Case{{w - 2, 400}, "e-resize"}, Case{{600, 1}, "n-resize"},
        Case{{600, h - 2}, "s-resize"}, Case{{2, 2}, "nw-resize"}, Case{{w - 3, h - 3}, "se-resize"}}) {
    move_to(c.at);
    EXPECT_TRUE(spin_until([&] { return cursor_of(host_->canvas()) == c.cursor; })) << c.cursor;
  }
  // A press on an edge starts a resize and reaches no element: the first press that reaches the
  // root is the one beside the edge after it (the window takes events in order).
  move_to({2, 400});
  ASSERT_TRUE(spin_until([&] { return cursor_of(host_->canvas()) == "w-resize"; }));
  test::xtest_click(1);
  move_to({20, 400});
  ASSERT_TRUE(spin_until([&] { return cursor_of(host_->canvas()) == "default"; }));
  test::xtest_click(1);
  ASSERT_TRUE(spin_until([&] { return root_presses_ > 0; }));
  EXPECT_EQ(root_presses_, 1);
  EXPECT_NEAR(last_root_press_.x, 20, 1);
}

TEST_F(GtkWindowHost, MaximisedStateChangesRedrawAndCloseEndsTheWindow) {
  struct Root {
    int renders = 0;
  };
  std::optional<Entity<Root>> entity = app_.app().new_entity(Root{});
  WeakEntity<Root> weak = entity->downgrade();
  auto host = HostWindow::open(*bridge_, nullptr, WindowOptions{}, [&](Window& w) {
    w.set_root_view(*entity, [](Root& r, Window&, Context<Root>&) {
      ++r.renders;
      return div().size(full());
    });
  });
  ASSERT_TRUE(host.has_value());
  host_ = *host;
  entity.reset();  // the window's root holds the only strong handle now
  ASSERT_TRUE(spin_until([&] { return host_->frames_painted() > 0; }));

  uint64_t frames = host_->frames_painted();
  EXPECT_FALSE(host_->window().is_maximized());
  g_object_notify(G_OBJECT(host_->gtk_window()), "maximized");
  EXPECT_TRUE(spin_until([&] { return host_->frames_painted() > frames; }));

  // A frame request from the framework (a notify) reaches GTK as a redraw.
  frames = host_->frames_painted();
  app_.app().request_frame();
  EXPECT_TRUE(spin_until([&] { return host_->frames_painted() > frames; }));

  // Closing from the framework (the title bar's close button) destroys the window after the
  // current event, and the root view goes with it.
  host_->window().close();
  host_->window().close();  // a second click before the window is gone changes nothing
  EXPECT_TRUE(spin_until([&] { return bridge_->windows().empty(); }));
  host_ = nullptr;
  EXPECT_FALSE(weak.upgrade().has_value());
}

TEST_F(GtkWindowHost, AFrameAskedForWhileDrawingIsDrawnToo) {
  // The second render asks for one more frame, as a view that changes state while it renders does.
  int renders = 0;
  App& app = app_.app();
  HostWindow* host = open(WindowOptions{}, [&](Window&) {
    if (++renders == 2) app.request_frame();
    return div().size(full());
  });
  ASSERT_NE(host, nullptr);
  const uint64_t frames = host->frames_painted();
  app.request_frame();
  EXPECT_TRUE(spin_until([&] { return renders >= 3; })) << "the frame asked for during drawing was lost";
  EXPECT_TRUE(spin_until([&] { return !app.frame_requested(); }));
  EXPECT_GE(host->frames_painted(), frames + 2);
  // And the window still answers later requests.
  const int before = renders;
  app.request_frame();
  EXPECT_TRUE(spin_until([&] { return renders > before; }));
}

TEST_F(GtkWindowHost, ScreenshotOfALiveWindowUsesItsRenderer) {
  HostWindow* host = open(WindowOptions{}, [](Window&) {
    return div().size(full()).bg(rgb_hex(0x202124)).center().child(div().size(px(100)).bg(rgb_hex(0xFF9600)));
  });
  ASSERT_NE(host, nullptr);
  std::string path = test::output_path("live-window.png");
  ASSERT_TRUE(host->save_screenshot(path).has_value());
  GError* error = nullptr;
  GdkTexture* t = gdk_texture_new_from_filename(path.c_str(), &error);
  ASSERT_NE(t, nullptr) << (error != nullptr ? error->message : "");
  Pixels p = read_pixels(t);
  g_object_unref(t);
  EXPECT_EQ(p.width, 1240);
  EXPECT_TRUE(test::near(p.at(620, 400), {255, 150, 0, 255}));
  EXPECT_TRUE(test::near(p.at(10, 10), {0x20, 0x21, 0x24, 255}));
}

TEST(GtkApplicationRun, RunsUntilItsLastWindowClosesWithOptionsFromTheLaunchStep) {
  if (!test::gtk_ready()) GTEST_SKIP() << "no display";
  Application application;
  EXPECT_STREQ(g_application_get_application_id(G_APPLICATION(application.gtk_application())),
               "app.velto.Desktop");
  EXPECT_TRUE(g_application_get_flags(G_APPLICATION(application.gtk_application())) &
              G_APPLICATION_NON_UNIQUE);
  int launched = 0, posted = 0;
  std::string title;
  int status = application.run([&](Application& a) {
    ++launched;
    auto host = a.open_window(WindowOptions{},
                              [](Window& w) { w.set_root([](Window&) { return div().size(full()); }); });
    ASSERT_TRUE(host.has_value());
    title = gtk_window_get_title((*host)->gtk_window());
    // Foreground work and timers run on the main loop; a timer closes the window and the
    // loop then ends by itself.
    HostWindow* h = *host;
    a.app().foreground().post([&posted] { ++posted; });
    a.app().add_timer(std::chrono::milliseconds(30), [h] { h->window().close(); });
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(launched, 1);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(title, "Velto · ولتو");
}

}  // namespace
}  // namespace velto::ui::gtk
