#include "ui/app/daily_hours.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "calendar/schedule_presets.hpp"
#include "calendar/text_scan.hpp"
#include "calendar/time_blocks.hpp"
#include "core/uuid.hpp"
#include "storage/entity_savers.hpp"
#include "storage/prefs_store.hpp"
#include "storage/snapshot.hpp"
#include "storage/starter_content.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/sync_control.hpp"

namespace velto::ui {

namespace {

constexpr int32_t kDefaultBlockStartMinute = 16 * 60;
constexpr int32_t kDefaultEndMinute = 18 * 60;
constexpr int32_t kMinBlockMinutes = 15;
constexpr int32_t kDayMinutes = 24 * 60;

bool is_english(const VeltoApp& app) { return app.prefs.locale == Locale::En; }

// The weekdays a new block recurs on: Monday to Friday in English, Saturday to Wednesday in
// Persian (a block keeps them ascending).
std::vector<uint8_t> locale_work_days(bool english) {
  if (english) return {1, 2, 3, 4, 5};
  return {6, 7, 1, 2, 3};
}

DailyTimeBlock new_block(std::string title, BlockKind kind, std::vector<uint8_t> weekdays, int32_t start,
                         int32_t end, std::string color, std::size_t index, int64_t now) {
  DailyTimeBlock block = new_daily_block(kind, std::move(title), std::move(weekdays), start, end,
                                         static_cast<int64_t>(index), now);
  block.color_token = std::move(color);
  return block;
}

// Shows a list of blocks as the window lists them (sort order, then start), whatever order it
// came in: a block added in the dialog comes last there.
void show_blocks(VeltoApp& app, std::vector<DailyTimeBlock> blocks) {
  sort_as_shown(blocks);
  replace_shown(app.daily_blocks, std::move(blocks));
}

// Onboarding stores the whole list at once, with the preferences when they changed with it;
// the changes of a plan that belongs to an account are queued and sent. The list shows at once.
void store_onboarding_blocks(VeltoApp& app, AppContext& cx, std::vector<DailyTimeBlock> blocks,
                             std::optional<AppPreferences> prefs = std::nullopt,
                             std::optional<Draft> typed = std::nullopt, bool from_fields = true,
                             std::function<void(VeltoApp&, AppContext&, bool)> answered = {}) {
  const bool queued = plan_owner(app).has_value();
  auto write = [blocks, prefs, queued](const LocalStore& store) -> Status {
    if (prefs) {
      if (auto saved = save_prefs(store, *prefs); !saved) return saved;
    }
    return replace_daily_blocks(store, blocks, queued);
  };
  auto show = [blocks](VeltoApp& a) { show_blocks(a, blocks); };
  auto take_back = [before = app.daily_blocks](VeltoApp& a) { a.daily_blocks = before; };
  if (prefs) ++app.prefs_saves;
  save_plan_change(app, cx,
                   {.write = write,
                    .show = show,
                    .take_back = take_back,
                    .typed = std::move(typed),
                    .from_fields = from_fields,
                    .queued = queued,
                    .answered = std::move(answered)});
}

const DailyTimeBlock* find_block(const std::vector<DailyTimeBlock>& blocks, std::string_view id) {
  const auto at =
      std::find_if(blocks.begin(), blocks.end(), [&](const DailyTimeBlock& b) { return b.id == id; });
  return at == blocks.end() ? nullptr : &*at;
}

// Block `id` as `blocks` holds it (none: not there).
std::optional<DailyTimeBlock> block_in(const std::vector<DailyTimeBlock>& blocks, std::string_view id) {
  const DailyTimeBlock* found = find_block(blocks, id);
  return found ? std::optional(*found) : std::nullopt;
}

bool names_block(const DailyBlockChange& change, std::string_view id) {
  return find_block(change.saved, id) != nullptr ||
         std::find(change.removed.begin(), change.removed.end(), id) != change.removed.end();
}

// Makes block `id` of `blocks` what `block` says (none: not there), in its place or last.
void set_block(std::vector<DailyTimeBlock>& blocks, std::string_view id,
               const std::optional<DailyTimeBlock>& block) {
  const auto at =
      std::find_if(blocks.begin(), blocks.end(), [&](const DailyTimeBlock& b) { return b.id == id; });
  if (!block) {
    if (at != blocks.end()) blocks.erase(at);
  } else if (at != blocks.end()) {
    *at = *block;
  } else {
    blocks.push_back(*block);
  }
}

// Makes block `id` of `change` what `block` says (none: removed).
void set_change(DailyBlockChange& change, std::string_view id, const std::optional<DailyTimeBlock>& block) {
  std::erase(change.removed, id);
  set_block(change.saved, id, block);
  if (!block) change.removed.emplace_back(id);
}

bool same_block(const std::optional<DailyTimeBlock>& a, const std::optional<DailyTimeBlock>& b) {
  if (!a || !b) return !a && !b;
  return same_block_settings(*a, *b);
}

// Gives a refused save's change (`change`, made against `before`) to an open dialog. A block the
// dialog lists as it listed it (as it opened, or as an earlier refused change left it) takes the
// refused change; one the person changed in the dialog keeps what the person did. `opened` takes
// each block the change touched as it stood before that change (before the first refused change
// the dialog holds of it), so the dialog's save stores it: a block it added is added unless the
// person removed it, a block it removed is deleted unless the person brought it back.
void hand_refused_change(DailyHoursDraft& dialog, const DailyBlockChange& change,
                         const std::vector<DailyTimeBlock>& before) {
  std::vector<std::string> ids = change.removed;
  for (const DailyTimeBlock& b : change.saved) ids.push_back(b.id);
  for (const std::string& id : ids) {
    const bool held = names_block(dialog.refused, id);
    const std::optional<DailyTimeBlock> listed =
        held ? block_in(dialog.refused.saved, id) : block_in(dialog.opened, id);
    const std::optional<DailyTimeBlock> wanted = block_in(change.saved, id);  // none: removed
    if (same_block(listed, block_in(dialog.blocks, id))) set_block(dialog.blocks, id, wanted);
    if (!held) set_block(dialog.opened, id, block_in(before, id));
    set_change(dialog.refused, id, wanted);
  }
}

// A fresh dialog over the blocks as the window lists them.
DailyHoursDraft dialog_over_shown_blocks(const VeltoApp& app) {
  const bool english = is_english(app);
  DailyHoursDraft draft;
  draft.blocks = app.daily_blocks;
  draft.opened = app.daily_blocks;
  draft.weekdays = locale_work_days(english);
  draft.color = "mint";
  draft.use_case = app.prefs.use_case.value_or(UseCase::Both);
  draft.new_kind = BlockKind::Study;
  draft.preview_weekday = english ? 1 : 6;
  draft.plan = app.plan;
  return draft;
}

// Stores what the person did in `dialog` (see save_daily_hours_modal); `from_fields` false for a
// change a close stores again.
void save_hours(VeltoApp& app, AppContext& cx, DailyHoursDraft dialog, bool from_fields) {
  dialog.message.reset();
  const bool queued = plan_owner(app).has_value();
  AppPreferences prefs = app.prefs;
  prefs.use_case = dialog.use_case;
  // What the person did in the dialog: the blocks they removed, added or changed since it opened.
  // Every other block stays as the store holds it at the save, with what a pull brought while
  // the dialog was open (a block removed or added on another computer).
  Draft typed = hours_draft_of(app, dialog);
  const DailyBlockChange change = typed.hours->change;
  // The use case and the blocks are one change: both are stored or neither.
  auto write = [prefs, change, queued](const LocalStore& store) -> Status {
    if (auto saved = save_prefs(store, prefs); !saved) return saved;
    return save_daily_block_change(store, change, queued);
  };
  auto show = [change, use_case = dialog.use_case](VeltoApp& a) {
    for (const std::string& id : change.removed) erase_shown(a.daily_blocks, id);
    for (const DailyTimeBlock& b : change.saved) put_shown(a.daily_blocks, b);
    a.prefs.use_case = use_case;
  };
  auto take_back = [blocks = app.daily_blocks, use_case = app.prefs.use_case](VeltoApp& a) {
    a.daily_blocks = blocks;
    a.prefs.use_case = use_case;
  };
  // Stored, the use case and the blocks go to the account's profile; the blocks were marked owed
  // to it with the save, and stay owed until the service took them (this update, or the next
  // sync run's). A refused change is the person's draft (drafts.hpp): back in a dialog, set
  // aside, stored by a close, never into another plan. A plain could-not-save notice (of a change
  // a later save carries) goes once a save is stored.
  auto answered = [use_case = dialog.use_case](VeltoApp& a, AppContext& acx, bool stored) {
    own_refusal_notice(a, NoticeKind::DailyHoursNotSaved, stored);
    if (stored) push_daily_hours_settings(a, acx, use_case);
  };
  ++app.prefs_saves;
  save_plan_change(app, cx,
                   {.write = write,
                    .show = show,
                    .take_back = take_back,
                    .typed = std::move(typed),
                    .from_fields = from_fields,
                    .queued = queued,
                    .answered = answered});
}

}  // namespace

void open_daily_hours_modal(VeltoApp& app, AppContext& cx) {
  set_input(app.block_title_input, "");
  set_input(app.block_start_input, "16:00");
  set_input(app.block_end_input, "18:00");
  if (app.daily_hours) close_daily_hours_modal(app, cx);
  // A change of the person's that was not saved comes back in it.
  if (!form_offered(app, cx, TypedForm::DailyHours, {})) app.daily_hours = dialog_over_shown_blocks(app);
  cx.notify();
}

void close_daily_hours_modal(VeltoApp& app, AppContext& cx) {
  if (!app.daily_hours) return;
  form_closed(app, cx, TypedForm::DailyHours, {});
  app.daily_hours.reset();
  cx.notify();
}

void save_daily_hours_modal(VeltoApp& app, AppContext& cx) {
  if (!app.daily_hours) return;
  DailyHoursDraft dialog = std::move(*app.daily_hours);
  app.daily_hours.reset();
  save_hours(app, cx, std::move(dialog), true);
}

Draft hours_draft_of(const VeltoApp& app, const DailyHoursDraft& dialog) {
  HoursDraft hours{.change = daily_block_change(dialog.opened, dialog.blocks),
                   .before = {},
                   .use_case = dialog.use_case,
                   .choices = dialog};
  for (const DailyTimeBlock& b : dialog.opened) {
    if (names_block(hours.change, b.id)) hours.before.push_back(b);
  }
  hours.choices.blocks.clear();
  hours.choices.opened.clear();
  hours.choices.refused = {};
  hours.choices.message.reset();
  return Draft{.form = TypedForm::DailyHours, .hours = std::move(hours), .plan = app.plan};
}

void show_hours_draft(VeltoApp& app, const HoursDraft& draft) {
  if (!app.daily_hours) {
    DailyHoursDraft reopened = draft.choices;
    reopened.blocks = app.daily_blocks;
    reopened.opened = app.daily_blocks;
    reopened.refused = {};
    reopened.plan = app.plan;
    reopened.use_case = draft.use_case.value_or(app.prefs.use_case.value_or(UseCase::Both));
    app.daily_hours = std::move(reopened);
  }
  hand_refused_change(*app.daily_hours, draft.change, draft.before);
  app.daily_hours->message = std::string(kCouldNotSaveNotice.pick(is_persian(app)));
}

void store_hours_draft(VeltoApp& app, AppContext& cx, const HoursDraft& draft) {
  // The dialog as it would open now with the change in it, saved at once.
  const std::optional<DailyHoursDraft> open = std::exchange(app.daily_hours, std::nullopt);
  show_hours_draft(app, draft);
  DailyHoursDraft dialog = std::move(*app.daily_hours);
  app.daily_hours = open;
  save_hours(app, cx, std::move(dialog), false);
}

bool hours_draft_stored(const VeltoApp& app, const HoursDraft& draft) {
  for (const DailyTimeBlock& b : draft.change.saved) {
    const std::optional<DailyTimeBlock> held = stored_record<DailyTimeBlock>(app, app.stored, b.id);
    if (!held || !same_block_settings(*held, b)) return false;
  }
  for (const std::string& id : draft.change.removed) {
    if (stored_record<DailyTimeBlock>(app, app.stored, id)) return false;
  }
  return !draft.use_case || *draft.use_case == app.prefs.use_case.value_or(UseCase::Both);
}

void give_up_hours_to(HoursDraft& draft, const HoursDraft& later) {
  const auto carried = [&](std::string_view id) { return names_block(later.change, id); };
  std::erase_if(draft.change.saved, [&](const DailyTimeBlock& b) { return carried(b.id); });
  std::erase_if(draft.change.removed, carried);
  std::erase_if(draft.before, [&](const DailyTimeBlock& b) { return carried(b.id); });
  if (later.use_case) draft.use_case.reset();
}

void add_daily_hours_block(VeltoApp& app, AppContext& cx) {
  const std::string typed = input_text(app.block_title_input);
  const std::string_view title = trim_white_space(typed);
  const int32_t start = parse_hhmm(input_text(app.block_start_input), kDefaultBlockStartMinute);
  const int32_t end = parse_hhmm(input_text(app.block_end_input), kDefaultEndMinute);
  if (start >= end || !app.daily_hours || app.daily_hours->weekdays.empty()) {
    cx.notify();
    return;
  }
  DailyHoursDraft& draft = *app.daily_hours;
  std::string block_title = title.empty()
                                ? std::string(default_block_title(draft.new_kind).pick(!is_english(app)))
                                : std::string(title);
  draft.blocks.push_back(new_block(std::move(block_title), draft.new_kind, draft.weekdays, start, end,
                                   draft.color, draft.blocks.size(), cx.app().clock().now_unix_ms()));
  clear_input(app.block_title_input);
  cx.notify();
}

void add_daily_block(VeltoApp& app, AppContext& cx) {
  add_daily_block_line(app, cx, read_form(app, TypedForm::DailyBlock, {}), true);
}

std::optional<std::pair<int32_t, int32_t>> block_line_times(const VeltoApp& app, const Draft& line) {
  // The line holds the block's times and kind as they were when it was typed.
  const auto field = [&](std::size_t index, const Entity<TextInput>& input) {
    return index < line.texts.size() ? line.texts[index].second : input_text(input);
  };
  const int32_t start = parse_hhmm(field(1, app.block_start_input), kDefaultBlockStartMinute);
  const int32_t end = std::min(
      std::max(parse_hhmm(field(2, app.block_end_input), kDefaultEndMinute), start + kMinBlockMinutes),
      kDayMinutes);
  // A start of 24:00 leaves no room before the end of the day.
  if (start >= end) return std::nullopt;
  return std::pair{start, end};
}

void add_daily_block_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields) {
  const std::string typed = line.texts.empty() ? std::string() : line.texts[0].second;
  const std::string_view title = trim_white_space(typed);
  if (title.empty()) {
    if (from_fields) offer_lines(app, cx, TypedForm::DailyBlock);
    cx.notify();
    return;
  }
  const std::optional<std::pair<int32_t, int32_t>> times = block_line_times(app, line);
  if (!times) {
    cx.notify();
    return;
  }
  const auto [start, end] = *times;
  const BlockKind kind = line.block_kind;
  std::vector<DailyTimeBlock> blocks = app.daily_blocks;
  blocks.push_back(new_block(std::string(title), kind, locale_work_days(is_english(app)), start, end,
                             std::string(block_kind_color_token(kind)), blocks.size(),
                             cx.app().clock().now_unix_ms()));
  // The title field is the form's line: emptied by the add, given back on a refusal with the
  // block's times and kind.
  store_onboarding_blocks(app, cx, std::move(blocks), std::nullopt, std::move(line), from_fields);
  cx.notify();
}

