/*
 * Hosts a framework Window in a GTK window and drives the App from the GLib main loop.
 * MainLoopBridge runs the App's pending work from an idle source whenever the App wakes it, keeps
 * one timeout armed for the App's next timer, and queues a draw on every registered HostWindow
 * when the App asks for a frame. HostWindow::open builds an undecorated GtkWindow with a
 * VeltoCanvas child whose snapshot calls back into the host and whose raw events become pointer
 * and scroll calls on the Window. Each snapshot lays out and paints, repainting while measures
 * change, then ends the frame in the text, image, path and subtree caches. The host is deleted on
 * the GTK window's first destroy.
 */
#include "ui/framework/gtk/host_window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/first_frame.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/gtk/x11_support.hpp"

// The drawing widget: a plain GtkWidget whose snapshot paints the host's frame.
struct VeltoCanvas {
  GtkWidget parent_instance;
  // Set by HostWindow::open and cleared by the host's destructor; every callback checks it, so one
  // arriving after the host is gone does nothing.
  velto::ui::gtk::HostWindow* host;
};
struct VeltoCanvasClass {
  GtkWidgetClass parent_class;
};

G_DEFINE_TYPE(VeltoCanvas, velto_canvas, GTK_TYPE_WIDGET)

namespace velto::ui::gtk {

struct HostCallbacks {
  static void snapshot(GtkWidget* widget, GtkSnapshot* s) {
    auto* canvas = reinterpret_cast<VeltoCanvas*>(widget);
    if (canvas->host != nullptr) canvas->host->snapshot(s);
  }
  static gboolean event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
    auto* canvas = static_cast<VeltoCanvas*>(data);
    // Returning FALSE leaves an event that reaches a canvas without a host to GTK.
    if (canvas->host == nullptr) return FALSE;
    return canvas->host->on_event(event) ? TRUE : FALSE;
  }
  // Crossing events reach widgets through motion controllers, not the raw event stream.
  static void left(GtkEventControllerMotion*, gpointer data) {
    auto* canvas = static_cast<VeltoCanvas*>(data);
    if (canvas->host != nullptr) canvas->host->pointer_left();
  }
  static void destroyed(GtkWidget* widget, gpointer data) {
    // A window can be disposed more than once; the host goes with the first.
    g_signal_handlers_disconnect_by_data(widget, data);
    // The destructor leaves the bridge, drops the Window and detaches the canvas.
    delete static_cast<HostWindow*>(data);
  }
  static void maximized_changed(GObject*, GParamSpec*, gpointer data) {
    auto* host = static_cast<HostWindow*>(data);
    // is_maximized() now answers otherwise, so the views get a new frame and the canvas a redraw.
    host->bridge_.app().request_frame();
    host->queue_draw();
  }
  static void realized(GtkWidget*, gpointer data) {
    auto* host = static_cast<HostWindow*>(data);
    // Only a window opened with a position is moved, once its surface exists; the position is
    // rounded to whole pixels, e.g. 10.5 becomes 11.
    if (!host->position_) return;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(host->gtk_window_));
    x11::move_surface(surface, static_cast<int>(std::lround(host->position_->x)),
                      static_cast<int>(std::lround(host->position_->y)));
  }
  // The desktop asks to close the window: the request goes the way of our own close button.
  static gboolean close_requested(GtkWindow*, gpointer data) {
    auto* host = static_cast<HostWindow*>(data);
    // Returning TRUE keeps GTK from destroying the window itself; the framework window's close
    // handles the request, and one already closing is not asked again.
    if (!host->closing_) host->window_->close();
    return TRUE;
  }
  static gboolean destroy_later(gpointer data) {
    // The reference this idle holds was taken in close() and is dropped by g_object_unref when the
    // source goes.
    gtk_window_destroy(GTK_WINDOW(data));
    return G_SOURCE_REMOVE;
  }
};

}  // namespace velto::ui::gtk

static void velto_canvas_init(VeltoCanvas* self) { self->host = nullptr; }

