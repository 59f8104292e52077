#pragma once
// Phone and e-mail sign-in. A successful sign-in replaces the device's data by the account's:
// when the store holds anything it is first written to a new backup file in the data folder
// (never replacing one), then a new session generation starts, the local data is emptied, and
// only then is the new session stored; the stage becomes main and a full sync pulls the
// account. When the backup or the emptying fails the sign-in stops: the auth message shows why,
// the new session is logged out in the background and nothing else changes.

#include <optional>
#include <string>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// Asks the service to send a one-time code to the typed mobile number (at least 10 digits,
// Persian digits too). Nothing while a sign-in call runs.
void request_phone_otp(VeltoApp& app, AppContext& cx);

// Checks the typed code (at least 4 digits) for the typed number and signs in. Nothing while a
// sign-in call runs; a failure keeps the code field and the sent state.
void verify_phone_otp(VeltoApp& app, AppContext& cx);

// The e-mail form's call, started by submit_email_auth with what it copied; a registration
// then pushes the style and the use case (never the device's blocks) to the new account.
void submit_email_auth_task(VeltoApp& app, AppContext& cx, bool register_account, std::string email,
                            std::string password, std::string display_name, ThemeStyle theme_style,
                            std::optional<UseCase> use_case, bool persian);

// The name of the n-th pre-sign-in backup of `date` (n from 1): "velto-backup-<date>-before-
// sign-in.json", then "...-before-sign-in-2.json" and so on.
std::string sign_in_backup_name(std::string_view date, int n);

}  // namespace velto::ui