void remove_daily_block(VeltoApp& app, AppContext& cx, std::string_view block_id) {
  std::vector<DailyTimeBlock> blocks = app.daily_blocks;
  std::erase_if(blocks, [&](const DailyTimeBlock& b) { return b.id == block_id; });
  store_onboarding_blocks(app, cx, std::move(blocks));
  cx.notify();
}

void apply_use_case_preset(VeltoApp& app, AppContext& cx, UseCase use_case) {
  app.prefs.use_case = use_case;
  // The use case and its blocks are one write, in its place among the other preference saves.
  store_onboarding_blocks(app, cx, preset_time_blocks(use_case, is_english(app)), app.prefs);
  apply_preferences_to_ui(app, cx);
  cx.notify();
}

void localize_preset_blocks(VeltoApp& app, AppContext& cx) {
  std::vector<DailyTimeBlock> blocks = app.daily_blocks;
  if (velto::localize_preset_blocks(blocks, is_english(app)) == 0) return;
  store_onboarding_blocks(app, cx, std::move(blocks));
  cx.notify();
}

std::vector<DailyTimeBlock> blocks_at_onboarding_end(const VeltoApp& app) {
  std::vector<DailyTimeBlock> blocks = app.daily_blocks;
  if (app.stage == AppStage::Onboarding) (void)velto::localize_preset_blocks(blocks, is_english(app));
  return blocks;
}

