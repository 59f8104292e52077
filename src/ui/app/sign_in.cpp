#include "ui/app/sign_in.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include "api/client/api_error.hpp"
#include "api/jobs/api_jobs.hpp"
#include "calendar/digits.hpp"
#include "calendar/text_scan.hpp"
#include "storage/backup.hpp"
#include "storage/entity_rows.hpp"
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

bool holds_records(const LocalSnapshot& s) {
  return !s.items.empty() || !s.subtasks.empty() || !s.goals.empty() || !s.goal_steps.empty() ||
         !s.boards.empty() || !s.board_columns.empty() || !s.busy_days.empty() || !s.daily_blocks.empty() ||
         !s.wrap_ups.empty();
}

// What the backup before a sign-in wrote: the file's name (none when the store held nothing)
// and whether the plan held any record (an outbox alone holds none).
struct SignInBackup {
  std::optional<std::string> file_name;
  bool held_records = false;
};

// Writes the backup of everything the store holds under the first free pre-sign-in name; a
// store holding nothing needs none.
Result<SignInBackup> write_sign_in_backup(const VeltoApp& app) {
  auto snapshot = load_snapshot(app.store);
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  SignInBackup backup;
  backup.held_records = holds_records(*snapshot);
  if (!backup.held_records && snapshot->pending_outbox <= 0) return backup;
  const std::string text = snapshot_to_backup_text(*snapshot);
  std::error_code ignored;
  std::filesystem::create_directories(app.data_dir, ignored);
  for (int n = 1; n <= kMaxBackupsPerDay; ++n) {
    std::string name = sign_in_backup_name(app.today, n);
    auto written = create_new_file(app.data_dir / name, text);
    if (!written) return std::unexpected(std::move(written.error()));
    if (*written) {
      backup.file_name = std::move(name);
      return backup;
    }
  }
  return std::unexpected(Error("every backup name of the day is taken"));
}

enum class SignInWay { Phone, Email, Registration };

struct EmailSettings {
  ThemeStyle theme_style = ThemeStyle::Playful;
  std::optional<UseCase> use_case;
};

// Empties the plan for an existing account, or hands it to a new one (queued for its first
// upload), and starts the new session generation inside the same store transaction: a write
// of the old session's work lands before it (and is wiped or handed over with the rest) or
// sees the new generation and writes nothing. When the transaction fails the bump is taken
// back, so the session that stays keeps its work.
Status prepare_store_for(VeltoApp& app, bool keep_plan, const std::string& new_owner) {
  std::optional<uint64_t> bumped;
  Status prepared = app.store.transaction([&]() -> Status {
    Status changed =
        keep_plan ? queue_plan_for_new_account(app.store, new_owner) : reset_local_data(app.store);
    if (!changed) return changed;
    bumped = app.session_generation->bump();
    return {};
  });
  if (!prepared) {
    if (bumped) (void)app.session_generation->take_back(*bumped);
    return prepared;
  }
  clear_session_work(app);
  return {};
}

// The success of a sign-in call, applied in one update.
void complete_sign_in(VeltoApp& app, AppContext& cx, AuthSessionResponse response, SignInWay way,
                      bool persian, const EmailSettings& email_settings) {
  follow_today(app, cx.app().clock());
  auto stop = [&](std::string message) {
    show_auth_message(app, std::move(message), MessageTone::Failure);
    cx.app().spawn_detached(logout_job(app.api, response.refresh_token));
    cx.notify();
  };
  // The account this device's plan already belongs to (its session ended, or is replaced):
  // the plan and the queued changes stay, and the full sync below sends them before it takes
  // the account's records. Any other account: backup, then emptied or handed over.
  const bool same_account =
      app.credentials && app.user.id != kGuestUserId && app.user.id == response.user.id;
  SignInBackup backup;
  if (same_account) {
    // A session the service still takes is not left open beside the new one.
    if (!app.session_ended) cx.app().spawn_detached(logout_job(app.api, app.credentials->refresh_token));
    begin_new_session(app);
  } else {
    auto written = write_sign_in_backup(app);
    if (!written) {
      stop(fill_text(kSignInBackupError, written.error().full_text()));
      return;
    }
    backup = std::move(*written);
    // A new account starts from this device's plan; an existing one brings its own.
    if (Status prepared = prepare_store_for(app, response.is_new_user, response.user.id); !prepared) {
      stop(fill_text(kSignInResetError, prepared.error().full_text()));
      return;
    }
  }
  const bool emptied = !same_account && !response.is_new_user;
  // The device's daily blocks, which a registration gives the new account as its schedule.
  const std::vector<DailyTimeBlock> device_blocks = app.daily_blocks;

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
  app.session_ended = false;
  if (app.notice && app.notice_kind == NoticeKind::SessionEnded) app.notice.reset();
  if (way == SignInWay::Phone) app.otp_sent = false;
  app.sync_status = SyncStatus::ready();
  app.prefs.onboarding_completed = true;
  (void)save_prefs(app.store, app.prefs);
  app.stage = AppStage::Main;
  show_auth_message(app,
                    std::string((way == SignInWay::Phone ? kPhoneSignedIn : kEmailSignedIn).pick(persian)),
                    MessageTone::Plain);
  if (emptied && backup.held_records && backup.file_name) {
    show_notice(app, fill_text(kEarlierPlanSaved.pick(persian), *backup.file_name), NoticeKind::Done);
  }
  clear_input(way == SignInWay::Phone ? app.otp_input : app.password_input);

  if (app.user.avatar_url) {
    fetch_avatar(app, cx, *app.user.avatar_url);
  } else {
    app.avatar_image.reset();
    delete_cached_photo(app);
  }
  // The registration carried the style and the use case; the blocks go again as the profile's
  // schedule, and without blocks there is nothing more to send.
  if (way == SignInWay::Registration && !device_blocks.empty()) {
    push_profile_settings(app, cx, email_settings.use_case, email_settings.theme_style, device_blocks);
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
                            std::optional<UseCase> use_case, std::vector<DailyTimeBlock> daily_blocks,
                            bool persian) {
  const EmailSettings settings{theme_style, use_case};
  const SignInWay way = register_account ? SignInWay::Registration : SignInWay::Email;
  if (!register_account) daily_blocks.clear();
  cx.spawn_background(
      login_or_register_job(app.api, register_account, std::move(email), std::move(password), app.device_id,
                            std::move(display_name), theme_style, use_case, std::move(daily_blocks)),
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
