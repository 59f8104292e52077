/*
 * Renders the daily-hours dialog from the working copy in app.daily_hours and shows nothing while
 * that copy is absent. The body is the preset chips, a budget box for one previewed weekday, the
 * block list, the new-block form, an optional save error and Cancel/Save. Chip and remove presses
 * go through draft_listener, which edits the copy and repaints. Close, save and add go through app
 * operations that see the whole app. The file also defines the share maths, the weekday toggle and
 * the clock text used here.
 */
#include "ui/views/modals/daily_hours_modal.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <utility>

#include "calendar/digits.hpp"
#include "calendar/labels.hpp"
#include "calendar/schedule_presets.hpp"
#include "calendar/texts.hpp"
#include "calendar/time_blocks.hpp"
#include "records/daily_time_block.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/modals/daily_hours_texts.hpp"
#include "ui/views/modals/dialog_frame.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::ui {

namespace {

namespace ht = daily_hours_text;

// This is the number of minutes that counts as a full bar or ring. For example, 420 fixed minutes
// fill exactly half.
constexpr float kDayMinutes = 840.0f;

// A listener that edits the open working copy and does nothing once the dialog is closed.
MouseListener draft_listener(WeakEntity<VeltoApp> self,
                             std::function<void(DailyHoursDraft&, const VeltoApp&)> edit) {
  // A press that arrives after the dialog has closed finds no working copy and changes nothing.
  // Otherwise the edit runs and the notify repaints the dialog.
  return [self = std::move(self), edit = std::move(edit)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      if (!app.daily_hours) return;
      edit(*app.daily_hours, app);
      cx.notify();
    });
  };
}

// The weekday chips follow the order in the language's text table, for both the preview chips and
// the new-block chips.
std::span<const uint8_t> weekday_order(bool persian) { return persian ? ht::kWeekdaysFa : ht::kWeekdaysEn; }

// The second argument is true for English, so the full weekday name comes in the interface
// language.
std::string weekday_name(uint8_t weekday, bool persian) {
  return std::string(calendar_text::weekday_full(weekday, !persian));
}

// Holds references to the app, the working copy, the palette and the handle for the duration of
// one render call, so the section builders share them without a long parameter list.
struct DraftView {
  const VeltoApp& app;
  const DailyHoursDraft& draft;
  const Palette& palette;
  const WeakEntity<VeltoApp>& self;
  bool persian;
};

Element header(const DraftView& d) {
  return div()
      .flex_row()
      .items_center()
      .justify_between()
      .no_shrink()
      .child(div()
                 .text_size(17)
                 .font_weight(800)
                 .text_color(d.palette.text)
                 .child(text(std::string(ht::kTitle.pick(d.persian)))))
      .child(ui_button_static("close-sched-modal", "×", d.palette).on_press(on_schedule_close(d.self)));
}

// One chip per use case. A chip is selected when its use case equals the one in the working copy;
// pressing it replaces the blocks (see on_schedule_use_case_chip).
Element preset_row(const DraftView& d) {
  Element row = div().flex_row().flex_wrap().items_center().gap(rem(0.375)).no_shrink();
  row.child(div()
                .text_size(12)
                .font_weight(700)
                .text_color(d.palette.text_secondary)
                .child(text(std::string(ht::kSmartPreset.pick(d.persian)))));
  for (const ht::UseCaseChip& chip : ht::kUseCaseChips) {
    row.child(ui_chip("uc-pre-" + std::string(variant_name(chip.use_case)),
                      std::string(chip.label.pick(d.persian)), chip.use_case == d.draft.use_case, d.palette)
                  .on_press(on_schedule_use_case_chip(d.self, chip.use_case)));
  }
  return row;
}

