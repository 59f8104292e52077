// The sign-in step: the tabs and their forms, the code field after a code was sent, busy texts,
// the message box, and the mirrored rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/views/onboarding/onboarding_fixture.hpp"

namespace velto::test {
namespace {

// An empty subclass that gives the sign-in tests their own suite name while they use
// OnboardingFixture's helpers unchanged.
class OnboardingSignIn : public OnboardingFixture {};

TEST_F(OnboardingSignIn, ThePhoneTabComesFirstWithOnlyTheSendButton) {
  english();
  // Index 3 is the wizard's last step, since index 0 is labelled "step 1 of 4" in the zero-width
  // non-joiner test below.
  open_wizard(3);
  EXPECT_EQ(app().auth_tab, ui::AuthTab::PhoneOtp);
  // The selected tab is marked only by its fill, so comparing it with the palette's accent is how
  // the test sees which tab is active.
  EXPECT_EQ(fill("ob-auth-otp"), palette().accent);
  EXPECT_EQ(text("ob-phone-hint"), "Enter your mobile number to receive an SMS verification code:");
  EXPECT_TRUE(shown("ob-phone"));
  EXPECT_FALSE(shown("ob-otp"));
  EXPECT_EQ(text("ob-req-otp"), "Send SMS Code");
  EXPECT_FALSE(shown("ob-ver-otp"));
  EXPECT_FALSE(shown("ob-auth-msg"));
  // The card is capped at 520 wide, whatever the window's width.
  EXPECT_LE(bounds("ob-auth-card").width, 520);
  // The three tabs share the width.
  EXPECT_NEAR(bounds("ob-auth-otp").width, bounds("ob-auth-reg").width, 0.5f);
}

// One row of the table below: the tab's element id, the AuthTab it must select, the field ids that
// must be visible under it, and its submit button's id with the label it shows idle and while a
// request is busy.
struct TabForm {
  std::string tab;
  ui::AuthTab value;
  std::vector<std::string> fields;
  std::string button, label, busy_label;
};

TEST_F(OnboardingSignIn, EachTabShowsItsFormAndBusyText) {
  english();
  open_wizard(3);
  // The rows run login, sign-up, phone, so the first press really changes the tab away from the
  // phone default and the loop ends back on the phone tab.
  const TabForm forms[] = {
      {"ob-auth-login",
       ui::AuthTab::EmailSignIn,
       {"ob-email", "ob-password"},
       "ob-do-login",
       "Sign In to Velto",
       "Signing in..."},
      {"ob-auth-reg",
       ui::AuthTab::EmailSignUp,
       {"ob-signup-name", "ob-email", "ob-password"},
       "ob-do-reg",
       "Create Account & Sync",
       "Creating account..."},
      {"ob-auth-otp", ui::AuthTab::PhoneOtp, {"ob-phone"}, "ob-req-otp", "Send SMS Code", "Sending..."},
  };
  // Every field any form can show, including the code field that no tab shows here because no code
  // was sent; each must be visible exactly when the current row lists it.
  const std::string all_fields[] = {"ob-email", "ob-password", "ob-signup-name", "ob-phone", "ob-otp"};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.tab);
    // A message is planted before each switch so the check after the press can tell that switching
    // tabs cleared it.
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.auth_message = "Invalid credentials"; });
    press(f.tab);
    EXPECT_EQ(app().auth_tab, f.value);
    EXPECT_FALSE(shown("ob-auth-msg"));  // switching clears the message
    for (const auto& field : all_fields)
      EXPECT_EQ(shown(field), std::find(f.fields.begin(), f.fields.end(), field) != f.fields.end()) << field;
    EXPECT_EQ(text(f.button), f.label);
    // The notify marks the window dirty, so the redraw below picks up the busy flag and the
    // button's label can be compared with the busy text.
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
      a.auth_busy = true;
      cx.notify();
    });
    redraw();
    EXPECT_EQ(text(f.button), f.busy_label);
    // The flag is cleared again so the next row's idle label is checked against a form that is not
    // busy.
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.auth_busy = false; });
  }
}

// Runs once in English and once with the built-in preferences, which the expected labels show
// start in Persian.
TEST_F(OnboardingSignIn, AfterACodeWasSentTheCodeFieldAndBothButtonsShow) {
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    if (!persian)
      english();
    else
      change_prefs([](AppPreferences& p) { p = AppPreferences{}; });
    open_wizard(3);
    // Sets the state that follows a sent code; the notify makes the redraw show the code field and
    // the second button.
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.otp_sent = true;
      a.auth_message = "OTP sent (dev code: 123456)";
      cx.notify();
    });
    redraw();
    EXPECT_TRUE(shown("ob-otp"));
    EXPECT_EQ(text("ob-req-otp"), persian ? "ارسال مجدد کد" : "Resend OTP");
    EXPECT_EQ(text("ob-ver-otp"), persian ? "تایید و ورود" : "Verify & Sign In");
    EXPECT_EQ(fill("ob-ver-otp"), palette().accent);
    // In Persian the row runs right to left, so the verify button stands left of resend; in
    // English it stands to the right.
    if (persian)
      EXPECT_LT(bounds("ob-ver-otp").x, bounds("ob-req-otp").x);
    else
      EXPECT_GT(bounds("ob-ver-otp").x, bounds("ob-req-otp").x);
    EXPECT_EQ(text("ob-auth-msg"), "OTP sent (dev code: 123456)");
    EXPECT_EQ(fill("ob-auth-msg"), palette().accent_soft);
    // Resend keeps its label while busy; leaving the tab and coming back keeps the code field.
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.auth_busy = true; });
    press("ob-auth-login");
    press("ob-auth-otp");
    EXPECT_TRUE(shown("ob-otp"));
    EXPECT_EQ(text("ob-req-otp"), persian ? "ارسال مجدد کد" : "Resend OTP");
    // Coming back to the phone tab clears the message, as any tab switch does, while the sent-code
    // state stays.
    EXPECT_FALSE(shown("ob-auth-msg"));
    // without_zwnj strips the zero-width non-joiner so the expected text can be written without
    // it; the next test checks that the character is really there.
    EXPECT_EQ(without_zwnj(text("ob-guest-card-btn")),
              persian ? "ادامه بهصورت مهمان (آفلاین)" : "Continue offline as Guest");
  }
}

TEST_F(OnboardingSignIn, PersianTextsKeepTheirZeroWidthNonJoiners) {
  // No language is chosen first, so the wizard shows its built-in Persian texts.
  open_wizard(3);
  EXPECT_EQ(text("ob-guest-card-btn"), "ادامه به\u200cصورت مهمان (آفلاین)");
  EXPECT_NE(text("ob-guest-area").find("می\u200cتوانید"), std::string::npos);
  // Moves back to the first step, whose label and preview hold the other two joined words.
  set_step(0);
  EXPECT_EQ(text("ob-step-label"), "مرحله ۱ از ۴ · شخصی\u200cسازی ظاهر");
  EXPECT_NE(text("ob-preview").find("پیش\u200cنمایش زنده"), std::string::npos);
}

}  // namespace
}  // namespace velto::test
