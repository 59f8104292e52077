#pragma once
// The root state of the main window, `VeltoApp`, and the small types it is made of.
//
// One `VeltoApp` lives in an entity for the life of the window; it is touched on the UI thread
// only (listeners, text-input subscriptions, foreground completions). Background jobs never see
// it: they get copies of what they need and their completion is applied through a weak handle,
// after checking the session generation the job started under.
//
// The services come from outside (`AppServices`): the store, the API client, the data folder
// with the session protection, the file prompts and the three start variables. Nothing here
// reads the environment, the system clock or the home folder; time is the App's clock.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "api/client/api_client.hpp"
#include "api/client/assistant_calls.hpp"
#include "api/session_generation.hpp"
#include "platform/session_protection.hpp"
#include "records/account_records.hpp"
#include "records/app_preferences.hpp"
#include "records/assistant_records.hpp"
#include "records/busy_day_wrap_up.hpp"
#include "records/daily_time_block.hpp"
#include "records/goal_board.hpp"
#include "records/planner_item.hpp"
#include "storage/entity_savers.hpp"
#include "storage/plan_lists.hpp"
#include "storage/snapshot.hpp"
#include "storage/sqlite_store.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/stored_records.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto::ui {

// ---- Enumerations of the controller (one byte each; the numbers are the stored values) ----

enum class AppStage : uint8_t { Splash = 0, Onboarding = 1, Main = 2 };
// Onboarding's steps: 0 look, 1 main use, 2 daily hours, 3 sign-in (the last, where it ends).
inline constexpr uint8_t kOnboardingLastStep = 3;
// In the sidebar's order.
enum class MainView : uint8_t {
  Week = 0,
  Month = 1,
  Assistant = 2,
  Goals = 3,
  Boards = 4,
  WrapUp = 5,
  Settings = 6
};
enum class AuthTab : uint8_t { EmailSignIn = 0, EmailSignUp = 1, PhoneOtp = 2 };
// The request mode of the assistant's chips: Auto 0, PickBestSpot 1, OrganizePlan 2,
// GoalBreakdown 3, Chat 4 (the API's own enumeration).
using velto::AssistantMode;

// The state of cloud sync as the window shows it.
struct SyncStatus {
  struct SignedOut {
    bool operator==(const SignedOut&) const = default;
  };  // no session is stored
  struct LocalOnly {
    bool operator==(const LocalOnly&) const = default;
  };  // the local guest account: nothing is synchronised
  struct Ready {
    bool operator==(const Ready&) const = default;
  };  // signed in, no run since
  struct Syncing {
    bool operator==(const Syncing&) const = default;
  };  // a run is in flight
  struct Synced {
    bool operator==(const Synced&) const = default;
  };               // the last run succeeded (time in VeltoApp::last_sync_time)
  struct Failed {  // the last run failed; the message as shown to the user
    std::string message;
    bool operator==(const Failed&) const = default;
  };
  std::variant<SignedOut, LocalOnly, Ready, Syncing, Synced, Failed> value;

  static SyncStatus signed_out() { return {SignedOut{}}; }
  static SyncStatus local_only() { return {LocalOnly{}}; }
  static SyncStatus ready() { return {Ready{}}; }
  static SyncStatus syncing() { return {Syncing{}}; }
  static SyncStatus synced() { return {Synced{}}; }
  static SyncStatus failed(std::string message) { return {Failed{std::move(message)}}; }

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  // The failure text, or null.
  const std::string* failure() const {
    const auto* f = std::get_if<Failed>(&value);
    return f ? &f->message : nullptr;
  }
  bool operator==(const SyncStatus&) const = default;
};

// One entry of the assistant conversation.
struct ChatEntry {
  std::string id;    // version-7 UUID
  std::string role;  // "user" or "assistant"
  std::string content;
  std::vector<AssistantAction> actions;  // proposals of a reply; empty otherwise
  bool is_error = false;                 // the failure notice of a request
  bool operator==(const ChatEntry&) const = default;
};

// What was typed into the task editor's five inputs. The draft holds it; the inputs show the
// open editor's (opening an editor sets them from its draft, a save reads them into it).
struct EditorTexts {
  std::string title;
  std::string notes;
  std::string date;
  std::string time;
  std::string pending_step;  // a checklist step typed and not yet added
  bool operator==(const EditorTexts&) const = default;
};

