/*
 * Turns the preference, dialog and sign-in buttons into press listeners. Every listener is built
 * by acting_with_window, which captures a weak handle and an action, takes the window from the
 * event context, and runs the action inside an update of the app. Plain preference changes go
 * through changing_prefs: write the fields, save, apply to the inputs, then notify. The language
 * choice adds localize_preset_blocks to those steps. The style, use-case and mica listeners repeat
 * the steps by hand so they can add a profile push or a window call after them.
 */
#include "ui/views/actions/preference_actions.hpp"

#include <utility>

#include "ui/app/account_profile.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/sign_in.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui {

namespace {

// A listener that runs `act(app, cx, window)` inside an update of the App, when it still exists.
template <class Act>
MouseListener acting_with_window(WeakEntity<VeltoApp> self, Act act) {
  // The window is taken from the event context before the update, because the update's callback
  // receives only the app and its context. The action gets it by reference for the length of that
  // one call.
  return [self = std::move(self), act = std::move(act)](const MouseEvent&, EventContext& ecx) mutable {
    Window& window = ecx.window();
    self.update([&](VeltoApp& app, AppContext& cx) { act(app, cx, window); });
  };
}

// Stores the whole preferences beside the window (a refusal keeps the change in memory, to be
// written with the next one, and shows the could-not-save notice) and brings the text inputs
// in line with them.
void store_prefs(VeltoApp& app, AppContext& cx) {
  // Both steps run on every change, whether or not the save succeeded, so the text inputs always
  // follow the value held in memory.
  save_preferences(app, cx);
  apply_preferences_to_ui(app, cx);
}

// A preference change: `write(prefs)`, store, apply, redraw.
template <class Write>
MouseListener changing_prefs(WeakEntity<VeltoApp> self, Write write) {
  // The window is not needed here. notify() comes after the store, so one redraw shows both the
  // new value and the inputs brought in line with it.
  return acting_with_window(std::move(self),
                            [write = std::move(write)](VeltoApp& app, AppContext& cx, Window&) {
                              write(app.prefs);
                              store_prefs(app, cx);
                              cx.notify();
                            });
}

// The tab is set even when it is already the current one, and the message is cleared either way.
MouseListener switching_auth_tab(WeakEntity<VeltoApp> self, AuthTab tab) {
  return acting_with_window(std::move(self), [tab](VeltoApp& app, AppContext& cx, Window&) {
    app.auth_tab = tab;
    app.auth_message.reset();
    cx.notify();
  });
}

}  // namespace

// The onboarding's language choice: the preferences, then the untouched preset blocks follow.
// Stored in order with every other preference save.
template <class Write>
MouseListener choosing_language(WeakEntity<VeltoApp> self, Write write) {
  // localize_preset_blocks runs after write, so app.prefs already holds the new language and
  // calendar when the preset blocks are localized.
  return acting_with_window(std::move(self), [write = std::move(write)](VeltoApp& app, AppContext& cx, Window&) {
    write(app.prefs);
    save_preferences(app, cx);
    apply_preferences_to_ui(app, cx);
    localize_preset_blocks(app, cx);
    cx.notify();
  });
}

MouseListener on_choose_persian(WeakEntity<VeltoApp> self) {
  return choosing_language(std::move(self), [](AppPreferences& p) {
    p.locale = Locale::Fa;
    p.calendar_system = CalendarSystem::Jalali;
    p.numeral_system = NumeralSystem::Persian;
  });
}

MouseListener on_choose_english(WeakEntity<VeltoApp> self) {
  return choosing_language(std::move(self), [](AppPreferences& p) {
    p.locale = Locale::En;
    p.calendar_system = CalendarSystem::Gregorian;
    p.numeral_system = NumeralSystem::Latin;
  });
}

MouseListener on_settings_persian_click(WeakEntity<VeltoApp> self) {
  return changing_prefs(std::move(self), [](AppPreferences& p) {
    p.locale = Locale::Fa;
    p.numeral_system = NumeralSystem::Persian;
  });
}

MouseListener on_settings_english_click(WeakEntity<VeltoApp> self) {
  return changing_prefs(std::move(self), [](AppPreferences& p) {
    p.locale = Locale::En;
    p.numeral_system = NumeralSystem::Latin;
  });
}

MouseListener on_settings_jalali_click(WeakEntity<VeltoApp> self) {
  return changing_prefs(std::move(self),
                        [](AppPreferences& p) { p.calendar_system = CalendarSystem::Jalali; });
}

MouseListener on_settings_gregorian_click(WeakEntity<VeltoApp> self) {
  return changing_prefs(std::move(self),
                        [](AppPreferences& p) { p.calendar_system = CalendarSystem::Gregorian; });
}