// Capacity is computed for the previewed weekday only, from the working copy's blocks. The ring,
// the bar and the free pill all show that one day.
Element budget_box(const DraftView& d) {
  const Palette& p = d.palette;
  const AppPreferences& prefs = d.app.prefs;
  const DayCapacity day = compute_day_capacity(d.draft.blocks, d.draft.preview_weekday, 0);
  const DayShares shares = day_budget_shares(day.fixed_minutes, day.flexible_minutes);

  Element chips = div().flex_row().flex_wrap().gap(rem(0.25));
  for (const uint8_t weekday : weekday_order(d.persian)) {
    chips.child(ui_chip("prev-wd-" + std::to_string(weekday), weekday_name(weekday, d.persian),
                        weekday == d.draft.preview_weekday, p)
                    .on_press(on_schedule_preview_weekday_chip(d.self, weekday)));
  }
  const std::string free_long =
      format_duration_long(day.free_for_goals_minutes, prefs.locale, prefs.numeral_system);
  Element top =
      div()
          .flex_row()
          .flex_wrap()
          .items_center()
          .justify_between()
          .gap(rem(0.25))
          .child(std::move(chips))
          .child(ui_pill_from_string(free_long + " " + std::string(ht::kFreeForGoals.pick(d.persian)),
                                     p.accent_soft, p.accent)
                     .id("sched-free-pill"));
  // Each segment's width is its share as a percentage, so a share of 0.25 gives a 25% wide
  // segment.
  auto segment = [](const char* id, float share, Hsla color) {
    return div().id(id).h_full().w(percent(share * 100.0f)).bg(color);
  };
  // The segments go fixed, then flexible, then free, with 2px gaps. overflow_hidden keeps them
  // inside the rounded track.
  Element bar = div()
                    .id("sched-bar")
                    .w_full()
                    .h(px(10))
                    .rounded(kFullyRounded)
                    .bg(p.surface_alt)
                    .overflow_hidden()
                    .flex_row()
                    .gap(px(2))
                    .child(segment("sched-bar-fixed", shares.fixed, p.orange.solid))
                    .child(segment("sched-bar-flexible", shares.flexible, p.mint.solid))
                    .child(segment("sched-bar-free", shares.free, p.violet.solid));
  Element ring =
      progress_ring(96, shares.fixed, shares.flexible, shares.free, p.orange.solid, p.mint.solid,
                    p.violet.solid, p.surface_alt,
                    format_duration_short(day.free_for_goals_minutes, prefs.locale, prefs.numeral_system),
                    std::string(ht::kFree.pick(d.persian)), p.text)
          .id("sched-ring")
          .no_shrink();
  // The row is reversed in Persian, so the ring sits at the right and the chips and bar at the
  // left.
  return (d.persian ? div().flex_row_reverse() : div().flex_row())
      .id("sched-budget")
      .no_shrink()
      .padding(rem(0.75))
      .rounded(16)
      .bg(p.app_bg)
      .border(1)
      .border_color(p.border)
      .items_center()
      .gap(rem(1))
      .child(std::move(ring))
      .child(
          div().flex_1().min_w(px(0)).flex_col().gap(rem(0.5)).child(std::move(top)).child(std::move(bar)));
}

// Element ids use the block's position in the list, while the remove button acts on the block's
// id. Fixed blocks get a lock prefix on their title.
Element block_row(const DraftView& d, const DailyTimeBlock& block, size_t position) {
  const ColorSwatch swatch = color_token_swatch(d.palette, block.color_token);
  const AppPreferences& prefs = d.app.prefs;
  const std::string title = block.is_fixed ? "🔒 " + block.title : block.title;
  const std::string times = block_clock_text(block.start_minute, prefs.locale, prefs.numeral_system) + " – " +
                            block_clock_text(block.end_minute, prefs.locale, prefs.numeral_system);
  // The suffix is the list index, so after a removal the following rows take new ids.
  const std::string suffix = std::to_string(position);
  return div()
      .id("sched-blk-" + suffix)
      .no_shrink()
      .bg(swatch.soft)
      .border(1)
      .border_color(swatch.solid)
      .text_color(swatch.ink)
      .padding(rem(0.625))
      .rounded(14)
      .flex_row()
      .items_center()
      .justify_between()
      .gap(rem(0.5))
      .child(div()
                 .flex_col()
                 .flex_1()
                 .min_w(px(0))
                 .child(div().text_size(13).font_weight(800).child(text(title)))
                 .child(div().id("sched-blk-time").text_size(11.5f).child(text(times))))
      .child(ui_button("rm-blk-" + suffix, "×", d.palette)
                 .no_shrink()
                 .on_press(on_schedule_block_remove(d.self, block.id)));
}

// One row per block, in the working copy's order.
Element block_list(const DraftView& d) {
  Element list = div().id("sched-blocks").flex_col().gap(rem(0.5)).no_shrink();
  for (size_t i = 0; i < d.draft.blocks.size(); ++i) list.child(block_row(d, d.draft.blocks[i], i));
  return list;
}

