/*
 * Builds the window's palette from the preferences. Base colours are picked by mode and style,
 * swatches by mode, and accent colours from a table by preset and mode; the pressed accent is
 * derived by a lightness shift. When the see-through backdrop is on, some backgrounds get alphas
 * by style, and the radii are then set by style. card_shadows and color_token_swatch read an
 * already built Palette.
 */
#include "ui/theme/palette.hpp"

#include <cmath>

#include "core/case_map.hpp"

namespace velto::ui {
namespace {

// The colours that depend on style and mode (all but the accent colours and swatches).
struct BaseColors {
  // The brace lists below fill these fields by position, so reordering a field or a value silently
  // moves colours onto the wrong roles.
  Hsla app_bg, content_bg, surface, surface_alt, sidebar_bg, titlebar_bg, border, border_strong, shadow, text,
      text_secondary, text_muted, success, danger, danger_soft, warning, warning_soft;
};

BaseColors light_colors(ThemeStyle style) {
  switch (style) {
    case ThemeStyle::Pinterest:
      return {rgb_hex(0xFAF6F0),
              rgb_hex(0xFAF6F0),
              rgb_hex(0xFFFFFF),
              rgb_hex(0xF6EFE7),
              rgb_hex(0xFAF4EB),
              rgb_hex(0xFFFFFF),
              rgb_hex(0x221D29, by255(24)),
              rgb_hex(0x221D29, by255(48)),
              rgb_hex(0x52342A, by255(28)),
              rgb_hex(0x221D29),
              rgb_hex(0x6B6178),
              rgb_hex(0x998FA6),
              rgb_hex(0x10B981),
              rgb_hex(0xFF6B35),
              rgb_hex(0xFFE9DC),
              rgb_hex(0xF59E0B),
              rgb_hex(0xFFF4CC)};
    case ThemeStyle::Classic:
      return {rgb_hex(0xF7F6F3), rgb_hex(0xF7F6F3), rgb_hex(0xFFFFFF), rgb_hex(0xF1EFEA), rgb_hex(0xF7F6F3),
              rgb_hex(0xFFFFFF), rgb_hex(0xE8E5DF), rgb_hex(0xD4CFC6), rgb_hex(0xDDD8CF), rgb_hex(0x171614),
              rgb_hex(0x63605A), rgb_hex(0x969188), rgb_hex(0x1E7F5C), rgb_hex(0xB85D3B), rgb_hex(0xF7EAE4),
              rgb_hex(0xA87B28), rgb_hex(0xF7F0E2)};
    case ThemeStyle::Playful:
      // Playful, and any value the switch does not list, falls through to the colours after the
      // switch.
      break;
  }
  return {rgb_hex(0xFFFDF8), rgb_hex(0xFFFDF8), rgb_hex(0xFFFFFF), rgb_hex(0xF7F3EC), rgb_hex(0xFFFBF3),
          rgb_hex(0xFFFFFF), rgb_hex(0xE8E2D9), rgb_hex(0xD5CDC1), rgb_hex(0xD9D1C5), rgb_hex(0x2B2435),
          rgb_hex(0x6D647A), rgb_hex(0x988FA6), rgb_hex(0x58CC02), rgb_hex(0xFF7A2F), rgb_hex(0xFFF0DB),
          rgb_hex(0xFFC800), rgb_hex(0xFFF7D1)};
}

BaseColors dark_colors(ThemeStyle style) {
  switch (style) {
    case ThemeStyle::Pinterest:
      return {rgb_hex(0x171422),
              rgb_hex(0x171422),
              rgb_hex(0x211D30),
              rgb_hex(0x2A243C),
              rgb_hex(0x1C1829),
              rgb_hex(0x1C1829),
              rgb_hex(0xFFFFFF, by255(24)),
              rgb_hex(0xFFFFFF, by255(46)),
              rgb_hex(0x0E0B16),
              rgb_hex(0xFAF7FF),
              rgb_hex(0xB3A9C7),
              rgb_hex(0x7E7394),
              rgb_hex(0x22D39A),
              rgb_hex(0xFF8356),
              rgb_hex(0x362321),
              rgb_hex(0xFBBF24),
              rgb_hex(0x352B1B)};
    case ThemeStyle::Classic:
      return {rgb_hex(0x111214), rgb_hex(0x111214), rgb_hex(0x181A1D), rgb_hex(0x1F2227), rgb_hex(0x15171A),
              rgb_hex(0x181A1D), rgb_hex(0x26292E), rgb_hex(0x343941), rgb_hex(0x0A0B0D), rgb_hex(0xF2F1EE),
              rgb_hex(0x9A9891), rgb_hex(0x656660), rgb_hex(0x42B883), rgb_hex(0xD97B59), rgb_hex(0x33201B),
              rgb_hex(0xD4A64A), rgb_hex(0x2E2616)};
    case ThemeStyle::Playful:
      break;
  }
  // As in light_colors, Playful and unlisted styles get these.
  return {rgb_hex(0x161423), rgb_hex(0x161423), rgb_hex(0x211D32), rgb_hex(0x2A253F), rgb_hex(0x1C182B),
          rgb_hex(0x1C182B), rgb_hex(0x36304E), rgb_hex(0x4A426A), rgb_hex(0x0D0B17), rgb_hex(0xFAF7FF),
          rgb_hex(0xB8AED0), rgb_hex(0x847A9E), rgb_hex(0x6EE018), rgb_hex(0xFF8F50), rgb_hex(0x362321),
          rgb_hex(0xFFD43B), rgb_hex(0x352B1B)};
}

// A swatch is its soft, ink and solid colours, in that order.
ColorSwatch swatch(uint32_t soft, uint32_t ink, uint32_t solid) {
  return {rgb_hex(soft), rgb_hex(ink), rgb_hex(solid)};
}

void set_swatches(Palette& p) {
  // Reads p.dark, so it must run after that field is set, as build_palette does.
  if (p.dark) {
    p.orange = swatch(0x362321, 0xFFB394, 0xFF8356);
    p.mint = swatch(0x17322D, 0x7EF2CA, 0x22D39A);
    p.violet = swatch(0x292042, 0xD1B8FF, 0xA78BFA);
    p.rose = swatch(0x391E2D, 0xFFA1BC, 0xFF6284);
    p.sky = swatch(0x182D3E, 0x93DDFF, 0x38BDF8);
    p.sun = swatch(0x352B1B, 0xFFE08A, 0xFBBF24);
  } else {
    p.orange = swatch(0xFFE9DC, 0xA8431B, 0xFF6B35);
    p.mint = swatch(0xD9F7EA, 0x0B6B4F, 0x10B981);
    p.violet = swatch(0xEFE5FF, 0x5729B8, 0x8B5CF6);
    p.rose = swatch(0xFFE3EC, 0xB31B4B, 0xFF4B6E);
    p.sky = swatch(0xDCF2FF, 0x0B5E8C, 0x0EA5E9);
    p.sun = swatch(0xFFF4CC, 0x8E5B08, 0xF59E0B);
  }
}

// Alphas of the see-through backdrop: content, sidebar and title bar.
struct BackdropAlphas {
  float content, sidebar, titlebar;
};

// Same fall-through as the colour tables: Playful and unlisted styles get the last pair.
BackdropAlphas backdrop_alphas(ThemeStyle style, bool dark) {
  switch (style) {
    case ThemeStyle::Pinterest:
      return dark ? BackdropAlphas{0.88f, 0.72f, 0.64f} : BackdropAlphas{0.90f, 0.74f, 0.66f};
    case ThemeStyle::Classic:
      return dark ? BackdropAlphas{0.90f, 0.74f, 0.68f} : BackdropAlphas{0.92f, 0.78f, 0.72f};
    case ThemeStyle::Playful:
      break;
  }
  return dark ? BackdropAlphas{0.88f, 0.72f, 0.66f} : BackdropAlphas{0.90f, 0.76f, 0.68f};
}

}  // namespace

Hsla with_lightness_shift(Hsla c, float delta, float max_lightness) {
  // Example: lightness 0.6 shifted by −0.14 becomes 0.46, 0.1 becomes 0, and a result above
  // max_lightness is cut to it.
  c.l = std::fmin(std::fmax(c.l + delta, 0.0f), max_lightness);
  return c;
}

AccentColors accent_palette(AccentPreset preset, bool dark) {
  // Light: accent and its soft tint on white text. Dark: the accent, its soft form being the
  // accent at a lower alpha, and the text colour on it.
  struct Row {
    uint32_t light_accent, light_soft, dark_accent;
    float dark_soft_alpha;
    uint32_t dark_on_accent;
  };
  static constexpr Row kRows[] = {
      {0xFF4B6E, 0xFFE4EA, 0xFF6284, 0.18f, 0xFFFFFF},  // coral
      {0x58CC02, 0xE5F9D6, 0x6EE018, 0.18f, 0x0E2200},  // lime
      {0x146C63, 0xE6F2F0, 0x34A89B, 0.16f, 0x0A1413},  // jade
      {0x6C5CE7, 0xEFEAFF, 0x9D8DFF, 0.18f, 0x0D1026},  // indigo
      {0x10B981, 0xD9F7EA, 0x34D399, 0.16f, 0x081C13},  // emerald
      {0xFF8A00, 0xFFF1D6, 0xFFB02E, 0.18f, 0x1F1404},  // amber
      {0xE11D48, 0xFFE4EC, 0xFB7185, 0.18f, 0x240910},  // rose
  };
  auto index = static_cast<std::size_t>(preset);
  // A preset past the end of the table uses the first row.
  const Row& row = kRows[index < std::size(kRows) ? index : 0];
  if (dark) {
    Hsla accent = rgb_hex(row.dark_accent);
    // In dark mode the soft accent is the accent itself made translucent. In light mode it is its
    // own colour, and the text on the accent is white.
    return {accent, accent.with_alpha(row.dark_soft_alpha), rgb_hex(row.dark_on_accent)};
  }
  return {rgb_hex(row.light_accent), rgb_hex(row.light_soft), white()};
}

Palette build_palette(const AppPreferences& prefs) {
  Palette p;
  p.dark = prefs.theme_mode == ThemeMode::Dark;
  p.style = prefs.theme_style;
  p.mica = prefs.native_mica_backdrop;

  const BaseColors b = p.dark ? dark_colors(p.style) : light_colors(p.style);
  p.app_bg = b.app_bg;
  p.content_bg = b.content_bg;
  p.surface = b.surface;
  p.surface_alt = b.surface_alt;
  p.sidebar_bg = b.sidebar_bg;
  p.titlebar_bg = b.titlebar_bg;
  p.border = b.border;
  p.border_strong = b.border_strong;
  p.shadow = b.shadow;
  p.text = b.text;
  p.text_secondary = b.text_secondary;
  p.text_muted = b.text_muted;
  p.success = b.success;
  p.danger = b.danger;
  p.danger_soft = b.danger_soft;
  p.warning = b.warning;
  p.warning_soft = b.warning_soft;
  set_swatches(p);

  const AccentColors accent = accent_palette(prefs.accent_preset, p.dark);
  p.accent = accent.accent;
  p.accent_soft = accent.accent_soft;
  p.on_accent = accent.on_accent;
  // The pressed accent is darker by 0.16 in dark mode and 0.14 in light: a dark accent at
  // lightness 0.5 becomes 0.34.
  p.accent_pressed = with_lightness_shift(p.accent, p.dark ? -0.16f : -0.14f);

  // This runs after the base colours are copied, because it overwrites them. Content and sidebar
  // keep their colour with a new alpha, while the title bar takes the app background's colour at
  // its own alpha.
  if (p.mica) {
    const BackdropAlphas a = backdrop_alphas(p.style, p.dark);
    p.content_bg.a = a.content;
    p.sidebar_bg.a = a.sidebar;
    p.titlebar_bg = p.app_bg.with_alpha(a.titlebar);
  }

  // A style not listed keeps the radii Palette starts with.
  switch (p.style) {
    case ThemeStyle::Pinterest:
      p.card_radius = 22;
      p.control_radius = 999;
      break;
    case ThemeStyle::Classic:
      p.card_radius = 16;
      p.control_radius = 10;
      break;
    case ThemeStyle::Playful:
      p.card_radius = 22;
      p.control_radius = 15;
      break;
  }
  return p;
}

std::vector<BoxShadow> card_shadows(const Palette& palette) {
  // The styles give two, one and one shadow layers. The last uses palette.shadow, so its colour
  // follows the mode through the base colours; the others choose by palette.dark here.
  switch (palette.style) {
    case ThemeStyle::Pinterest:
      return {
          {palette.dark ? black().with_alpha(by255(72)) : rgb_hex(0x52342A, by255(24)), {0, 10}, 24, -8},
          {palette.dark ? black().with_alpha(by255(40)) : rgb_hex(0x221D29, by255(12)), {0, 2}, 6, 0},
      };
    case ThemeStyle::Classic:
      return {{palette.dark ? black().with_alpha(by255(48)) : rgb_hex(0x171614, by255(10)), {0, 2}, 6, 0}};
    case ThemeStyle::Playful:
      break;
  }
  return {{palette.shadow, {0, 4}, 0, 0}};
}

ColorSwatch color_token_swatch(const Palette& palette, std::string_view token) {
  // The token is lower-cased and must match a name whole: "Coral" gives rose, while "coralline"
  // and an empty token fall through to mint.
  const std::string t = utf8_lower(token);
  auto is = [&t](std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) {
      if (t == n) return true;
    }
    return false;
  };
  if (is({"mango", "peach", "orange"})) return palette.orange;
  if (is({"lilac", "violet", "indigo"})) return palette.violet;
  if (is({"rose", "pink", "coral"})) return palette.rose;
  if (is({"sky", "blue"})) return palette.sky;
  if (is({"sun", "gold", "amber", "butter"})) return palette.sun;
  return palette.mint;
}

}  // namespace velto::ui