// A task as the store holds it: the item and its checklist steps, in their order.
struct StoredTask {
  PlannerItem item;
  std::vector<ItemSubtask> steps;
  bool operator==(const StoredTask&) const = default;
};

// What the store held of the record a form's text was typed over: the record as the store last
// answered for it (saved or pulled; none when it held none), and the saves still pending then
// that show in it. Each of those moves the base once answered: a stored one to what it wrote, a
// refused one not at all. Typed text is judged against this, never against what the window
// showed (see drafts.hpp).
template <class T>
struct DraftBase {
  std::optional<T> stored;
  std::vector<uint64_t> pending;
  bool operator==(const DraftBase&) const = default;
};

// The working copy behind a task editor: the item it edits and everything typed for it.
struct ItemEditor {
  PlannerItem item;
  // The task as the store held it when the editor opened (none for a new one).
  DraftBase<StoredTask> base;
  EditorTexts typed;
  uint64_t plan = 0;  // the plan it was opened in (`VeltoApp::plan`)
  std::vector<ItemSubtask> subtasks;
  bool is_new = false;
  bool show_date = false;
  bool has_start_time = false;
  bool show_notes = false;
  // Why the last save was refused (a date that is no real day, a store that did not take
  // it); shown in the dialog, none otherwise.
  std::optional<std::string> message;
};

// The working copy behind the open daily-hours dialog.
struct DailyHoursDraft {
  std::vector<DailyTimeBlock> blocks;
  // The blocks as the window listed them when the dialog opened: a save stores what the person
  // changed of these, whatever changed in the store meanwhile. A block that a refused save
  // changed stands here as it stood before that save, so the dialog's save stores that change.
  std::vector<DailyTimeBlock> opened;
  // The changes of refused saves that this dialog holds for the person (the newest of each
  // block), listed in `blocks` where the person left a block as the dialog listed it.
  DailyBlockChange refused;
  std::vector<uint8_t> weekdays;  // ISO weekdays given to the next added block
  std::string color = "mint";
  UseCase use_case = UseCase::Both;
  BlockKind new_kind = BlockKind::Study;
  uint8_t preview_weekday = 1;
  // Why the last save was refused, shown in the dialog until the next try.
  std::optional<std::string> message;
  uint64_t plan = 0;  // the plan it was opened in (`VeltoApp::plan`)
};

// What the weekly wrap-up's form holds for one week: its three notes and its mood.
struct WrapUpDraft {
  std::string week_start;  // the week's first date
  std::string wins;
  std::string blockers;
  std::string next_focus;
  int32_t mood = 4;
  uint64_t plan = 0;  // the plan it was typed in (`VeltoApp::plan`)
  // The week's review as the store held it when the form was filled.
  DraftBase<WrapUp> base;
  bool operator==(const WrapUpDraft&) const = default;
};

// ---- Start-up ----

// The three start variables as the process received them (raw bytes; none when unset).
struct StartVariables {
  std::optional<std::string> stage;            // VELTO_START_STAGE
  std::optional<std::string> view;             // VELTO_START_VIEW
  std::optional<std::string> onboarding_step;  // VELTO_ONBOARDING_STEP
};

// What the start variables ask for.
struct StartSettings {
  AppStage stage = AppStage::Splash;
  bool stage_value_was_main = false;    // exactly "main": seeds the starter content
  bool stage_value_was_splash = false;  // exactly "splash": the splash stays up
  MainView view = MainView::Week;
  uint8_t onboarding_step = 0;
  bool operator==(const StartSettings&) const = default;
};

// Reads the start variables. A value that is not UTF-8 counts as unset. The stage is compared
// exactly ("main", "onboarding", else the splash); the view is lower-cased, not trimmed; the
// step is an optional "+" and ASCII digits within 64 bits, capped at 3, anything else 0.
StartSettings read_start_settings(const StartVariables& variables);

