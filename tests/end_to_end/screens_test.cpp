// A picture of every main screen, each dialog and each onboarding step, in English light and
// Persian dark, written to the build folder for a person to look at.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "end_to_end/support/e2e_program.hpp"
#include "end_to_end/support/e2e_store.hpp"

namespace velto::test::e2e {
namespace {

// One rendering case: its name goes into test names and picture names, and its locale and theme go
// into the stored preferences.
struct Look {
  const char* name;
  Locale locale;
  ThemeMode theme;
};

// Test names and logs show the case by its name.
void PrintTo(const Look& c, std::ostream* os) { *os << c.name; }

class Screens : public ::testing::TestWithParam<Look> {
 protected:
  void SetUp() override {
    // Without a display every test in the suite is skipped, not failed.
    if (!display_available()) GTEST_SKIP() << "needs an X display with XTEST";
  }

  // With `onboarded` true the program opens on the main screens; with false it starts at
  // onboarding.
  AppPreferences prefs(bool onboarded) const {
    AppPreferences p;
    p.locale = GetParam().locale;
    p.theme_mode = GetParam().theme;
    p.onboarding_completed = onboarded;
    return p;
  }

  // For example, "week" under en-light gives "week-en-light", so the two cases never overwrite
  // each other's pictures.
  std::string shot(const std::string& screen) const { return screen + "-" + GetParam().name; }
};

TEST_P(Screens, EveryMainScreenAndDialog) {
  ProgramHome home;
  store_prefs(home, prefs(true));
  // A fixed zone keeps times in the pictures the same on every machine.
  Program p(home, {.env = {{"TZ", "UTC"}}});
  ASSERT_TRUE(p.running());
  // The long wait covers startup; later waits use the default timeout.
  ASSERT_TRUE(p.wait_for("week-view", 60s)) << p.stderr_text();

  struct Screen {
    const char* nav;
    const char* shown;
    const char* name;
  };
  // Each entry gives the element to click, the element whose appearance proves the screen is up,
  // and the picture name.
  const Screen screens[] = {
      {"nav-Week", "week-view", "week"},
      {"nav-Month", "month-view", "month"},
      {"nav-Goals", "goals-view", "goals"},
      {"nav-Boards", "boards-view", "boards"},
      {"nav-WrapUp", "wrapup-view", "wrapup"},
      {"nav-Settings", "settings-page", "settings"},
      {"nav-Assistant", "assistant-view", "assistant"},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    p.click(s.nav);
    ASSERT_TRUE(p.wait_for(s.shown));
    p.screenshot(shot(s.name));
  }

  struct Dialog {
    const char* opener;
    const char* card;
    const char* close;
    const char* name;
  };
  const Dialog dialogs[] = {
      {"wk-add-task", "task-modal-card", "close-task-modal", "task-editor"},
      {"wk-daily-hours", "sched-modal-card", "close-sched-modal", "daily-hours"},
      {"wk-busy-days", "busy-modal-card", "close-busy", "busy-days"},
  };
  // The dialogs open from the Week view, and the last screen visited was the Assistant.
  p.click("nav-Week");
  ASSERT_TRUE(p.wait_for("week-view"));
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.name);
    p.click(d.opener);
    ASSERT_TRUE(p.wait_for(d.card));
    p.screenshot(shot(d.name));
    p.click(d.close);
    // Waiting until the card is gone keeps it out of the next dialog's picture.
    ASSERT_TRUE(p.wait_gone(d.card));
  }
  // The settings page is long: its end too.
  p.click("nav-Settings");
  ASSERT_TRUE(p.wait_for("settings-page"));
  // Brings the export button, near the page's end, into view before the picture.
  p.scroll_into_view("st-export-json");
  p.screenshot(shot("settings-end"));
}

TEST_P(Screens, EachOnboardingStep) {
  ProgramHome home;
  store_prefs(home, prefs(false));
  Program p(home);
  ASSERT_TRUE(p.running());
  const char* const steps[] = {"ob-step-look", "ob-step-use-case", "ob-step-hours", "ob-step-sign-in"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(steps[i]);
    ASSERT_TRUE(p.wait_for(steps[i], 60s));
    p.screenshot(shot("onboarding-" + std::to_string(i + 1)));
    // Next is pressed between steps only, never after the fourth (sign-in); pictures are numbered
    // 1 to 4.
    if (i < 3) p.click("ob-next-btn");
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, Screens,
                         ::testing::Values(Look{"en-light", Locale::En, ThemeMode::Light},
                                           Look{"fa-dark", Locale::Fa, ThemeMode::Dark}),
                         [](const auto& param) {
                           std::string name = param.param.name;
                           // Test parameter names may hold only letters, digits and underscores,
                           // so "en-light" becomes "enlight".
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace velto::test::e2e
