/*
 * Implements the helpers of the window's root state: turning the start variables into
 * `StartSettings`, ending the state, and answering the session questions from `credentials`, the
 * guest id, `plan_account` and `session_ended`. Sign-in, profile and banner messages are set here.
 * The banner's `NoticeKind` decides whether it is drawn as a failure, and whether a failure goes
 * after the drafts-files sentence instead of replacing it. It also reads and replaces text-input
 * contents, picks shown names, and gives the local date and time by the App's clock.
 * `follow_today` moves the date anchors when the day changes, and `plan_lists_edited` unlinks the
 * lists and counts a change.
 */
#include "ui/app/app_state.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "calendar/dates.hpp"
#include "calendar/text_scan.hpp"
#include "core/case_map.hpp"
#include "core/utf8.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/plan_texts.hpp"
#include "ui/app/store_lane.hpp"
#include "ui/app/week_figures.hpp"

namespace velto::ui {

namespace {

// A start variable's value, or none when it is unset or not UTF-8.
std::optional<std::string_view> readable(const std::optional<std::string>& value) {
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  return std::string_view(*value);
}

// Compares the already lower-cased name exactly against the table, so "ai", "assistant" and
// "quoli" all open the assistant; any other text, surrounding spaces included, falls back to the
// week view.
MainView view_named(std::string_view lowered) {
  struct Entry {
    std::string_view name;
    MainView view;
  };
  static constexpr Entry kViews[] = {
      {"month", MainView::Month},     {"ai", MainView::Assistant},      {"assistant", MainView::Assistant},
      {"quoli", MainView::Assistant}, {"goals", MainView::Goals},       {"boards", MainView::Boards},
      {"wrapup", MainView::WrapUp},   {"settings", MainView::Settings},
  };
  for (const auto& e : kViews) {
    if (e.name == lowered) return e.view;
  }
  return MainView::Week;
}

// An optional "+" and ASCII digits of an unsigned 64-bit number, capped at the last step; else 0.
uint8_t onboarding_step_of(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
  }
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;  // overflow
  // Worked cases: "+2" gives 2, "+7" gives 7 capped to 3, "3x" fails the digit loop and gives 0,
  // and twenty nines overflow `from_chars` and give 0.
  return static_cast<uint8_t>(std::min<uint64_t>(value, kOnboardingLastStep));
}

std::optional<std::string> trimmed_non_empty(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view t = trim_white_space(*text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

}  // namespace

// A stage value other than "main" or "onboarding" leaves the splash default.
// `stage_value_was_splash` is set on its own and only for the exact text "splash", so "Main" or
// "SPLASH" match nothing.
StartSettings read_start_settings(const StartVariables& variables) {
  StartSettings settings;
  if (const auto stage = readable(variables.stage)) {
    if (*stage == "main") {
      settings.stage = AppStage::Main;
      settings.stage_value_was_main = true;
    } else if (*stage == "onboarding") {
      settings.stage = AppStage::Onboarding;
    }
    settings.stage_value_was_splash = *stage == "splash";
  }
  if (const auto view = readable(variables.view)) settings.view = view_named(utf8_lower(*view));
  if (const auto step = readable(variables.onboarding_step))
    settings.onboarding_step = onboarding_step_of(*step);
  return settings;
}

// The lane ends before the store closes, so it runs nothing more while the handle goes. The null
// check covers a state whose lane was moved out or never set.
VeltoApp::~VeltoApp() {
  if (store_lane) store_lane->end();
  store.close();
}

std::vector<Entity<TextInput>> VeltoApp::text_inputs() const {
  std::vector<Entity<TextInput>> inputs;
  inputs.reserve(kTextInputs.size());
  // Reads each input through the table's member pointer, so the result keeps `kTextInputs`' order.
  for (const TextInputSlot& slot : kTextInputs) inputs.push_back(this->*slot.input);
  return inputs;
}

VeltoUser local_guest_user() {
  VeltoUser user;
  user.id = std::string(kGuestUserId);
  user.role = "user";
  user.locale = "fa";
  user.use_case = UseCase::Both;
  user.theme_style = ThemeStyle::Playful;
  user.onboarding_completed = true;
  user.created_at = 0;
  return user;
}

// Credentials alone are not enough: stored credentials whose user is the guest id count as signed
// out.
bool is_signed_in(const VeltoApp& app) { return app.credentials.has_value() && app.user.id != kGuestUserId; }

std::optional<std::string> plan_owner(const VeltoApp& app) {
  if (is_signed_in(app)) return app.user.id;
  // Signed out, the stored plan's account stands as owner, unless that account is the local guest.
  if (app.plan_account && *app.plan_account != kGuestUserId) return app.plan_account;
  return std::nullopt;
}

// After the service ends the session, `is_signed_in` stays true (so `plan_owner` keeps the
// account), but this turns false.
bool acts_signed_in(const VeltoApp& app) { return is_signed_in(app) && !app.session_ended; }

void show_auth_message(VeltoApp& app, std::string text, MessageTone tone) {
  app.auth_message = std::move(text);
  app.auth_message_failed = tone == MessageTone::Failure;
}

void show_profile_message(VeltoApp& app, std::string text, MessageTone tone) {
  app.profile_message = std::move(text);
  app.profile_message_failed = tone == MessageTone::Failure;
  // Only a banner of the Profile kind is removed; a banner of any other kind stays when the
  // profile card fails.
  if (tone == MessageTone::Failure && app.notice_kind == NoticeKind::Profile) app.notice.reset();
}

namespace {

bool reports_failure(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::Failure:
    case NoticeKind::SessionEnded:
    case NoticeKind::Drafts:
    case NoticeKind::DraftsAtClose:
    case NoticeKind::PasteRefused:
    case NoticeKind::OnboardingNotEnded:
    case NoticeKind::DailyHoursNotSaved:
      return true;
    case NoticeKind::Done:
    case NoticeKind::Profile:
    case NoticeKind::SignInBackup:
      return false;
  }
  // Reached only by a value outside the listed kinds, which then counts as no failure.
  return false;
}

}  // namespace

bool notice_names_drafts_files(const VeltoApp& app) {
  // The emptiness check is needed because every text starts with an empty sentence, so without it
  // every notice would count as naming drafts files.
  return !app.drafts_files_sentence.empty() && app.notice &&
         app.notice->starts_with(app.drafts_files_sentence);
}

void show_notice(VeltoApp& app, std::string text, NoticeKind kind) {
  // While a close stays for typed changes it keeps, what finished meanwhile does not hide why the
  // window stayed and the offer to close without them.
  if (kind == NoticeKind::Done && app.notice && app.notice_kind == NoticeKind::DraftsAtClose &&
      drafts_kept(app) > 0)
    return;
  // Example: with sentence S still leading the banner, a failure F becomes "S\nF". A text already
  // starting with S is not doubled, and a non-failure replaces the whole banner, sentence
  // included.
  if (notice_names_drafts_files(app) && reports_failure(kind) && !text.starts_with(app.drafts_files_sentence))
    text = app.drafts_files_sentence + "\n" + text;
  app.notice = std::move(text);
  app.notice_kind = kind;
}

// Example: a Daily Hours refusal first shows a plain Failure. A call with `stored` false relabels
// it DailyHoursNotSaved, and a later call with `stored` true clears it while it still has that
// kind.
void own_refusal_notice(VeltoApp& app, NoticeKind kind, bool stored) {
  if (!app.notice) return;
  if (stored && app.notice_kind == kind) app.notice.reset();
  if (!stored && app.notice_kind == NoticeKind::Failure) app.notice_kind = kind;
}

bool notice_reports_failure(const VeltoApp& app) { return reports_failure(app.notice_kind); }

std::shared_ptr<const std::string> shared_notice_text(const VeltoApp& app) {
  if (!app.notice) {
    // Drops the kept copy with the notice, so a long text is not held once the banner is empty.
    app.kept_notice.reset();
    return nullptr;
  }
  // A short notice is copied on every call. Only notices of at least `kKeptPlanTextBytes` are kept
  // and shared.
  if (app.notice->size() < kKeptPlanTextBytes) return std::make_shared<const std::string>(*app.notice);
  // Compared, not trusted by its length: the notice may have been set anew with another text.
  if (!app.kept_notice || *app.kept_notice != *app.notice) {
    app.kept_notice = std::make_shared<const std::string>(*app.notice);
  }
  return app.kept_notice;
}

bool is_persian(const VeltoApp& app) { return app.prefs.locale != Locale::En; }

std::string input_text(const Entity<TextInput>& input) { return text_input_text(input.read()); }

void set_input(const Entity<TextInput>& input, std::string text) {
  input.update([&](TextInput& t, TextInputContext& icx) { text_input_set_text(t, icx, std::move(text)); });
}

void clear_input(const Entity<TextInput>& input) {
  input.update([](TextInput& t, TextInputContext& icx) { text_input_clear(t, icx); });
}

std::string user_display_name(const VeltoApp& app, bool persian) {
  if (auto name = trimmed_non_empty(app.user.display_name)) return *name;
  if (app.user.id == kGuestUserId) return std::string(kGuestUserName.pick(persian));
  return std::string(kVeltoUserName.pick(persian));
}

std::optional<std::string> greeting_name(const VeltoApp& app) {
  if (is_signed_in(app)) {
    // A signed-in account without a usable name falls through to the guest name in the
    // preferences.
    if (auto name = trimmed_non_empty(app.user.display_name)) return name;
  }
  return trimmed_non_empty(app.prefs.guest_display_name);
}

std::string local_date_text(const Clock& clock) {
  const CivilTime t = local_time_at(clock.now_unix_ms());
  return format_ymd(CivilDate{static_cast<int32_t>(t.year), t.month, t.day});
}

std::string local_time_hhmm(const Clock& clock) {
  const CivilTime t = local_time_at(clock.now_unix_ms());
  char out[8];
  std::snprintf(out, sizeof out, "%02d:%02d", t.hour, t.minute);
  return out;
}

void note_plan_change(VeltoApp& app) { ++app.plan_changes; }

void plan_lists_edited(VeltoApp& app) {
  // Clearing the link makes the next reload read the plan afresh instead of patching lists that no
  // longer match the last load.
  app.plan_link = {};
  note_plan_change(app);
}

bool follow_today(VeltoApp& app, const Clock& clock) {
  std::string now = local_date_text(clock);
  if (now == app.today) return false;
  // Only anchors still on the old day follow it; an anchor the person moved to another date stays
  // where it is.
  for (std::string* anchor : {&app.week_anchor, &app.month_anchor, &app.month_selected, &app.wrapup_anchor}) {
    if (*anchor == app.today) *anchor = now;
  }
  app.today = std::move(now);
  return true;
}

}  // namespace velto::ui
