// The wizard's frame: which controls each step shows, the step dots, moving between the steps,
// the window buttons and the mirrored footer.

#include <gtest/gtest.h>

#include <string>

#include "ui/views/onboarding/onboarding_fixture.hpp"

namespace velto::test {
namespace {

// The test class adds nothing to OnboardingFixture.
class OnboardingFrame : public OnboardingFixture {};

// Each row gives, for one step, which of the five controls should be on screen.
struct StepControls {
  int step;
  bool skip, step_text, back, next, guest;
};

TEST_F(OnboardingFrame, EachStepShowsItsOwnButtonsAndDots) {
  english();
  open_wizard();
  // Only step 0 shows the step text. Step 3 drops Skip and Next and shows the guest button.
  const StepControls table[] = {
      {0, true, true, false, true, false},
      {1, true, false, true, true, false},
      {2, true, false, true, true, false},
      {3, false, false, true, false, true},
  };
  const std::string bodies[] = {"ob-step-look", "ob-step-use-case", "ob-step-hours", "ob-step-sign-in"};
  for (const auto& row : table) {
    SCOPED_TRACE("step " + std::to_string(row.step));
    set_step(static_cast<uint8_t>(row.step));
    EXPECT_EQ(shown("ob-skip-btn"), row.skip);
    EXPECT_EQ(shown("ob-step-label"), row.step_text);
    EXPECT_EQ(shown("ob-back-btn"), row.back);
    EXPECT_EQ(shown("ob-next-btn"), row.next);
    EXPECT_EQ(shown("ob-guest-footer-btn"), row.guest);
    // Exactly one step body is shown: the current step's.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shown(bodies[i]), i == row.step) << bodies[i];
    for (int i = 0; i < 4; ++i) {
      const std::string dot = "ob-dot-" + std::to_string(i);
      // The current dot is 28 wide and the others 8, and every dot is 7 high.
      EXPECT_FLOAT_EQ(bounds(dot).width, i == row.step ? 28 : 8) << dot;
      EXPECT_FLOAT_EQ(bounds(dot).height, 7) << dot;
      // The current dot has opacity 1, passed dots 0.55 and later dots 0.65. At step 2, for
      // example, dots 0 and 1 are 0.55 and dot 3 is 0.65.
      const float opacity = i == row.step ? 1.0f : i < row.step ? 0.55f : 0.65f;
      EXPECT_FLOAT_EQ(window_->style_of(dot)->opacity, opacity) << dot;
      // The current and passed dots are filled with accent, and later ones with border_strong.
      EXPECT_EQ(fill(dot), i <= row.step ? palette().accent : palette().border_strong) << dot;
    }
  }
  // The loop ends on step 3, where the label is hidden.
  EXPECT_EQ(text("ob-step-label"), "<missing>");
  set_step(0);
  EXPECT_EQ(text("ob-step-label"), "Step 1 of 4 · Personalize Look");
  EXPECT_EQ(text("ob-next-btn"), "Continue");
}

TEST_F(OnboardingFrame, AStepAboveTheLastShowsTheSignInStep) {
  english();
  open_wizard(7);
  EXPECT_EQ(app().onboarding_step, 3);
  // Writes 7 straight into the app, after open_wizard(7) was left at 3.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.onboarding_step = 7; });
  window_->draw();
  EXPECT_TRUE(shown("ob-step-sign-in"));
  // Dot 3 is drawn as the current one.
  EXPECT_FLOAT_EQ(bounds("ob-dot-3").width, 28);
  EXPECT_FALSE(shown("ob-skip-btn"));
  // Back from a value above the last step goes to the step before the one shown.
  press("ob-back-btn");
  EXPECT_EQ(app().onboarding_step, 2);
}

struct Move {
  int from;
  std::string id;
  int to;
};

TEST_F(OnboardingFrame, ButtonsAndDotsMoveBetweenStepsAndStoreNothing) {
  english();
  open_wizard();
  // Skip jumps to step 3 from step 0 or step 2. A dot jumps straight to its step, and the current
  // step's own dot leaves the step unchanged.
  const Move moves[] = {
      {0, "ob-next-btn", 1}, {1, "ob-next-btn", 2}, {2, "ob-next-btn", 3}, {0, "ob-skip-btn", 3},
      {2, "ob-skip-btn", 3}, {3, "ob-back-btn", 2}, {1, "ob-back-btn", 0}, {3, "ob-dot-0", 0},
      {0, "ob-dot-2", 2},    {2, "ob-dot-2", 2},
  };
  // The stored preferences are snapshotted first. No move may change them or leave the onboarding
  // stage.
  const AppPreferences before = stored_prefs();
  for (const auto& m : moves) {
    SCOPED_TRACE(std::to_string(m.from) + " " + m.id);
    set_step(static_cast<uint8_t>(m.from));
    press(m.id);
    EXPECT_EQ(app().onboarding_step, m.to);
    EXPECT_EQ(app().stage, ui::AppStage::Onboarding);
  }
  EXPECT_EQ(stored_prefs(), before);
}

TEST_F(OnboardingFrame, ChoicesSurviveGoingBackWithTheDots) {
  english();
  open_wizard();
  // Dark is chosen on step 0 and Study on step 1, then Skip goes to step 3 and the first dot goes
  // back to step 0.
  press("ob-s1-dark");
  press("ob-next-btn");
  press("ob-uc-Study");
  press("ob-skip-btn");
  press("ob-dot-0");
  EXPECT_EQ(app().onboarding_step, 0);
  EXPECT_EQ(app().prefs.theme_mode, ThemeMode::Dark);
  EXPECT_EQ(app().prefs.use_case, UseCase::Study);
  // The dark choice is still drawn as selected.
  EXPECT_EQ(fill("ob-s1-dark"), palette().accent);
}

TEST_F(OnboardingFrame, WindowButtonsActOnTheWindowAndTheGlyphFollowsTheMaximizedState) {
  english();
  open_wizard();
  // The glyph is □ while the window is not maximized and ❐ while it is.
  EXPECT_EQ(text("ob-win-max"), "□");
  press("ob-win-max");
  EXPECT_TRUE(controls_->maximized);
  EXPECT_EQ(text("ob-win-max"), "❐");
  press("ob-win-max");  // restores
  EXPECT_FALSE(controls_->maximized);
  EXPECT_EQ(text("ob-win-max"), "□");
  // Maximized by the platform: the next frame shows it.
  controls_->maximized = true;
  // Drawn without a press: the glyph follows the controls' state on each frame.
  window_->draw();
  EXPECT_EQ(text("ob-win-max"), "❐");
  press("ob-win-min");
  EXPECT_EQ(controls_->minimized, 1);
  press("ob-win-close");
  EXPECT_EQ(controls_->closed, 1);
  EXPECT_EQ(controls_->moves, 0);  // the top bar is no drag area
  // None of the window buttons changes the step.
  EXPECT_EQ(app().onboarding_step, 0);

  // Widths, and the buttons touch the window's right edge.
  EXPECT_FLOAT_EQ(bounds("ob-win-min").width, 44);
  EXPECT_FLOAT_EQ(bounds("ob-win-max").width, 44);
  EXPECT_FLOAT_EQ(bounds("ob-win-close").width, 46);
  // The close button's right edge lines up with the top bar's.
  EXPECT_FLOAT_EQ(bounds("ob-win-close").right(), bounds("ob-topbar").right());
  EXPECT_FLOAT_EQ(bounds("ob-win-close").height, 50 - 1);  // the bar less its bottom border
}

TEST_F(OnboardingFrame, PersianFlipsTheFooterButKeepsTheTopBarOrder) {
  // Without english() the wizard opens in Persian, and each pass opens it again.
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    if (!persian) english();
    open_wizard(1);
    // The top bar keeps the same left-to-right order in both languages.
    EXPECT_LT(bounds("ob-lang").x, bounds("ob-dots").x);
    EXPECT_LT(bounds("ob-dots").x, bounds("ob-skip-btn").x);
    EXPECT_LT(bounds("ob-skip-btn").x, bounds("ob-win-min").x);
    EXPECT_LT(bounds("ob-lang-fa").x, bounds("ob-lang-en").x);
    // The dots sit in the middle of the bar.
    const ui::Bounds dots = bounds("ob-dots");
    // The dots' centre stays within 10 pixels of half the bar's width plus 8.
    EXPECT_NEAR(dots.x + dots.width / 2, bounds("ob-topbar").width / 2 + 8, 10);
    if (persian) {
      // The Persian footer puts Back to the right of Next.
      EXPECT_GT(bounds("ob-back-btn").x, bounds("ob-next-btn").x);
      EXPECT_EQ(text("ob-back-btn"), "قبلی");
    } else {
      EXPECT_LT(bounds("ob-back-btn").x, bounds("ob-next-btn").x);
    }
    // The language pills switch the whole wizard at once, on the same step.
    press(persian ? "ob-lang-en" : "ob-lang-fa");
    EXPECT_EQ(app().onboarding_step, 1);
    // The label is now in the new language, on the same step.
    EXPECT_EQ(text("ob-next-btn"), persian ? "Continue" : "ادامه و مرحله بعد");
    if (persian) {
      EXPECT_LT(bounds("ob-back-btn").x, bounds("ob-next-btn").x);
    } else {
      EXPECT_GT(bounds("ob-back-btn").x, bounds("ob-next-btn").x);
    }
  }
}

TEST_F(OnboardingFrame, TheSelectedLanguagePillIsFilled) {
  open_wizard();
  // The wizard opens in Persian, so the Persian pill is filled and the English one has no fill.
  EXPECT_EQ(fill("ob-lang-fa"), palette().accent);
  EXPECT_EQ(fill("ob-lang-en"), std::nullopt);
  // The pill already selected runs its action again, and the language stays Persian.
  press("ob-lang-fa");  // the selected pill runs its action again
  EXPECT_EQ(app().prefs.locale, Locale::Fa);
  press("ob-lang-en");
  EXPECT_EQ(fill("ob-lang-en"), palette().accent);
  EXPECT_EQ(text("ob-lang-fa"), "فارسی");
  EXPECT_EQ(text("ob-lang-en"), "English");
}

TEST_F(OnboardingFrame, ANarrowWindowShrinksTheColumnsAndScrollsTheContent) {
  english();
  open_wizard(0, {700, 640});
  // The content and footer-row columns fit within the window's width less 48.
  EXPECT_LE(bounds("ob-content").width, 700 - 48 + 0.5f);
  EXPECT_LE(bounds("ob-footer-row").width, 700 - 48 + 0.5f);
  const ui::Bounds footer = bounds("ob-footer");
  // The footer's bottom sits on the window's bottom edge.
  EXPECT_FLOAT_EQ(footer.y + footer.height, 640);
  EXPECT_FLOAT_EQ(bounds("ob-topbar").y, 0);
  // The content is taller than its scroll container, so it scrolls.
  EXPECT_GT(bounds("ob-content").height, bounds("onboarding-scroll").height);
}

}  // namespace
}  // namespace velto::test
