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
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/owed_schedule.hpp"
#include "storage/session_file.hpp"
#include "storage/snapshot.hpp"
#include "storage/whole_file.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/account_texts.hpp"
#include "ui/app/assistant_conversation.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/plan_saves.hpp"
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
  bool any = false;
  for_each_plan_list([&](const auto& list, auto) { any = any || !(s.*list.member).empty(); });
  return any;
}

// What the backup before a sign-in wrote: the file's name (none when the store held nothing),
// whether the plan held any record (an outbox alone holds none) and whether it holds typed
// changes the store had refused.
struct SignInBackup {
  std::optional<std::string> file_name;
  bool held_records = false;
  bool held_drafts = false;
};

// Writes the backup of everything the store holds under the first free pre-sign-in name; a
// store holding nothing needs none.
Result<SignInBackup> write_sign_in_backup(const LocalStore& store, const std::filesystem::path& data_dir,
                                          const std::string& today, const std::vector<UnsavedDraft>& drafts) {
  auto snapshot = load_snapshot(store);
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  SignInBackup backup;
  backup.held_records = holds_records(*snapshot);
  backup.held_drafts = !drafts.empty();
  if (!backup.held_records && snapshot->pending_outbox <= 0 && drafts.empty()) return backup;
  const std::string text = snapshot_to_backup_text(*snapshot, drafts);
  std::error_code ignored;
  std::filesystem::create_directories(data_dir, ignored);
  for (int n = 1; n <= kMaxBackupsPerDay; ++n) {
    std::string name = sign_in_backup_name(today, n);
    auto written = create_new_file(data_dir / name, text);
    if (!written) return std::unexpected(std::move(written.error()));
    if (*written) {
      backup.file_name = std::move(name);
      return backup;
    }
  }
  return std::unexpected(Error("every backup name of the day is taken"));
}

enum class SignInWay { Phone, Email, Registration };

// Empties the plan for an existing account, or hands it to a new one (queued for its first
// upload, with the blocks onboarding leaves behind in place of the device's, and with
// `owe_schedule` its blocks owed to the new account's schedule), notes the account the plan now
// belongs to and starts the new session generation, inside one store transaction. The window's saves need no
// guard here: they run on the writer lane like this step, so those queued before it are in the backup and
// those queued after it find the plan replaced. The generation is for the work that writes from a pool thread
// under the old session (a sync run, a calendar import): its transaction lands before this one (and is wiped
// or handed over with the rest) or sees the new generation and writes nothing. When the transaction fails the
// bump is taken back, so the session that stays keeps its work.
Status prepare_store_for(const LocalStore& store, SessionGeneration& generation, bool keep_plan,
                         const std::optional<std::vector<DailyTimeBlock>>& ending_blocks, bool owe_schedule,
                         const std::string& new_owner) {
  std::optional<uint64_t> bumped;
  Status prepared = store.transaction([&]() -> Status {
    if (ending_blocks) {
      if (Status replaced = replace_daily_blocks(store, *ending_blocks, false); !replaced) return replaced;
    }
    Status changed = keep_plan ? queue_plan_for_new_account(store, new_owner) : reset_local_data(store);
    if (!changed) return changed;
    if (keep_plan && owe_schedule) {
      if (Status marked = mark_schedule_owed(store); !marked) return marked;
    }
    if (Status noted = meta_set(store, kMetaPlanAccount, new_owner); !noted) return noted;
    bumped = generation.bump();
    return {};
  });
  if (!prepared && bumped) (void)generation.take_back(*bumped);
  return prepared;
}

// The typed text of refused changes the plan keeps when a sign-in replaces it: the drafts
// kept, and those of the saves still pending that the lane refuses before the sign-in's turn.
struct DraftsToBack {
  std::vector<UnsavedDraft> kept;
  std::vector<std::pair<uint64_t, UnsavedDraft>> pending;

  std::vector<UnsavedDraft> as_of(const StoreLane::Turn& turn) const {
    std::vector<UnsavedDraft> all = kept;
    for (const auto& [change, draft] : pending) {
      const uint64_t ids[] = {change};
      if (turn.any_refused(ids)) all.push_back(draft);
    }
    return all;
  }
};

