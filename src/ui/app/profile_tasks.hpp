#pragma once
// The tasks that carry the profile, its photo and the device list between the window and the
// service, the remove-photo action, and the letter of the avatar circle.
//
// Each task copies what its call needs and the session generation it starts under; its
// completion, on the UI thread, changes nothing once the generation has moved on (a sign-in or
// sign-out happened meanwhile): no user, session, session file, cached photo or message.

#include <optional>
#include <string>
#include <vector>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// The current user becomes `user`; a stored session takes it too and is written to the session
// file (a failed write is ignored).
void store_returned_user(VeltoApp& app, const VeltoUser& user);

// Deletes avatar_cache.bin in the data folder; a failure is ignored.
void delete_cached_photo(const VeltoApp& app);

// Sends the display name; clears the profile busy flag (when still the latest profile change),
// then shows the saved-name message in the profile card and the notice, or the error text in the
// profile card. The message names `name` as sent.
void save_display_name_task(VeltoApp& app, AppContext& cx, std::string name, bool persian);

// Sends whichever of the three is given; on success stores the returned user. A failure is
// dropped: no message and no redraw.
void push_profile_settings_task(VeltoApp& app, AppContext& cx, std::optional<UseCase> use_case,
                                std::optional<ThemeStyle> theme_style,
                                std::optional<std::vector<DailyTimeBlock>> daily_blocks);

// Sends the use case with the schedule the store marks owed to the account (the mark goes once
// the service took it); stores the returned user when the answer reads as one. A failure or a
// refusal is dropped, and the schedule stays owed for the next sync run.
void push_owed_schedule_task(VeltoApp& app, AppContext& cx, std::optional<UseCase> use_case);

// Fetches the device list and the session limit; a failure keeps the previous ones.
void load_active_sessions_task(VeltoApp& app, AppContext& cx);

// Revokes one device session and removes every entry with that id; a failure changes nothing.
void revoke_active_session_task(VeltoApp& app, AppContext& cx, std::string session_id);

// Downloads the photo and checks it, both off the UI thread. A photo that passes the photo
// check is cached (also when the window is gone by then) and shown; any other outcome
// changes nothing.
void fetch_avatar_task(VeltoApp& app, AppContext& cx, std::string address);

// Reads and checks the cached photo off the UI thread, then shows it; a cache that fails the
// check is deleted, so the avatar shows the initial until a good photo arrives. A missing or
// unreadable file changes nothing; so does the result when the photo changed meanwhile or
// the session generation moved on.
void load_cached_photo_task(VeltoApp& app, AppContext& cx);

// Once the open-file prompt has answered: prepares the chosen picture and, with a session,
// uploads it; then caches and shows the photo and reports in the profile card and notice. A
// cancelled or failed prompt changes nothing. `guard` is the generation of the starter.
void choose_profile_photo_task(const WeakEntity<VeltoApp>& self, PromptAnswer answer,
                               std::optional<StoredCredentials> session, ApiClient client, bool persian,
                               SessionGuard guard);

// Removes the photo: for the local guest or without a session at once and locally; otherwise at
// the service first. Does nothing while a profile change runs.
void remove_profile_photo(VeltoApp& app, AppContext& cx);

// Reads the account (refreshing the session once when refused), stores the user and any
// refreshed credentials, puts a non-blank display name into the display-name input and fetches
// the photo again (or, without a photo address, drops it). No sync is started. A failure
// changes nothing, unless the service refused the session even after the refresh: then the
// session has ended (note_session_ended).
void load_user_profile_task(VeltoApp& app, AppContext& cx);

// The letter in the avatar circle: the full upper-case form of the first non-white-space
// character of the greeting name, else of the shown account name.
std::string avatar_initial(const VeltoApp& app, bool persian);

}  // namespace velto::ui
