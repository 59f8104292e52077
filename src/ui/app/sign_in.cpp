#include "ui/app/sign_in.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include "api/client/api_error.hpp"
#include "api/jobs/api_jobs.hpp"
#include "calendar/digits.hpp"
#include "calendar/text_scan.hpp"
#include "storage/backup.hpp"
#include "storage/prefs_store.hpp"
#include "storage/session_file.hpp"
#include "storage/snapshot.hpp"
#include "storage/whole_file.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/account_texts.hpp"
#include "ui/app/assistant_conversation.hpp"
#include "ui/app/profile_tasks.hpp"
#include "ui/app/sync_control.hpp"

namespace velto::ui {

namespace {

constexpr std::size_t kMinPhoneDigits = 10;
constexpr std::size_t kMinCodeDigits = 4;
// Far more backups of one day than anyone takes; past it the sign-in stops rather than loop.
constexpr int kMaxBackupsPerDay = 1000;

std::string trimmed_input(const Entity<TextInput>& input) {
  return std::string(trim_white_space(text_input_text(input.read())));
}

// The auth message of a failed sign-in call.
std::string sign_in_error_text(const ApiError& error, bool persian) {
  std::string text;
  if (error.is_transport()) {
    text = std::string(kNetworkErrorPrefix) + api_error_display_text(error, persian);
  } else {
    text = error.service()->message;
  }
  return api_error_message(text, persian);
}

bool holds_anything(const LocalSnapshot& s) {
  return !s.items.empty() || !s.subtasks.empty() || !s.goals.empty() || !s.goal_steps.empty() ||
         !s.boards.empty() || !s.board_columns.empty() || !s.busy_days.empty() || !s.daily_blocks.empty() ||
         !s.wrap_ups.empty() || s.pending_outbox > 0;
}

// Writes the backup of everything the store holds under the first free pre-sign-in name; a
// store holding nothing needs none.
Status write_sign_in_backup(const VeltoApp& app) {
  auto snapshot = load_snapshot(app.store);
  if (!snapshot) return Status(std::unexpected(std::move(snapshot.error())));
  if (!holds_anything(*snapshot)) return {};
  const std::string text = snapshot_to_backup_text(*snapshot);
  std::error_code ignored;
  std::filesystem::create_directories(app.data_dir, ignored);
  for (int n = 1; n <= kMaxBackupsPerDay; ++n) {
    auto written = create_new_file(app.data_dir / sign_in_backup_name(app.today, n), text);
    if (!written) return Status(std::unexpected(std::move(written.error())));
    if (*written) return {};
  }
  return fail("every backup name of the day is taken");
}

enum class SignInWay { Phone, Email, Registration };

struct EmailSettings {
  ThemeStyle theme_style = ThemeStyle::Playful;
  std::optional<UseCase> use_case;
};

// The success of a sign-in call, applied in one update.
void complete_sign_in(VeltoApp& app, AppContext& cx, AuthSessionResponse response, SignInWay way,
                      bool persian, const EmailSettings& email_settings) {
  follow_today(app, cx.app().clock());
  auto stop = [&](std::string message) {
    show_auth_message(app, std::move(message), MessageTone::Failure);
    cx.app().spawn_detached(logout_job(app.api, response.refresh_token));
    cx.notify();
  };
  if (Status backup = write_sign_in_backup(app); !backup) {
    stop(fill_text(kSignInBackupError, backup.error().full_text()));
    return;
  }
  begin_new_session(app);
  if (Status reset = reset_local_data(app.store); !reset) {
    stop(fill_text(kSignInResetError, reset.error().full_text()));
    return;
  }

  StoredCredentials session;
  session.access_token = std::move(response.access_token);
  session.refresh_token = std::move(response.refresh_token);
  session.session_id = std::move(response.session_id);
  session.user = std::move(response.user);
  if (app.protection) (void)save_credentials(app.data_dir, *app.protection, session);

  reload_snapshot(app, cx);
  if (session.user.display_name) {
    const std::string name(trim_white_space(*session.user.display_name));
    if (!name.empty()) {
      app.display_name_input.update(
          [&](TextInput& input, TextInputContext& icx) { text_input_set_text(input, icx, name); });
    }
  }
  app.user = session.user;
  app.credentials = std::move(session);
  if (way == SignInWay::Phone) app.otp_sent = false;
  app.sync_status = SyncStatus::ready();
  app.prefs.onboarding_completed = true;
  (void)save_prefs(app.store, app.prefs);
  app.stage = AppStage::Main;
  show_auth_message(app,
                    std::string((way == SignInWay::Phone ? kPhoneSignedIn : kEmailSignedIn).pick(persian)),
                    MessageTone::Plain);
  clear_input(way == SignInWay::Phone ? app.otp_input : app.password_input);

  if (app.user.avatar_url) {
    fetch_avatar(app, cx, *app.user.avatar_url);
  } else {
    app.avatar_image.reset();
    delete_cached_photo(app);
  }
  if (way == SignInWay::Registration) {
    push_profile_settings(app, cx, email_settings.use_case, email_settings.theme_style, std::nullopt);
  }
  start_sync(app, cx, true);
  load_active_sessions(app, cx);
  refresh_assistant_status(app, cx);
  cx.notify();
}

}  // namespace

std::string sign_in_backup_name(std::string_view date, int n) {
  std::string name = "velto-backup-" + std::string(date) + "-before-sign-in";
  if (n > 1) name += "-" + std::to_string(n);
  return name + ".json";
}

void request_phone_otp(VeltoApp& app, AppContext& cx) {
  if (app.auth_busy) return;
  const bool persian = is_persian(app);
  const std::string phone = trimmed_input(app.phone_input);
  if (count_digits(phone) < kMinPhoneDigits) {
    show_auth_message(app, std::string(kPhoneTooShort.pick(persian)), MessageTone::Failure);
    cx.notify();
    return;
  }
  app.auth_busy = true;
  app.auth_message.reset();
  cx.notify();
  cx.spawn_background(request_otp_job(app.api, digits_to_ascii(phone)),
                      [persian](VeltoApp& later, ApiResult<OtpRequestResponse> result, AppContext& later_cx) {
                        later.auth_busy = false;
                        if (result) {
                          later.otp_sent = true;
                          show_auth_message(later,
                                            result->dev_otp_code
                                                ? fill_text(kOtpSentWithDevCode, *result->dev_otp_code)
                                                : std::string(kOtpSent.pick(persian)),
                                            MessageTone::Plain);
                        } else {
                          show_auth_message(later, sign_in_error_text(result.error(), persian),
                                            MessageTone::Failure);
                        }
                        later_cx.notify();
                      });
}

void verify_phone_otp(VeltoApp& app, AppContext& cx) {
  if (app.auth_busy) return;
  const bool persian = is_persian(app);
  const std::string phone = trimmed_input(app.phone_input);
  const std::string code = trimmed_input(app.otp_input);
  std::string display_name = trimmed_input(app.signup_name_input);
  if (count_digits(code) < kMinCodeDigits) {
    show_auth_message(app, std::string(kOtpCodeTooShort.pick(persian)), MessageTone::Failure);
    cx.notify();
    return;
  }
  app.auth_busy = true;
  cx.notify();
  cx.spawn_background(
      verify_otp_job(app.api, digits_to_ascii(phone), digits_to_ascii(code), app.device_id,
                     std::move(display_name)),
      [persian](VeltoApp& later, ApiResult<AuthSessionResponse> result, AppContext& later_cx) {
        later.auth_busy = false;
        if (!result) {
          show_auth_message(later, sign_in_error_text(result.error(), persian), MessageTone::Failure);
          later_cx.notify();
          return;
        }
        complete_sign_in(later, later_cx, std::move(*result), SignInWay::Phone, persian, {});
      });
}

void submit_email_auth_task(VeltoApp& app, AppContext& cx, bool register_account, std::string email,
                            std::string password, std::string display_name, ThemeStyle theme_style,
                            std::optional<UseCase> use_case, bool persian) {
  const EmailSettings settings{theme_style, use_case};
  const SignInWay way = register_account ? SignInWay::Registration : SignInWay::Email;
  cx.spawn_background(
      login_or_register_job(app.api, register_account, std::move(email), std::move(password), app.device_id,
                            std::move(display_name), theme_style, use_case, {}),
      [persian, settings, way](VeltoApp& later, ApiResult<AuthSessionResponse> result, AppContext& later_cx) {
        later.auth_busy = false;
        if (!result) {
          show_auth_message(later, sign_in_error_text(result.error(), persian), MessageTone::Failure);
          later_cx.notify();
          return;
        }
        complete_sign_in(later, later_cx, std::move(*result), way, persian, settings);
      });
}

}  // namespace velto::ui