// Everything the controller is given by the program (or by a test).
struct AppServices {
  LocalStore store;
  ApiClient api;
  std::filesystem::path data_dir;  // the session file and avatar_cache.bin live here
  std::shared_ptr<const SessionProtection> protection;
  std::shared_ptr<FilePrompts> prompts;
  StartVariables start;
  // The plan's first load when start-up began it early (called once, it waits for the load
  // to end); empty: building the state loads the plan itself.
  std::function<Result<LocalSnapshot>()> first_snapshot;
};

inline constexpr std::string_view kGuestUserId = "guest-local";
inline constexpr std::string_view kAvatarCacheFileName = "avatar_cache.bin";

// What the notice banner reports: a success (or plain news), a failure, the end of the
// session (a failure that sign-out takes away), the success of a profile change (taken away
// by a later failure of the profile card, and by sign-out), or the backup a sign-in wrote
// before the plan gave way (news of that sign-in only: taken away by sign-out, and by a
// later sign-in that wrote none).
// Drafts: a failure that tells of refused typed text still kept (see drafts.hpp), worked out
// from the drafts whenever they change; DraftsAtClose: the same after a close that stayed for
// them, offering to close without them.
// PasteRefused: a failure about one field's refused paste (`notice_field`), out of date once
// that field's text changes or its form is submitted. OnboardingNotEnded: the end of onboarding
// could not be stored (a failure), out of date once it is. DailyHoursNotSaved: a Daily Hours save
// could not be stored (a failure), out of date once the dialog that holds its change is saved.
enum class NoticeKind : uint8_t {
  Done,
  Failure,
  SessionEnded,
  Profile,
  SignInBackup,
  Drafts,
  DraftsAtClose,
  PasteRefused,
  OnboardingNotEnded,
  DailyHoursNotSaved,
};

// Whether the window is closing, and who asked: the person (its ✕, the desktop's close), whose
// close new work calls off, or the system (an end signal), whose close nothing calls off.
enum class WindowClose : uint8_t { Open, ForPerson, ForSystem };

// ---- The root state ----

struct WeekFigures;
struct KeptPlanTexts;
struct PendingPlanChange;
struct Drafts;
class StoreLane;

struct VeltoApp : PlanLists {
  explicit VeltoApp(LocalStore local_store) : store(std::move(local_store)) {}
  // The state's end: the writer lane runs nothing more and the state's handle of the store
  // closes (each waits for a job of its own running now), so no job the window started (a
  // save, a sync, an import) touches the store once the window's state is gone.
  ~VeltoApp();
  VeltoApp(VeltoApp&&) = default;
  VeltoApp& operator=(VeltoApp&&) = delete;
  VeltoApp(const VeltoApp&) = delete;
  VeltoApp& operator=(const VeltoApp&) = delete;

  // Account and session
  VeltoUser user;
  std::optional<StoredCredentials> credentials;
  // The service refused this device's session (signed out elsewhere, or expired). The plan and
  // the credentials stay the account's, and changes are still queued for it, but the device
  // acts signed out until the next sign-in: no sync runs, the sign-in forms show.
  bool session_ended = false;
  std::shared_ptr<const EncodedImage> avatar_image;
  // Counts the changes of the shown photo after start, so the cached photo read at start
  // never replaces a newer one (or brings back a removed one).
  uint64_t photo_changes = 0;
  AuthTab auth_tab = AuthTab::PhoneOtp;
  std::optional<std::string> auth_message;
  // The sign-in message reports a failure (drawn in the danger colours).
  bool auth_message_failed = false;
  bool auth_busy = false;
  bool otp_sent = false;
  std::optional<std::string> profile_message;
  // The profile message reports a failure (drawn in the danger colours).
  bool profile_message_failed = false;
  bool name_saving = false;
  std::vector<ActiveSessionDto> active_sessions;
  int32_t max_sessions = 2;
  bool sessions_loading = false;
  // Numbers of the latest profile change and device-list load: only the latest clears its flag.
  uint64_t profile_call = 0;
  uint64_t sessions_call = 0;