static void velto_canvas_class_init(VeltoCanvasClass* klass) {
  // Snapshot is the one vfunc replaced; everything else is plain GtkWidget.
  GTK_WIDGET_CLASS(klass)->snapshot = velto::ui::gtk::HostCallbacks::snapshot;
}

namespace velto::ui::gtk {

// --- Main loop bridge ---------------------------------------------------------------------

struct MainLoopBridge::Shared {
  // Outlives the bridge through the shared_ptr copies held by idle and timeout sources. The mutex
  // guards bridge, which the destructor clears so a source firing later does nothing. scheduled
  // stays true from scheduling an idle pump until it runs, so wakes in between add no further
  // source.
  std::mutex mutex;
  MainLoopBridge* bridge = nullptr;  // null once the bridge is gone
  std::atomic<bool> scheduled{false};
};

namespace {

gboolean pump_idle(gpointer data) {
  auto* shared = static_cast<std::shared_ptr<MainLoopBridge::Shared>*>(data);
  (*shared)->scheduled = false;
  MainLoopBridge* bridge = nullptr;
  {
    std::lock_guard lock((*shared)->mutex);
    bridge = (*shared)->bridge;
  }
  if (bridge != nullptr) bridge->pump();
  return G_SOURCE_REMOVE;
}

// Each source owns a heap copy of the shared_ptr; freeing it drops that source's reference.
void free_shared(gpointer data) { delete static_cast<std::shared_ptr<MainLoopBridge::Shared>*>(data); }

void schedule_pump(const std::shared_ptr<MainLoopBridge::Shared>& shared) {
  // exchange returns the previous value: only the call that turns it from false to true adds an
  // idle source.
  if (shared->scheduled.exchange(true)) return;
  g_idle_add_full(G_PRIORITY_DEFAULT, pump_idle, new std::shared_ptr<MainLoopBridge::Shared>(shared),
                  free_shared);
}

}  // namespace

MainLoopBridge::MainLoopBridge(App& app) : app_(app), shared_(std::make_shared<Shared>()) {
  shared_->bridge = this;
  std::weak_ptr<Shared> weak = shared_;
  // The wake holds only a weak pointer, so a wake after the bridge and its Shared are gone
  // schedules nothing.
  app_.set_wake([weak] {
    if (auto shared = weak.lock()) schedule_pump(shared);
  });
  app_.set_frame_hook([this] {
    for (HostWindow* w : windows_) w->queue_draw();
  });
  // A first pump runs whatever the App queued before the bridge existed.
  schedule_pump(shared_);
}

MainLoopBridge::~MainLoopBridge() {
  {
    std::lock_guard lock(shared_->mutex);
    // Cleared under the lock before anything else, so an idle or timeout source still pending
    // finds no bridge and only frees its copy.
    shared_->bridge = nullptr;
  }
  app_.set_wake({});
  app_.set_frame_hook({});
  if (timer_source_ != 0) g_source_remove(timer_source_);
}

void MainLoopBridge::pump() {
  app_.run_pending();
  // Each pump replaces the timeout: the old one is removed and a new one set for the App's next
  // timer, so at most one timer source exists.
  if (timer_source_ != 0) {
    g_source_remove(timer_source_);
    timer_source_ = 0;
  }
  if (auto wait = app_.time_to_next_timer()) {
    // Rounded up so the timer never fires before it is due, e.g. a 2.3 ms wait becomes 3 ms; an
    // overdue, negative wait becomes 0.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
    auto* shared = new std::shared_ptr<Shared>(shared_);
    timer_source_ = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<int64_t>(ms, 0)),
        [](gpointer data) -> gboolean {
          auto* s = static_cast<std::shared_ptr<Shared>*>(data);
          MainLoopBridge* bridge = nullptr;
          {
            std::lock_guard lock((*s)->mutex);
            bridge = (*s)->bridge;
          }
          if (bridge != nullptr) {
            // Zeroed because this source ends by returning G_SOURCE_REMOVE; pump() must not remove
            // it again.
            bridge->timer_source_ = 0;
            bridge->pump();
          }
          return G_SOURCE_REMOVE;
        },
        shared, free_shared);
  }
}

