// Building the window's state: the plan, the session, the start variables, the first-run
// content, the 25 text inputs and their subscriptions, the cached photo and the selections.

#include <algorithm>
#include <chrono>
#include <system_error>

#include "calendar/digits.hpp"
#include "calendar/schedule_presets.hpp"
#include "calendar/text_scan.hpp"
#include "storage/entity_savers.hpp"
#include "storage/prefs_store.hpp"
#include "storage/session_file.hpp"
#include "storage/snapshot.hpp"
#include "storage/starter_content.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/assistant_conversation.hpp"
#include "ui/app/drafts_at_exit.hpp"
#include "ui/app/file_tasks.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/profile_tasks.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

namespace {

// The quick-capture line redraws the window on every change, for the live preview of what
// Enter would add; Enter adds it.
void on_quick_capture_event(VeltoApp& app, const Entity<TextInput>&, const TextInputEvent& event,
                            AppContext& cx) {
  if (event.kind == TextInputEvent::Changed) cx.notify();
  if (event.kind == TextInputEvent::Submit) quick_capture_submit(app, cx);
}

// Enter in the editor's step input adds the step to the open editor.
void on_subtask_enter(VeltoApp& app, const Entity<TextInput>&, const TextInputEvent& event, AppContext& cx) {
  if (event.kind == TextInputEvent::Submit) add_editor_subtask(app, cx);
}

// Enter in the goal-step input adds a step to the goal whose step form is open; without an
// open form it does nothing.
void on_goal_step_event(VeltoApp& app, const Entity<TextInput>&, const TextInputEvent& event,
                        AppContext& cx) {
  if (event.kind != TextInputEvent::Submit || !app.goal_step_form) return;
  const std::string goal_id = *app.goal_step_form;
  add_goal_step(app, cx, goal_id);
}

// Enter in the card-title input adds a card to the open card form's column of the selected
// board; both must be set.
void on_card_title_event(VeltoApp& app, const Entity<TextInput>&, const TextInputEvent& event,
                         AppContext& cx) {
  if (event.kind != TextInputEvent::Submit || !app.selected_board || !app.card_form_column) return;
  const std::string board_id = *app.selected_board;
  const std::string column_id = *app.card_form_column;
  add_board_card(app, cx, board_id, column_id);
}

// Enter in the profile card's name field saves the name.
void on_display_name_event(VeltoApp& app, const Entity<TextInput>&, const TextInputEvent& event,
                           AppContext& cx) {
  if (event.kind == TextInputEvent::Submit) save_display_name(app, cx);
}

// Enter in the assistant prompt sends it; typing alone changes nothing here.
void on_assistant_enter(VeltoApp& app, const Entity<TextInput>&, const TextInputEvent& event,
                        AppContext& cx) {
  if (event.kind == TextInputEvent::Submit) submit_assistant_input(app, cx);
}

// A paste any field refused for its length is reported in the notice banner, until that field's
// text changes (a later paste or an edit went in, or a submit emptied it) or its form is
// submitted with Enter; a notice shown since is left alone.
void on_paste_watch(VeltoApp& app, const Entity<TextInput>& field, const TextInputEvent& event,
                    AppContext& cx) {
  if (event.kind == TextInputEvent::TooLong) {
    show_notice(app,
                paste_too_long_notice(kTextInputMaxPastedChars, event.chars, is_persian(app),
                                      uses_latin_digits(app.prefs.locale, app.prefs.numeral_system)),
                NoticeKind::PasteRefused);
    app.notice_field = field.id();
    cx.notify();
    return;
  }
  if (app.notice && app.notice_kind == NoticeKind::PasteRefused && app.notice_field == field.id()) {
    app.notice.reset();
    cx.notify();
  }
}

Subscription subscribe_text_input(AppContext& cx, const Entity<TextInput>& input,
                                  void (*handler)(VeltoApp&, const Entity<TextInput>&, const TextInputEvent&,
                                                  AppContext&)) {
  return cx.subscribe<TextInputEvent>(input, handler);
}

// Time until the next local midnight, at most an hour (a day with a clock change is not 24
// hours long; the check after each wake-up finds the real date change).
std::chrono::milliseconds until_next_check(const Clock& clock) {
  const int64_t now = clock.now_unix_ms();
  const CivilTime t = local_time_at(now);
  const int64_t into_day_ms = (int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + int64_t{t.second}) * 1000 +
                              ((now % 1000) + 1000) % 1000;
  const int64_t to_midnight = 86'400'000 - into_day_ms;
  return std::chrono::milliseconds(std::clamp<int64_t>(to_midnight, 1, 3'600'000));
}

// Past midnight the window shows the new day even when nothing else happens.
void schedule_day_change_redraw(AppContext& cx) {
  cx.after(until_next_check(cx.app().clock()), [](VeltoApp& app, AppContext& later) {
    if (follow_today(app, later.app().clock())) later.notify();
    schedule_day_change_redraw(later);
  });
}

}  // namespace

