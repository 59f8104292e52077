/*
 * Builds the dialog that edits `app.item_editor`, the item being created or changed, from the text
 * inputs and flags that the App holds. `render_task_modal` packs the App, editor, palette and weak
 * handle into one `ModalData`, and each section builder reads only that. Every button and chip
 * gets a listener from `calling`, which runs one editing operation on the App through the weak
 * handle. `editor_overlap_block` checks the planned time against the enabled fixed daily blocks on
 * the editor's weekday and feeds the warning line. The sections go into one body vector in display
 * order, and `dialog_frame` wraps that body in the veil and card.
 */
#include "ui/views/modals/task_modal.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calendar/dates.hpp"
#include "calendar/digits.hpp"
#include "calendar/labels.hpp"
#include "calendar/time_blocks.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_texts.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/view_kit.hpp"
#include "ui/views/modals/dialog_frame.hpp"
#include "ui/views/modals/task_modal_texts.hpp"

namespace velto::ui {

namespace {

namespace tt = task_modal_text;

// Passed to `parse_hhmm` together with the time input's text when the overlap check reads the
// planned start.
constexpr int32_t kDefaultStartMinute = 960;  // 16:00
// The overlap check treats any shorter duration as this long, so an item of 0 minutes starting at
// 600 still covers 600 to 615.
constexpr int32_t kShortestPlannedMinutes = 15;
// The duration chips in display order. A chip is selected only when `duration_minutes` equals its
// value, so an item of 50 minutes shows none selected.
constexpr int32_t kDurationChoices[] = {15, 30, 45, 60, 90, 120};

// One item-kind chip: `id` becomes the chip's element id and `label` its text.
struct KindChoice {
  ItemKind kind;
  const char* id;
  TextPair label;
};
// Display order of the kind chips; the pin chip follows them in the same row.
constexpr KindChoice kKindChoices[] = {{ItemKind::Task, "kind-Task", tt::kKindTask},
                                       {ItemKind::Event, "kind-Event", tt::kKindEvent},
                                       {ItemKind::Routine, "kind-Routine", tt::kKindRoutine},
                                       {ItemKind::Trip, "kind-Trip", tt::kKindTrip}};

// What every part of the dialog reads.
struct ModalData {
  // These references are borrowed from `render_task_modal`'s arguments, so a `ModalData` is only
  // valid during the one build that made it.
  const VeltoApp& app;
  const ItemEditor& editor;
  const Palette& palette;
  const WeakEntity<VeltoApp>& self;
  // True for every locale other than English.
  bool persian;
  bool latin_digits;

  // Returns the Persian or the English half of a text pair, according to `persian`.
  std::string_view pick(const TextPair& t) const { return t.pick(persian); }
  // Takes the text by value, so with Latin digits it comes back unchanged; otherwise every digit
  // is converted to a Persian one.
  std::string digits(std::string text) const { return latin_digits ? text : digits_to_persian(text); }
};

// The editor's day: its item's date, or today for an item without one.
std::string editor_date(const VeltoApp& app, const ItemEditor& editor) {
  return editor.item.scheduled_date.value_or(app.today);
}

// A press listener running `op` on the App while it exists.
template <class Op>
MouseListener calling(const WeakEntity<VeltoApp>& self, Op op) {
  // The lambda keeps its own copy of the weak handle, so the listener does not depend on the
  // build's `self` reference once the build ends.
  return [self, op = std::move(op)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) { op(app, cx); });
  };
}

