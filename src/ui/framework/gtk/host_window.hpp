#pragma once
// A top-level GTK window hosting one framework Window: it draws every frame the App asks for,
// feeds pointer input to hit testing, shows the hovered element's cursor, and offers the window
// controls (minimise, maximise toggle, close, moving by the title bar, our own resize edges).
//
// The GtkWindow owns its HostWindow: closing the window destroys both. MainLoopBridge connects
// an App's foreground work, timers and frame requests to the GLib main loop.

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "ui/framework/entity.hpp"
#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/image_cache.hpp"
#include "ui/framework/gtk/snapshot_paint.hpp"
#include "ui/framework/gtk/text_system.hpp"
#include "ui/framework/gtk/window_options.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui::gtk {

class HostWindow;

// Runs the App's queued work and timers on the GLib main loop and redraws host windows when a
// frame is requested. One per App; it must outlive its windows' use of the loop.
class MainLoopBridge {
 public:
  explicit MainLoopBridge(App& app);
  ~MainLoopBridge();
  MainLoopBridge(const MainLoopBridge&) = delete;
  MainLoopBridge& operator=(const MainLoopBridge&) = delete;

  App& app() { return app_; }
  // Runs pending foreground work and due timers now and re-arms the timer source.
  void pump();
  void add_window(HostWindow* window);
  void remove_window(HostWindow* window);
  const std::vector<HostWindow*>& windows() const { return windows_; }

  struct Shared;  // what main-loop callbacks hold; outlives the bridge

 private:
  App& app_;
  std::shared_ptr<Shared> shared_;
  guint timer_source_ = 0;
  std::vector<HostWindow*> windows_;
};

class HostWindow {
 public:
  // Opens and shows a window. `build_root` runs once the framework Window exists and sets its
  // root (set_root or set_root_view). `application` may be null (tests).
  static Result<HostWindow*> open(MainLoopBridge& bridge, GtkApplication* application,
                                  const WindowOptions& options,
                                  const std::function<void(Window&)>& build_root);

  Window& window() { return *window_; }
  GtkWindow* gtk_window() const { return gtk_window_; }
  // The widget that draws the frame and receives input (the keyboard layer attaches here).
  GtkWidget* canvas() const { return canvas_; }
  PangoTextSystem& text_system() { return text_; }
  ImageCache& images() { return images_; }

  WindowBackdrop backdrop() const { return backdrop_; }
  void set_backdrop(WindowBackdrop backdrop);

  void minimize();
  void toggle_maximize();
  bool is_maximized() const;
  // Destroys the window (and this object) from the main loop, after the current event.
  void close();
  // Starts an interactive move with the press being dispatched (the title bar's drag region).
  void begin_move();

  // Asks GTK for a frame.
  void queue_draw();
  // Frames painted so far.
  uint64_t frames_painted() const { return frames_painted_; }
  // The time the window's own work on those frames took so far: building, laying out and
  // painting them into render nodes (not the toolkit's rendering of the nodes).
  std::chrono::nanoseconds frame_work() const { return frame_work_; }
  // Renders the current frame through the window's own renderer to a PNG file.
  Status save_screenshot(const std::string& path);

  // Width of the band along the window's edges that starts a resize.
  static constexpr float kResizeBorder = 5;

 private:
  friend struct HostCallbacks;
  HostWindow(MainLoopBridge& bridge, const WindowOptions& options);
  ~HostWindow();

  void snapshot(GtkSnapshot* snapshot);
  bool on_event(GdkEvent* event);
  std::optional<GdkSurfaceEdge> edge_at(Point p) const;
  void update_cursor(std::optional<GdkSurfaceEdge> edge);
  void pointer_left();

  struct Press {
    GdkDevice* device = nullptr;
    int button = 0;
    double surface_x = 0, surface_y = 0;
    guint32 time = 0;
  };

  MainLoopBridge& bridge_;
  GtkWindow* gtk_window_ = nullptr;
  GtkWidget* canvas_ = nullptr;
  PangoTextSystem text_;
  ImageCache images_;
  KeptPaths paths_;
  KeptSubtrees subtrees_;
  std::unique_ptr<Window> window_;
  WindowBackdrop backdrop_;
  std::optional<Point> position_;
  std::optional<Press> current_press_;
  std::optional<Point> last_pointer_;  // where the pointer last moved inside the window
  std::string cursor_;
  uint64_t frames_painted_ = 0;
  std::chrono::nanoseconds frame_work_{0};
  bool closing_ = false;
  // Double-click detection.
  guint32 last_press_time_ = 0;
  int last_press_button_ = 0;
  Point last_press_point_;
  int click_count_ = 0;
};

}  // namespace velto::ui::gtk
