#pragma once
// The GTK application: the framework App with its executors, the main loop, the asset source,
// the primary display, and the windows it opens.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "ui/framework/entity.hpp"
#include "ui/framework/gtk/window_options.hpp"
#include "ui/framework/keys.hpp"

// The toolkit's types stay behind the host: code outside it holds them by pointer only.
typedef struct _GtkApplication GtkApplication;
typedef struct _GdkDisplay GdkDisplay;

namespace velto::ui::gtk {

class HostWindow;
class MainLoopBridge;

// The application id, in reverse-domain form.
inline constexpr std::string_view kApplicationId = "app.velto.Desktop";

// Where the framework reads files the application ships (images, fonts).
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The bytes of the file, borrowed for the life of the source, or none.
  virtual std::optional<std::span<const std::byte>> load(std::string_view path) const = 0;
  // The names that begin with the prefix.
  virtual std::vector<std::string> list(std::string_view prefix) const = 0;
};

class Application {
 public:
  // A non-unique application: every start is its own process with its own windows.
  explicit Application(std::string_view application_id = kApplicationId);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  App& app() { return *app_; }
  GtkApplication* gtk_application() const { return gtk_app_; }

  void set_asset_source(std::shared_ptr<const AssetSource> source) { assets_ = std::move(source); }
  const AssetSource* asset_source() const { return assets_.get(); }

  // Runs the main loop until the last window closes (or quit()); `on_launched` runs once on the
  // UI thread when the platform has started. Reads no command-line options. Returns the exit status.
  int run(std::function<void(Application&)> on_launched);
  void quit();

  // The bounds of the primary display in logical pixels, or none without a display.
  std::optional<Bounds> primary_display_bounds() const;

  // The key bindings of every window; registered at launch, before the first window opens.
  Keymap& keymap() { return *keymap_; }

  // Opens a window with the keyboard, input method and clipboard attached.
  Result<HostWindow*> open_window(const WindowOptions& options, const std::function<void(Window&)>& build_root);
  // Brings the application's windows to the front.
  void activate();

 private:
  static void on_activate(GtkApplication* app, void* self);

  std::unique_ptr<App> app_;
  std::unique_ptr<MainLoopBridge> bridge_;
  GtkApplication* gtk_app_ = nullptr;
  std::shared_ptr<const AssetSource> assets_;
  std::shared_ptr<Keymap> keymap_ = std::make_shared<Keymap>();
  std::function<void(Application&)> on_launched_;
  bool launched_ = false;
};

// The bounds of the primary display of `display` (the default one when null), or none.
std::optional<Bounds> primary_display_bounds(GdkDisplay* display = nullptr);

// The top-left corner that centres a window of `size` on the display bounds.
Point centred_on(const Bounds& display, Size size);

}  // namespace velto::ui::gtk
