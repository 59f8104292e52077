// The splash screen drawn from the elapsed time alone, and its timing with the ticker.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/shell/shell_fixture.hpp"
#include "ui/shell/splash_screen.hpp"
#include "ui/theme/palette.hpp"

namespace velto::test {
namespace {

using ui::AppStage;
using ui::VeltoApp;

// Adds nothing to ShellFixture; it names the splash tests' suite.
class Splash : public ShellFixture {};

TEST_F(Splash, OpacityScaleAndSizesOverTime) {
  build();
  mount();
  struct Case {
    uint64_t t;
    float opacity;
    float scale;
  };
  // Times are in ms. Opacity rises from 0.15 at 0 to 1 by 300, holds, and falls through 0.5 at
  // 1100 to 0 at 1200. Scale is 1 + 0.045·sin(2πt/1200): 1.045 at 300, 1 at 600 and 0.955 at 900.
  // At 5000 the wave keeps going while opacity stays 0.
  const Case cases[] = {
      {0, 0.15f, 1.0f},
      {110, 0.5f, 1.0f + 0.045f * std::sin(2 * 3.14159265f * 110 / 1200)},
      {300, 1.0f, 1.045f},
      {600, 1.0f, 1.0f},
      {900, 1.0f, 0.955f},
      {1000, 1.0f, 1.0f + 0.045f * std::sin(2 * 3.14159265f * 1000 / 1200)},
      {1100, 0.5f, 1.0f + 0.045f * std::sin(2 * 3.14159265f * 1100 / 1200)},
      {1200, 0.0f, 1.0f},
      {5000, 0.0f, 1.0f + 0.045f * std::sin(2 * 3.14159265f * 5000 / 1200)},
  };
  for (const Case& c : cases) {
    // Both the elapsed time and the stage are set, so the drawing is checked against the time
    // alone.
    change([&](VeltoApp& a) {
      a.splash_elapsed_ms = c.t;
      a.stage = AppStage::Splash;
    });
    // The pure functions and the drawn tree must agree at each time.
    EXPECT_NEAR(ui::splash_opacity(c.t), c.opacity, 1e-4) << c.t;
    EXPECT_NEAR(ui::splash_scale(c.t), c.scale, 1e-4) << c.t;
    EXPECT_NEAR(window().style_of("splash-root")->opacity, c.opacity, 1e-4) << c.t;
    // The three circles are 190, 136.8 and 88 px at rest, and all scale by the same factor.
    EXPECT_NEAR(bounds("splash-outer-halo").width, 190 * c.scale, 0.01) << c.t;
    EXPECT_NEAR(bounds("splash-inner-halo").width, 136.8f * c.scale, 0.01) << c.t;
    EXPECT_NEAR(bounds("splash-logo").width, 88 * c.scale, 0.01) << c.t;
    // All three stay centred on the stage.
    const ui::Bounds stage = bounds("splash-stage");
    for (const char* id : {"splash-outer-halo", "splash-inner-halo", "splash-logo"}) {
      const ui::Bounds b = bounds(id);
      // Each centre sits 110 px from the stage's corner in both directions.
      EXPECT_NEAR(b.x + b.width / 2, stage.x + 110, 0.01) << id << " at " << c.t;
      EXPECT_NEAR(b.y + b.height / 2, stage.y + 110, 0.01) << id << " at " << c.t;
    }
  }
  // At t = 300 the outer halo is 198.55 px and the logo 91.96 px.
  change([](VeltoApp& a) { a.splash_elapsed_ms = 300; });
  // 190 × 1.045 = 198.55 and 88 × 1.045 = 91.96.
  EXPECT_NEAR(bounds("splash-outer-halo").width, 198.55, 0.01);
  EXPECT_NEAR(bounds("splash-logo").width, 91.96, 0.01);
}

TEST_F(Splash, ColoursInLightAndDark) {
  build();
  mount();
  const struct {
    ThemeMode mode;
    ui::Hsla background;
    float outer_alpha, inner_alpha;
  } cases[] = {
      {ThemeMode::Light, ui::hsla(0.5952f, 1.0f, 0.9863f, 1), 32.0f / 255, 42.0f / 255},
      {ThemeMode::System, ui::hsla(0.5952f, 1.0f, 0.9863f, 1), 32.0f / 255, 42.0f / 255},
      {ThemeMode::Dark, ui::hsla(0.9667f, 0.2381f, 0.0824f, 1), 48.0f / 255, 58.0f / 255},
  };
  // One halo colour serves every mode and only its alpha differs: 32/255 and 42/255 in light,
  // against 48/255 and 58/255 in dark.
  const ui::Hsla halo = ui::hsla(0.9676f, 1.0f, 0.6471f, 1);
  for (const auto& c : cases) {
    change([&](VeltoApp& a) {
      a.prefs.theme_mode = c.mode;
      a.prefs.accent_preset = AccentPreset::Jade;  // the halos ignore the accent
    });
    EXPECT_EQ(std::get<ui::Hsla>(*window().style_of("splash-root")->background), c.background);
    EXPECT_EQ(std::get<ui::Hsla>(*window().style_of("splash-outer-halo")->background),
              halo.with_alpha(c.outer_alpha));
    EXPECT_EQ(std::get<ui::Hsla>(*window().style_of("splash-inner-halo")->background),
              halo.with_alpha(c.inner_alpha));
    // The close button's text uses the palette's muted colour for the same preferences.
    EXPECT_EQ(window().text_style_of("splash-close-btn")->color, ui::build_palette(app().prefs).text_muted);
  }
}

TEST_F(Splash, TickerMovesAFreshStoreToOnboardingAndACompletedOneToMain) {
  build();
  mount();
  // At 1100 ms the splash is still shown. Another 150 ms reaches 1250, past the 1200-ms end, and a
  // fresh store has not completed onboarding.
  harness_.advance_clock(std::chrono::milliseconds(1100));
  window().draw();
  EXPECT_EQ(app().stage, AppStage::Splash);
  EXPECT_TRUE(shown("splash-root"));
  harness_.advance_clock(std::chrono::milliseconds(150));
  window().draw();
  EXPECT_EQ(app().stage, AppStage::Onboarding);
  EXPECT_FALSE(shown("splash-root"));
}

TEST_F(Splash, CompletedOnboardingGoesToMain) {
  // After the same 1250 ms, but with onboarding completed, the splash leads to the main shell.
  change_prefs([](AppPreferences& p) { p.onboarding_completed = true; });
  build();
  mount();
  harness_.advance_clock(std::chrono::milliseconds(1250));
  window().draw();
  EXPECT_EQ(app().stage, AppStage::Main);
  EXPECT_TRUE(shown("sidebar"));
}

TEST_F(Splash, HeldSplashStaysAtFullOpacityAndRest) {
  // A held splash: after 3000 ms its elapsed time stays at 600, where the table gives opacity 1
  // and scale 1, so the logo keeps its 88 px.
  start_.stage = "splash";
  build();
  mount();
  harness_.advance_clock(std::chrono::milliseconds(3000));
  window().draw();
  EXPECT_EQ(app().stage, AppStage::Splash);
  EXPECT_EQ(app().splash_elapsed_ms, 600u);
  EXPECT_EQ(window().style_of("splash-root")->opacity, 1.0f);
  EXPECT_NEAR(bounds("splash-logo").width, 88, 0.01);
}

TEST_F(Splash, CloseButtonClosesTheWindowAndDoesNotMoveIt) {
  build();
  mount();
  // controls_ records each window call. The close button asks only for close, the drag area only
  // for begin_move, and neither leaves the splash.
  ASSERT_TRUE(press("splash-close-btn"));
  EXPECT_EQ(controls_->calls, std::vector<std::string>{"close"});
  ASSERT_TRUE(press("splash-drag-area"));
  EXPECT_EQ(controls_->calls, (std::vector<std::string>{"close", "begin_move"}));
  EXPECT_EQ(app().stage, AppStage::Splash);
}

}  // namespace
}  // namespace velto::test
