#include "ui/framework/testing.hpp"

#include <algorithm>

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

bool TestApp::run_until_parked(std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    app_->run_pending();
    if (app_->background().outstanding() == 0 && app_->foreground().empty()) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
    app_->background().wait_idle(std::min(left, std::chrono::milliseconds(5)));
  }
}

void TestApp::advance_clock(std::chrono::milliseconds delta) {
  int64_t left_ms = delta.count();
  run_until_parked();
  for (;;) {
    auto next = app_->time_to_next_timer();
    if (!next) break;
    int64_t step = (next->count() + 999'999) / 1'000'000;  // whole milliseconds, rounded up
    if (step > left_ms) break;
    clock_.advance_ms(step);
    left_ms -= step;
    run_until_parked();
  }
  clock_.advance_ms(left_ms);
  run_until_parked();
}

Window& TestApp::open_window(Size viewport) {
  window_ = std::make_unique<Window>(*app_, text_, viewport);
  return *window_;
}

}  // namespace velto::ui
