// A person's first start: the splash, the four onboarding steps (look, use case, daily hours,
// sign-in skipped) and the week view with the starter plan, in each language.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>

#include "end_to_end/support/e2e_program.hpp"
#include "end_to_end/support/e2e_store.hpp"
#include "end_to_end/support/scenario_kit.hpp"
#include "storage/starter_texts.hpp"

namespace velto::test::e2e {
namespace {

struct FirstRunCase {
  const char* name;
  const char* language_chip;  // on the look step
  const char* theme_chip;
  bool english;
};

// Test names and logs show the case by its name.
void PrintTo(const FirstRunCase& c, std::ostream* os) { *os << c.name; }

class FirstRun : public ::testing::TestWithParam<FirstRunCase> {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "needs an X display with XTEST";
  }
};

TEST_P(FirstRun, SplashThenOnboardingThenTheWeekWithTheStarterPlanOnce) {
  const FirstRunCase& c = GetParam();
  ProgramHome home;
  {
    const auto launched = std::chrono::steady_clock::now();
    Program p(home);
    ASSERT_TRUE(p.running());
    // The splash comes first and stays 1.2 s from the window's construction, which follows the
    // launch: a stage seen within 1.2 s of the launch is the splash. On a loaded machine the first
    // answer may come later, when onboarding is already up.
    std::string first_seen;
    ASSERT_TRUE(eventually(
        [&] {
          if (p.exists("splash-root")) first_seen = "splash";
          if (first_seen.empty() && p.exists("ob-step-look")) first_seen = "onboarding";
          return !first_seen.empty();
        },
        60s))
        << "neither the splash nor onboarding came";
    if (first_seen == "onboarding") {
      EXPECT_GE(std::chrono::steady_clock::now() - launched, 1200ms) << "the splash left before its time";
    }
    ASSERT_TRUE(p.wait_for("ob-step-look", 60s)) << "onboarding never came";
    EXPECT_FALSE(p.exists("splash-root"));

    p.click(c.language_chip);
    p.click(c.theme_chip);
    p.click("ob-next-btn");
    ASSERT_TRUE(p.wait_for("ob-step-use-case"));
    p.click("ob-uc-Work");
    p.click("ob-next-btn");
    ASSERT_TRUE(p.wait_for("ob-step-hours"));
    p.click("ob-next-btn");
    ASSERT_TRUE(p.wait_for("ob-step-sign-in"));
    p.click("ob-guest-footer-btn");
    ASSERT_TRUE(p.wait_for("week-view")) << "the week view never came";
    EXPECT_FALSE(p.exists("onboarding"));

    // Today's starter item shows in the grid in the chosen language, in one row only.
    const std::string priorities(starter_text(StarterText::ItemPriorities, c.english));
    ASSERT_TRUE(p.wait_text("week-view", priorities));
    int rows_with_it = 0;
    for (const std::string& row : p.ids_with_prefix("row-")) {
      if (p.text(row).value_or("").find(priorities) != std::string::npos) ++rows_with_it;
    }
    EXPECT_EQ(rows_with_it, 1);

    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }

  // What the program kept: the choices made and the starter plan, once.
  const auto kept = read_store(home);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->prefs.onboarding_completed);
  EXPECT_EQ(kept->prefs.locale, c.english ? Locale::En : Locale::Fa);
  EXPECT_EQ(kept->prefs.theme_mode, c.english ? ThemeMode::Light : ThemeMode::Dark);
  EXPECT_EQ(kept->prefs.use_case, UseCase::Work);
  EXPECT_EQ(kept->items.size(), 3u);
  EXPECT_EQ(kept->goals.size(), 1u);
  EXPECT_EQ(kept->boards.size(), 1u);
  EXPECT_EQ(std::count_if(kept->items.begin(), kept->items.end(),
                          [&](const PlannerItem& i) {
                            return i.title == starter_text(StarterText::ItemPriorities, c.english);
                          }),
            1);
}

INSTANTIATE_TEST_SUITE_P(Languages, FirstRun,
                         ::testing::Values(FirstRunCase{"English", "ob-s1-en", "ob-s1-light", true},
                                           FirstRunCase{"Persian", "ob-s1-fa", "ob-s1-dark", false}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velto::test::e2e
