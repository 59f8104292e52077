#pragma once
// The click listeners shared by the onboarding wizard, the settings page, the sidebar's style
// chips and the week view's daily-hours entries: preference changes, opening the daily-hours
// dialog, and the sign-in forms.
//
// A preference change writes its fields, stores the whole preferences (a store failure is
// dropped; the value stays in memory and is written with the next change), brings the text
// inputs in line, and redraws. The current value is never checked first: choosing the selected
// chip again runs the whole change again.

#include <cstdint>

#include "records/enums.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"

namespace velto::ui {

// Language: the wizard's choice also sets the calendar and the digits with it.
MouseListener on_choose_persian(WeakEntity<VeltoApp> self);  // fa, Jalali, Persian digits
MouseListener on_choose_english(WeakEntity<VeltoApp> self);  // en, Gregorian, Latin digits
// Language on the settings page: the calendar stays as it is.
MouseListener on_settings_persian_click(WeakEntity<VeltoApp> self);
MouseListener on_settings_english_click(WeakEntity<VeltoApp> self);
MouseListener on_settings_jalali_click(WeakEntity<VeltoApp> self);
MouseListener on_settings_gregorian_click(WeakEntity<VeltoApp> self);

MouseListener on_theme_light_click(WeakEntity<VeltoApp> self);
MouseListener on_theme_dark_click(WeakEntity<VeltoApp> self);
// A signed-in account also sends the style alone to its profile.
MouseListener on_style_card_click(WeakEntity<VeltoApp> self, ThemeStyle style);
MouseListener on_accent_swatch_click(WeakEntity<VeltoApp> self, AccentPreset preset);
MouseListener on_capacity_chip_click(WeakEntity<VeltoApp> self, int32_t minutes);
// Settings: stores the use case only (the daily blocks are left alone); a signed-in account
// also sends the use case alone to its profile.
MouseListener on_use_case_chip_click(WeakEntity<VeltoApp> self, UseCase use_case);
// Flips the blurred-backdrop preference and asks the window for that background.
MouseListener on_mica_toggle_click(WeakEntity<VeltoApp> self);

MouseListener on_open_daily_hours(WeakEntity<VeltoApp> self);

// Sign-in form tabs: each clears the message under the form (even while a request runs).
MouseListener on_auth_tab_email(WeakEntity<VeltoApp> self);
MouseListener on_auth_tab_signup(WeakEntity<VeltoApp> self);
MouseListener on_auth_tab_phone(WeakEntity<VeltoApp> self);
// Sign-in buttons: the operations check the input and report in the auth message themselves.
MouseListener on_request_otp_click(WeakEntity<VeltoApp> self);
MouseListener on_verify_otp_click(WeakEntity<VeltoApp> self);
MouseListener on_email_sign_in_click(WeakEntity<VeltoApp> self);
MouseListener on_email_sign_up_click(WeakEntity<VeltoApp> self);

}  // namespace velto::ui