// The kind chips are selected by new_kind, and each is labelled with its kind's default title. The
// title, start and end fields render the app's shared block inputs.
Element new_block_form(const DraftView& d) {
  const Palette& p = d.palette;
  Element kinds = div().flex_row().flex_wrap().gap(rem(0.25));
  for (const BlockKind kind : ht::kKindChips) {
    kinds.child(ui_chip("bk-kind-" + std::string(variant_name(kind)),
                        std::string(default_block_title(kind).pick(d.persian)), kind == d.draft.new_kind, p)
                    .on_press(on_schedule_block_kind_chip(d.self, kind)));
  }
  Element inputs =
      div()
          .flex_row()
          .items_center()
          .gap(rem(0.5))
          .child(
              div().id("sched-title-field").flex_1().min_w(px(0)).child(input_field(d.app.block_title_input)))
          .child(
              div().id("sched-start-field").w(px(90)).no_shrink().child(input_field(d.app.block_start_input)))
          .child(div().text_color(p.text_secondary).child(text("–")))
          .child(div().id("sched-end-field").w(px(90)).no_shrink().child(input_field(d.app.block_end_input)));
  Element days = div().flex_row().flex_wrap().gap(rem(0.25));
  for (const uint8_t weekday : weekday_order(d.persian)) {
    // A weekday chip is lit while that weekday is in the working copy's weekday list.
    const bool chosen = std::ranges::find(d.draft.weekdays, weekday) != d.draft.weekdays.end();
    days.child(ui_chip("new-wd-" + std::to_string(weekday), weekday_name(weekday, d.persian), chosen, p)
                   .on_press(on_schedule_weekday_toggle(d.self, weekday)));
  }
  return div()
      .id("sched-new-block")
      .no_shrink()
      .padding(rem(0.75))
      .rounded(16)
      .bg(p.app_bg)
      .border(1)
      .border_color(p.border_strong)
      .flex_col()
      .gap(rem(0.5))
      .child(div().text_size(12.5f).font_weight(800).text_color(p.text).child(
          text(std::string(ht::kAddHeading.pick(d.persian)))))
      .child(std::move(kinds))
      .child(std::move(inputs))
      .child(div()
                 .flex_row()
                 .flex_wrap()
                 .items_center()
                 .justify_between()
                 .gap(rem(0.5))
                 .child(std::move(days))
                 .child(ui_button_static("add-blk-btn", std::string(ht::kAddBlock.pick(d.persian)), p)
                            .on_press(on_schedule_block_add(d.self))));
}

// A save the store refused keeps the dialog open; its message is shown here, over the veil.
std::optional<Element> save_message(const DraftView& d) {
  // With no message there is nothing to show, and the render skips this section.
  if (!d.draft.message) return std::nullopt;
  return div()
      .id("sched-save-message")
      .no_shrink()
      .padding({rem(0.5), rem(0.75), rem(0.5), rem(0.75)})
      .rounded(12)
      .bg(d.palette.danger_soft)
      .text_color(d.palette.danger)
      .text_size(12)
      .font_weight(700)
      .child(text(*d.draft.message));
}

// Cancel goes through the same close action as the × button and the backdrop. Save goes through
// save_daily_hours_modal.
Element footer(const DraftView& d) {
  return div()
      .id("sched-footer")
      .no_shrink()
      .padding_top(rem(0.5))
      .border_top(1)
      .border_color(d.palette.border)
      .flex_row()
      .justify_end()
      .gap(rem(0.5))
      .child(ui_button_static("cancel-sched", std::string(ht::kCancel.pick(d.persian)), d.palette)
                 .on_press(on_schedule_close(d.self)))
      .child(ui_primary_button_static("save-sched", std::string(ht::kSave.pick(d.persian)), d.palette)
                 .on_press(on_schedule_save(d.self)));
}

}  // namespace

// Fixed minutes are clamped to between 0 and 1 of a full bar. Flexible minutes are clamped to at
// least 0 and at most the room fixed leaves, and free is what remains, never negative, so the
// three never exceed 1. For 420 fixed and 210 flexible: 0.5, 0.25, 0.25. For 600 and 480: about
// 0.714, about 0.286, and free 0.
DayShares day_budget_shares(int32_t fixed_minutes, int32_t flexible_minutes) {
  DayShares s;
  s.fixed = std::min(std::max(static_cast<float>(fixed_minutes) / kDayMinutes, 0.0f), 1.0f);
  s.flexible = std::min(std::max(1.0f - s.fixed, 0.0f),
                        std::max(static_cast<float>(flexible_minutes) / kDayMinutes, 0.0f));
  s.free = std::max(1.0f - s.fixed - s.flexible, 0.0f);
  return s;
}