// Each listener below wraps one editing operation. The ones with an argument capture it by value,
// so every chip or row keeps its own value.
MouseListener on_editor_close(const WeakEntity<VeltoApp>& self) { return calling(self, close_item_editor); }
MouseListener on_editor_toggle_date(const WeakEntity<VeltoApp>& self) {
  return calling(self, toggle_editor_date);
}
MouseListener on_editor_toggle_clock(const WeakEntity<VeltoApp>& self) {
  return calling(self, toggle_editor_clock);
}
MouseListener on_editor_toggle_pin(const WeakEntity<VeltoApp>& self) {
  return calling(self, toggle_editor_pin);
}
MouseListener on_editor_toggle_notes(const WeakEntity<VeltoApp>& self) {
  return calling(self, toggle_editor_notes);
}
MouseListener on_editor_subtask_add(const WeakEntity<VeltoApp>& self) {
  return calling(self, add_editor_subtask);
}
MouseListener on_editor_delete_click(const WeakEntity<VeltoApp>& self) { return calling(self, delete_item); }
MouseListener on_editor_save_click(const WeakEntity<VeltoApp>& self) {
  return calling(self, save_item_editor);
}
MouseListener on_editor_duration_chip(const WeakEntity<VeltoApp>& self, int32_t minutes) {
  return calling(self, [minutes](VeltoApp& app, AppContext& cx) { set_editor_duration(app, cx, minutes); });
}
MouseListener on_editor_kind_chip(const WeakEntity<VeltoApp>& self, ItemKind kind) {
  return calling(self, [kind](VeltoApp& app, AppContext& cx) { set_editor_kind(app, cx, kind); });
}
MouseListener on_editor_subtask_toggle(const WeakEntity<VeltoApp>& self, int32_t index) {
  return calling(self, [index](VeltoApp& app, AppContext& cx) { toggle_editor_subtask(app, cx, index); });
}
MouseListener on_editor_subtask_remove(const WeakEntity<VeltoApp>& self, int32_t index) {
  return calling(self, [index](VeltoApp& app, AppContext& cx) { remove_editor_subtask(app, cx, index); });
}

Element heading_row(const ModalData& d) {
  // The pill shows the day with its weekday and without the year, in the user's calendar, locale
  // and numerals.
  const std::string date = editor_date(d.app, d.editor);
  std::string pill = "◷ " + format_day_label(date, d.app.prefs.calendar_system, d.app.prefs.locale,
                                             d.app.prefs.numeral_system, /*with_year=*/false,
                                             /*with_weekday=*/true);
  // This is a plain string comparison with `app.today`, so the suffix appears only when the day's
  // text matches exactly.
  if (date == d.app.today) pill += d.pick(tt::kTodaySuffix);
  // In Persian the title and pill line up at the end of the column. The title reads "new" or
  // "edit" according to `editor.is_new`.
  Element heading =
      div()
          .flex_col()
          .gap(rem(0.375f))
          .when(d.persian, [](Element e) { return std::move(e).items_end(); })
          .child(text(std::string(d.pick(d.editor.is_new ? tt::kHeadingNew : tt::kHeadingEdit)))
                     .text_size(17)
                     .font_weight(800)
                     .text_color(d.palette.text))
          .child(div()
                     .flex_row()
                     .items_center()
                     .gap(rem(0.5f))
                     .child(ui_pill_from_string(std::move(pill), d.palette.accent_soft, d.palette.accent))
                     .child(text(std::string(d.pick(d.editor.show_date ? tt::kHideDate : tt::kChangeDay)))
                                .id("modal-toggle-date")
                                .text_size(11.5f)
                                .font_weight(700)
                                .text_color(d.palette.text_secondary)
                                .cursor_pointer()
                                .on_press(on_editor_toggle_date(d.self))));
  // Reversing the row in Persian swaps the sides, putting the heading on the right and the close
  // button on the left.
  return div()
      .flex_row()
      .when(d.persian, [](Element e) { return std::move(e).flex_row_reverse(); })
      .items_start()
      .justify_between()
      .no_shrink()
      .child(std::move(heading))
      .child(ui_button_static("close-task-modal", "×", d.palette).on_press(on_editor_close(d.self)));
}

// Added to the body only while `editor.show_date` is set. The link in the heading row toggles it.
Element date_field(const ModalData& d) {
  return div()
      .flex_col()
      .gap(rem(0.25f))
      .no_shrink()
      .child(text(std::string(d.pick(tt::kDateLabel))).text_size(11.5f).text_color(d.palette.text_secondary))
      .child(div().id("modal-date-field").child(input_field(d.app.item_date_input)));
}

