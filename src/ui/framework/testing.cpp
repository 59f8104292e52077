/*
 * Implements the test doubles: a text system in which every code point advances a fixed fraction
 * of the font size, and a harness that drives an App on a fixed clock. Measuring wraps greedily at
 * single spaces. Shaping gives each code point one glyph and reverses their order when the first
 * strong character is right-to-left. The harness drains foreground work, waits on background jobs,
 * and moves time in steps that stop at each due timer.
 */
#include "ui/framework/testing.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace velto::ui {

namespace {

// Decodes one UTF-8 character at `i`; returns the code point and advances `i`.
char32_t next_code_point(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte picks the length, e.g. 0xC3 >> 5 is 6, giving 2 bytes; a stray continuation byte
  // counts as one.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the text is taken as a single byte, so reads stay inside `s`.
  if (i + n > s.size()) n = 1;
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  i += n;
  return cp;
}

size_t count_chars(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    next_code_point(s, i);
    ++n;
  }
  return n;
}

bool is_rtl_letter(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool is_ltr_letter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c < 0x0590);
}

}  // namespace

TextMetrics FixedAdvanceTextSystem::measure(std::string_view text, const TextStyle& style, std::optional<float> wrap_width) {
  ++measure_calls_;
  const float adv = advance_ * style.size;
  const float line_h = style.line_height_px();
  // Without wrapping everything is one line, e.g. 10 characters at size 16 and advance 0.5 give 10
  // × 8 = 80 wide.
  if (!wrap_width || !style.wrap) {
    return {static_cast<float>(count_chars(text)) * adv, line_h, 1};
  }
  // Greedy wrapping at spaces.
  float widest = 0, line = 0;
  int lines = 1;
  size_t pos = 0;
  // The bound includes size() so that a trailing space still yields a final empty word.
  while (pos <= text.size()) {
    size_t sp = text.find(' ', pos);
    std::string_view word = text.substr(pos, sp == std::string_view::npos ? std::string_view::npos : sp - pos);
    float w = static_cast<float>(count_chars(word)) * adv;
    if (line == 0) {
      line = w;
    } else if (line + adv + w <= *wrap_width + 0.001f) {
      line += adv + w;
    } else {
      widest = std::max(widest, line);
      line = w;
      ++lines;
    }
    if (sp == std::string_view::npos) break;
    pos = sp + 1;
  }
  widest = std::max(widest, line);
  return {widest, line_h * static_cast<float>(lines), lines};
}

float FixedAdvanceTextSystem::min_content_width(std::string_view text, const TextStyle& style) {
  float widest = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t sp = text.find(' ', pos);
    std::string_view word = text.substr(pos, sp == std::string_view::npos ? std::string_view::npos : sp - pos);
    // The widest single word, since lines break only at spaces.
    widest = std::max(widest, static_cast<float>(count_chars(word)) * advance_ * style.size);
    if (sp == std::string_view::npos) break;
    pos = sp + 1;
  }
  return widest;
}

ShapedLine FixedAdvanceTextSystem::shape_line(std::string_view text, float font_size, std::span<const TextRun> runs) {
  ShapedLine l;
  l.text = std::string(text);
  l.font_size = font_size;
  l.runs.assign(runs.begin(), runs.end());
  const float adv = advance_ * font_size;
  // The direction marks take no room, as in a real font.
  auto is_mark = [](char32_t c) { return c == 0x200E || c == 0x200F; };
  std::vector<std::pair<size_t, float>> chars;  // start and advance
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    chars.emplace_back(start, is_mark(next_code_point(text, i)) ? 0.0f : adv);
  }
  // Direction from the first strong character.
  for (size_t i = 0; i < text.size();) {
    char32_t cp = next_code_point(text, i);
    if (is_rtl_letter(cp) || cp == 0x200F) {
      l.rtl = true;
      break;
    }
    if (is_ltr_letter(cp) || cp == 0x200E) break;
  }
  const size_t n = chars.size();
  float x = 0;
  for (size_t k = 0; k < n; ++k) {
    // Visual order: left to right on screen; a right-to-left line shows its last character first.
    const auto [src, advance] = l.rtl ? chars[n - 1 - k] : chars[k];
    l.glyphs.push_back({x, src, advance, l.rtl});
    x += advance;
  }
  l.width = x;
  return l;
}

TestApp::TestApp(int64_t start_unix_ms)
    : clock_(start_unix_ms), scoped_clock_(clock_), app_(std::make_unique<App>(clock_)) {}

TestApp::~TestApp() {
  // The window goes first because it was constructed on the App.
  window_.reset();
  app_.reset();
}

bool TestApp::run_until_parked(std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    app_->run_pending();
    // Parked means no background job is outstanding and the foreground queue is empty.
    if (app_->background().outstanding() == 0 && app_->foreground().empty()) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
    // The wait is capped at 5 ms so that work posted to the foreground queue is picked up again
    // soon.
    app_->background().wait_idle(std::min(left, std::chrono::milliseconds(5)));
  }
}

void TestApp::advance_clock(std::chrono::milliseconds delta) {
  int64_t left_ms = delta.count();
  run_until_parked();
  for (;;) {
    auto next = app_->time_to_next_timer();
    if (!next) break;
    // E.g. a count of 1,500,000 gives a step of 2.
    int64_t step = (next->count() + 999'999) / 1'000'000;  // whole milliseconds, rounded up
    // A timer beyond the remaining delta ends the stepping; the rest of the delta is applied in
    // one move below.
    if (step > left_ms) break;
    clock_.advance_ms(step);
    left_ms -= step;
    run_until_parked();
  }
  clock_.advance_ms(left_ms);
  run_until_parked();
}

Window& TestApp::open_window(Size viewport) {
  // Replaces, and so destroys, any window opened before.
  window_ = std::make_unique<Window>(*app_, text_, viewport);
  return *window_;
}

}  // namespace velto::ui