// A present weekday is removed unless every entry equals it, so the list never becomes empty:
// [1,3] toggling 3 gives [1], while [1] toggling 1 stays [1]. An absent weekday is added and the
// list sorted: [3] toggling 0 gives [0,3].
void toggle_block_weekday(std::vector<uint8_t>& weekdays, uint8_t weekday) {
  if (std::ranges::find(weekdays, weekday) != weekdays.end()) {
    const bool only_one = std::ranges::all_of(weekdays, [&](uint8_t d) { return d == weekday; });
    if (!only_one) std::erase(weekdays, weekday);
    return;
  }
  weekdays.push_back(weekday);
  std::ranges::sort(weekdays);
}

// The clock text is built first, and the locale's numeral rule is applied to the whole string.
std::string block_clock_text(int32_t minute, Locale locale, NumeralSystem numerals) {
  return apply_digit_rule(clock_time_text(minute), locale, numerals);
}

// This bypasses draft_listener because closing changes the app, not just the working copy.
MouseListener on_schedule_close(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([](VeltoApp& app, AppContext& cx) { close_daily_hours_modal(app, cx); });
  };
}

// Whether the dialog closes is decided by save_daily_hours_modal. A refused save leaves a message
// that save_message shows.
MouseListener on_schedule_save(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([](VeltoApp& app, AppContext& cx) { save_daily_hours_modal(app, cx); });
  };
}

// Choosing a use case replaces every block with that preset's blocks, discarding earlier edits in
// the copy. The preset's language follows whether the locale is English.
MouseListener on_schedule_use_case_chip(WeakEntity<VeltoApp> self, UseCase use_case) {
  return draft_listener(std::move(self), [use_case](DailyHoursDraft& draft, const VeltoApp& app) {
    draft.use_case = use_case;
    draft.blocks = preset_time_blocks(use_case, app.prefs.locale == Locale::En);
  });
}

// Changes only which day the budget box shows; the blocks are untouched.
MouseListener on_schedule_preview_weekday_chip(WeakEntity<VeltoApp> self, uint8_t weekday) {
  return draft_listener(std::move(self), [weekday](DailyHoursDraft& draft, const VeltoApp&) {
    draft.preview_weekday = weekday;
  });
}

// The closure holds its own copy of the id. erase_if removes every block with that id.
MouseListener on_schedule_block_remove(WeakEntity<VeltoApp> self, std::string block_id) {
  return draft_listener(
      std::move(self), [block_id = std::move(block_id)](DailyHoursDraft& draft, const VeltoApp&) {
        std::erase_if(draft.blocks, [&](const DailyTimeBlock& b) { return b.id == block_id; });
      });
}

// Picking a kind also resets the new block's colour to that kind's colour token.
MouseListener on_schedule_block_kind_chip(WeakEntity<VeltoApp> self, BlockKind kind) {
  return draft_listener(std::move(self), [kind](DailyHoursDraft& draft, const VeltoApp&) {
    draft.new_kind = kind;
    draft.color = std::string(block_kind_color_token(kind));
  });
}

// See toggle_block_weekday: the last remaining weekday cannot be turned off.
MouseListener on_schedule_weekday_toggle(WeakEntity<VeltoApp> self, uint8_t weekday) {
  return draft_listener(std::move(self), [weekday](DailyHoursDraft& draft, const VeltoApp&) {
    toggle_block_weekday(draft.weekdays, weekday);
  });
}

// Adding goes through add_daily_hours_block with the whole app, as the block's fields sit in the
// app's inputs rather than in the working copy.
MouseListener on_schedule_block_add(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([](VeltoApp& app, AppContext& cx) { add_daily_hours_block(app, cx); });
  };
}

// Returns an empty div while there is no working copy.
Element render_daily_hours_modal(const VeltoApp& app, const Palette& palette,
                                 const WeakEntity<VeltoApp>& self) {
  if (!app.daily_hours) return div();
  const DraftView d{app, *app.daily_hours, palette, self, app.prefs.locale != Locale::En};
  std::vector<Element> body;
  body.push_back(header(d));
  body.push_back(preset_row(d));
  body.push_back(budget_box(d));
  body.push_back(block_list(d));
  body.push_back(new_block_form(d));
  // The save error, when there is one, sits just above the footer.
  if (auto error = save_message(d)) body.push_back(std::move(*error));
  body.push_back(footer(d));
  // The card is 620px wide and at most 740px tall. The frame's close action cancels in the same
  // way as the Cancel button.
  return dialog_frame(palette,
                      DialogFrame{.backdrop_id = "sched-modal-backdrop",
                                  .card_id = "sched-modal-card",
                                  .card_width = px(620),
                                  .card_max_height = px(740),
                                  .on_close = on_schedule_close(self)},
                      std::move(body));
}

}  // namespace velto::ui
