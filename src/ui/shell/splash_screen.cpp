/*
 * Draws the splash purely from the elapsed milliseconds and the palette's dark flag.
 * `splash_opacity` fades the whole screen, `splash_scale` pulses the halos and logo together, and
 * `splash_colors` picks the background and halo tints. The screen stacks a drag strip with a close
 * button, the centred stage holding two concentric halos and the brand mark, and the credit line.
 */
#include "ui/shell/splash_screen.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "ui/shell/shell_actions.hpp"
#include "ui/shell/shell_texts.hpp"
#include "ui/theme/drawings.hpp"

namespace velto::ui {

namespace {

// The largest halo, 190 × 1.045 ≈ 198.6 px, still fits inside this stage.
constexpr float kStageSize = 220;
// #FF4B6E, the halo colour whatever the accent.
constexpr Hsla kHalo = hsla(0.9676f, 1.0f, 0.6471f, 1);

Element halo(std::string id, float diameter, Hsla color) {
  // Centres the circle on the stage. A 190 px halo gets (220 − 190) / 2 = 15 px on the left and
  // top.
  const float offset = (kStageSize - diameter) / 2;
  return div()
      .id(std::move(id))
      .absolute()
      .left(px(offset))
      .top(px(offset))
      .size(px(diameter))
      .rounded(9999)
      .bg(color);
}

}  // namespace

float splash_opacity(uint64_t t) {
  const auto ms = static_cast<double>(t);
  // For example, t = 0 gives 0 / 220, clamped up to 0.15, and t = 110 gives 0.5.
  if (t < 220) return static_cast<float>(std::clamp(ms / 220.0, 0.15, 1.0));
  if (t <= 1000) return 1.0f;
  // For example, t = 1100 gives 1 − 100/200 = 0.5, and any t of 1200 or more clamps to 0.
  return static_cast<float>(std::clamp(1.0 - (ms - 1000.0) / 200.0, 0.0, 1.0));
}

float splash_scale(uint64_t t) {
  // For example, t = 300 gives sin(π/2) = 1, so the scale is 1.045. t = 900 gives 0.955, and t =
  // 600 gives 1.
  return static_cast<float>(1.0 + 0.045 * std::sin(2.0 * std::numbers::pi * static_cast<double>(t) / 1200.0));
}

// In both themes the inner halo is more opaque than the outer one. Both halos are stronger on the
// dark background (48 and 58 of 255) than on the light one (32 and 42).
SplashColors splash_colors(bool dark) {
  if (dark) {
    return {hsla(0.9667f, 0.2381f, 0.0824f, 1), kHalo.with_alpha(48.0f / 255.0f),
            kHalo.with_alpha(58.0f / 255.0f)};
  }
  return {hsla(0.5952f, 1.0f, 0.9863f, 1), kHalo.with_alpha(32.0f / 255.0f),
          kHalo.with_alpha(42.0f / 255.0f)};
}

Element render_splash_screen(const VeltoApp& app, const Palette& palette) {
  const uint64_t t = app.splash_elapsed_ms;
  const float s = splash_scale(t);
  const SplashColors colors = splash_colors(palette.dark);
  const bool persian = app.prefs.locale != Locale::En;

  Element top_bar = div()
                        .id("splash-drag-area")
                        .flex_row()
                        .w_full()
                        .h(px(40))
                        .no_shrink()
                        .justify_end()
                        .items_center()
                        .on_press(on_window_drag())
                        .child(div()
                                   .id("splash-close-btn")
                                   .w(px(44))
                                   .h_full()
                                   .center()
                                   .text_size(13)
                                   .text_color(palette.text_muted)
                                   .cursor_pointer()
                                   .on_press(on_window_close())
                                   .child(text(std::string(kCloseGlyph))));

  Element stage = div()
                      .id("splash-stage")
                      .size(px(kStageSize))
                      .no_shrink()
                      .relative()
                      .center()
                      .child(halo("splash-outer-halo", kSplashHaloDiameter * s, colors.outer_halo))
                      .child(halo("splash-inner-halo", kSplashHaloDiameter * kSplashInnerHaloShare * s,
                                  colors.inner_halo))
                      .child(div().id("splash-logo").child(brand_mark(kSplashLogoSize * s)));

  return div()
      .id("splash-root")
      .flex_col()
      .size_full()
      .justify_between()
      .items_center()
      .bg(colors.background)
      .opacity(splash_opacity(t))
      .child(std::move(top_bar))
      .child(div().flex_row().grow().min_h(px(0)).center().child(std::move(stage)))
      .child(div()
                 .id("splash-credit")
                 .margin_bottom(rem(2))
                 .text_size(12)
                 .font_weight(600)
                 .text_color(palette.text_muted)
                 .child(text(std::string(kSplashCredit.pick(persian)))));
}

}  // namespace velto::ui
