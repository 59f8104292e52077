#pragma once
// The palette: every colour, corner radius and card shadow the window draws with, computed from
// the theme preferences. A plain value, built afresh whenever it is needed.

#include <string_view>
#include <vector>

#include "records/app_preferences.hpp"
#include "records/enums.hpp"
#include "ui/framework/color.hpp"
#include "ui/framework/style.hpp"

namespace velto::ui {

// An alpha or channel given in 0..255 as a fraction of 1.
constexpr float by255(int n) { return static_cast<float>(n) / 255.0f; }

// The three colours of one colour token.
struct ColorSwatch {
  Hsla soft;   // pale (light theme) or deep (dark theme) background tint
  Hsla ink;    // text and icons on `soft`
  Hsla solid;  // the saturated colour itself: bars, dots, fills
  friend bool operator==(const ColorSwatch&, const ColorSwatch&) = default;
};

struct Palette {
  Hsla app_bg;       // window root background; always opaque
  Hsla content_bg;   // the main scrolling content area
  Hsla surface;      // cards, buttons, text fields
  Hsla surface_alt;  // unselected chips, hovered secondary buttons
  Hsla sidebar_bg;
  Hsla titlebar_bg;
  Hsla border;         // thin borders
  Hsla border_strong;  // window edge, playful cards, buttons, text fields
  Hsla shadow;         // hard shadow of playful cards, borders of playful secondary buttons
  Hsla text;
  Hsla text_secondary;
  Hsla text_muted;
  Hsla accent;
  Hsla accent_pressed;  // darker accent: the playful primary button's bottom edge
  Hsla accent_soft;
  Hsla on_accent;  // text on accent fills
  Hsla success;
  Hsla danger;
  Hsla danger_soft;
  Hsla warning;
  Hsla warning_soft;
  ColorSwatch orange;
  ColorSwatch mint;
  ColorSwatch violet;
  ColorSwatch rose;
  ColorSwatch sky;
  ColorSwatch sun;
  float card_radius = 0;
  float control_radius = 0;
  ThemeStyle style = ThemeStyle::Playful;
  bool dark = false;
  bool mica = false;
  friend bool operator==(const Palette&, const Palette&) = default;
};

// The accent colours of one preset.
struct AccentColors {
  Hsla accent;
  Hsla accent_soft;
  Hsla on_accent;
  friend bool operator==(const AccentColors&, const AccentColors&) = default;
};

// `system` and `light` both give the light palette; the operating system's setting is not read.
Palette build_palette(const AppPreferences& prefs);

AccentColors accent_palette(AccentPreset preset, bool dark);

// The box shadows of a card for the palette's style and mode (one or two).
std::vector<BoxShadow> card_shadows(const Palette& palette);

// The swatch of a record's colour token, matched after full Unicode lower-casing (no trimming);
// an unknown token gives `mint`.
ColorSwatch color_token_swatch(const Palette& palette, std::string_view token);

// `c` with its lightness moved by `delta` and kept within 0 and `max_lightness`.
Hsla with_lightness_shift(Hsla c, float delta, float max_lightness = 1.0f);

}  // namespace velto::ui