void MainLoopBridge::add_window(HostWindow* window) { windows_.push_back(window); }

// Removes every occurrence of the pointer, so frame hooks stop reaching the host.
void MainLoopBridge::remove_window(HostWindow* window) { std::erase(windows_, window); }

// --- Host window ----------------------------------------------------------------------------

namespace {

// Forwards the Window's control requests to the host through a plain pointer; the Window holding
// these controls is owned by that host.
class HostControls final : public WindowControls {
 public:
  explicit HostControls(HostWindow* host) : host_(host) {}
  void minimize() override { host_->minimize(); }
  void toggle_maximize() override { host_->toggle_maximize(); }
  bool is_maximized() const override { return host_->is_maximized(); }
  void close() override { host_->close(); }
  void begin_move() override { host_->begin_move(); }
  void set_backdrop(WindowBackdrop backdrop) override { host_->set_backdrop(backdrop); }

 private:
  HostWindow* host_;
};

// GDK numbers buttons 1 left, 2 middle, 3 right, and 8 and 9 for back and forward; any other
// button gives none.
std::optional<MouseButton> mouse_button(guint button) {
  switch (button) {
    case 1:
      return MouseButton::Left;
    case 2:
      return MouseButton::Middle;
    case 3:
      return MouseButton::Right;
    case 8:
      return MouseButton::Back;
    case 9:
      return MouseButton::Forward;
    default:
      return std::nullopt;
  }
}

Modifiers modifiers_of(GdkEvent* event) {
  GdkModifierType state = gdk_event_get_modifier_state(event);
  return Modifiers{(state & GDK_CONTROL_MASK) != 0, (state & GDK_SHIFT_MASK) != 0,
                   (state & GDK_ALT_MASK) != 0, (state & GDK_SUPER_MASK) != 0};
}

// The CSS cursor name for a resize edge; anything unmatched gets "default".
const char* edge_cursor(GdkSurfaceEdge edge) {
  switch (edge) {
    case GDK_SURFACE_EDGE_NORTH_WEST:
      return "nw-resize";
    case GDK_SURFACE_EDGE_NORTH:
      return "n-resize";
    case GDK_SURFACE_EDGE_NORTH_EAST:
      return "ne-resize";
    case GDK_SURFACE_EDGE_WEST:
      return "w-resize";
    case GDK_SURFACE_EDGE_EAST:
      return "e-resize";
    case GDK_SURFACE_EDGE_SOUTH_WEST:
      return "sw-resize";
    case GDK_SURFACE_EDGE_SOUTH:
      return "s-resize";
    case GDK_SURFACE_EDGE_SOUTH_EAST:
      return "se-resize";
  }
  return "default";
}

// Pixels a wheel notch scrolls.
constexpr float kWheelStep = 48;

}  // namespace

HostWindow::HostWindow(MainLoopBridge& bridge, const WindowOptions& options)
    : bridge_(bridge), backdrop_(options.backdrop), position_(options.position) {}

// Leaves the bridge so frame hooks stop reaching it, drops the Window, then detaches the canvas so
// its snapshot and event callbacks find no host, and releases the canvas reference taken in
// open().
HostWindow::~HostWindow() {
  bridge_.remove_window(this);
  window_.reset();
  if (canvas_ != nullptr) {
    reinterpret_cast<VeltoCanvas*>(canvas_)->host = nullptr;
    g_object_unref(canvas_);
  }
}