  // Services (set once)
  LocalStore store;
  ApiClient api;
  std::shared_ptr<HttpClient> runtime;  // the shared HTTP runtime every background call uses
  std::string device_id;
  std::vector<Subscription> subscriptions;
  // One for each input: a paste it refused for its length is reported in the notice banner,
  // until the input's text changes or its form is submitted with Enter.
  std::vector<Subscription> paste_watches;
  std::filesystem::path data_dir;
  std::shared_ptr<const SessionProtection> protection;
  std::shared_ptr<FilePrompts> prompts;
  // Bumped by sign-in and sign-out; work started under an older value leaves no trace.
  std::shared_ptr<SessionGeneration> session_generation = std::make_shared<SessionGeneration>();

  // Plan data (replaced as a whole by every snapshot load): the lists the state holds as a
  // `PlanLists`, and the count of queued operations.
  int64_t pending_outbox = 0;
  AppPreferences prefs;
  // Ties the lists above to the store's last load, so a reload patches only the rows that
  // changed (the lists are the snapshot's own; an edit outside a reload unlinks them, see
  // `plan_lists_edited`).
  SnapshotLink plan_link;
  // Counts the changes of the lists above. They change only through a snapshot load, a reload
  // that found changed rows, or an edit in place followed by `plan_lists_edited`; each counts
  // one. What is worked out from the lists is kept under this number.
  uint64_t plan_changes = 0;
  // Saves shown in the lists whose store write has not answered yet, oldest first (see
  // plan_saves.hpp); a reload puts them back into the lists it brings.
  std::vector<std::shared_ptr<PendingPlanChange>> pending_changes;
  // What the store holds of the records those saves show (see stored_records.hpp).
  StoredRecords stored;
  // Numbers the saves in the order they were made.
  uint64_t last_change_id = 0;
  // The typed text of refused saves, kept until it is stored (see drafts.hpp).
  std::shared_ptr<Drafts> drafts;
  // Counts the sign-ins that replaced the plan (emptied it, or handed it to a new account): a
  // save belongs to the plan it was made in and is never written into a later one.
  uint64_t plan = 0;
  // The account whose plan the store holds (its records and queued changes), as last loaded;
  // it stays after sign-out, so signing in to that account again keeps the plan and sends the
  // queued changes. None for a plan no account took over.
  std::optional<std::string> plan_account;
  // Where every store job of the window runs, one after another, beside the window.
  std::shared_ptr<StoreLane> store_lane;
  // Store jobs queued whose answer has not been taken in yet.
  uint64_t store_jobs = 0;
  // Counts the preference saves queued, so a load of preferences queued before one of them
  // does not put back what it replaced.
  uint64_t prefs_saves = 0;
  // A close of the window waiting for the store jobs queued and the calendar imports running
  // (see window_close.hpp), and who asked for it.
  WindowClose close = WindowClose::Open;
  // A failure met while the person's close waited (a refused save, a backup that could not be
  // written) kept the window open; cleared by the next close.
  bool close_kept_open = false;
  // The close waits for the deletion of a record a draft was typed under: it looks at the
  // drafts again once its work has answered.
  bool close_revisits_drafts = false;
  // Calendar imports begun (from the chosen file on) whose answer has not been taken in yet.
  uint64_t imports_running = 0;
  // Tells the imports begun since it was made to stop while they still read (set by a close).
  std::shared_ptr<std::atomic<bool>> imports_stop = std::make_shared<std::atomic<bool>>(false);
  // Closes the window for good (set by the window that shows this state).
  std::function<void()> close_window;

  // Dates and navigation
  std::string today;
  std::string week_anchor;
  std::string month_anchor;
  std::string month_selected;
  std::string wrapup_anchor;
  AppStage stage = AppStage::Splash;
  MainView view = MainView::Week;
  uint8_t onboarding_step = 0;
  uint64_t splash_elapsed_ms = 0;
  // The banner's message (set through show_notice) and what it reports.
  std::optional<std::string> notice;
  NoticeKind notice_kind = NoticeKind::Done;
  // The text input a PasteRefused notice is about.
  EntityId notice_field = 0;
  // The drafts files of earlier ends by the system that this start named, and the sentence of
  // the notice naming them: named at each start until the person dismisses a notice that names
  // them (see drafts_at_exit.hpp). A failure shown meanwhile joins that sentence.
  std::vector<std::filesystem::path> drafts_files_named;
  std::string drafts_files_sentence;

