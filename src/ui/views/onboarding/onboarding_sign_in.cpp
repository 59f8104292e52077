// Step 3 of the wizard: sign in by phone code or e-mail, create an account, or go on as a guest.

#include <string>

#include "ui/app/app_texts.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/actions/preference_actions.hpp"
#include "ui/views/onboarding/onboarding_actions.hpp"
#include "ui/views/onboarding/onboarding_steps.hpp"

namespace velto::ui {

namespace {

// ---- Texts of the sign-in step ----

constexpr TextPair kTitle = {"Sign In to Your Velto Account", "ورود به حساب ابری ولتو"};
// Each pair holds an English and a Persian text, and pick chooses between them by the persian
// flag, which onboarding_in_persian derives from the locale.
constexpr TextPair kPhoneTab = {"Phone OTP", "شماره موبایل (پیامک)"};
constexpr TextPair kEmailTab = {"Email Sign In", "ورود ایمیل"};
constexpr TextPair kSignUpTab = {"Sign Up", "ساخت حساب"};
constexpr TextPair kSignIn = {"Sign In to Velto", "ورود به حساب ولتو"};
// The "-ing" texts take a button's place while app.auth_busy is set, and the button keeps the same
// id and press handler.
constexpr TextPair kSigningIn = {"Signing in...", "در حال ورود..."};
constexpr TextPair kCreateAccount = {"Create Account & Sync", "ساخت حساب و شروع همگام\u200cسازی"};
constexpr TextPair kCreatingAccount = {"Creating account...", "در حال ساخت حساب..."};
constexpr TextPair kPhoneHint = {"Enter your mobile number to receive an SMS verification code:",
                                 "شماره موبایل خود را وارد کنید تا کد تایید پیامکی ارسال شود:"};
constexpr TextPair kSendCode = {"Send SMS Code", "ارسال کد تایید پیامکی"};
constexpr TextPair kSending = {"Sending...", "در حال ارسال..."};
constexpr TextPair kResend = {"Resend OTP", "ارسال مجدد کد"};
constexpr TextPair kVerify = {"Verify & Sign In", "تایید و ورود"};
constexpr TextPair kVerifying = {"Verifying...", "در حال بررسی..."};
constexpr TextPair kGuestHint = {
    "You can start offline right now and sign in anytime from Settings.",
    "می\u200cتوانید الان آفلاین شروع کنید و هر زمان خواستید از تنظیمات وارد شوید."};
constexpr TextPair kContinueAsGuest = {"Continue offline as Guest", "ادامه به\u200cصورت مهمان (آفلاین)"};

// Card width in pixels; the card also gets max_w(full()), so it can narrow below 520 when the
// column is smaller.
constexpr float kCardWidth = 520;

// Wraps the input's view in a full-width div with a fixed id; both e-mail tabs reuse the ids
// "ob-email" and "ob-password" because they show the same TextInput entities, so text typed on one
// tab is still there after switching to the other.
Element field(const Entity<TextInput>& input, std::string id) {
  return div().id(std::move(id)).w_full().child(view(input, text_input_render));
}

// A full-width form button with the taller padding.
Element form_button(Element button) { return std::move(button).w_full().padding_y(rem(0.5f)); }

// Builds the three tab chips; a chip shows as selected only when app.auth_tab equals its AuthTab,
// and each press goes to its on_auth_tab_* listener, which is given the weak handle rather than
// the app.
Element tabs(const VeltoApp& app, bool persian, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  // The lambda captures app, persian and palette by reference and is only called inside tabs
  // itself, while they are still alive.
  auto tab = [&](std::string id, const TextPair& label, AuthTab which, MouseListener listener) {
    return ui_chip_static(std::move(id), pick(label, persian), app.auth_tab == which, palette)
        .flex_1()
        .on_press(std::move(listener));
  };
  // mirrored_row receives the language flag, unlike a plain row; in source order the phone tab
  // comes first, then e-mail sign-in, then sign-up.
  return mirrored_row(persian)
      .id("ob-auth-tabs")
      .gap(rem(0.375f))
      .child(tab("ob-auth-otp", kPhoneTab, AuthTab::PhoneOtp, on_auth_tab_phone(self)))
      .child(tab("ob-auth-login", kEmailTab, AuthTab::EmailSignIn, on_auth_tab_email(self)))
      .child(tab("ob-auth-reg", kSignUpTab, AuthTab::EmailSignUp, on_auth_tab_signup(self)));
}

// Builds the body for the selected tab: the two e-mail cases return at once, while PhoneOtp breaks
// out of the switch into the phone layout below, so any AuthTab value without its own returning
// case also ends up with the phone form.
Element form(const VeltoApp& app, bool persian, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  Element column = div().id("ob-auth-form").flex_col().gap(rem(0.625f));
  switch (app.auth_tab) {
    case AuthTab::EmailSignIn:
      return std::move(column)
          .child(field(app.email_input, "ob-email"))
          .child(field(app.password_input, "ob-password"))
          .child(form_button(ui_primary_button_static(
                                 "ob-do-login", pick(app.auth_busy ? kSigningIn : kSignIn, persian), palette))
                     .on_press(on_email_sign_in_click(self)));
    // Sign-up adds the name field ahead of the same e-mail and password entities that sign-in
    // uses.
    case AuthTab::EmailSignUp:
      return std::move(column)
          .child(field(app.signup_name_input, "ob-signup-name"))
          .child(field(app.email_input, "ob-email"))
          .child(field(app.password_input, "ob-password"))
          .child(form_button(ui_primary_button_static(
                                 "ob-do-reg",
                                 pick(app.auth_busy ? kCreatingAccount : kCreateAccount, persian), palette))
                     .on_press(on_email_sign_up_click(self)));
    case AuthTab::PhoneOtp:
      break;
  }
  // Phone layout: the hint, the number field, and then the code field only once app.otp_sent is
  // set.
  column =
      std::move(column)
          .child(styled_text(pick(kPhoneHint, persian), 12, 400, palette.text_secondary).id("ob-phone-hint"))
          .child(field(app.phone_input, "ob-phone"));
  if (app.otp_sent) column = std::move(column).child(field(app.otp_input, "ob-otp"));
  // Before a code is sent the row holds one primary Send button; afterwards it holds a secondary
  // Resend button, with the same id "ob-req-otp" and the same request handler, and a primary
  // Verify button, and flex_1 gives each button an equal share of the row.
  Element buttons = mirrored_row(persian).id("ob-otp-buttons").gap(rem(0.5f));
  if (!app.otp_sent) {
    buttons = std::move(buttons).child(
        ui_primary_button_static("ob-req-otp", pick(app.auth_busy ? kSending : kSendCode, persian), palette)
            .flex_1()
            .on_press(on_request_otp_click(self)));
  } else {
    buttons = std::move(buttons)
                  .child(ui_button_static("ob-req-otp", pick(kResend, persian), palette)
                             .flex_1()
                             .on_press(on_request_otp_click(self)))
                  .child(ui_primary_button_static(
                             "ob-ver-otp", pick(app.auth_busy ? kVerifying : kVerify, persian), palette)
                             .flex_1()
                             .on_press(on_verify_otp_click(self)));
  }
  return std::move(column).child(std::move(buttons));
}

}  // namespace

// Puts the brand mark and the title above the card; the card holds the tabs, the form, an optional
// status message and the guest area, in that order.
Element render_onboarding_sign_in(const VeltoApp& app, const Palette& palette,
                                  const WeakEntity<VeltoApp>& self) {
  const bool persian = onboarding_in_persian(app);
  Element card = card_container(palette)
                     .id("ob-auth-card")
                     .w(px(kCardWidth))
                     .max_w(full())
                     .padding(rem(1.25f))
                     .flex_col()
                     .gap(rem(0.75f))
                     .child(tabs(app, persian, palette, self))
                     .child(form(app, persian, palette, self));
  // The message box shows only while app.auth_message holds a value, and its text is shown as
  // stored, without going through pick.
  if (app.auth_message) {
    // A failure in the danger colours; a confirmation in the accent.
    const bool failed = app.auth_message_failed;
    card = std::move(card).child(
        div()
            .id("ob-auth-msg")
            .rounded(12)
            .padding(rem(0.625f))
            .bg(failed ? palette.danger_soft : palette.accent_soft)
            .child(styled_text(*app.auth_message, 12, 700, failed ? palette.danger : palette.accent)));
  }
  // The guest area is present whatever tab is selected and is set off from the forms by a top
  // border; its button calls on_continue_as_guest.
  card = std::move(card).child(
      div()
          .id("ob-guest-area")
          .flex_col()
          .items_center()
          .gap(rem(0.5f))
          .border_top(1)
          .border_color(palette.border)
          .padding_top(rem(0.75f))
          .child(styled_text(pick(kGuestHint, persian), 11.5f, 400, palette.text_muted).text_center())
          .child(form_button(ui_button_static("ob-guest-card-btn", pick(kContinueAsGuest, persian), palette))
                     .on_press(on_continue_as_guest(self))));
  return div()
      .id("ob-step-sign-in")
      .flex_col()
      .items_center()
      .gap(rem(1))
      .child(div()
                 .flex_col()
                 .items_center()
                 .gap(rem(0.5f))
                 .child(brand_mark(56))
                 .child(styled_text(pick(kTitle, persian), 23, 800, palette.text).text_center()))
      .child(std::move(card));
}

}  // namespace velto::ui