DraftsToBack drafts_to_back(const VeltoApp& app) {
  DraftsToBack out;
  out.kept = drafts_for_backup(drafts_of_plan(app));
  for (auto& [change, draft] : drafts_of_pending_saves(app)) {
    auto backed = drafts_for_backup({draft});
    if (!backed.empty()) out.pending.emplace_back(change, std::move(backed.front()));
  }
  return out;
}

// What a sign-in's store step hands back to the UI thread.
struct SignInStored {
  // The auth message of a step that failed (nothing changed then).
  std::optional<std::string> failure;
  SignInBackup backup;
  std::optional<uint64_t> plan;  // the plan that replaced the old one
  std::optional<LocalSnapshot> loaded;
  // The same account's sign-in: the store's error when it could not note the plan's account.
  std::optional<std::string> account_not_noted;
};

// The sign-in's work on the store, run on the writer lane after every store job queued before
// it (so the saves made before the sign-in are in its backup, and none of them lands in the
// plan that replaces it): the backup and the emptying or handing over for another account,
// then the new session's file, then the plan as it now stands.
SignInStored store_sign_in(StoreLane::Turn& turn, const LocalStore& store, bool same_account, bool keep_plan,
                           const DraftsToBack& drafts,
                           const std::optional<std::vector<DailyTimeBlock>>& ending_blocks, bool owe_schedule,
                           const StoredCredentials& session, const std::filesystem::path& data_dir,
                           const std::shared_ptr<const SessionProtection>& protection,
                           const std::shared_ptr<SessionGeneration>& generation, const std::string& today) {
  SignInStored out;
  // The blocks onboarding leaves behind (none when it changed none) replace the device's ones
  // in the plan that stays: queued for the same account, handed over with the rest to a new
  // one. A plan about to be emptied does not need them.
  if (same_account) {
    // A store made before the plan's account was noted learns it here; the sign-in does not
    // depend on it, but a failure is told.
    Status noted = store.transaction_waiting(turn.busy_wait(), [&]() -> Status {
      if (Status set = meta_set(store, kMetaPlanAccount, session.user.id); !set) return set;
      return ending_blocks ? replace_daily_blocks(store, *ending_blocks, true) : Status{};
    });
    if (!noted) out.account_not_noted = noted.error().full_text();
    // Daily hours changed while signed out are owed to the account's schedule, which the full
    // sync below sends before it reads the schedule back. Such a change marks them owed as it is
    // stored; a change queued without the mark (stored by an earlier version) is marked here.
    (void)store.transaction_waiting(turn.busy_wait(), [&]() -> Status {
      auto queued = has_queued_ops_of(store, kDailyBlocksEntity);
      if (!queued) return std::unexpected(std::move(queued.error()));
      auto owed = schedule_owed_mark(store);
      if (!owed) return std::unexpected(std::move(owed.error()));
      return *queued && !*owed ? mark_schedule_owed(store) : Status{};
    });
  } else {
    auto written = write_sign_in_backup(store, data_dir, today, drafts.as_of(turn));
    if (!written) {
      out.failure = fill_text(kSignInBackupError, written.error().full_text());
      return out;
    }
    out.backup = std::move(*written);
    if (Status prepared =
            prepare_store_for(store, *generation, keep_plan, keep_plan ? ending_blocks : std::nullopt,
                              owe_schedule, session.user.id);
        !prepared) {
      out.failure = fill_text(kSignInResetError, prepared.error().full_text());
      return out;
    }
    out.plan = turn.replace_plan();
  }
  if (protection) (void)save_credentials(data_dir, *protection, session);
  auto loaded = load_snapshot_beside(store);
  if (!loaded) loaded = load_snapshot(store);
  if (loaded) out.loaded = std::move(*loaded);
  return out;
}