MouseListener on_theme_light_click(WeakEntity<VeltoApp> self) {
  return changing_prefs(std::move(self), [](AppPreferences& p) { p.theme_mode = ThemeMode::Light; });
}

MouseListener on_theme_dark_click(WeakEntity<VeltoApp> self) {
  return changing_prefs(std::move(self), [](AppPreferences& p) { p.theme_mode = ThemeMode::Dark; });
}

// Repeats changing_prefs's steps by hand so that push_profile_settings can run after the redraw,
// with only the style filled in and nullopt for the other two fields.
MouseListener on_style_card_click(WeakEntity<VeltoApp> self, ThemeStyle style) {
  return acting_with_window(std::move(self), [style](VeltoApp& app, AppContext& cx, Window&) {
    app.prefs.theme_style = style;
    store_prefs(app, cx);
    cx.notify();
    push_profile_settings(app, cx, std::nullopt, style, std::nullopt);
  });
}

MouseListener on_accent_swatch_click(WeakEntity<VeltoApp> self, AccentPreset preset) {
  return changing_prefs(std::move(self), [preset](AppPreferences& p) { p.accent_preset = preset; });
}

// The minutes are stored exactly as the chip gives them; no range check happens here.
MouseListener on_capacity_chip_click(WeakEntity<VeltoApp> self, int32_t minutes) {
  return changing_prefs(std::move(self),
                        [minutes](AppPreferences& p) { p.daily_capacity_minutes = minutes; });
}

// Same shape as on_style_card_click, but the use case fills the first field of
// push_profile_settings and the other two stay nullopt.
MouseListener on_use_case_chip_click(WeakEntity<VeltoApp> self, UseCase use_case) {
  return acting_with_window(std::move(self), [use_case](VeltoApp& app, AppContext& cx, Window&) {
    app.prefs.use_case = use_case;
    store_prefs(app, cx);
    cx.notify();
    push_profile_settings(app, cx, use_case, std::nullopt, std::nullopt);
  });
}

// The flag is flipped and stored before the window is told, and the backdrop is chosen from the
// flipped value: true gives Blurred, false gives Opaque. This is the only listener here that uses
// the window it is handed.
MouseListener on_mica_toggle_click(WeakEntity<VeltoApp> self) {
  return acting_with_window(std::move(self), [](VeltoApp& app, AppContext& cx, Window& window) {
    app.prefs.native_mica_backdrop = !app.prefs.native_mica_backdrop;
    store_prefs(app, cx);
    window.set_backdrop(app.prefs.native_mica_backdrop ? WindowBackdrop::Blurred : WindowBackdrop::Opaque);
    cx.notify();
  });
}

// Only opens the modal; nothing is written to the preferences here.
MouseListener on_open_daily_hours(WeakEntity<VeltoApp> self) {
  return acting_with_window(std::move(self),
                            [](VeltoApp& app, AppContext& cx, Window&) { open_daily_hours_modal(app, cx); });
}

MouseListener on_auth_tab_email(WeakEntity<VeltoApp> self) {
  return switching_auth_tab(std::move(self), AuthTab::EmailSignIn);
}

MouseListener on_auth_tab_signup(WeakEntity<VeltoApp> self) {
  return switching_auth_tab(std::move(self), AuthTab::EmailSignUp);
}

MouseListener on_auth_tab_phone(WeakEntity<VeltoApp> self) {
  return switching_auth_tab(std::move(self), AuthTab::PhoneOtp);
}

MouseListener on_request_otp_click(WeakEntity<VeltoApp> self) {
  return acting_with_window(std::move(self),
                            [](VeltoApp& app, AppContext& cx, Window&) { request_phone_otp(app, cx); });
}

MouseListener on_verify_otp_click(WeakEntity<VeltoApp> self) {
  return acting_with_window(std::move(self),
                            [](VeltoApp& app, AppContext& cx, Window&) { verify_phone_otp(app, cx); });
}

// The boolean passed to submit_email_auth chooses sign-up: false here for signing in, true in
// on_email_sign_up_click.
MouseListener on_email_sign_in_click(WeakEntity<VeltoApp> self) {
  return acting_with_window(
      std::move(self), [](VeltoApp& app, AppContext& cx, Window&) { submit_email_auth(app, cx, false); });
}

MouseListener on_email_sign_up_click(WeakEntity<VeltoApp> self) {
  return acting_with_window(std::move(self),
                            [](VeltoApp& app, AppContext& cx, Window&) { submit_email_auth(app, cx, true); });
}

}  // namespace velto::ui
