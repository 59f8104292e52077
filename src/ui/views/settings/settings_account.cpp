// The page frame, the profile card and the account and cloud sync card.

#include <utility>

#include "ui/app/account_profile.hpp"
#include "ui/app/profile_tasks.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/actions/preference_actions.hpp"
#include "ui/views/settings/settings_parts.hpp"
#include "ui/views/settings/settings_texts.hpp"
#include "ui/views/settings/settings_view.hpp"

namespace velto::ui {

namespace settings_parts {

Element card(const Palette& palette) {
  return card_container(palette).flex_col().padding(rem(1)).gap(rem(0.75));
}

Element card_title(const Palette& palette, std::string label) {
  return div().text_size(16).font_weight(800).text_color(palette.text).child(text(std::move(label)));
}

namespace {

namespace st = settings_text;

// Settings inputs are placed bare, with no wrapping div or id, unlike the onboarding field helper.
Element input(const Entity<TextInput>& entity) { return view(entity, text_input_render); }

// The shown name: the greeting name, else the account's name in the page's language.
std::string shown_name(const VeltoApp& app, bool persian) {
  if (auto name = greeting_name(app)) return *name;
  return user_display_name(app, persian);
}

// True when avatar_image is set or the user record has an avatar_url, so the remove button can
// show while only the URL is known.
bool photo_present(const VeltoApp& app) {
  return app.avatar_image != nullptr || app.user.avatar_url.has_value();
}

// Shared by the profile and account cards; the callers choose the ink and background, with profile
// success in mint and account confirmations in the accent.
Element message_box(std::string id, std::string message, Hsla ink, Hsla background, Edges<Length> padding) {
  return div()
      .id(std::move(id))
      .text_size(12)
      .font_weight(700)
      .text_color(ink)
      .bg(background)
      .rounded(12)
      .padding(padding)
      .child(text(std::move(message)));
}

// The settings form is a plain column; only the e-mail buttons change their labels with auth_busy,
// while the phone buttons keep fixed labels.
Element sign_in_form(const PageState& s) {
  const VeltoApp& app = s.app;
  const Palette& p = s.palette;
  const bool fa = s.persian;
  Element form = div().flex_col().gap(rem(0.5));
  switch (app.auth_tab) {
    case AuthTab::EmailSignIn:
      form = std::move(form)
                 .child(input(app.email_input))
                 .child(input(app.password_input))
                 .child(ui_primary_button_static(
                            "btn-do-login",
                            std::string((app.auth_busy ? st::kSigningIn : st::kSignIn).pick(fa)), p)
                            .on_press(on_email_sign_in_click(s.self)));
      break;
    case AuthTab::EmailSignUp:
      form =
          std::move(form)
              .child(input(app.signup_name_input))
              .child(input(app.email_input))
              .child(input(app.password_input))
              .child(ui_primary_button_static(
                         "btn-do-reg",
                         std::string((app.auth_busy ? st::kCreatingAccount : st::kCreateAccount).pick(fa)), p)
                         .on_press(on_email_sign_up_click(s.self)));
      break;
    // The braces give buttons a scope of its own inside this case.
    case AuthTab::PhoneOtp: {
      form = std::move(form).child(input(app.phone_input));
      if (app.otp_sent) form = std::move(form).child(input(app.otp_input));
      // The request button stays present as a secondary button even after a code is sent, so it
      // also serves as resend; the verify button joins it only while app.otp_sent is set.
      Element buttons = div().flex_row().gap(rem(0.5)).child(
          ui_button_static("btn-req-otp", std::string(st::kSendOtp.pick(fa)), p)
              .on_press(on_request_otp_click(s.self)));
      if (app.otp_sent) {
        buttons = std::move(buttons).child(
            ui_primary_button_static("btn-ver-otp", std::string(st::kVerifyOtp.pick(fa)), p)
                .on_press(on_verify_otp_click(s.self)));
      }
      form = std::move(form).child(std::move(buttons));
      break;
    }
  }
  return form;
}

}  // namespace

// The header carries the local guest pill only when s.guest is set; below it sit the avatar, the
// name row and the photo row, and an optional status box comes last.
Element profile_card(const PageState& s) {
  const VeltoApp& app = s.app;
  const Palette& p = s.palette;
  const bool fa = s.persian;

  Element header = mirrored_row(fa).items_center().justify_between().child(
      card_title(p, std::string(st::kProfileTitle.pick(fa))));
  if (s.guest) {
    header = std::move(header).child(
        ui_pill(std::string(st::kLocalGuest.pick(fa)), p.surface_alt, p.text_secondary));
  }

  // min_w(px(0)) lets the flex_1 input column shrink below its content width and no_shrink keeps
  // the save button whole, so a narrow row squeezes the input rather than the button.
  Element name_row =
      mirrored_row(fa)
          .items_center()
          .gap(rem(0.5))
          .child(div().flex_1().min_w(px(0)).child(input(app.display_name_input)))
          .child(ui_primary_button_static(
                     "st-save-name", std::string((app.name_saving ? st::kSaving : st::kSaveName).pick(fa)), p)
                     .no_shrink()
                     .on_press(run_op(s.self, save_display_name)));

  // run_op binds a function taking VeltoApp& and AppContext& to the weak handle for on_press; the
  // remove button is added only when photo_present holds.
  Element photo_row = mirrored_row(fa).flex_wrap().items_center().gap(rem(0.5)).child(
      ui_button_static("st-upload-avatar", std::string(st::kUploadPhoto.pick(fa)), p)
          .on_press(run_op(s.self, choose_profile_photo)));
  if (photo_present(app)) {
    photo_row = std::move(photo_row).child(
        ui_button_static("st-remove-avatar", std::string(st::kRemovePhoto.pick(fa)), p)
            .text_color(p.danger)
            .on_press(run_op(s.self, remove_profile_photo)));
  }
  photo_row = std::move(photo_row).child(
      div().text_size(11).text_color(p.text_muted).child(text(std::string(st::kPhotoNote.pick(fa)))));

  // The detail column starts at 240 px and may grow but never drops below 240 px, so on a card too
  // narrow for both, flex_wrap moves it under the 66 px avatar.
  Element identity = mirrored_row(fa)
                         .flex_wrap()
                         .items_center()
                         .gap(rem(1))
                         .child(avatar_element(app.avatar_image, avatar_initial(app, fa), 66, p))
                         .child(div()
                                    .flex_col()
                                    .grow()
                                    .basis(px(240))
                                    .min_w(px(240))
                                    .gap(rem(0.5))
                                    .child(std::move(name_row))
                                    .child(std::move(photo_row)));

  Element out = card(p).child(std::move(header)).child(std::move(identity));
  if (app.profile_message) {
    // A failure in the danger colours, anything else in the mint of a success.
    const bool failed = app.profile_message_failed;
    out = std::move(out).child(
        message_box("st-profile-message", *app.profile_message, failed ? p.danger : p.mint.ink,
                    failed ? p.danger_soft : p.mint.soft, {rem(0.5), rem(0.75), rem(0.5), rem(0.75)}));
  }
  return out;
}

// Chooses between two layouts by s.signed_in: the account summary with Full Sync and Sign Out, or
// the sign-in tabs and form followed by any auth message.
Element account_card(const PageState& s) {
  const VeltoApp& app = s.app;
  const Palette& p = s.palette;
  const bool fa = s.persian;
  if (s.signed_in) {
    // The contact line prefers the e-mail, then the phone, and shows kNoContact when the user
    // record has neither.
    std::string contact(st::kNoContact);
    if (app.user.email) {
      contact = *app.user.email;
    } else if (app.user.phone) {
      contact = *app.user.phone;
    }
    Element identity =
        mirrored_row(fa)
            .items_center()
            .gap(rem(0.75))
            .child(avatar_element(app.avatar_image, avatar_initial(app, fa), 44, p))
            .child(
                div()
                    .flex_col()
                    .child(div().text_size(16).font_weight(800).text_color(p.text).child(
                        text(shown_name(app, fa))))
                    .child(div().text_size(12).text_color(p.text_secondary).child(text(std::move(contact)))));
    // start_sync takes a third argument; this lambda fixes it to true so that it fits the
    // two-argument shape run_op is given elsewhere.
    auto full_sync = [](VeltoApp& a, AppContext& cx) { start_sync(a, cx, true); };
    Element buttons =
        div()
            .flex_row()
            .gap(rem(0.5))
            .child(ui_primary_button_static("st-full-sync", std::string(st::kFullSync.pick(fa)), p)
                       .on_press(run_op(s.self, full_sync)))
            .child(ui_button_static("st-signout", std::string(st::kSignOut.pick(fa)), p)
                       .text_color(p.danger)
                       .on_press(run_op(s.self, sign_out)));
    // The identity block and the buttons sit at opposite ends of the row and wrap onto separate
    // lines when the card is narrow.
    return card(p).child(mirrored_row(fa)
                             .flex_wrap()
                             .items_center()
                             .justify_between()
                             .gap(rem(0.75))
                             .child(std::move(identity))
                             .child(std::move(buttons)));
  }

  // Settings lists e-mail first and phone last in a plain wrapping row, but selection still reads
  // app.auth_tab, the same field the onboarding tabs read, so a tab chosen in one place is chosen
  // in the other.
  Element tabs = div()
                     .flex_row()
                     .flex_wrap()
                     .gap(rem(0.375))
                     .child(ui_chip_static("auth-tab-login", std::string(st::kTabEmail.pick(fa)),
                                           app.auth_tab == AuthTab::EmailSignIn, p)
                                .on_press(on_auth_tab_email(s.self)))
                     .child(ui_chip_static("auth-tab-reg", std::string(st::kTabRegister.pick(fa)),
                                           app.auth_tab == AuthTab::EmailSignUp, p)
                                .on_press(on_auth_tab_signup(s.self)))
                     .child(ui_chip_static("auth-tab-otp", std::string(st::kTabPhone.pick(fa)),
                                           app.auth_tab == AuthTab::PhoneOtp, p)
                                .on_press(on_auth_tab_phone(s.self)));
  Element out = card(p)
                    .child(card_title(p, std::string(st::kAccountTitle.pick(fa))))
                    .child(std::move(tabs))
                    .child(sign_in_form(s));
  if (app.auth_message) {
    const bool failed = app.auth_message_failed;
    out = std::move(out).child(message_box("st-auth-message", *app.auth_message, failed ? p.danger : p.accent,
                                           failed ? p.danger_soft : p.accent_soft,
                                           Edges<Length>::all(rem(0.625))));
  }
  return out;
}

}  // namespace settings_parts

// Every card reads the same PageState, so all of them see the same language and account flags for
// this render.
Element render_settings(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  using namespace settings_parts;
  const bool persian = app.prefs.locale == Locale::Fa;
  // signed_in comes from acts_signed_in and guest from the negation of is_signed_in; since these
  // are two different tests, the flags need not be opposites.
  const PageState s{app, palette, self, persian, acts_signed_in(app), !is_signed_in(app)};
  return div()
      .id("settings-page")
      .flex_col()
      .text_align(persian ? TextAlign::Right : TextAlign::Left)
      .gap(rem(1))
      .child(div()
                 .text_size(22)
                 .font_weight(800)
                 .text_color(palette.text)
                 .child(text(std::string(settings_text::kTitle.pick(persian)))))
      .child(profile_card(s))
      .child(account_card(s))
      .child(appearance_card(s))
      .child(language_card(s))
      .child(devices_card(s));
}

}  // namespace velto::ui
