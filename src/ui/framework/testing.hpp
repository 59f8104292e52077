#pragma once
// Test doubles: a text system with a fixed advance per character, and a harness that owns an App
// on a fixed clock, drains its queues and moves time forward.

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "core/clock.hpp"
#include "ui/framework/entity.hpp"
#include "ui/framework/text.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui {

// Every character advances `advance × font size`; lines break at spaces; text whose first strong
// character is Arabic or Hebrew (or the right-to-left mark) shapes right to left. A shaped
// line's direction marks take no room.
class FixedAdvanceTextSystem final : public TextSystem {
 public:
  explicit FixedAdvanceTextSystem(float advance = 0.5f) : advance_(advance) {}
  TextMetrics measure(std::string_view text, const TextStyle& style, std::optional<float> wrap_width) override;
  float min_content_width(std::string_view text, const TextStyle& style) override;
  ShapedLine shape_line(std::string_view text, float font_size, std::span<const TextRun> runs) override;
  int measure_calls() const { return measure_calls_; }

 private:
  float advance_;
  int measure_calls_ = 0;
};

class TestApp {
 public:
  explicit TestApp(int64_t start_unix_ms = 1'765'000'000'000);
  ~TestApp();

  App& app() { return *app_; }
  FixedClock& clock() { return clock_; }
  // Drains the foreground queue and due timers, waiting for background jobs until none is
  // outstanding; false when `deadline` passed first.
  bool run_until_parked(std::chrono::milliseconds deadline = std::chrono::seconds(10));
  // Moves the clock forward, stopping at each timer due on the way and running what is ready.
  void advance_clock(std::chrono::milliseconds delta);
  // A window on the fixed-advance text system (owned by the harness).
  Window& open_window(Size viewport = {1240, 800});
  FixedAdvanceTextSystem& text_system() { return text_; }

 private:
  FixedClock clock_;
  ScopedClock scoped_clock_;
  FixedAdvanceTextSystem text_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Window> window_;
};

}  // namespace velto::ui