Result<HostWindow*> HostWindow::open(MainLoopBridge& bridge, GtkApplication* application,
                                     const WindowOptions& options,
                                     const std::function<void(Window&)>& build_root) {
  // Without a default display no window can be made, so this fails before anything is allocated.
  if (gdk_display_get_default() == nullptr) return fail("no display to open the window on");
  auto* host = new HostWindow(bridge, options);
  host->window_ = std::make_unique<Window>(bridge.app(), host->text_, options.size);
  host->window_->set_controls(std::make_shared<HostControls>(host));

  GtkWidget* win = gtk_window_new();
  host->gtk_window_ = GTK_WINDOW(win);
  if (application != nullptr) gtk_window_set_application(host->gtk_window_, application);
  gtk_window_set_title(host->gtk_window_, options.title.c_str());
  // No system title bar or frame: the root view draws its own, with the window buttons.
  gtk_window_set_decorated(host->gtk_window_, FALSE);
  gtk_window_set_resizable(host->gtk_window_, TRUE);
  gtk_window_set_default_size(host->gtk_window_, static_cast<int>(options.size.width),
                              static_cast<int>(options.size.height));

  GtkWidget* canvas = GTK_WIDGET(g_object_new(velto_canvas_get_type(), nullptr));
  // ref_sink gives the host its own reference, kept beyond the window's child reference until the
  // destructor drops it.
  g_object_ref_sink(canvas);
  host->canvas_ = canvas;
  reinterpret_cast<VeltoCanvas*>(canvas)->host = host;
  gtk_widget_set_focusable(canvas, TRUE);
  // The canvas size request sets the smallest size the window can take.
  gtk_widget_set_size_request(canvas, static_cast<int>(options.min_size.width),
                              static_cast<int>(options.min_size.height));
  gtk_widget_set_hexpand(canvas, TRUE);
  gtk_widget_set_vexpand(canvas, TRUE);
  GtkEventController* legacy = gtk_event_controller_legacy_new();
  // The canvas, not the host, is the data, so each callback reaches the host through canvas->host
  // and sees null once it is gone.
  g_signal_connect(legacy, "event", G_CALLBACK(HostCallbacks::event), canvas);
  gtk_widget_add_controller(canvas, legacy);
  GtkEventController* motion = gtk_event_controller_motion_new();
  g_signal_connect(motion, "leave", G_CALLBACK(HostCallbacks::left), canvas);
  gtk_widget_add_controller(canvas, motion);
  gtk_window_set_child(host->gtk_window_, canvas);

  // This handler deletes the host; every other host pointer handed to GTK becomes invalid then.
  g_signal_connect(win, "destroy", G_CALLBACK(HostCallbacks::destroyed), host);
  g_signal_connect(win, "notify::maximized", G_CALLBACK(HostCallbacks::maximized_changed), host);
  g_signal_connect(win, "realize", G_CALLBACK(HostCallbacks::realized), host);
  g_signal_connect(win, "close-request", G_CALLBACK(HostCallbacks::close_requested), host);

  bridge.add_window(host);
  // The root is built before the window is presented, so the first frame already has it to draw.
  if (build_root) build_root(*host->window_);
  gtk_window_present(host->gtk_window_);
  // Focus goes to the canvas so key events reach it; each press takes it again.
  gtk_widget_grab_focus(canvas);
  return host;
}

void HostWindow::set_backdrop(WindowBackdrop backdrop) {
  backdrop_ = backdrop;
  queue_draw();
}

void HostWindow::minimize() { gtk_window_minimize(gtk_window_); }

void HostWindow::toggle_maximize() {
  if (gtk_window_is_maximized(gtk_window_)) {
    gtk_window_unmaximize(gtk_window_);
  } else {
    gtk_window_maximize(gtk_window_);
  }
}

bool HostWindow::is_maximized() const { return gtk_window_is_maximized(gtk_window_) != FALSE; }

void HostWindow::close() {
  // A second close does nothing.
  if (closing_) return;
  closing_ = true;
  // Destruction waits for a high-priority idle, so the call that asked to close returns before the
  // window and host are destroyed; the idle holds its own window reference.
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, HostCallbacks::destroy_later, g_object_ref(gtk_window_),
                  g_object_unref);
}

void HostWindow::begin_move() {
  // Moving needs the press that started it (device, button, time), so outside a press this does
  // nothing.
  if (!current_press_) return;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtk_window_));
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) return;
  gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), current_press_->device, current_press_->button,
                          current_press_->surface_x, current_press_->surface_y, current_press_->time);
}

