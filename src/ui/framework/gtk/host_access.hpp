#pragma once
// What code outside the GTK host asks of a host window, and of the fonts, without the toolkit's
// types: start-up and the inspection channel go through these calls, so none of them includes
// a header that brings the toolkit in.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/text.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui::gtk {

class HostWindow;

// The framework window the host window shows.
Window& framework_window(HostWindow& host);
// Frames the host window has painted so far.
uint64_t frames_painted(const HostWindow& host);
// The window's own work on them so far (building, laying out and painting them into render
// nodes, not the toolkit's rendering), in milliseconds.
double frame_work_ms(const HostWindow& host);
// Renders the current frame through the window's own renderer to a PNG file.
Status save_screenshot(HostWindow& host, const std::string& path);

// The window's frame on the screen (position and size), as the window system reports it; none
// where it does not tell.
struct ScreenFrame {
  int x = 0, y = 0, width = 0, height = 0;
};
std::optional<ScreenFrame> frame_on_screen(HostWindow& host);

// The desktop's file prompts, modal over the window.
std::shared_ptr<FilePrompts> desktop_file_prompts(HostWindow& host);

// Calls `closed` once on the UI thread when the window is destroyed; the host window is gone by
// then.
void when_closed(HostWindow& host, std::function<void()> closed);

// Loads the fonts of the given styles on a worker while the window opens (see
// `PangoTextSystem::prepare_fonts`).
void prepare_fonts(std::vector<TextStyle> styles, std::string sample, std::function<void()> first = {});

}  // namespace velto::ui::gtk
