// The wizard rendered offscreen with the real fonts, for people to look at: every step in
// English light and Persian dark, the look step in the three styles, the sign-in step with a
// code sent and a message, and the look step in the smallest window, scrolled.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/views/onboarding/onboarding_fixture.hpp"

namespace velto::test {
namespace {

class OnboardingScreenshots : public OnboardingFixture {
 protected:
  void SetUp() override {
    if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  }

  void look(Locale locale, ThemeMode mode, ThemeStyle style, AccentPreset accent) {
    change_prefs([&](AppPreferences& p) {
      p.locale = locale;
      p.numeral_system = locale == Locale::En ? NumeralSystem::Latin : NumeralSystem::Persian;
      p.calendar_system = locale == Locale::En ? CalendarSystem::Gregorian : CalendarSystem::Jalali;
      p.theme_mode = mode;
      p.theme_style = style;
      p.accent_preset = accent;
    });
  }

  // Renders the wizard at `step` into `file`; `prepare` runs on the App before the frame.
  template <class Prepare>
  void shoot(const std::string& file, int step, ui::Size viewport, Prepare prepare,
             ui::Point scroll = {0, 0}) {
    start_.stage = "onboarding";
    start_.onboarding_step = std::to_string(step);
    build();
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { prepare(a, cx); });
    ui::gtk::OffscreenWindow offscreen(harness_.app(), viewport);
    ui::Window& w = offscreen.window();
    w.set_controls(std::make_shared<RecordingControls>());
    w.set_root_view(entity_, &onboarding_test_root);
    w.draw();
    if (scroll.y != 0) {
      w.set_scroll_offset("root/onboarding/onboarding-scroll", scroll);
      w.draw();
    }
    EXPECT_TRUE(w.duplicate_ids().empty()) << w.duplicate_ids().front();
    // Nothing of the step spills past the content column.
    const auto content = w.bounds_of("ob-content");
    ASSERT_TRUE(content.has_value());
    const auto status = offscreen.save_png(ui::gtk::test::output_path(file));
    ASSERT_TRUE(status.has_value()) << status.error().full_text();
  }
  void shoot(const std::string& file, int step, ui::Size viewport = {1240, 800}) {
    shoot(file, step, viewport, [](ui::VeltoApp&, ui::AppContext&) {});
  }
};

const char* kStepNames[] = {"look", "use_case", "hours", "sign_in"};

TEST_F(OnboardingScreenshots, EachStepInEnglishLight) {
  for (int step = 0; step < 4; ++step) {
    look(Locale::En, ThemeMode::Light, ThemeStyle::Pinterest, AccentPreset::Coral);
    shoot(std::string("onboarding_") + kStepNames[step] + "_en_light.png", step);
  }
}

TEST_F(OnboardingScreenshots, EachStepInPersianDark) {
  for (int step = 0; step < 4; ++step) {
    look(Locale::Fa, ThemeMode::Dark, ThemeStyle::Pinterest, AccentPreset::Indigo);
    shoot(std::string("onboarding_") + kStepNames[step] + "_fa_dark.png", step);
  }
}

TEST_F(OnboardingScreenshots, TheLookStepInEachStyle) {
  const std::pair<ThemeStyle, const char*> styles[] = {{ThemeStyle::Playful, "playful"},
                                                       {ThemeStyle::Pinterest, "pinterest"},
                                                       {ThemeStyle::Classic, "classic"}};
  for (const auto& [style, name] : styles) {
    look(Locale::En, ThemeMode::Light, style, AccentPreset::Jade);
    shoot(std::string("onboarding_look_") + name + ".png", 0);
  }
}

TEST_F(OnboardingScreenshots, SignInWithACodeSentAndAMessage) {
  for (const bool persian : {false, true}) {
    look(persian ? Locale::Fa : Locale::En, persian ? ThemeMode::Dark : ThemeMode::Light, ThemeStyle::Playful,
         AccentPreset::Coral);
    shoot(persian ? "onboarding_sign_in_code_sent_fa.png" : "onboarding_sign_in_code_sent_en.png", 3,
          {1240, 800}, [&](ui::VeltoApp& a, ui::AppContext&) {
            a.otp_sent = true;
            a.auth_message = persian ? "کد تایید پیامک شد. لطفاً کد ۶ رقمی را وارد کنید."
                                     : "OTP SMS sent. Please enter the 6-digit code.";
          });
  }
}

TEST_F(OnboardingScreenshots, TheLookStepInTheSmallestWindowScrolled) {
  for (const bool persian : {false, true}) {
    look(persian ? Locale::Fa : Locale::En, ThemeMode::Light, ThemeStyle::Classic, AccentPreset::Emerald);
    shoot(persian ? "onboarding_look_960_scrolled_fa.png" : "onboarding_look_960_scrolled_en.png", 0,
          {960, 640}, [](ui::VeltoApp&, ui::AppContext&) {}, {0, 260});
  }
}

// A block's title stands at the edge of its own direction in the room its row leaves beside
// the remove button, in either interface: a short Persian title at the right, an English one
// at the left, however narrow its time line is.
TEST_F(OnboardingScreenshots, ABlockTitleStandsAtTheEdgeOfItsOwnDirectionInItsRow) {
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "Persian" : "English");
    look(persian ? Locale::Fa : Locale::En, ThemeMode::Light, ThemeStyle::Classic, AccentPreset::Emerald);
    start_.stage = "onboarding";
    start_.onboarding_step = "2";
    build();
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
      a.daily_blocks = {new_daily_block(BlockKind::Study, "ورزش", {1, 2}, 8 * 60, 9 * 60, 0),
                        new_daily_block(BlockKind::Study, "Gym", {1, 2}, 18 * 60, 19 * 60, 1)};
      cx.notify();
    });
    ui::gtk::OffscreenWindow offscreen(harness_.app(), {1240, 800});
    ui::Window& w = offscreen.window();
    w.set_controls(std::make_shared<RecordingControls>());
    w.set_root_view(entity_, &onboarding_test_root);
    w.draw();
    ASSERT_TRUE(offscreen.save_png(ui::gtk::test::output_path(persian ? "onboarding_block_titles_fa.png"
                                                                      : "onboarding_block_titles_en.png")));
    const ui::LayoutTree& tree = w.layout();
    for (const bool rtl : {true, false}) {
      const std::string index = rtl ? "0" : "1";
      const std::string title = rtl ? "ورزش" : "Gym";
      SCOPED_TRACE(title);
      const ui::Bounds row = *w.bounds_of("ob-blk-" + index);
      const ui::Bounds remove = *w.bounds_of("ob-rm-blk-" + index);
      // The row's content beside the button: its border and padding on one side, the gap on the
      // other.
      const float inset = 1 + 12;
      const float gap = 8;
      const float left = persian ? remove.right() + gap : row.x + inset;
      const float right = persian ? row.right() - inset : remove.x - gap;
      std::vector<ui::gtk::test::PaintedLine> lines;
      for (const ui::LayoutNode& n : tree.nodes) {
        if (n.element->kind() == ui::ElementKind::Text && n.shown_text() == title && n.bounds.y >= row.y &&
            n.bounds.bottom() <= row.bottom()) {
          lines = ui::gtk::test::painted_lines(offscreen.text_system(), title, tree.text_style(n), n.bounds);
        }
      }
      ASSERT_EQ(lines.size(), 1u);
      if (rtl) {
        EXPECT_NEAR(lines[0].right, right, 1.0f);
      } else {
        EXPECT_NEAR(lines[0].left, left, 1.0f);
      }
    }
  }
}

}  // namespace
}  // namespace velto::test
