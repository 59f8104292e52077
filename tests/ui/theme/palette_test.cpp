// The palette against its reference table: the HSLA values below are written to four decimals
// independently of the sRGB values the palette is built from, so a slip on either side shows.
#include "ui/theme/palette.hpp"

#include <gtest/gtest.h>

#include <string>

#include "records/app_preferences.hpp"
#include "ui/theme/theme_styles.hpp"

namespace velto::ui {
namespace {

// Half a unit in the fourth decimal, so any value that rounds to the table entry passes. For
// example, 0.98634 against 0.9863 differs by 0.00004.
constexpr float kTolerance = 0.00005f;

// One table entry as hue, saturation, lightness and alpha, all in 0 to 1. Alpha is written as
// n/255.0 wherever it is not 1.
struct Expected {
  double h, s, l, a;
};

// One palette field and its expected colour in each style. The field is reached through a member
// pointer so one loop can check every row.
struct FieldRow {
  const char* name;
  // Read with p.*field, so a row can name any Hsla member of Palette without a switch.
  Hsla Palette::*field;
  // Indexed by the same s as kStyles, so this order must match the order of kStyles.
  Expected by_style[3];  // playful, pinterest, classic
};

// Expected accent colours for one preset. Dark accent_soft is not stored whole: it is dark_accent
// with its alpha replaced by dark_soft_alpha.
struct AccentRow {
  AccentPreset preset;
  Expected light_accent, light_soft, dark_accent;
  // Alpha only. The test copies dark_accent and overrides just this, e.g. Jade gives 0.4813,
  // 0.5273, 0.4314 at alpha 0.16.
  float dark_soft_alpha;
  Expected dark_on_accent;
};

// Expected soft, ink and solid colours of one swatch in each mode. There is no per-style column,
// because swatches must not vary with style.
struct SwatchRow {
  const char* name;
  ColorSwatch Palette::*field;
  // The three light cells come first and the three dark cells follow, so the dark set starts at
  // offset 3.
  Expected cells[6];  // light soft, ink, solid; dark soft, ink, solid
};

// Light palette: playful, pinterest, classic.
const FieldRow kLightRows[] = {
    {"app_bg",
     &Palette::app_bg,
     {{0.1190, 1.0000, 0.9863, 1}, {0.1000, 0.5000, 0.9608, 1}, {0.1250, 0.2000, 0.9608, 1}}},
    {"content_bg",
     &Palette::content_bg,
     {{0.1190, 1.0000, 0.9863, 1}, {0.1000, 0.5000, 0.9608, 1}, {0.1250, 0.2000, 0.9608, 1}}},
    {"surface", &Palette::surface, {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}},
    {"surface_alt",
     &Palette::surface_alt,
     {{0.1061, 0.4074, 0.9471, 1}, {0.0889, 0.4545, 0.9353, 1}, {0.1190, 0.2000, 0.9314, 1}}},
    {"sidebar_bg",
     &Palette::sidebar_bg,
     {{0.1111, 1.0000, 0.9765, 1}, {0.1000, 0.6000, 0.9510, 1}, {0.1250, 0.2000, 0.9608, 1}}},
    {"titlebar_bg", &Palette::titlebar_bg, {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}},
    {"border",
     &Palette::border,
     {{0.1000, 0.2459, 0.8804, 1}, {0.7361, 0.1714, 0.1373, 24 / 255.0}, {0.1111, 0.1636, 0.8922, 1}}},
    {"border_strong",
     &Palette::border_strong,
     {{0.1000, 0.1923, 0.7961, 1}, {0.7361, 0.1714, 0.1373, 48 / 255.0}, {0.1071, 0.1400, 0.8039, 1}}},
    {"shadow",
     &Palette::shadow,
     {{0.1000, 0.2083, 0.8118, 1}, {0.0417, 0.3226, 0.2431, 28 / 255.0}, {0.1071, 0.1707, 0.8392, 1}}},
    {"text",
     &Palette::text,
     {{0.7353, 0.1910, 0.1745, 1}, {0.7361, 0.1714, 0.1373, 1}, {0.1111, 0.0698, 0.0843, 1}}},
    {"text_secondary",
     &Palette::text_secondary,
     {{0.7348, 0.0991, 0.4353, 1}, {0.7391, 0.1060, 0.4255, 1}, {0.1111, 0.0476, 0.3706, 1}}},
    {"text_muted",
     &Palette::text_muted,
     {{0.7319, 0.1144, 0.6059, 1}, {0.7391, 0.1144, 0.6059, 1}, {0.1071, 0.0625, 0.5608, 1}}},
    {"success",
     &Palette::success,
     {{0.2624, 0.9806, 0.4039, 1}, {0.4448, 0.8408, 0.3941, 1}, {0.4399, 0.6178, 0.3078, 1}}},
    {"danger",
     &Palette::danger,
     {{0.0601, 1.0000, 0.5922, 1}, {0.0446, 1.0000, 0.6039, 1}, {0.0453, 0.5144, 0.4765, 1}}},
    {"danger_soft",
     &Palette::danger_soft,
     {{0.0972, 1.0000, 0.9294, 1}, {0.0619, 1.0000, 0.9314, 1}, {0.0526, 0.5429, 0.9314, 1}}},
    {"warning",
     &Palette::warning,
     {{0.1307, 1.0000, 0.5000, 1}, {0.1047, 0.9213, 0.5020, 1}, {0.1081, 0.6154, 0.4078, 1}}},
    {"warning_soft",
     &Palette::warning_soft,
     {{0.1377, 1.0000, 0.9098, 1}, {0.1307, 1.0000, 0.9000, 1}, {0.1111, 0.5676, 0.9275, 1}}},
};

// Dark palette: playful, pinterest, classic.
const FieldRow kDarkRows[] = {
    {"app_bg",
     &Palette::app_bg,
     {{0.6889, 0.2727, 0.1078, 1}, {0.7024, 0.2593, 0.1059, 1}, {0.6111, 0.0811, 0.0725, 1}}},
    {"content_bg",
     &Palette::content_bg,
     {{0.6889, 0.2727, 0.1078, 1}, {0.7024, 0.2593, 0.1059, 1}, {0.6111, 0.0811, 0.0725, 1}}},
    {"surface",
     &Palette::surface,
     {{0.6984, 0.2658, 0.1549, 1}, {0.7018, 0.2468, 0.1510, 1}, {0.6000, 0.0943, 0.1039, 1}}},
    {"surface_alt",
     &Palette::surface_alt,
     {{0.6987, 0.2600, 0.1961, 1}, {0.7083, 0.2500, 0.1882, 1}, {0.6042, 0.1143, 0.1373, 1}}},
    {"sidebar_bg",
     &Palette::sidebar_bg,
     {{0.7018, 0.2836, 0.1314, 1}, {0.7059, 0.2615, 0.1275, 1}, {0.6000, 0.1064, 0.0922, 1}}},
    {"titlebar_bg",
     &Palette::titlebar_bg,
     {{0.7018, 0.2836, 0.1314, 1}, {0.7059, 0.2615, 0.1275, 1}, {0.6000, 0.0943, 0.1039, 1}}},
    {"border",
     &Palette::border,
     {{0.7000, 0.2381, 0.2471, 1}, {0, 0, 1, 24 / 255.0}, {0.6042, 0.0952, 0.1647, 1}}},
    {"border_strong",
     &Palette::border_strong,
     {{0.7000, 0.2326, 0.3373, 1}, {0, 0, 1, 46 / 255.0}, {0.6026, 0.1111, 0.2294, 1}}},
    {"shadow",
     &Palette::shadow,
     {{0.6944, 0.3529, 0.0667, 1}, {0.7121, 0.3333, 0.0647, 1}, {0.6111, 0.1304, 0.0451, 1}}},
    {"text",
     &Palette::text,
     {{0.7292, 1.0000, 0.9843, 1}, {0.7292, 1.0000, 0.9843, 1}, {0.1250, 0.1333, 0.9412, 1}}},
    {"text_secondary",
     &Palette::text_secondary,
     {{0.7157, 0.2656, 0.7490, 1}, {0.7222, 0.2113, 0.7216, 1}, {0.1296, 0.0427, 0.5863, 1}}},
    {"text_muted",
     &Palette::text_muted,
     {{0.7130, 0.1565, 0.5490, 1}, {0.7222, 0.1336, 0.5157, 1}, {0.1944, 0.0303, 0.3882, 1}}},
    {"success",
     &Palette::success,
     {{0.2617, 0.8065, 0.4863, 1}, {0.4463, 0.7224, 0.4804, 1}, {0.4251, 0.4720, 0.4902, 1}}},
    {"danger",
     &Palette::danger,
     {{0.0600, 1.0000, 0.6569, 1}, {0.0444, 1.0000, 0.6686, 1}, {0.0443, 0.6275, 0.6000, 1}}},
    {"danger_soft",
     &Palette::danger_soft,
     {{0.0159, 0.2414, 0.1706, 1}, {0.0159, 0.2414, 0.1706, 1}, {0.0347, 0.3077, 0.1529, 1}}},
    {"warning",
     &Palette::warning,
     {{0.1301, 1.0000, 0.6157, 1}, {0.1202, 0.9641, 0.5627, 1}, {0.1111, 0.6161, 0.5608, 1}}},
    {"warning_soft",
     &Palette::warning_soft,
     {{0.1026, 0.3250, 0.1569, 1}, {0.1026, 0.3250, 0.1569, 1}, {0.1111, 0.3529, 0.1333, 1}}},
};

// Preset: light accent, light soft, dark accent, dark soft alpha, dark on-accent.
const AccentRow kAccentRows[] = {
    {AccentPreset::Coral,
     {0.9676, 1.0000, 0.6471, 1},
     {0.9630, 1.0000, 0.9471, 1},
     {0.9639, 1.0000, 0.6922, 1},
     0.18f,
     {0, 0, 1, 1}},
    {AccentPreset::Lime,
     {0.2624, 0.9806, 0.4039, 1},
     {0.2619, 0.7447, 0.9078, 1},
     {0.2617, 0.8065, 0.4863, 1},
     0.18f,
     {0.2647, 1.0000, 0.0667, 1}},
    {AccentPreset::Jade,
     {0.4830, 0.6875, 0.2510, 1},
     {0.4722, 0.3158, 0.9255, 1},
     {0.4813, 0.5273, 0.4314, 1},
     0.16f,
     {0.4833, 0.3333, 0.0588, 1}},
    {AccentPreset::Indigo,
     {0.6859, 0.7433, 0.6333, 1},
     {0.7063, 1.0000, 0.9588, 1},
     {0.6901, 1.0000, 0.7765, 1},
     0.18f,
     {0.6467, 0.4902, 0.1000, 1}},
    {AccentPreset::Emerald,
     {0.4448, 0.8408, 0.3941, 1},
     {0.4278, 0.6522, 0.9098, 1},
     {0.4392, 0.6437, 0.5157, 1},
     0.16f,
     {0.4250, 0.5556, 0.0706, 1}},
    {AccentPreset::Amber,
     {0.0902, 1.0000, 0.5000, 1},
     {0.1098, 1.0000, 0.9196, 1},
     {0.1037, 1.0000, 0.5902, 1},
     0.18f,
     {0.0988, 0.7714, 0.0686, 1}},
    {AccentPreset::Rose,
     {0.9634, 0.7717, 0.4980, 1},
     {0.9506, 1.0000, 0.9471, 1},
     {0.9758, 0.9452, 0.7137, 1},
     0.18f,
     {0.9568, 0.6000, 0.0882, 1}},
};

// Swatch: light soft, ink, solid; dark soft, ink, solid.
const SwatchRow kSwatchRows[] = {
    {"orange",
     &Palette::orange,
     {{0.0619, 1.0000, 0.9314, 1},
      {0.0473, 0.7231, 0.3824, 1},
      {0.0446, 1.0000, 0.6039, 1},
      {0.0159, 0.2414, 0.1706, 1},
      {0.0483, 1.0000, 0.7902, 1},
      {0.0444, 1.0000, 0.6686, 1}}},
    {"mint",
     &Palette::mint,
     {{0.4278, 0.6522, 0.9098, 1},
      {0.4514, 0.8136, 0.2314, 1},
      {0.4448, 0.8408, 0.3941, 1},
      {0.4691, 0.3699, 0.1431, 1},
      {0.4425, 0.8169, 0.7216, 1},
      {0.4463, 0.7224, 0.4804, 1}}},
    {"violet",
     &Palette::violet,
     {{0.7308, 1.0000, 0.9490, 1},
      {0.7203, 0.6356, 0.4412, 1},
      {0.7175, 0.8953, 0.6627, 1},
      {0.7108, 0.3469, 0.1922, 1},
      {0.7254, 1.0000, 0.8608, 1},
      {0.7087, 0.9174, 0.7627, 1}}},
    {"rose",
     &Palette::rose,
     {{0.9464, 1.0000, 0.9451, 1},
      {0.9474, 0.7379, 0.4039, 1},
      {0.9676, 1.0000, 0.6471, 1},
      {0.9074, 0.3103, 0.1706, 1},
      {0.9521, 1.0000, 0.8157, 1},
      {0.9639, 1.0000, 0.6922, 1}}},
    {"sky",
     &Palette::sky,
     {{0.5619, 1.0000, 0.9314, 1},
      {0.5594, 0.8543, 0.2961, 1},
      {0.5518, 0.8866, 0.4843, 1},
      {0.5746, 0.4419, 0.1686, 1},
      {0.5525, 1.0000, 0.7882, 1},
      {0.5512, 0.9320, 0.5961, 1}}},
    {"sun",
     &Palette::sun,
     {{0.1307, 1.0000, 0.9000, 1},
      {0.1032, 0.8933, 0.2941, 1},
      {0.1047, 0.9213, 0.5020, 1},
      {0.1026, 0.3250, 0.1569, 1},
      {0.1225, 1.0000, 0.7706, 1},
      {0.1202, 0.9641, 0.5627, 1}}},
};

// Sets only the four theme fields and leaves the rest of AppPreferences at its defaults. Coral and
// no mica are the defaults for tests that vary only mode and style.
AppPreferences prefs(ThemeMode mode, ThemeStyle style, AccentPreset accent = AccentPreset::Coral,
                     bool mica = false) {
  AppPreferences p;
  p.theme_mode = mode;
  p.theme_style = style;
  p.accent_preset = accent;
  p.native_mica_backdrop = mica;
  return p;
}

// Hue, saturation and lightness within the table's rounding; alpha exactly (n/255 as a float).
void expect_color(Hsla actual, Expected e, const std::string& what) {
  // Labels every failure from the four checks below with the caller's description, e.g. "dark
  // classic text".
  SCOPED_TRACE(what);
  EXPECT_NEAR(actual.h, e.h, kTolerance);
  EXPECT_NEAR(actual.s, e.s, kTolerance);
  EXPECT_NEAR(actual.l, e.l, kTolerance);
  // Exact comparison after casting the double to float, so the palette must produce the same float
  // that n/255 rounds to. No tolerance applies to alpha.
  EXPECT_EQ(actual.a, static_cast<float>(e.a));
}

// Copies spelling()'s result into a std::string so it can be joined with operator+.
std::string style_name(ThemeStyle s) { return std::string(spelling(s)); }

// Builds 2 modes × 3 styles = 6 palettes and checks every row of the matching table against each.
// The mode, style and mica flags are checked as well.
TEST(Palette, EveryStyleAndModeMatchesTheTable) {
  for (bool dark : {false, true}) {
    // Both tables must keep the same length. If they differ, the conditional yields a pointer and
    // the range-for over it no longer compiles.
    const auto& rows = dark ? kDarkRows : kLightRows;
    for (int s = 0; s < 3; ++s) {
      // Only mode and style vary here. The accent stays Coral and mica stays off, which is why
      // p.mica is expected false.
      const Palette p = build_palette(prefs(dark ? ThemeMode::Dark : ThemeMode::Light, kStyles[s]));
      EXPECT_EQ(p.dark, dark);
      EXPECT_EQ(p.style, kStyles[s]);
      EXPECT_FALSE(p.mica);
      for (const FieldRow& row : rows) {
        expect_color(p.*row.field, row.by_style[s],
                     std::string(dark ? "dark " : "light ") + style_name(kStyles[s]) + " " + row.name);
      }
    }
  }
}

// System mode must equal the light palette in every field, checked with whole-palette equality.
// Both mica settings are covered, with a non-default accent so accent handling is included.
TEST(Palette, SystemModeGivesExactlyTheLightPalette) {
  for (ThemeStyle style : kStyles) {
    for (bool mica : {false, true}) {
      // Both sides get the same accent and mica, so the only difference between them is System
      // versus Light.
      EXPECT_EQ(build_palette(prefs(ThemeMode::System, style, AccentPreset::Jade, mica)),
                build_palette(prefs(ThemeMode::Light, style, AccentPreset::Jade, mica)));
    }
  }
}

// First checks accent_palette directly against the table for each preset and mode. Then checks
// that build_palette copies those colours unchanged in every style and derives the pressed colour
// from them.
TEST(Palette, AccentColoursOfEveryPresetLightAndDark) {
  for (const AccentRow& row : kAccentRows) {
    const std::string name(spelling(row.preset));
    const AccentColors light = accent_palette(row.preset, false);
    expect_color(light.accent, row.light_accent, name + " light accent");
    expect_color(light.accent_soft, row.light_soft, name + " light accent_soft");
    // In light mode every preset uses the same on_accent: saturation 0, lightness 1, opaque.
    expect_color(light.on_accent, {0, 0, 1, 1}, name + " light on_accent");
    const AccentColors dark = accent_palette(row.preset, true);
    expect_color(dark.accent, row.dark_accent, name + " dark accent");
    // Dark accent_soft keeps the dark accent's hue, saturation and lightness and changes only
    // alpha. For Coral that is 0.9639, 1, 0.6922 at 0.18.
    Expected soft = row.dark_accent;
    soft.a = row.dark_soft_alpha;
    expect_color(dark.accent_soft, soft, name + " dark accent_soft");
    expect_color(dark.on_accent, row.dark_on_accent, name + " dark on_accent");

    // The palette takes them whatever the style, and darkens the accent for the pressed edge.
    for (ThemeStyle style : kStyles) {
      for (bool is_dark : {false, true}) {
        const Palette p =
            build_palette(prefs(is_dark ? ThemeMode::Dark : ThemeMode::Light, style, row.preset));
        const AccentColors& want = is_dark ? dark : light;
        // Exact equality here, because the palette must take accent_palette's colours as they are,
        // not re-derive them.
        EXPECT_EQ(p.accent, want.accent);
        EXPECT_EQ(p.accent_soft, want.accent_soft);
        EXPECT_EQ(p.on_accent, want.on_accent);
        Expected pressed = is_dark ? row.dark_accent : row.light_accent;
        // Pressed lowers lightness by 0.14 in light mode and 0.16 in dark mode. For Coral that is
        // 0.6471 − 0.14 = 0.5071 and 0.6922 − 0.16 = 0.5322, the values checked just below.
        pressed.l -= is_dark ? 0.16 : 0.14;
        expect_color(p.accent_pressed, pressed, name + " accent_pressed");
      }
    }
  }
  // The worked example: coral pressed.
  expect_color(build_palette(prefs(ThemeMode::Light, ThemeStyle::Playful)).accent_pressed,
               {0.9676, 1.0000, 0.5071, 1}, "coral light pressed");
  // Default prefs give Coral, so this dark Playful palette's pressed accent is the worked value
  // 0.6922 − 0.16.
  expect_color(build_palette(prefs(ThemeMode::Dark, ThemeStyle::Playful)).accent_pressed,
               {0.9639, 1.0000, 0.5322, 1}, "coral dark pressed");
}

// with_lightness_shift clamps the shifted lightness instead of letting it leave range. An optional
// third argument sets a lower upper bound.
TEST(Palette, PressedAccentNeverGoesBelowZeroLightness) {
  // 0.1 − 0.14 = −0.04 clamps to exactly 0, and 0.9 + 0.2 = 1.1 clamps to exactly 1.
  EXPECT_EQ(with_lightness_shift(hsla(0.5f, 1, 0.1f, 1), -0.14f).l, 0.0f);
  EXPECT_EQ(with_lightness_shift(hsla(0.5f, 1, 0.9f, 1), 0.2f).l, 1.0f);
  // 0.93 + 0.04 = 0.97 is capped at the given bound of 0.95. FLOAT_EQ is used because 0.95f is
  // passed through a computation.
  EXPECT_FLOAT_EQ(with_lightness_shift(hsla(0.5f, 1, 0.93f, 1), 0.04f, 0.95f).l, 0.95f);
}

// Every style and both modes are checked against one row per swatch with a fixed Rose accent.
// Matching in all three styles shows the swatches ignore style.
TEST(Palette, SwatchesDependOnlyOnTheMode) {
  for (ThemeStyle style : kStyles) {
    for (bool dark : {false, true}) {
      const Palette p =
          build_palette(prefs(dark ? ThemeMode::Dark : ThemeMode::Light, style, AccentPreset::Rose));
      for (const SwatchRow& row : kSwatchRows) {
        const ColorSwatch& sw = p.*row.field;
        // Points at the light or dark half of cells, so e[0], e[1] and e[2] are soft, ink and
        // solid for that mode.
        const Expected* e = row.cells + (dark ? 3 : 0);
        const std::string what = std::string(row.name) + (dark ? " dark " : " light ") + style_name(style);
        expect_color(sw.soft, e[0], what + " soft");
        expect_color(sw.ink, e[1], what + " ink");
        expect_color(sw.solid, e[2], what + " solid");
      }
    }
  }
}

// The mica backdrop changes only alpha on content_bg, sidebar_bg and titlebar_bg, by a per-style
// and per-mode amount. app_bg stays opaque.
TEST(Palette, BackdropMakesContentSidebarAndTitleBarTranslucent) {
  struct Row {
    ThemeStyle style;
    bool dark;
    float content, sidebar, titlebar;
  };
  const Row rows[] = {
      {ThemeStyle::Playful, false, 0.90f, 0.76f, 0.68f},  {ThemeStyle::Pinterest, false, 0.90f, 0.74f, 0.66f},
      {ThemeStyle::Classic, false, 0.92f, 0.78f, 0.72f},  {ThemeStyle::Playful, true, 0.88f, 0.72f, 0.66f},
      {ThemeStyle::Pinterest, true, 0.88f, 0.72f, 0.64f}, {ThemeStyle::Classic, true, 0.90f, 0.74f, 0.68f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(style_name(row.style) + (row.dark ? " dark" : " light"));
    const ThemeMode mode = row.dark ? ThemeMode::Dark : ThemeMode::Light;
    const Palette plain = build_palette(prefs(mode, row.style));
    const Palette p = build_palette(prefs(mode, row.style, AccentPreset::Coral, true));
    EXPECT_TRUE(p.mica);
    EXPECT_EQ(p.app_bg, plain.app_bg);
    EXPECT_EQ(p.app_bg.a, 1.0f);
    // The content and sidebar backgrounds keep their own colour with only alpha replaced, e.g.
    // Classic light content at 0.92.
    EXPECT_EQ(p.content_bg, plain.content_bg.with_alpha(row.content));
    EXPECT_EQ(p.sidebar_bg, plain.sidebar_bg.with_alpha(row.sidebar));
    // The translucent title bar takes app_bg's colour, not the plain titlebar_bg. Playful light,
    // for example, is app_bg at alpha 0.68.
    EXPECT_EQ(p.titlebar_bg, plain.app_bg.with_alpha(row.titlebar));
    // Nothing else moves.
    Palette rest = p;
    // Puts the three translucent fields back to their plain values, so any other difference fails
    // the whole-palette comparison below.
    rest.content_bg = plain.content_bg;
    rest.sidebar_bg = plain.sidebar_bg;
    rest.titlebar_bg = plain.titlebar_bg;
    // The mica flag also differs by design, so it is reset before the comparison.
    rest.mica = false;
    EXPECT_EQ(rest, plain);
  }
}

// Card and control radii depend only on style, so each style is checked in both modes against one
// row.
TEST(Palette, RadiiByStyle) {
  // One row per style in kStyles order, each holding card radius then control radius. Pinterest's
  // control radius is 999.
  const float radii[3][2] = {{22, 15}, {22, 999}, {16, 10}};
  for (int s = 0; s < 3; ++s) {
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
      const Palette p = build_palette(prefs(mode, kStyles[s]));
      EXPECT_EQ(p.card_radius, radii[s][0]) << style_name(kStyles[s]);
      EXPECT_EQ(p.control_radius, radii[s][1]) << style_name(kStyles[s]);
    }
  }
}

// Checks the shadow layers card_shadows builds: their count, colour and geometry, for each style
// and mode.
TEST(Palette, CardShadowsByStyleAndMode) {
  auto shadows = [](ThemeStyle style, bool dark) {
    return card_shadows(build_palette(prefs(dark ? ThemeMode::Dark : ThemeMode::Light, style)));
  };
  // Playful uses a single hard layer in the palette's shadow colour, offset 4 down with no blur or
  // spread, in both modes.
  for (bool dark : {false, true}) {
    const Palette p = build_palette(prefs(dark ? ThemeMode::Dark : ThemeMode::Light, ThemeStyle::Playful));
    const auto hard = card_shadows(p);
    ASSERT_EQ(hard.size(), 1u);
    EXPECT_EQ(hard[0].color, p.shadow);
    EXPECT_EQ(hard[0].offset, (Point{0, 4}));
    EXPECT_EQ(hard[0].blur, 0);
    EXPECT_EQ(hard[0].spread, 0);
  }

  // Pinterest light has two layers. The first uses the Pinterest light shadow colour at alpha 24
  // instead of 28. The second uses the Pinterest light text colour at alpha 12.
  const auto pin_light = shadows(ThemeStyle::Pinterest, false);
  ASSERT_EQ(pin_light.size(), 2u);
  expect_color(pin_light[0].color, {0.0417, 0.3226, 0.2431, 24 / 255.0}, "pinterest light first");
  expect_color(pin_light[1].color, {0.7361, 0.1714, 0.1373, 12 / 255.0}, "pinterest light second");
  const auto pin_dark = shadows(ThemeStyle::Pinterest, true);
  ASSERT_EQ(pin_dark.size(), 2u);
  // Dark Pinterest layers use lightness 0 instead of palette colours, at alphas 72 and 40.
  expect_color(pin_dark[0].color, {0, 0, 0, 72 / 255.0}, "pinterest dark first");
  expect_color(pin_dark[1].color, {0, 0, 0, 40 / 255.0}, "pinterest dark second");
  // Both modes share the same geometry: a wide layer (offset 10, blur 24, spread −8) over a tight
  // one (offset 2, blur 6).
  for (const auto* list : {&pin_light, &pin_dark}) {
    EXPECT_EQ((*list)[0].offset, (Point{0, 10}));
    EXPECT_EQ((*list)[0].blur, 24);
    EXPECT_EQ((*list)[0].spread, -8);
    EXPECT_EQ((*list)[1].offset, (Point{0, 2}));
    EXPECT_EQ((*list)[1].blur, 6);
    EXPECT_EQ((*list)[1].spread, 0);
  }

  // Classic has one layer in each mode with the same geometry as Pinterest's second layer.
  const auto classic_light = shadows(ThemeStyle::Classic, false);
  const auto classic_dark = shadows(ThemeStyle::Classic, true);
  ASSERT_EQ(classic_light.size(), 1u);
  ASSERT_EQ(classic_dark.size(), 1u);
  // The light colour is the Classic light text colour at alpha 10.
  expect_color(classic_light[0].color, {0.1111, 0.0698, 0.0843, 10 / 255.0}, "classic light");
  expect_color(classic_dark[0].color, {0, 0, 0, 48 / 255.0}, "classic dark");
  for (const auto* list : {&classic_light, &classic_dark}) {
    EXPECT_EQ((*list)[0].offset, (Point{0, 2}));
    EXPECT_EQ((*list)[0].blur, 6);
    EXPECT_EQ((*list)[0].spread, 0);
  }
}

// Maps colour names to swatches in a dark Classic palette. Comparing whole swatches checks which
// field was picked, not its colours.
TEST(Palette, ColourTokensPickTheirSwatch) {
  const Palette p = build_palette(prefs(ThemeMode::Dark, ThemeStyle::Classic));
  struct Case {
    const char* token;
    ColorSwatch Palette::*swatch;
  };
  // Matching ignores case, as in "MANGO", "Indigo" and "PINK". Tokens with padding, "teal",
  // "emerald" and "amber " all land on mint.
  const Case cases[] = {
      {"MANGO", &Palette::orange}, {"Indigo", &Palette::violet}, {"coral", &Palette::rose},
      {"gold", &Palette::sun},     {"blue", &Palette::sky},      {" mint", &Palette::mint},
      {"", &Palette::mint},        {"teal", &Palette::mint},     {"peach", &Palette::orange},
      {"Lilac", &Palette::violet}, {"PINK", &Palette::rose},     {"Butter", &Palette::sun},
      {"amber ", &Palette::mint},  {"emerald", &Palette::mint},
  };
  // The token is printed in quotes on failure, so leading or trailing spaces stay visible.
  for (const Case& c : cases) EXPECT_EQ(color_token_swatch(p, c.token), p.*c.swatch) << '"' << c.token << '"';
}

}  // namespace
}  // namespace velto::ui