void HostWindow::queue_draw() {
  if (canvas_ != nullptr) gtk_widget_queue_draw(canvas_);
}

Status HostWindow::save_screenshot(const std::string& path) {
  // Builds a fresh frame node, renders it through the window's own renderer and saves it; the node
  // and texture are released whatever the outcome.
  GskRenderNode* node = frame_node(*window_, text_, images_);
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(gtk_window_));
  auto texture = render_node(node, window_->viewport(), renderer);
  if (node != nullptr) gsk_render_node_unref(node);
  if (!texture) return std::unexpected(texture.error());
  Status saved = save_png(*texture, path);
  g_object_unref(*texture);
  return saved;
}

void HostWindow::snapshot(GtkSnapshot* s) {
  // The canvas size in widget units becomes the viewport; the Window is resized only when it
  // differs.
  Size viewport{static_cast<float>(gtk_widget_get_width(canvas_)),
                static_cast<float>(gtk_widget_get_height(canvas_))};
  const auto began = std::chrono::steady_clock::now();
  if (viewport != window_->viewport()) window_->resize(viewport);
  // Ends the frame in each cache; kept subtrees drop what this pass did not paint.
  auto end_frame = [&] {
    text_.end_frame();
    images_.end_frame();
    paths_.end_frame();
    subtrees_.end_frame();
  };
  window_->draw();
  // Painted into a snapshot of its own so the result can be thrown away if measures changed.
  GtkSnapshot* own = gtk_snapshot_new();
  paint_frame(own, *window_, text_, images_, &paths_, &subtrees_);
  GskRenderNode* node = gtk_snapshot_free_to_node(own);
  // Texts painted showed their heights otherwise than they were measured at (their lines
  // broken as they came into sight): the frame is laid out and painted again before it is
  // shown, as often as that brings others into sight, and then once more in a frame of its own.
  for (int again = 0; again < 2 && window_->measures_changed(); ++again) {
    if (node != nullptr) gsk_render_node_unref(node);
    end_frame();
    window_->draw();
    own = gtk_snapshot_new();
    paint_frame(own, *window_, text_, images_, &paths_, &subtrees_);
    node = gtk_snapshot_free_to_node(own);
  }
  // Null means the frame painted nothing, and nothing is appended.
  if (node != nullptr) {
    gtk_snapshot_append_node(s, node);
    gsk_render_node_unref(node);
  }
  end_frame();
  ++frames_painted_;
  // The time counted covers the repaints too.
  frame_work_ += std::chrono::steady_clock::now() - began;
  // The element under the pointer may have changed; the cursor follows the Window's cursor, not a
  // resize edge, until the next motion.
  update_cursor(std::nullopt);
  // Measures still changing after the two repaints leave the rest to another frame.
  if (window_->measures_changed()) window_->request_redraw();
  // A frame asked for while this one was being built (a view that changed state as it rendered)
  // would be lost: GTK drops redraw requests made during a snapshot, and the App asks only once.
  if (bridge_.app().frame_requested()) {
    // The idle holds a reference to the canvas until it runs.
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer canvas) {
          gtk_widget_queue_draw(GTK_WIDGET(canvas));
          return G_SOURCE_REMOVE;
        },
        g_object_ref(canvas_), g_object_unref);
  }
}

void HostWindow::pointer_left() {
  // Without a last point, the next scroll asks the device for its position.
  last_pointer_.reset();
  window_->pointer_leave();
  update_cursor(std::nullopt);
}