// One duration chip of the row, for `minutes`.
Element task_duration_chips_next(const ModalData& d, int32_t minutes) {
  // The chip id carries the minute count, for example "dur-90", so each of the six chips has its
  // own id.
  return ui_chip_owned("dur-" + std::to_string(minutes),
                       format_duration_long(minutes, d.app.prefs.locale, d.app.prefs.numeral_system),
                       d.editor.item.duration_minutes == minutes, d.palette)
      .on_press(on_editor_duration_chip(d.self, minutes));
}

// One kind chip of the row.
Element task_kind_chips_next(const ModalData& d, const KindChoice& choice) {
  return ui_chip(choice.id, std::string(d.pick(choice.label)), d.editor.item.kind == choice.kind, d.palette)
      .on_press(on_editor_kind_chip(d.self, choice.kind));
}

// The label row's chip adds or clears the start time. Its text and its selected look both follow
// `has_start_time`.
Element duration_section(const ModalData& d) {
  std::vector<Element> chips;
  for (const int32_t minutes : kDurationChoices) chips.push_back(task_duration_chips_next(d, minutes));
  return div()
      .flex_col()
      .gap(rem(0.5f))
      .no_shrink()
      .child(div()
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .child(text(std::string(d.pick(tt::kDuration)))
                            .text_size(12)
                            .font_weight(700)
                            .text_color(d.palette.text_secondary))
                 .child(ui_chip_static(
                            "modal-toggle-clock",
                            std::string(d.pick(d.editor.has_start_time ? tt::kClearClock : tt::kSetTime)),
                            d.editor.has_start_time, d.palette)
                            .on_press(on_editor_toggle_clock(d.self))))
      .child(div().flex_row().flex_wrap().gap(rem(0.375f)).children(std::move(chips)));
}

// Present only while the item has a start time; the input is 130 px wide.
Element start_time_row(const ModalData& d) {
  return div()
      .flex_row()
      .items_center()
      .gap(rem(0.5f))
      .no_shrink()
      .child(
          text(std::string(d.pick(tt::kStartTimeLabel))).text_size(12).text_color(d.palette.text_secondary))
      .child(div().id("modal-time-field").w(px(130)).child(input_field(d.app.item_time_input)));
}

// The line quotes the block's title whole and wraps: it is made once for the block and its
// words and shared with every build after (see plan_texts.hpp), not made on each build.
Element overlap_warning(const ModalData& d, const DailyTimeBlock& block) {
  // `before` and `after` frame the quoted title. Their times use the chosen digits, so the shared
  // text changes when the block's times or the digits change.
  const std::string before = "🔒 " + std::string(d.pick(tt::kOverlaps)) + " «";
  const std::string after = "» (" + d.digits(clock_time_text(block.start_minute)) + "–" +
                            d.digits(clock_time_text(block.end_minute)) + ")";
  // The block's title and the joined frame texts are the key. The lambda builds the full line only
  // when `shared_plan_text` needs one, wrapping the title with `isolated`.
  std::shared_ptr<const std::string> line =
      shared_plan_text(d.app, block.title, before + '\n' + after,
                       [&](const std::string& title) { return before + isolated(title) + after; });
  return div()
      .id("modal-overlap")
      .padding(rem(0.625f))
      .rounded(12)
      .no_shrink()
      .bg(d.palette.orange.soft)
      .text_color(d.palette.orange.ink)
      .text_size(12)
      .font_weight(700)
      .child(text_shared(std::move(line)));
}

Element kind_row(const ModalData& d) {
  std::vector<Element> chips;
  for (const KindChoice& choice : kKindChoices) chips.push_back(task_kind_chips_next(d, choice));
  // The pin chip sits in the wrap row after the four kind chips and shows `is_pinned` as its
  // selected state.
  chips.push_back(
      ui_chip_static("modal-pin-chip", std::string(d.pick(tt::kPin)), d.editor.item.is_pinned, d.palette)
          .on_press(on_editor_toggle_pin(d.self)));
  return div().flex_row().flex_wrap().gap(rem(0.375f)).no_shrink().children(std::move(chips));
}