  // Dialogs and forms
  std::optional<ItemEditor> item_editor;
  std::optional<DailyHoursDraft> daily_hours;
  bool busy_days_open = false;
  std::set<std::string> expanded_subtasks;
  bool celebrate_today = false;
  std::optional<std::string> goal_step_form;
  GoalPeriod new_goal_period = GoalPeriod::Month;
  std::optional<std::string> selected_board;
  std::optional<std::string> card_form_column;
  BlockKind new_block_kind = BlockKind::Study;
  int32_t wrapup_mood = 4;
  // The week the wrap-up's form (its three inputs and `wrapup_mood`) holds, and that week's
  // review as the store held it when the form was filled (moved by the form's own saves once
  // the store took them).
  std::string wrapup_form_week;
  DraftBase<WrapUp> wrapup_form_base;

  // Sync
  SyncStatus sync_status = SyncStatus::signed_out();
  std::optional<std::string> last_sync_time;
  // A run is in flight (kept apart from the status, which a sign-out may change meanwhile).
  bool sync_in_flight = false;
  // A full sync was asked for while a run was in flight; it starts when that run ends.
  bool full_sync_waiting = false;

  // Assistant
  std::vector<ChatEntry> chat;
  std::optional<std::string> conversation_id;
  bool assistant_busy = false;
  std::set<std::string> applied_actions;
  std::optional<AssistantStatusResponse> assistant_status;
  AssistantMode assistant_mode = AssistantMode::Auto;
  // Bumped by "New Chat": the answer to a request of an earlier conversation is dropped.
  uint64_t conversation_generation = 0;

  // The 25 text inputs, in creation order (see kTextInputs for their table)
  Entity<TextInput> quick_capture_input;     // 1
  Entity<TextInput> item_title_input;        // 2
  Entity<TextInput> item_notes_input;        // 3
  Entity<TextInput> subtask_input;           // 4
  Entity<TextInput> item_time_input;         // 5
  Entity<TextInput> item_date_input;         // 6
  Entity<TextInput> block_title_input;       // 7
  Entity<TextInput> block_start_input;       // 8
  Entity<TextInput> block_end_input;         // 9
  Entity<TextInput> goal_title_input;        // 10
  Entity<TextInput> goal_description_input;  // 11
  Entity<TextInput> goal_step_input;         // 12
  Entity<TextInput> board_name_input;        // 13
  Entity<TextInput> column_name_input;       // 14
  Entity<TextInput> card_title_input;        // 15
  Entity<TextInput> wins_input;              // 16
  Entity<TextInput> blockers_input;          // 17
  Entity<TextInput> next_focus_input;        // 18
  Entity<TextInput> assistant_input;         // 19
  Entity<TextInput> display_name_input;      // 20
  Entity<TextInput> email_input;             // 21
  Entity<TextInput> password_input;          // 22
  Entity<TextInput> signup_name_input;       // 23
  Entity<TextInput> phone_input;             // 24
  Entity<TextInput> otp_input;               // 25

  // The 25 inputs in creation order (kTextInputs' order).
  std::vector<Entity<TextInput>> text_inputs() const;

  // Derived data: worked out from the state above when a view first asks for it and kept until
  // what it was worked out from changes. The kept texts are dropped with every change of the
  // plan lists; the week's figures are replaced when next asked for (the new ones take over
  // their long titles).
  mutable std::shared_ptr<const WeekFigures> kept_week_figures;  // see week_figures.hpp
  mutable std::shared_ptr<KeptPlanTexts> kept_plan_texts;        // see plan_texts.hpp
  mutable std::shared_ptr<const std::string> kept_notice;        // see shared_notice_text()
};

using AppContext = Context<VeltoApp>;

// One of the window's text inputs: where the state keeps it, its placeholder in both languages
// and whether it masks what is typed.
struct TextInputSlot {
  Entity<TextInput> VeltoApp::*input;
  TextPair placeholder;
  bool masked = false;
};

// The 25 inputs in the order they are made, with their placeholders (Persian with its
// zero-width non-joiners): building the state, `text_inputs` and a change of language all
// follow this one table.
extern const std::array<TextInputSlot, 25> kTextInputs;

// The account used whenever no session is stored.
VeltoUser local_guest_user();