// Within kResizeBorder of a side gives that side; within 16 of a corner along either adjoining
// side gives the corner. For example, near the left side with y 10 gives north-west; with y 300 on
// a 600-high canvas it gives west.
std::optional<GdkSurfaceEdge> HostWindow::edge_at(Point p) const {
  // A maximized, fullscreen or fixed-size window has no resize border.
  if (gtk_window_is_maximized(gtk_window_) || gtk_window_is_fullscreen(gtk_window_) ||
      !gtk_window_get_resizable(gtk_window_))
    return std::nullopt;
  float w = static_cast<float>(gtk_widget_get_width(canvas_));
  float h = static_cast<float>(gtk_widget_get_height(canvas_));
  constexpr float b = kResizeBorder, corner = 16;
  bool left = p.x < b, right = p.x >= w - b, top = p.y < b, bottom = p.y >= h - b;
  if (!left && !right && !top && !bottom) return std::nullopt;
  if ((top && p.x < corner) || (left && p.y < corner)) return GDK_SURFACE_EDGE_NORTH_WEST;
  if ((top && p.x >= w - corner) || (right && p.y < corner)) return GDK_SURFACE_EDGE_NORTH_EAST;
  if ((bottom && p.x < corner) || (left && p.y >= h - corner)) return GDK_SURFACE_EDGE_SOUTH_WEST;
  if ((bottom && p.x >= w - corner) || (right && p.y >= h - corner)) return GDK_SURFACE_EDGE_SOUTH_EAST;
  if (top) return GDK_SURFACE_EDGE_NORTH;
  if (bottom) return GDK_SURFACE_EDGE_SOUTH;
  if (left) return GDK_SURFACE_EDGE_WEST;
  return GDK_SURFACE_EDGE_EAST;
}

void HostWindow::update_cursor(std::optional<GdkSurfaceEdge> edge) {
  std::string name = edge ? edge_cursor(*edge) : cursor_name(window_->cursor());
  // Comparing names keeps each motion from setting the same cursor again.
  if (name == cursor_) return;
  cursor_ = name;
  gtk_widget_set_cursor_from_name(canvas_, name.c_str());
}

