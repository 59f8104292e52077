#include "ui/framework/testing.hpp"

namespace velto::ui {

TextMetrics FixedAdvanceTextSystem::measure(std::string_view, const TextStyle& style, std::optional<float>) {
  ++measure_calls_;
  return {0, style.line_height_px(), 1};
}
float FixedAdvanceTextSystem::min_content_width(std::string_view, const TextStyle&) { return 0; }
ShapedLine FixedAdvanceTextSystem::shape_line(std::string_view text, float font_size, std::span<const TextRun>) {
  ShapedLine l;
  l.text = std::string(text);
  l.font_size = font_size;
  return l;
}

TestApp::TestApp(int64_t start_unix_ms)
    : clock_(start_unix_ms), scoped_clock_(clock_), app_(std::make_unique<App>(clock_)) {}

TestApp::~TestApp() {
  window_.reset();
  app_.reset();
}

bool TestApp::run_until_parked(std::chrono::milliseconds) {
  app_->run_pending();
  return true;
}

void TestApp::advance_clock(std::chrono::milliseconds delta) {
  clock_.advance_ms(delta.count());
  run_until_parked();
}

Window& TestApp::open_window(Size viewport) {
  window_ = std::make_unique<Window>(*app_, text_, viewport);
  return *window_;
}

}  // namespace velto::ui