// The success of a sign-in call: the store's part goes to the writer lane, and its answer
// completes the sign-in in the window.
void complete_sign_in(VeltoApp& app, AppContext& cx, AuthSessionResponse response, SignInWay way,
                      bool persian) {
  follow_today(app, cx.app().clock());
  // The account this device's plan already belongs to (its session ended or was replaced, or
  // it signed out with the plan and its queued changes kept): the plan stays, and the full
  // sync below sends the queued changes before it takes the account's records. Any other
  // account: backup, then emptied or handed over.
  const std::optional<std::string> owner =
      app.plan_account
          ? app.plan_account
          : (app.credentials && app.user.id != kGuestUserId ? std::optional(app.user.id) : std::nullopt);
  const bool same_account = owner && *owner != kGuestUserId && *owner == response.user.id;
  // The device's daily blocks, which a registration gives the new account as its schedule. A
  // sign-in from onboarding ends it: the untouched preset blocks take the language in force.
  std::vector<DailyTimeBlock> device_blocks = blocks_at_onboarding_end(app);
  std::optional<std::vector<DailyTimeBlock>> ending_blocks;
  if (device_blocks != app.daily_blocks) ending_blocks = device_blocks;
  // The registration carries the blocks, and the new account's profile schedule is owed them as
  // any Daily Hours save's is: the full sync below sends them as they then stand, in the
  // schedule's turn. Without blocks there is nothing to send.
  const bool owe_schedule = way == SignInWay::Registration && !device_blocks.empty();

  StoredCredentials session;
  session.access_token = std::move(response.access_token);
  session.refresh_token = std::move(response.refresh_token);
  session.session_id = std::move(response.session_id);
  session.user = std::move(response.user);

  // The forms stay busy until the store answered.
  app.auth_busy = true;
  cx.notify();
  // The typed text of refused changes goes into the backup with the plan it belongs to.
  DraftsToBack drafts = same_account ? DraftsToBack{} : drafts_to_back(app);
  auto work = [same_account, keep_plan = response.is_new_user, drafts = std::move(drafts),
               ending_blocks = std::move(ending_blocks), owe_schedule, session, data_dir = app.data_dir,
               protection = app.protection, generation = app.session_generation,
               today = app.today](StoreLane::Turn& turn, const LocalStore& store) {
    return store_sign_in(turn, store, same_account, keep_plan, drafts, ending_blocks, owe_schedule, session,
                         data_dir, protection, generation, today);
  };
  auto done = [session, way, persian, same_account, emptied = !same_account && !response.is_new_user,
               handed_over = !same_account && response.is_new_user](VeltoApp& a, AppContext& acx,
                                                                    SignInStored stored) mutable {
    a.auth_busy = false;
    follow_today(a, acx.app().clock());
    if (stored.failure) {
      show_auth_message(a, std::move(*stored.failure), MessageTone::Failure);
      keep_window_open(a, acx);
      acx.app().spawn_detached(logout_job(a.api, session.refresh_token));
      acx.notify();
      return;
    }
    if (same_account) {
      // A session the service still takes is not left open beside the new one.
      if (a.credentials && !a.session_ended)
        acx.app().spawn_detached(logout_job(a.api, a.credentials->refresh_token));
      begin_new_session(a);
    } else {
      clear_session_work(a);
    }
    const uint64_t old_plan = a.plan;
    if (stored.plan) a.plan = *stored.plan;
    if (stored.loaded) {
      take_saved_plan(a, *stored.loaded);
      acx.app().spawn_detached([old = std::move(*stored.loaded)] {});
    } else {
      // The plan could not be read after the change: it is read again after what follows.
      a.plan_account = session.user.id;
      reload_plan(a, acx);
    }
    if (session.user.display_name) {
      const std::string name(trim_white_space(*session.user.display_name));
      if (!name.empty()) {
        a.display_name_input.update(
            [&](TextInput& input, TextInputContext& icx) { text_input_set_text(input, icx, name); });
      }
    }
    a.user = session.user;
    a.credentials = session;
    a.session_ended = false;
    // The old plan's drafts are in the backup; none of them shows in, or is stored into, this one.
    // A registration handed the plan over instead: its drafts stay, the new account's now.
    if (stored.plan) plan_replaced(a, acx, old_plan, handed_over);
    if (a.notice && a.notice_kind == NoticeKind::SessionEnded) a.notice.reset();
    if (way == SignInWay::Phone) a.otp_sent = false;
    a.sync_status = SyncStatus::ready();
    a.prefs.onboarding_completed = true;
    save_preferences(a, acx);
    a.stage = AppStage::Main;
    show_auth_message(a,
                      std::string((way == SignInWay::Phone ? kPhoneSignedIn : kEmailSignedIn).pick(persian)),
                      MessageTone::Plain);
    // The notice tells what this sign-in did: the backup it wrote before the plan gave way (the
    // plan's records, its typed changes the store had refused, or both), and never one an
    // earlier sign-in wrote.
    const SignInBackup& backup = stored.backup;
    if (emptied && backup.file_name && (backup.held_records || backup.held_drafts)) {
      const TextPair& saved = !backup.held_drafts   ? kEarlierPlanSaved
                              : backup.held_records ? kEarlierPlanAndDraftsSaved
                                                    : kUnsavedDraftsSaved;
      show_notice(a, fill_text(saved.pick(persian), *backup.file_name), NoticeKind::SignInBackup);
    } else if (a.notice && a.notice_kind == NoticeKind::SignInBackup) {
      a.notice.reset();
    }
    if (stored.account_not_noted) {
      show_notice(a, fill_text(kSignedInAccountNotNoted.pick(persian), *stored.account_not_noted),
                  NoticeKind::Failure);
      keep_window_open(a, acx);
    }
    clear_input(way == SignInWay::Phone ? a.otp_input : a.password_input);

    if (a.user.avatar_url) {
      fetch_avatar(a, acx, *a.user.avatar_url);
    } else {
      a.avatar_image.reset();
      delete_cached_photo(a);
    }
    // The registration carried the style and the use case; the blocks it handed over are owed to
    // the profile's schedule, which this full sync sends.
    start_sync(a, acx, true);
    load_active_sessions(a, acx);
    refresh_assistant_status(a, acx);
    acx.notify();
  };
  queue_store_job<SignInStored>(app, cx, std::move(work), std::move(done));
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
  cx.spawn_background(
      request_otp_job(app.api, digits_to_ascii(phone)),
      [persian](VeltoApp& later, ApiResult<OtpRequestResponse> result, AppContext& later_cx) {
        later.auth_busy = false;
        if (result) {
          later.otp_sent = true;
          show_auth_message(later,
                            result->dev_otp_code ? fill_text(kOtpSentWithDevCode, *result->dev_otp_code)
                                                 : std::string(kOtpSent.pick(persian)),
                            MessageTone::Plain);
        } else {
          show_auth_message(later, sign_in_error_text(result.error(), persian), MessageTone::Failure);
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
        complete_sign_in(later, later_cx, std::move(*result), SignInWay::Phone, persian);
      });
}

void submit_email_auth_task(VeltoApp& app, AppContext& cx, bool register_account, std::string email,
                            std::string password, std::string display_name, ThemeStyle theme_style,
                            std::optional<UseCase> use_case, std::vector<DailyTimeBlock> daily_blocks,
                            bool persian) {
  const SignInWay way = register_account ? SignInWay::Registration : SignInWay::Email;
  if (!register_account) daily_blocks.clear();
  cx.spawn_background(
      login_or_register_job(app.api, register_account, std::move(email), std::move(password), app.device_id,
                            std::move(display_name), theme_style, use_case, std::move(daily_blocks)),
      [persian, way](VeltoApp& later, ApiResult<AuthSessionResponse> result, AppContext& later_cx) {
        later.auth_busy = false;
        if (!result) {
          show_auth_message(later, sign_in_error_text(result.error(), persian), MessageTone::Failure);
          later_cx.notify();
          return;
        }
        complete_sign_in(later, later_cx, std::move(*result), way, persian);
      });
}

}  // namespace velto::ui
