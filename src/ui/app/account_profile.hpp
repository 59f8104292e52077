#pragma once
// The account operations behind the sign-in forms, the profile card, the device list and
// sign-out. Most validate, set a busy flag and start one task (profile_tasks.hpp, sign_in.hpp).

#include <optional>
#include <string_view>
#include <vector>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// Starts a new session generation, so that work begun under the old one leaves no trace, and
// clears the busy flags of the profile, the device list and the assistant.
void begin_new_session(VeltoApp& app);
// Clears those busy flags only: for a caller that bumped the generation itself.
void clear_session_work(VeltoApp& app);

// Saves the typed display name: for the local guest (or without a session) in the preferences at
// once, otherwise at the service. A blank name only shows a message.
void save_display_name(VeltoApp& app, AppContext& cx);

// Signs in (or registers) with the typed e-mail and password; nothing while a sign-in runs.
void submit_email_auth(VeltoApp& app, AppContext& cx, bool register_account);

// Sends the given profile settings to the account; without a stored session nothing happens.
void push_profile_settings(VeltoApp& app, AppContext& cx, std::optional<UseCase> use_case,
                           std::optional<ThemeStyle> theme_style,
                           std::optional<std::vector<DailyTimeBlock>> daily_blocks);

// A stored Daily Hours save's profile update: the use case, with the daily blocks the store marked
// owed to the account as they stand when it goes; without a stored session nothing happens.
void push_daily_hours_settings(VeltoApp& app, AppContext& cx, UseCase use_case);

// Loads the device list (with a stored session only).
void load_active_sessions(VeltoApp& app, AppContext& cx);

// Revokes one device's session (with a stored session only).
void revoke_active_session(VeltoApp& app, AppContext& cx, std::string_view session_id);

// Downloads the photo at the trimmed address; a blank address does nothing.
void fetch_avatar(VeltoApp& app, AppContext& cx, std::string_view address);

// Asks for a picture file and makes it the profile photo; nothing while a profile change runs.
void choose_profile_photo(VeltoApp& app, AppContext& cx);

// Reads the account's profile (with a stored session only).
void load_user_profile(VeltoApp& app, AppContext& cx);

// Signs out: a new session generation first, then the session goes (logged out at the service
// in the background), the session file and cached photo are deleted and the local guest takes
// over. The plan, the outbox and the sign-in forms stay, and changes made from then on are
// queued for the account the plan still belongs to (plan_owner); a notice of the ended
// session, of a profile change or of the sign-in's backup goes.
void sign_out(VeltoApp& app, AppContext& cx);

}  // namespace velto::ui
