/*
 * Runs the profile's network and file work off the UI thread and takes each answer back into the
 * app state, covering the display name, profile settings, sessions and the avatar photo. Each task
 * captures a SessionGuard when it starts and drops its answer once the session generation has
 * moved on, so a sign-out or sign-in in between is never overwritten by an older account's reply.
 * Profile changes share one busy flag, `name_saving`, which only the answer of the latest
 * `profile_call` clears. The shown photo and the cached photo file move together through
 * show_photo and delete_cached_photo, and `photo_changes` lets a slow cache read tell that a newer
 * photo has been shown since it began.
 */
#include "ui/app/profile_tasks.hpp"

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#include "api/client/api_error.hpp"
#include "api/jobs/api_jobs.hpp"
#include "api/jobs/sync_job.hpp"
#include "api/jobs/upload_avatar_job.hpp"
#include "calendar/text_scan.hpp"
#include "core/case_map.hpp"
#include "core/utf8.hpp"
#include "storage/session_file.hpp"
#include "storage/whole_file.hpp"
#include "ui/app/account_texts.hpp"
#include "ui/app/profile_photo.hpp"
#include "ui/app/sync_control.hpp"

namespace velto::ui {

namespace {

SessionGuard current_guard(const VeltoApp& app) {
  // The guard pairs the shared generation counter with its value now; is_current later compares
  // the two, so any task started before the generation moves is ignored.
  return SessionGuard(app.session_generation, app.session_generation->current());
}

std::string error_text(const ApiError& error, bool persian) {
  return api_error_message(api_error_display_text(error, persian), persian);
}

std::filesystem::path cached_photo_path(const std::filesystem::path& data_dir) {
  return data_dir / kAvatarCacheFileName;
}

// The shown photo becomes `image` (null: the initial).
void show_photo(VeltoApp& app, std::shared_ptr<const EncodedImage> image) {
  app.avatar_image = std::move(image);
  ++app.photo_changes;
}

// Clears the profile busy flag when `call` is still the latest profile change.
void end_profile_call(VeltoApp& app, uint64_t call) {
  // A call whose number is no longer `profile_call` has been overtaken by a later photo change,
  // and that later change keeps the flag set until its own answer arrives.
  if (app.profile_call == call) app.name_saving = false;
}

}  // namespace

void store_returned_user(VeltoApp& app, const VeltoUser& user) {
  // The copy in the credentials is updated too and saved when protection exists, so the next start
  // shows this user; a failed save is ignored and the in-memory state still changes.
  app.user = user;
  if (app.credentials) {
    app.credentials->user = user;
    if (app.protection) (void)save_credentials(app.data_dir, *app.protection, *app.credentials);
  }
}

void delete_cached_photo(const VeltoApp& app) {
  std::error_code ignored;
  // Uses the error_code overload, so a missing file or a failed removal changes nothing and throws
  // nothing.
  std::filesystem::remove(cached_photo_path(app.data_dir), ignored);
}

void save_display_name_task(VeltoApp& app, AppContext& cx, std::string name, bool persian) {
  if (!app.credentials) return;
  // Takes the current call number without raising it, so a photo change started after this save
  // owns the busy flag and this answer leaves it set.
  const uint64_t call = app.profile_call;
  const SessionGuard guard = current_guard(app);
  cx.spawn_background(
      push_display_name_job(app.api, app.credentials->access_token, app.device_id, name),
      [guard, call, name, persian](VeltoApp& later, ApiResult<VeltoUser> result, AppContext& later_cx) {
        if (!guard.is_current()) return;
        end_profile_call(later, call);
        if (result) {
          store_returned_user(later, *result);
          // The name is isolated before it is filled into the message, so a name in the other
          // writing direction keeps its own order inside the sentence.
          const std::string message = fill_text(kProfileNameSaved.pick(persian), isolated(name));
          show_profile_message(later, message, MessageTone::Plain);
          show_notice(later, message, NoticeKind::Profile);
        } else {
          show_profile_message(later, error_text(result.error(), persian), MessageTone::Failure);
        }
        later_cx.notify();
      });
}

void push_profile_settings_task(VeltoApp& app, AppContext& cx, std::optional<UseCase> use_case,
                                std::optional<ThemeStyle> theme_style,
                                std::optional<std::vector<DailyTimeBlock>> daily_blocks) {
  if (!app.credentials) return;
  const SessionGuard guard = current_guard(app);
  cx.spawn_background(push_profile_job(app.api, app.credentials->access_token, app.device_id, use_case,
                                       theme_style, std::move(daily_blocks)),
                      [guard](VeltoApp& later, ApiResult<VeltoUser> result, AppContext& later_cx) {
                        // Failures are silent here: the settings stay as shown locally, and only a
                        // successful answer replaces the user.
                        if (!guard.is_current() || !result) return;
                        store_returned_user(later, *result);
                        later_cx.notify();
                      });
}

void push_owed_schedule_task(VeltoApp& app, AppContext& cx, std::optional<UseCase> use_case) {
  if (!app.credentials) return;
  const SessionGuard guard = current_guard(app);
  // The guard also goes to the job itself, besides the check on its answer below.
  cx.spawn_background(push_owed_schedule_job(app.api, app.store, app.credentials->access_token, app.device_id,
                                             use_case, guard),
                      [guard](VeltoApp& later, ApiResult<ProfileUpdateSent> result, AppContext& later_cx) {
                        // The answer may carry no profile; in that case nothing is stored.
                        if (!guard.is_current() || !result || !result->profile) return;
                        store_returned_user(later, *result->profile);
                        later_cx.notify();
                      });
}

void load_active_sessions_task(VeltoApp& app, AppContext& cx) {
  if (!app.credentials) return;
  const uint64_t call = app.sessions_call;
  const SessionGuard guard = current_guard(app);
  cx.spawn_background(
      list_sessions_job(app.api, app.credentials->access_token),
      [guard, call](VeltoApp& later, ApiResult<ActiveSessionsResponse> result, AppContext& later_cx) {
        if (!guard.is_current()) return;
        // Only the latest list request clears the loading flag. A result is taken in whenever the
        // session is current, even from an older request.
        if (later.sessions_call == call) later.sessions_loading = false;
        if (result) {
          later.active_sessions = std::move(result->sessions);
          later.max_sessions = result->max_concurrent_sessions;
        }
        later_cx.notify();
      });
}

void revoke_active_session_task(VeltoApp& app, AppContext& cx, std::string session_id) {
  if (!app.credentials) return;
  const SessionGuard guard = current_guard(app);
  cx.spawn_background(revoke_session_job(app.api, app.credentials->access_token, session_id),
                      [guard, session_id](VeltoApp& later, ApiResult<void> result, AppContext& later_cx) {
                        if (!guard.is_current() || !result) return;
                        // A revoked session is removed from the local list rather than listed
                        // again; a failed revoke leaves the list as it was.
                        std::erase_if(later.active_sessions,
                                      [&](const ActiveSessionDto& s) { return s.id == session_id; });
                        later_cx.notify();
                      });
}

void fetch_avatar_task(VeltoApp& app, AppContext& cx, std::string address) {
  const SessionGuard guard = current_guard(app);
  struct Downloaded {
    std::string body;
    std::shared_ptr<const EncodedImage> image;  // null: no photo that passes the check
  };
  auto slot = std::make_shared<Downloaded>();
  // The job is shared because the background closure may be copied, and it needs to call the same
  // download once.
  auto job = std::make_shared<DownloadAvatarJob>(download_avatar_job(app.api, std::move(address)));
  // A large photo takes a good part of a second to decode: the check runs with the download.
  cx.app().run_in_background(
      [job, slot] {
        auto body = (*job)();
        if (!body) return;
        slot->image = checked_profile_photo(std::vector<uint8_t>(body->begin(), body->end()));
        // The body is kept only when the photo passes the check, so the cache below is never
        // written with bytes that cannot be shown.
        if (slot->image) slot->body = std::move(*body);
      },
      // The cache is written on the UI thread even when the window is gone by then, so the next
      // start shows the photo; the check and the generation decide first.
      [slot, guard, self = cx.weak_entity(), data_dir = app.data_dir] {
        // No photo_changes check is made: a fetched photo replaces whatever is shown, including a
        // photo that was just removed.
        if (!guard.is_current() || !slot->image) return;
        (void)replace_file(cached_photo_path(data_dir), slot->body);
        self.update([&](VeltoApp& later, AppContext& later_cx) {
          show_photo(later, std::move(slot->image));
          later_cx.notify();
        });
      });
}

void load_cached_photo_task(VeltoApp& app, AppContext& cx) {
  const SessionGuard guard = current_guard(app);
  // Any photo shown or removed after this point raises `photo_changes`, and the stale cached one
  // is then dropped below.
  const uint64_t changes = app.photo_changes;
  const std::filesystem::path path = cached_photo_path(app.data_dir);
  struct Cached {
    bool read = false;                          // the file was there and could be read
    std::shared_ptr<const EncodedImage> image;  // null: it fails the photo check
  };
  cx.spawn_background(
      [path]() -> Cached {
        auto bytes = read_whole_file(path);
        // An unreadable or missing file leaves `read` false, so the answer neither shows nor
        // deletes anything.
        if (!bytes) return {};
        return {true, checked_profile_photo(std::vector<uint8_t>(bytes->begin(), bytes->end()))};
      },
      [guard, changes, path](VeltoApp& later, Cached cached, AppContext& later_cx) {
        if (!guard.is_current() || later.photo_changes != changes || !cached.read) return;
        // The file was read but failed the photo check, so it is deleted and will not be tried at
        // the next start.
        if (!cached.image) {
          std::error_code ignored;
          std::filesystem::remove(path, ignored);
          return;
        }
        show_photo(later, std::move(cached.image));
        later_cx.notify();
      });
}

void choose_profile_photo_task(const WeakEntity<VeltoApp>& self, PromptAnswer answer,
                               std::optional<StoredCredentials> session, ApiClient client, bool persian,
                               SessionGuard guard) {
  // The outer empty means the prompt gave no answer, and the inner empty means no path was chosen;
  // either ends the task before the busy flag is set.
  if (!answer || !*answer) return;
  std::filesystem::path path = std::move(**answer);
  if (path.empty() || !guard.is_current()) return;
  self.update([&](VeltoApp& app, AppContext& cx) {
    // Raising the call number makes this the latest profile change, and the busy flag stays until
    // this answer arrives.
    const uint64_t call = ++app.profile_call;
    app.name_saving = true;
    show_profile_message(app, std::string(kProcessingPhoto.pick(persian)), MessageTone::Plain);
    cx.notify();
    struct Uploaded {
      std::expected<UploadedPhoto, std::string> result;
      std::shared_ptr<const EncodedImage> image;  // the prepared photo, when it passes the check
    };
    cx.spawn_background(
        [job = upload_avatar_job(std::move(session), std::move(path), std::move(client), persian)]() mutable {
          Uploaded out{job(), nullptr};
          // The check runs on the prepared bytes the upload returns, in the same background step,
          // so the UI thread never decodes the picture.
          if (out.result) out.image = checked_profile_photo(out.result->bytes);
          return out;
        },
        [guard, call, persian](VeltoApp& later, Uploaded uploaded, AppContext& later_cx) {
          if (!guard.is_current()) return;
          end_profile_call(later, call);
          auto& result = uploaded.result;
          if (!result) {
            show_profile_message(later, api_error_message(result.error(), persian), MessageTone::Failure);
            later_cx.notify();
            return;
          }
          auto image = std::move(uploaded.image);
          // The user the service returned is stored even when the prepared image fails the check
          // below, because the service has already taken the upload.
          if (result->user) store_returned_user(later, *result->user);
          if (!image) {
            // Prepared, but not a picture that can be shown: neither cached nor shown.
            show_profile_message(later, api_error_message("invalid_image_data", persian),
                                 MessageTone::Failure);
            later_cx.notify();
            return;
          }
          const std::string_view bytes(reinterpret_cast<const char*>(result->bytes.data()),
                                       result->bytes.size());
          (void)replace_file(cached_photo_path(later.data_dir), bytes);
          show_photo(later, std::move(image));
          const auto name = greeting_name(later);
          const std::string message = name ? fill_text(kPhotoUpdatedFor.pick(persian), isolated(*name))
                                           : std::string(kPhotoUpdated.pick(persian));
          show_profile_message(later, message, MessageTone::Plain);
          show_notice(later, message, NoticeKind::Profile);
          later_cx.notify();
        });
  });
}

void remove_profile_photo(VeltoApp& app, AppContext& cx) {
  // While a name save or photo change is running, a removal is ignored rather than queued.
  if (app.name_saving) return;
  const bool persian = app.prefs.locale == Locale::Fa;
  // With no credentials or as the guest there is no service copy, so only the cache and the shown
  // photo are cleared, right away.
  if (!app.credentials || app.user.id == kGuestUserId) {
    delete_cached_photo(app);
    show_photo(app, nullptr);
    show_profile_message(app, std::string(kPhotoRemoved.pick(persian)), MessageTone::Plain);
    cx.notify();
    return;
  }
  const uint64_t call = ++app.profile_call;
  app.name_saving = true;
  cx.notify();
  const SessionGuard guard = current_guard(app);
  cx.spawn_background(
      remove_avatar_job(app.api, app.credentials->access_token),
      [guard, call, persian](VeltoApp& later, ApiResult<VeltoUser> result, AppContext& later_cx) {
        if (!guard.is_current()) return;
        end_profile_call(later, call);
        if (!result) {
          show_profile_message(later, error_text(result.error(), persian), MessageTone::Failure);
          later_cx.notify();
          return;
        }
        // The cache is deleted only after the service confirms, so a failed removal keeps both the
        // shown and the cached photo.
        delete_cached_photo(later);
        show_photo(later, nullptr);
        store_returned_user(later, *result);
        const std::string message(kPhotoRemoved.pick(persian));
        show_profile_message(later, message, MessageTone::Plain);
        show_notice(later, message, NoticeKind::Profile);
        later_cx.notify();
      });
}

void load_user_profile_task(VeltoApp& app, AppContext& cx) {
  if (!app.credentials) return;
  const SessionGuard guard = current_guard(app);
  const StoredCredentials& session = *app.credentials;
  const bool persian = is_persian(app);
  cx.spawn_background(
      fetch_user_job(app.api, session.access_token, session.refresh_token, session.session_id),
      [guard, persian](VeltoApp& later, ApiResult<CurrentUser> result, AppContext& later_cx) {
        if (!guard.is_current()) return;
        if (!result) {
          // Even after a refresh the service refuses the session: it has ended.
          if (session_refused(result.error())) {
            note_session_ended(later, result.error(), persian);
            later_cx.notify();
          }
          return;
        }
        later.user = result->user;
        // When the job refreshed the tokens, the refreshed credentials replace the stored ones as
        // a whole; otherwise only the user inside the existing ones is updated.
        if (result->refreshed) {
          if (later.protection) (void)save_credentials(later.data_dir, *later.protection, *result->refreshed);
          later.credentials = std::move(*result->refreshed);
        } else if (later.credentials) {
          later.credentials->user = result->user;
          if (later.protection) (void)save_credentials(later.data_dir, *later.protection, *later.credentials);
        }
        if (result->user.display_name) {
          const std::string_view name = trim_white_space(*result->user.display_name);
          // A blank or all-space name leaves the input as the person had it.
          if (!name.empty()) {
            later.display_name_input.update([&](TextInput& input, TextInputContext& icx) {
              text_input_set_text(input, icx, std::string(name));
            });
          }
        }
        // No avatar address means the account has no photo, so both the shown photo and the cache
        // are cleared; an address that is only spaces changes neither.
        if (!result->user.avatar_url) {
          show_photo(later, nullptr);
          delete_cached_photo(later);
        } else {
          const std::string_view address = trim_white_space(*result->user.avatar_url);
          if (!address.empty()) fetch_avatar_task(later, later_cx, std::string(address));
        }
        later_cx.notify();
      });
}

std::string avatar_initial(const VeltoApp& app, bool persian) {
  const auto greeting = greeting_name(app);
  const std::string name = greeting ? *greeting : user_display_name(app, persian);
  const std::string_view rest = trim_white_space(name);
  if (rest.empty()) return {};
  std::size_t bad = 0;
  // When the name starts with bytes that do not form a character, length is 0 and the cut falls
  // back to `bad` bytes, at least one, so a nonempty name never gives an empty initial.
  std::size_t length = utf8_well_formed_length(rest, 0, bad);
  if (length == 0) length = std::max<std::size_t>(bad, 1);
  return utf8_upper(rest.substr(0, length));
}

}  // namespace velto::ui