// Signed in: a session is stored and its user is not the local guest.
bool is_signed_in(const VeltoApp& app);
// The account the plan belongs to: the signed-in user's (also after the service ended the
// session), or, signed out, the account the store keeps the plan for. A change of a plan that
// belongs to an account is queued for it, and a record it makes is owned by it, so a sign-in
// into that account sends the change; none for a plan no account took over.
std::optional<std::string> plan_owner(const VeltoApp& app);
// Signed in with a session the service still takes: the device syncs, and shows the account
// rather than the sign-in forms.
bool acts_signed_in(const VeltoApp& app);

// The name shown for the account: the trimmed display name, else "Guest User" for the local
// guest, else "Velto User" (Persian texts when `persian`).
std::string user_display_name(const VeltoApp& app, bool persian);
// The name used in greetings: a signed-in account's trimmed display name, else the trimmed
// guestDisplayName of the preferences, else none.
std::optional<std::string> greeting_name(const VeltoApp& app);

// Whether a message reports what went well (or what is under way) or a failure.
enum class MessageTone : uint8_t { Plain, Failure };

// The sign-in and profile messages with their tone.
void show_auth_message(VeltoApp& app, std::string text, MessageTone tone);
// A profile failure also takes away a banner that still tells of an earlier profile success.
void show_profile_message(VeltoApp& app, std::string text, MessageTone tone);

// Shows a notice in the banner in place of the one before; a failure joins a notice that names
// drafts files the person has not dismissed yet (on a line after it) instead of replacing it.
void show_notice(VeltoApp& app, std::string text, NoticeKind kind);
// Whether the banner names drafts files the person has not dismissed yet.
bool notice_names_drafts_files(const VeltoApp& app);
// For a change its form saves again (onboarding's end, a Daily Hours save): a refusal's plain
// could-not-save notice, just shown, becomes `kind`'s (`stored` false); once the change is stored
// (`stored` true), `kind`'s notice goes. A notice of any other kind is left as it is.
void own_refusal_notice(VeltoApp& app, NoticeKind kind, bool stored);
// Whether the banner's notice is drawn as a failure.
bool notice_reports_failure(const VeltoApp& app);
// The banner's notice as a shared buffer for text_shared() (null without a notice): a long one
// (a notice quoting a long typed line) is copied once and kept while it stays the notice, so a
// frame that shows it copies none of it.
std::shared_ptr<const std::string> shared_notice_text(const VeltoApp& app);

// Counts a change of the plan lists, so that what was worked out from them is worked out again
// (loads and reloads call it).
void note_plan_change(VeltoApp& app);

// To be called after editing the plan lists in place, outside a load or reload: counts the
// change as a reload would, and unlinks the lists from the store's last load, so that the next
// reload reads the plan afresh.
void plan_lists_edited(VeltoApp& app);

// The interface speaks Persian (any locale but English).
bool is_persian(const VeltoApp& app);

// A close of the window waits (see window_close.hpp).
inline bool is_closing(const VeltoApp& app) { return app.close != WindowClose::Open; }

// A text field's whole text; replacing it; emptying it.
std::string input_text(const Entity<TextInput>& input);
void set_input(const Entity<TextInput>& input, std::string text);
void clear_input(const Entity<TextInput>& input);

// ---- Building ----

// Builds the window's state (see app_build.cpp for the steps). The only failure is the first
// snapshot load, whose error is given unchanged; the program must then end.
Result<Entity<VeltoApp>> velto_app_new(App& app, AppServices services);

// Pushes the preferences into the 25 text inputs: the palette's colours and the placeholder of
// the current language, so that every empty field follows a language switch at once.
void apply_preferences_to_ui(VeltoApp& app, AppContext& cx);

// Today's local date by the App's clock; when the date has moved since `app.today`, each
// anchor still showing the old date follows it. Called at the start of every operation and
// every frame. True when the date moved.
bool follow_today(VeltoApp& app, const Clock& clock);

// The local date "YYYY-MM-DD" and the local time "HH:MM" by `clock`.
std::string local_date_text(const Clock& clock);
std::string local_time_hhmm(const Clock& clock);

}  // namespace velto::ui