Result<Entity<VeltoApp>> velto_app_new(App& ui_app, AppServices services) {
  const LocalStore& store = services.store;

  // The plan; a store that cannot be read ends start-up (which names the step).
  auto first = services.first_snapshot ? services.first_snapshot() : load_snapshot(store);
  if (!first) return std::unexpected(std::move(first.error()));
  LocalSnapshot snapshot = std::move(*first);

  // The stored session; one that cannot be read counts as none. A stored session means the
  // person got past onboarding.
  std::optional<StoredCredentials> session;
  if (services.protection) {
    if (auto stored = load_credentials(services.data_dir, *services.protection)) session = std::move(*stored);
  }
  if (session && !snapshot.prefs.onboarding_completed) {
    snapshot.prefs.onboarding_completed = true;
    (void)save_prefs(store, snapshot.prefs);
  }

  const StartSettings start = read_start_settings(services.start);

  // First-run content: the starter plan once onboarding is behind (or skipped by the start
  // stage), else the preset daily blocks of the use case, stored without an outbox operation.
  if (!session && (snapshot.prefs.onboarding_completed || start.stage_value_was_main)) {
    (void)seed_demo_data(store);
    // The second load reads only what seeding wrote (nothing once a store was seeded), and a
    // failed one leaves the first snapshot as it was.
    (void)reload_snapshot(store, snapshot);
  } else if (snapshot.daily_blocks.empty()) {
    auto blocks = preset_time_blocks(snapshot.prefs.use_case.value_or(UseCase::Both),
                                     snapshot.prefs.locale == Locale::En);
    (void)replace_daily_blocks(store, blocks, false);
    snapshot.daily_blocks = std::move(blocks);
    snapshot.link = {};  // edited here, so the first reload reads the plan afresh
  }

  Entity<VeltoApp> entity = ui_app.new_entity_with<VeltoApp>([&](AppContext& cx) {
    // The state's own handle of the store, closed with it.
    VeltoApp app(store.with_own_gate());
    app.api = services.api;
    app.runtime = services.api.http_client;
    app.data_dir = services.data_dir;
    app.protection = services.protection;
    app.prompts = services.prompts;
    app.device_id = snapshot.device_id;
    app.prefs = snapshot.prefs;

    app.user = session ? session->user : local_guest_user();
    app.sync_status = session ? SyncStatus::ready() : SyncStatus::signed_out();
    app.credentials = session;

    app.stage = start.stage;
    app.view = start.view;
    app.onboarding_step = start.onboarding_step;

    app.today = local_date_text(cx.app().clock());
    app.week_anchor = app.today;
    app.month_anchor = app.today;
    app.month_selected = app.today;
    app.wrapup_anchor = app.today;

    // The 25 inputs, with the placeholders of the language in force now.
    const bool persian = app.prefs.locale != Locale::En;
    for (const TextInputSlot& slot : kTextInputs) {
      app.*slot.input = text_input_new(cx.app(), std::string(slot.placeholder.pick(persian)), slot.masked);
    }
    std::optional<std::string> shown_name;
    if (app.user.display_name && !trim_white_space(*app.user.display_name).empty()) {
      shown_name = std::string(trim_white_space(*app.user.display_name));
    } else if (app.prefs.guest_display_name && !trim_white_space(*app.prefs.guest_display_name).empty()) {
      shown_name = std::string(trim_white_space(*app.prefs.guest_display_name));
    }
    if (shown_name) {
      app.display_name_input.update(
          [&](TextInput& input, TextInputContext& icx) { text_input_set_text(input, icx, *shown_name); });
    }

    for (const TextInputSlot& slot : kTextInputs) {
      app.paste_watches.push_back(subscribe_text_input(cx, app.*slot.input, on_paste_watch));
    }
    app.subscriptions.push_back(subscribe_text_input(cx, app.quick_capture_input, on_quick_capture_event));
    app.subscriptions.push_back(subscribe_text_input(cx, app.subtask_input, on_subtask_enter));
    app.subscriptions.push_back(subscribe_text_input(cx, app.assistant_input, on_assistant_enter));
    app.subscriptions.push_back(subscribe_text_input(cx, app.goal_step_input, on_goal_step_event));
    app.subscriptions.push_back(subscribe_text_input(cx, app.card_title_input, on_card_title_event));
    app.subscriptions.push_back(subscribe_text_input(cx, app.display_name_input, on_display_name_event));

    // The photo: an account without a photo address has none, whatever is cached.
    if (!(session && !app.user.avatar_url)) load_cached_photo_task(app, cx);

    replace_plan(app, std::move(snapshot));
    if (!app.goals.empty()) app.goal_step_form = app.goals.front().id;
    app.selected_board = first_active_board(app.boards);

    apply_preferences_to_ui(app, cx);
    load_wrapup_draft(app, cx);
    // Typed changes an earlier end by the system could not store: the notice says where they went.
    tell_drafts_left_at_exit(app);
    // A signed-in account catches up with the service at once.
    load_user_profile(app, cx);
    if (is_signed_in(app)) start_sync(app, cx, false);
    refresh_assistant_status(app, cx);
    schedule_day_change_redraw(cx);
    if (app.stage == AppStage::Splash) splash_ticker_task(app, cx, start.stage_value_was_splash);
    return app;
  });
  return entity;
}

void apply_preferences_to_ui(VeltoApp& app, AppContext&) {
  const Palette palette = build_palette(app.prefs);
  const bool persian = app.prefs.locale != Locale::En;
  // Each input takes the colours of the palette and the placeholder of the language in force (a
  // field whose placeholder is already right is left alone, so a change of theme redraws no input
  // for its placeholder).
  for (const TextInputSlot& slot : kTextInputs) {
    const std::string_view placeholder = slot.placeholder.pick(persian);
    (app.*slot.input).update([&](TextInput& t, TextInputContext& icx) {
      text_input_set_colors(t, palette.surface, palette.border_strong, palette.accent, palette.text,
                            palette.text_muted, palette.accent.with_alpha(0.25f), palette.accent);
      if (t.placeholder != placeholder) text_input_set_placeholder(t, icx, std::string(placeholder));
    });
  }
}

}  // namespace velto::ui
