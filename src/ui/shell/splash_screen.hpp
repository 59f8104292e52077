#pragma once
// The splash screen: a pulsing logo that fades in, holds and fades out within 1200 ms, drawn
// from `VeltoApp.splash_elapsed_ms` alone (the splash ticker advances it and asks for frames).

#include <cstdint>

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

// Opacity of the whole screen at `t` ms: rises from 0.15 to 1 by 220, holds, falls to 0 by 1200.
float splash_opacity(uint64_t t);
// The logo's pulse: one sine cycle per 1200 ms, between 0.955 and 1.045.
float splash_scale(uint64_t t);

struct SplashColors {
  Hsla background;
  Hsla outer_halo;
  Hsla inner_halo;
};
SplashColors splash_colors(bool dark);

inline constexpr float kSplashHaloDiameter = 190;
inline constexpr float kSplashInnerHaloShare = 0.72f;
inline constexpr float kSplashLogoSize = 88;

// Ids: "splash-root", "splash-drag-area", "splash-close-btn", "splash-outer-halo",
// "splash-inner-halo", "splash-logo", "splash-credit".
Element render_splash_screen(const VeltoApp& app, const Palette& palette);

}  // namespace velto::ui