Element step_row(const ModalData& d, const ItemSubtask& step, int32_t index) {
  // The index goes into both row ids, for example "m-sub-tog-0" and "m-sub-del-0", so every row
  // has its own ids.
  const std::string n = std::to_string(index);
  // An 18 px box that turns the success colour and shows ✓ only for a finished step.
  Element check = div()
                      .size(px(18))
                      .no_shrink()
                      .rounded(5)
                      .center()
                      .text_size(11)
                      .text_color(white())
                      .bg(step.is_done ? d.palette.success : d.palette.surface_alt)
                      .when(step.is_done, [](Element e) { return std::move(e).child(text("✓")); });
  Element title = text(step.title)
                      .text_size(12.5f)
                      .text_color(step.is_done ? d.palette.text_muted : d.palette.text)
                      .strikethrough(step.is_done);
  // The row has two press areas. The wide left part toggles the step at `index`, and the × on the
  // right removes it.
  return div()
      .padding_y(rem(0.375f))
      .padding_x(rem(0.625f))
      .rounded(10)
      .bg(d.palette.surface)
      .border(1)
      .border_color(d.palette.border)
      .flex_row()
      .items_center()
      .justify_between()
      .gap(rem(0.5f))
      .child(div()
                 .id("m-sub-tog-" + n)
                 .flex_1()
                 .flex_row()
                 .items_center()
                 .gap(rem(0.5f))
                 .cursor_pointer()
                 .on_press(on_editor_subtask_toggle(d.self, index))
                 .child(std::move(check))
                 .child(std::move(title)))
      .child(div()
                 .id("m-sub-del-" + n)
                 .padding_x(rem(0.375f))
                 .text_color(d.palette.danger)
                 .cursor_pointer()
                 .on_press(on_editor_subtask_remove(d.self, index))
                 .child(text("×")));
}

Element checklist_box(const ModalData& d) {
  std::vector<Element> rows;
  // The heading ends with the step count, for example "(3)", written in Persian digits when
  // needed.
  rows.push_back(text(std::string(d.pick(tt::kChecklist)) + " (" +
                      d.digits(std::to_string(d.editor.subtasks.size())) + ")")
                     .text_size(12.5f)
                     .font_weight(800)
                     .text_color(d.palette.text));
  for (std::size_t i = 0; i < d.editor.subtasks.size(); ++i)
    rows.push_back(step_row(d, d.editor.subtasks[i], static_cast<int32_t>(i)));
  // The last row holds the new-step input and the button that adds its text as a step.
  rows.push_back(div()
                     .flex_row()
                     .items_center()
                     .gap(rem(0.5f))
                     .child(div().id("m-sub-field").flex_1().child(input_field(d.app.subtask_input)))
                     .child(ui_button_static("m-sub-add-btn", std::string(d.pick(tt::kAddStep)), d.palette)
                                .on_press(on_editor_subtask_add(d.self))));
  return div()
      .id("modal-checklist")
      .padding(rem(0.75f))
      .rounded(16)
      .bg(d.palette.app_bg)
      .border(1)
      .border_color(d.palette.border)
      .flex_col()
      .gap(rem(0.5f))
      .no_shrink()
      .children(std::move(rows));
}

// Why the last save was refused, just above the buttons that retry it.
Element save_message(const ModalData& d, const std::string& message) {
  return div()
      .id("modal-save-message")
      .padding(rem(0.625f))
      .rounded(12)
      .no_shrink()
      .bg(d.palette.danger_soft)
      .text_color(d.palette.danger)
      .text_size(12)
      .font_weight(700)
      .child(text(message));
}

Element footer(const ModalData& d) {
  // A new item has nothing to delete, so an empty div fills the left slot. With `justify_between`,
  // that keeps Cancel and Save at the far end.
  Element left = d.editor.is_new
                     ? div()
                     : ui_button_static("modal-del-task", std::string(d.pick(tt::kDelete)), d.palette)
                           .text_color(d.palette.danger)
                           .on_press(on_editor_delete_click(d.self));
  return div()
      .border_top(1)
      .border_color(d.palette.border)
      .padding_top(rem(0.5f))
      .flex_row()
      .items_center()
      .justify_between()
      .no_shrink()
      .child(std::move(left))
      .child(div()
                 .flex_row()
                 .items_center()
                 .gap(rem(0.5f))
                 .child(ui_button_static("modal-cancel-task", std::string(d.pick(tt::kCancel)), d.palette)
                            .on_press(on_editor_close(d.self)))
                 .child(ui_primary_button_static("modal-save-task", std::string(d.pick(tt::kSave)), d.palette)
                            .on_press(on_editor_save_click(d.self))));
}

}  // namespace

