#pragma once
// Phone and e-mail sign-in. A successful sign-in into an existing account replaces the device's
// data by the account's: when the store holds anything it is first written to a new backup
// file in the data folder (never replacing one), then the local data is emptied and a new
// session generation starts (one store transaction), and only then is the new session stored;
// the stage becomes main, the notice names the backup when the plan held records, and a full
// sync pulls the account. A new account (the service says so) keeps the device's plan instead:
// after the backup every record is handed to it and queued, and the full sync uploads it. A
// sign-in into the account the device's plan already belongs to (whose session the service
// ended, or which signed out) keeps the plan and its queued changes, those made while signed
// out included: the full sync sends them, then takes the account's records; no backup is
// needed, nothing is emptied, and a notice of an earlier sign-in's backup goes.
// When the backup or the emptying fails the sign-in stops: the auth message shows why, the new
// session is logged out in the background and nothing else changes, the running session's work
// included.

#include <optional>
#include <string>
#include <vector>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// Asks the service to send a one-time code to the typed mobile number (at least 10 digits,
// Persian digits too). Nothing while a sign-in call runs.
void request_phone_otp(VeltoApp& app, AppContext& cx);

// Checks the typed code (at least 4 digits) for the typed number and signs in. Nothing while a
// sign-in call runs; a failure keeps the code field and the sent state.
void verify_phone_otp(VeltoApp& app, AppContext& cx);

// The e-mail form's call, started by submit_email_auth with what it copied. A registration
// sends `daily_blocks` (the device's) with the account, and when there are any also marks them
// owed to the new account's profile schedule, which the sign-in's full sync sends as they then
// stand; a sign-in sends none.
void submit_email_auth_task(VeltoApp& app, AppContext& cx, bool register_account, std::string email,
                            std::string password, std::string display_name, ThemeStyle theme_style,
                            std::optional<UseCase> use_case, std::vector<DailyTimeBlock> daily_blocks,
                            bool persian);

// The name of the n-th pre-sign-in backup of `date` (n from 1): "velto-backup-<date>-before-
// sign-in.json", then "...-before-sign-in-2.json" and so on.
std::string sign_in_backup_name(std::string_view date, int n);

}  // namespace velto::ui
