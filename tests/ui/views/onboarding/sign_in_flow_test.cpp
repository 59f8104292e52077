// Signing in from the wizard through the fake service: the phone code and its checks, the
// e-mail form's service errors, and the profile updates the shared style and use-case listeners
// send for a signed-in account.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ui/views/actions/preference_actions.hpp"
#include "ui/views/onboarding/onboarding_fixture.hpp"

namespace velto::test {
namespace {

using Json = nlohmann::ordered_json;

class OnboardingSignInFlow : public OnboardingFixture {
 protected:
  void SetUp() override {
    // Every GET of the session list answers 200 with no sessions and a limit of three.
    fake_.on("GET", "/v1/auth/sessions", [](const RecordedRequest&) {
      return FakeAnswer::json(200, R"({"maxConcurrentSessions":3,"sessions":[]})");
    });
  }
  // Redrawing after typing lets the next `find` or `text` see the typed value.
  void type(const ui::Entity<ui::TextInput>& input, const std::string& text) {
    type_into(input, text);
    redraw();
  }
  // The body has the shape of a successful sign-in for the given session. `ordered_json` keeps the
  // keys in the order written; the user is marked as already onboarded and not new.
  std::string session_answer(const FakeSyncService::Session& s) {
    return Json{{"accessToken", s.access_token},
                {"refreshToken", s.refresh_token},
                {"sessionId", s.session_id},
                {"expiresInSec", 900},
                {"user", {{"id", s.user_id}, {"onboardingCompleted", true}}},
                {"isNewUser", false}}
        .dump();
  }
};

TEST_F(OnboardingSignInFlow, APhoneCodeSignsInAndEndsTheWizard) {
  english();
  open_wizard(3);
  // "0912" is too short, so the request is refused on the client: the message shows and nothing
  // reaches the fake service.
  type(app().phone_input, "0912");
  press("ob-req-otp");
  EXPECT_EQ(text("ob-auth-msg"), "Enter a valid mobile number (e.g. 09123456789).");
  EXPECT_EQ(fill("ob-auth-msg"), palette().danger_soft);  // a refusal reads as a failure
  EXPECT_TRUE(fake_.requests_to("POST", "/v1/auth/otp/request").empty());

  fake_.script("POST", "/v1/auth/otp/request",
               FakeAnswer::json(200, R"({"ok":true,"phone":"x","expiresInSec":120})"));
  // Typed in Persian digits; the body checked below carries "09123456789" in Latin digits.
  type(app().phone_input, "۰۹۱۲۳۴۵۶۷۸۹");
  press("ob-req-otp");
  ASSERT_EQ(fake_.requests_to("POST", "/v1/auth/otp/request").size(), 1u);
  EXPECT_EQ(Json::parse(fake_.requests_to("POST", "/v1/auth/otp/request")[0].body).at("phone"),
            "09123456789");
  EXPECT_TRUE(shown("ob-otp"));
  EXPECT_TRUE(shown("ob-ver-otp"));
  EXPECT_EQ(text("ob-auth-msg"), "OTP SMS sent. Please enter the 6-digit code.");
  EXPECT_EQ(fill("ob-auth-msg"), palette().accent_soft);

  // A rejected code keeps the code field and the typed code.
  fake_.script("POST", "/v1/auth/otp/verify", FakeAnswer::json(400, R"({"error":"otp_expired"})"));
  type(app().otp_input, "1111");
  press("ob-ver-otp");
  EXPECT_EQ(text("ob-auth-msg"), "Verification code expired. Please request a new one.");
  EXPECT_EQ(fill("ob-auth-msg"), palette().danger_soft);
  EXPECT_TRUE(shown("ob-otp"));
  EXPECT_EQ(text_of(app().otp_input), "1111");
  EXPECT_EQ(app().stage, ui::AppStage::Onboarding);

  const auto account = sync_.add_account("sara@example.com");
  fake_.script("POST", "/v1/auth/otp/verify",
               FakeAnswer::json(200, session_answer(sync_.session_of(account.user_id))));
  type(app().otp_input, "123456");
  press("ob-ver-otp");
  EXPECT_EQ(app().stage, ui::AppStage::Main);
  // "main-stage" is drawn only when the stage is no longer onboarding, so the wizard is gone from
  // the window.
  EXPECT_TRUE(shown("main-stage"));
  EXPECT_EQ(app().user.id, account.user_id);
  EXPECT_TRUE(stored_prefs().onboarding_completed);
}

TEST_F(OnboardingSignInFlow, ARejectedEmailSignInShowsTheServiceMessage) {
  english();
  open_wizard(3);
  press("ob-auth-login");
  // Pressed with both fields empty, which gives the "Please enter email and password." message.
  press("ob-do-login");
  EXPECT_EQ(text("ob-auth-msg"), "Please enter email and password.");
  type(app().email_input, "nobody@example.com");
  type(app().password_input, "wrong-password");
  // No answer is scripted for this sign-in; the service message checked below appears as the
  // failure.
  press("ob-do-login");
  EXPECT_EQ(text("ob-auth-msg"), "Invalid email or password.");
  EXPECT_EQ(fill("ob-auth-msg"), palette().danger_soft);
  EXPECT_EQ(app().stage, ui::AppStage::Onboarding);
  // The user stays the local guest after the refusal.
  EXPECT_EQ(app().user.id, "guest-local");
  // Switching to sign-up keeps the typed address and clears the message.
  press("ob-auth-reg");
  EXPECT_FALSE(shown("ob-auth-msg"));
  EXPECT_EQ(text_of(app().email_input), "nobody@example.com");
}

// Only style and use case reach the account, each alone.
ui::Element profile_page(ui::VeltoApp&, ui::Window&, ui::AppContext& cx) {
  // Five listeners are placed on this page, but only the style card and the use-case chip should
  // send anything to the account.
  const ui::WeakEntity<ui::VeltoApp> self = cx.weak_entity();
  return ui::div()
      .id("page")
      .size_full()
      .child(ui::div()
                 .id("sb-style-Playful")
                 .h(ui::px(10))
                 .on_press(ui::on_style_card_click(self, ThemeStyle::Playful)))
      .child(ui::div()
                 .id("st-uc-Study")
                 .h(ui::px(10))
                 .on_press(ui::on_use_case_chip_click(self, UseCase::Study)))
      .child(ui::div()
                 .id("acc-Rose")
                 .h(ui::px(10))
                 .on_press(ui::on_accent_swatch_click(self, AccentPreset::Rose)))
      .child(ui::div().id("st-dark").h(ui::px(10)).on_press(ui::on_theme_dark_click(self)))
      .child(ui::div().id("cap-180").h(ui::px(10)).on_press(ui::on_capacity_chip_click(self, 180)));
}

TEST_F(OnboardingSignInFlow, ASignedInAccountReceivesTheStyleAndTheUseCaseAlone) {
  // The profile fetch made while signing in answers 404.
  fake_.script("GET", "/v1/auth/me", FakeAnswer::json(404, R"({"error":"not_found"})"));
  build_signed_in();
  harness_.run_until_parked();
  window_ = &harness_.open_window({300, 300});
  window_->set_root_view(entity_, &profile_page);
  window_->draw();
  // Clearing the log leaves only the requests made by the presses below.
  fake_.clear_log();
  // Each scripted answer echoes the edited fields with the account's id added, as the service
  // would return the user.
  auto user = [&](Json fields) {
    fields["id"] = account_.user_id;
    return FakeAnswer::json(200, fields.dump());
  };
  fake_.script("PATCH", "/v1/auth/me", user({{"themeStyle", "playful"}}));
  press("sb-style-Playful");
  fake_.script("PATCH", "/v1/auth/me", user({{"useCase", "study"}}));
  press("st-uc-Study");
  // Accent, theme mode and capacity are pressed with no answer scripted, and none of them may send
  // a request.
  press("acc-Rose");
  press("st-dark");
  press("cap-180");
  const auto sent = fake_.requests_to("PATCH", "/v1/auth/me");
  // Only two updates are sent, one per scripted press, and each body holds its own field alone.
  ASSERT_EQ(sent.size(), 2u);
  const Json style = Json::parse(sent[0].body);
  EXPECT_EQ(style.at("themeStyle"), "playful");
  EXPECT_FALSE(style.contains("useCase"));
  EXPECT_FALSE(style.contains("dailyBlocks"));
  const Json use_case = Json::parse(sent[1].body);
  EXPECT_EQ(use_case.at("useCase"), "study");
  EXPECT_FALSE(use_case.contains("themeStyle"));
  EXPECT_FALSE(use_case.contains("dailyBlocks"));
  EXPECT_EQ(stored_prefs().theme_style, ThemeStyle::Playful);
  EXPECT_EQ(stored_prefs().use_case, UseCase::Study);
}

}  // namespace
}  // namespace velto::test