// Returns the first matching block in `app.daily_blocks` order, or nullptr when there is no editor
// or no start time. The pointer points into `app.daily_blocks` and is valid only while that vector
// is unchanged.
const DailyTimeBlock* editor_overlap_block(const VeltoApp& app) {
  if (!app.item_editor || !app.item_editor->has_start_time) return nullptr;
  const ItemEditor& editor = *app.item_editor;
  // The start comes from the live text of the time input, so the warning follows what is typed
  // before any save.
  const int64_t start = parse_hhmm(text_input_text(app.item_time_input.read()), kDefaultStartMinute);
  // The end is capped at the end of the day. For example, a start of 1410 with 60 minutes ends at
  // 1440, not 1470.
  const int64_t end = std::min<int64_t>(
      start + std::max<int64_t>(editor.item.duration_minutes, kShortestPlannedMinutes), 1440);
  // The weekday comes from the editor's date, or today's for an undated item, and is matched
  // against each block's list of weekdays.
  const int32_t weekday = weekday_iso(parse_ymd_or_today(editor_date(app, editor)));
  for (const DailyTimeBlock& block : app.daily_blocks) {
    // Only blocks that are both enabled and fixed can raise the warning.
    if (!block.is_enabled || !block.is_fixed) continue;
    if (std::find(block.weekdays.begin(), block.weekdays.end(), weekday) == block.weekdays.end()) continue;
    // The two ranges are half-open, so touching edges do not count. A block 540–1020 and an item
    // 1020–1080 fail `1020 < 1020`, so no overlap is found.
    if (start < block.end_minute && block.start_minute < end) return &block;
  }
  return nullptr;
}

Element render_task_modal(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  // With no editor open, the dialog is an empty element.
  if (!app.item_editor) return div();
  const ItemEditor& editor = *app.item_editor;
  const bool persian = app.prefs.locale != Locale::En;
  // `latin_digits` comes from `uses_latin_digits`, given whether the locale is English and whether
  // the Latin numeral system is chosen.
  const ModalData d{app,     editor,
                    palette, self,
                    persian, uses_latin_digits(!persian, app.prefs.numeral_system == NumeralSystem::Latin)};

  // The body's order is the dialog's order from top to bottom. Optional sections are added only
  // while their flags or values are set.
  std::vector<Element> body;
  body.push_back(heading_row(d));
  if (editor.show_date) body.push_back(date_field(d));
  body.push_back(div().id("modal-title-field").no_shrink().child(input_field(app.item_title_input)));
  body.push_back(duration_section(d));
  if (editor.has_start_time) body.push_back(start_time_row(d));
  // The overlap is worked out again on every build, so the warning appears and disappears as the
  // time, duration or date changes.
  if (const DailyTimeBlock* block = editor_overlap_block(app)) body.push_back(overlap_warning(d, *block));
  body.push_back(kind_row(d));
  body.push_back(checklist_box(d));
  body.push_back(
      ui_chip_static("modal-notes-tog", std::string(d.pick(tt::kNotesToggle)), editor.show_notes, palette)
          .self_align(Align::Start)
          .no_shrink()
          .on_press(on_editor_toggle_notes(self)));
  if (editor.show_notes)
    body.push_back(div().id("modal-notes-field").no_shrink().child(input_field(app.item_notes_input)));
  // Set only after a refused save, it shows the reason just above the footer.
  if (editor.message) body.push_back(save_message(d, *editor.message));
  body.push_back(footer(d));

  // The card is 540 px wide and at most 720 px tall, and scrolls beyond that. A press on the veil
  // closes the editor just as Cancel and × do.
  return dialog_frame(palette,
                      DialogFrame{.backdrop_id = "task-modal-backdrop",
                                  .card_id = "task-modal-card",
                                  .card_width = px(540),
                                  .card_max_height = px(720),
                                  .on_close = on_editor_close(self)},
                      std::move(body));
}

}  // namespace velto::ui