void finish_onboarding(VeltoApp& app, AppContext& cx) {
  std::vector<DailyTimeBlock> blocks = app.daily_blocks;
  (void)velto::localize_preset_blocks(blocks, is_english(app));
  const bool queued = plan_owner(app).has_value();
  // A refusal goes back to where the finish was pressed: onboarding's last step, with the mark
  // as the store holds it, to be pressed again.
  auto take_back = [before = app.daily_blocks, completed = app.prefs.onboarding_completed](VeltoApp& a) {
    a.daily_blocks = before;
    a.prefs.onboarding_completed = completed;
    a.stage = AppStage::Onboarding;
    a.onboarding_step = kOnboardingLastStep;
  };
  app.prefs.onboarding_completed = true;
  app.stage = AppStage::Main;
  // Seeding writes the use case's preset blocks; the blocks chosen in onboarding replace them.
  // The blocks of a plan that belongs to an account are the account's: the seed leaves them,
  // and one queued write tells the account what the end changed of what was stored before it.
  // The starter plan shows once the store answered.
  auto write = [prefs = app.prefs, blocks, queued](const LocalStore& store) -> Status {
    if (auto saved = save_prefs(store, prefs); !saved) return saved;
    if (queued) {
      if (auto seeded = seed_demo_data(store, StarterBlocks::Leave); !seeded) return seeded;
      return replace_daily_blocks(store, blocks, true);
    }
    if (auto saved = replace_daily_blocks(store, blocks, false); !saved) return saved;
    if (auto seeded = seed_demo_data(store); !seeded) return seeded;
    return replace_daily_blocks(store, blocks, false);
  };
  auto show = [blocks](VeltoApp& a) { show_blocks(a, blocks); };
  // The plain could-not-save notice a refusal shows is about this end (one that tells of kept
  // drafts stays theirs), and goes once an end is stored.
  auto answered = [](VeltoApp& a, AppContext&, bool stored) {
    own_refusal_notice(a, NoticeKind::OnboardingNotEnded, stored);
  };
  ++app.prefs_saves;
  save_plan_change(
      app, cx,
      {.write = write, .show = show, .take_back = take_back, .queued = queued, .answered = answered});
}

}  // namespace velto::ui