bool HostWindow::on_event(GdkEvent* event) {
  GdkEventType type = gdk_event_get_event_type(event);
  // Keys, crossings and everything else return false and are left to GTK and the other
  // controllers.
  if (type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE && type != GDK_MOTION_NOTIFY &&
      type != GDK_SCROLL)
    return false;

  double sx = 0, sy = 0;
  Point p;
  // Scroll events have no position; they use last_pointer_ below.
  if (type != GDK_SCROLL && gdk_event_get_position(event, &sx, &sy)) {
    // Event positions are relative to the surface; the canvas sits inside the window's native.
    double nx = 0, ny = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(gtk_window_), &nx, &ny);
    graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(sx - nx), static_cast<float>(sy - ny)), out;
    // Should the point not map into the canvas, the window-relative point is used as it is.
    if (!gtk_widget_compute_point(GTK_WIDGET(gtk_window_), canvas_, &in, &out)) out = in;
    p = {out.x, out.y};
  }
  Modifiers mods = modifiers_of(event);

  switch (type) {
    case GDK_BUTTON_PRESS: {
      guint button = gdk_button_event_get_button(event);
      guint32 time = gdk_event_get_time(event);
      gtk_widget_grab_focus(canvas_);
      // A left press in the resize border starts a window resize instead of a click and is not
      // passed to the Window.
      if (button == 1) {
        if (auto edge = edge_at(p)) {
          GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtk_window_));
          if (surface != nullptr && GDK_IS_TOPLEVEL(surface))
            gdk_toplevel_begin_resize(GDK_TOPLEVEL(surface), *edge, gdk_event_get_device(event),
                                      static_cast<int>(button), sx, sy, time);
          return true;
        }
      }
      auto mb = mouse_button(button);
      // Unknown buttons are taken but not forwarded.
      if (!mb) return true;
      GtkSettings* settings = gtk_widget_get_settings(canvas_);
      // Double-click time and distance come from GTK's settings.
      int double_time = 400, double_distance = 5;
      g_object_get(settings, "gtk-double-click-time", &double_time, "gtk-double-click-distance",
                   &double_distance, nullptr);
      // The same button again within the time and distance counts one more: presses at 1000 and
      // 1300 ms, 2 px apart, with a 400 ms limit give counts 1 and 2; another button or a late
      // press starts again at 1.
      bool again = click_count_ > 0 && static_cast<int>(button) == last_press_button_ &&
                   time - last_press_time_ <= static_cast<guint32>(double_time) &&
                   std::abs(p.x - last_press_point_.x) <= static_cast<float>(double_distance) &&
                   std::abs(p.y - last_press_point_.y) <= static_cast<float>(double_distance);
      click_count_ = again ? click_count_ + 1 : 1;
      last_press_time_ = time;
      last_press_button_ = static_cast<int>(button);
      last_press_point_ = p;
      // Kept until the release, so that a listener's begin_move() can use it.
      current_press_ = Press{gdk_event_get_device(event), static_cast<int>(button), sx, sy, time};
      window_->pointer_down(p, *mb, mods, click_count_);
      return true;
    }
    case GDK_BUTTON_RELEASE: {
      // A begin_move() after the release does nothing.
      current_press_.reset();
      if (auto mb = mouse_button(gdk_button_event_get_button(event))) window_->pointer_up(p, *mb, mods);
      return true;
    }
    case GDK_MOTION_NOTIFY: {
      last_pointer_ = p;
      window_->pointer_move(p, mods);
      // Inside the resize border the cursor shows the edge; elsewhere it shows the Window's
      // cursor.
      update_cursor(edge_at(p));
      return true;
    }
    case GDK_SCROLL: {
      double dx = 0, dy = 0;
      GdkScrollDirection dir = gdk_scroll_event_get_direction(event);
      // Discrete steps move 48 pixels per notch; smooth wheel deltas are multiplied likewise (a
      // 0.5 notch gives 24), while touchpad deltas are taken as pixels.
      float step = 1;
      switch (dir) {
        case GDK_SCROLL_UP:
          dy = -1;
          step = kWheelStep;
          break;
        case GDK_SCROLL_DOWN:
          dy = 1;
          step = kWheelStep;
          break;
        case GDK_SCROLL_LEFT:
          dx = -1;
          step = kWheelStep;
          break;
        case GDK_SCROLL_RIGHT:
          dx = 1;
          step = kWheelStep;
          break;
        case GDK_SCROLL_SMOOTH:
          gdk_scroll_event_get_deltas(event, &dx, &dy);
          // Wheels report notches (fractions of one for high-resolution wheels); touchpads pixels.
          step = gdk_scroll_event_get_unit(event) == GDK_SCROLL_UNIT_WHEEL ? kWheelStep : 1;
          break;
      }
      // A scroll with no movement is taken and ignored.
      if (dx == 0 && dy == 0) return true;
      // Scroll events carry no position: they happen where the pointer last moved to.
      if (!last_pointer_) {
        double x = 0, y = 0;
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtk_window_));
        GdkDevice* device = gdk_event_get_device(event);
        if (surface == nullptr || device == nullptr ||
            !gdk_surface_get_device_position(surface, device, &x, &y, nullptr))
          return true;
        double nx = 0, ny = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(gtk_window_), &nx, &ny);
        // Kept, so later scrolls reuse it until the next motion or leave.
        last_pointer_ = Point{static_cast<float>(x - nx), static_cast<float>(y - ny)};
      }
      // Touchpads send many small deltas per frame: each moves the kept offset at once and the
      // next frame shows their sum.
      window_->scroll(*last_pointer_, static_cast<float>(dx) * step, static_cast<float>(dy) * step, mods);
      return true;
    }
    default:
      break;
  }
  return false;
}

void after_first_frame(HostWindow& window, std::function<void(bool painted)> then,
                       std::optional<std::chrono::milliseconds> latest) {
  // The host's GTK window waits as any window does.
  after_first_frame(window.gtk_window(), std::move(then), latest);
}

void after_frames_painted(HostWindow& window, uint64_t painted, std::function<void(bool painted)> then) {
  // `ready` is asked only on a painted frame, while the window and its host are there.
  after_frame(
      window.gtk_window(), [&window, painted] { return window.frames_painted() > painted; }, std::move(then),
      std::nullopt);
}

}  // namespace velto::ui::gtk
