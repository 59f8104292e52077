/*
 * Builds the weekly wrap-up screen. wrapup_figures counts the dated, non-cancelled items inside
 * the wrap-up week and collects the unfinished ones. render_weekly_wrapup lays out a header with a
 * week switcher, the totals with a progress bar, the unfinished list with a carry-over button, and
 * the reflection form with mood chips and three text fields. Switching weeks goes through
 * move_week, which reloads that week's saved draft into the form. Each press is wrapped by run_op
 * around a lambda that takes the app and the context.
 */
#include "ui/views/wrapup/wrapup_view.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <tuple>

#include "calendar/dates.hpp"
#include "calendar/digits.hpp"
#include "calendar/labels.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/plan_texts.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/goal_progress.hpp"
#include "ui/views/wrapup/wrapup_texts.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::ui {

namespace {

namespace wt = wrapup_texts;

// Shows another week: the form takes that week's saved review.
void move_week(VeltoApp& app, AppContext& cx, int64_t days) {
  // Zero means back to the current week: follow_today refreshes today from the app clock before
  // the anchor is set to it. Any other value shifts the anchor. Either way, load_wrapup_draft then
  // fills the form for the week now shown.
  if (days == 0) {
    follow_today(app, cx.app().clock());
    app.wrapup_anchor = app.today;
  } else {
    app.wrapup_anchor = add_days(app.wrapup_anchor, days);
  }
  load_wrapup_draft(app, cx);
  cx.notify();
}

// The wrap-up converts its own numbers only for Persian with Persian numerals.
std::string number_text(int64_t n, const AppPreferences& prefs) {
  // Hands the plain decimal text, with the locale and numeral system, to apply_digit_rule.
  return apply_digit_rule(std::to_string(n), prefs.locale, prefs.numeral_system);
}

// Clamps a 64-bit count into the int32 range: 3000000000 becomes 2147483647, and small counts pass
// unchanged.
int32_t saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The caption aligns to the end in Persian and to the start otherwise. The input below is drawn by
// text_input_render.
Element labelled_field(std::string_view caption, const Entity<TextInput>& input, bool persian,
                       const Palette& palette) {
  return div()
      .flex_col()
      .gap(rem(0.25f))
      .child(div()
                 .flex_col()
                 .items(persian ? Align::End : Align::Start)
                 .child(label(caption, 12, 700, palette.text_secondary)))
      .child(view(input, text_input_render));
}

// A right-aligned save button that runs save_weekly_wrapup on the app.
Element wrapup_save_row(bool persian, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  return div().flex_row().justify_end().child(
      ui_primary_button_static("wu-save-btn", std::string(wt::kSave.pick(persian)), palette)
          .on_press(run_op(self, [](VeltoApp& a, AppContext& cx) { save_weekly_wrapup(a, cx); })));
}

}  // namespace

// An item counts only if it has a date that falls within first_date to last_date, both ends
// included, and is not cancelled. Done items add to done and done_minutes; every other counted
// item goes into `unfinished` as a pointer into app.items, in the order of app.items. With four
// dated items in the week, one cancelled and two done, total is 3, done is 2 and one item is
// unfinished.
WrapUpFigures wrapup_figures(const VeltoApp& app) {
  WrapUpFigures f;
  std::tie(f.first_date, f.last_date) = wrapup_week_range(app);
  int64_t total = 0;
  int64_t done = 0;
  for (const PlannerItem& item : app.items) {
    if (!item.scheduled_date || item.status == ItemStatus::Cancelled) continue;
    if (*item.scheduled_date < f.first_date || *item.scheduled_date > f.last_date) continue;
    ++total;
    f.planned_minutes += item.duration_minutes;
    if (item.status == ItemStatus::Done) {
      ++done;
      f.done_minutes += item.duration_minutes;
    } else {
      f.unfinished.push_back(&item);
    }
  }
  f.total = saturate(total);
  f.done = saturate(done);
  // goal_progress_of turns done and total into the bar's ratio and the shown percent.
  const GoalProgress share = goal_progress_of(f.done, f.total);
  f.fraction = share.ratio;
  f.percent = share.percent;
  return f;
}

// The row id comes from the item id. The duration pill keeps its size with no_shrink, while the
// title column takes the rest of the width and may shrink to zero.
Element wrapup_unfinished_rows_next(const VeltoApp& app, const PlannerItem& item, const Palette& palette) {
  const Locale locale = app.prefs.locale;
  const NumeralSystem numerals = app.prefs.numeral_system;
  return div()
      .id("wu-row-" + item.id)
      .flex_row()
      .items_center()
      .justify_between()
      .gap(rem(0.5f))
      .bg(palette.app_bg)
      .border(1)
      .border_color(palette.border)
      .rounded(10)
      .padding_y(rem(0.375f))
      .padding_x(rem(0.75f))
      .text_size(12.5f)
      .text_color(palette.text)
      // The title wraps and shows whole: the buffer the app shares for it goes in, never a copy.
      .child(div().flex_1().min_w(px(0)).child(text_shared(shared_plan_text(app, item.title))))
      .child(ui_pill_from_string(format_duration_long(item.duration_minutes, locale, numerals),
                                 palette.surface_alt, palette.text_secondary)
                 .no_shrink());
}

Element wrapup_mood_chips_next(const VeltoApp& app, int32_t n, const Palette& palette,
                               const WeakEntity<VeltoApp>& self) {
  // Here any locale other than English picks the Persian label.
  const bool persian = app.prefs.locale != Locale::En;
  return ui_chip("mood-" + std::to_string(n),
                 std::string(wt::kMoods[static_cast<std::size_t>(n - 1)].pick(persian)), app.wrapup_mood == n,
                 palette)
      .on_press(run_op(self, [n](VeltoApp& a, AppContext& cx) {
        a.wrapup_mood = n;
        cx.notify();
      }));
}

Element render_weekly_wrapup(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  const AppPreferences& prefs = app.prefs;
  // Any locale other than English counts as Persian on this screen.
  const bool persian = prefs.locale != Locale::En;
  const WrapUpFigures f = wrapup_figures(app);

  // The header is the only row that turns around in Persian.
  Element header =
      div()
          .id("wu-header")
          .direction(persian ? FlexDirection::RowReverse : FlexDirection::Row)
          .items_center()
          .justify_between()
          .gap(rem(0.5f))
          .child(
              div()
                  .id("wu-title")
                  .flex_col()
                  .items(persian ? Align::End : Align::Start)
                  .child(label(wt::kTitle.pick(persian), 22, 800, palette.text))
                  .child(div()
                             .id("wu-range")
                             .child(label(format_week_range(f.first_date, f.last_date, prefs.calendar_system,
                                                            prefs.locale, prefs.numeral_system),
                                          13, 400, palette.text_secondary))))
          .child(div()
                     .flex_row()
                     .gap(rem(0.5f))
                     .child(ui_button_static("wu-prev", std::string(wt::kPrevArrow.pick(persian)), palette)
                                .on_press(
                                    run_op(self, [](VeltoApp& a, AppContext& cx) { move_week(a, cx, -7); })))
                     .child(ui_button_static("wu-cur", std::string(wt::kThisWeek.pick(persian)), palette)
                                .on_press(
                                    run_op(self, [](VeltoApp& a, AppContext& cx) { move_week(a, cx, 0); })))
                     .child(ui_button_static("wu-next", std::string(wt::kNextArrow.pick(persian)), palette)
                                .on_press(
                                    run_op(self, [](VeltoApp& a, AppContext& cx) { move_week(a, cx, 7); }))));

  // Done over total, then the percent in parentheses. With 2 of 3 done and percent p, it reads "2
  // / 3 tasks completed (p%)" in the wrap-up's digits.
  const std::string figure_line = number_text(f.done, prefs) + " / " + number_text(f.total, prefs) + " " +
                                  std::string(wt::kTasksCompleted.pick(persian)) + " (" +
                                  number_text(f.percent, prefs) + "%)";
  // Minutes of done items over minutes of all counted items, both written long.
  const std::string minutes = format_duration_long(f.done_minutes, prefs.locale, prefs.numeral_system) +
                              " / " +
                              format_duration_long(f.planned_minutes, prefs.locale, prefs.numeral_system);
  // The bar's fill width is the fraction times 100 percent, capped at 100 so it never overflows
  // the track.
  Element figures =
      card_container(palette)
          .id("wu-figures")
          .padding(rem(1))
          .flex_col()
          .gap(rem(0.75f))
          .child(div()
                     .flex_row()
                     .items_center()
                     .justify_between()
                     .gap(rem(0.5f))
                     .child(div().id("wu-figure-line").child(label(figure_line, 15, 800, palette.text)))
                     .child(div()
                                .id("wu-minutes")
                                .child(ui_pill_from_string(minutes, palette.mint.soft, palette.mint.ink))))
          .child(div()
                     .id("wu-bar")
                     .w_full()
                     .h(px(8))
                     .rounded(kFullyRounded)
                     .bg(palette.surface_alt)
                     .overflow_hidden()
                     .flex_row()
                     .child(div()
                                .id("wu-bar-fill")
                                .w(percent(std::min(f.fraction, 1.0f) * 100.0f))
                                .h_full()
                                .rounded(kFullyRounded)
                                .bg(palette.success)));

  // Held as int64_t so it can go straight to number_text.
  const auto unfinished_count = static_cast<int64_t>(f.unfinished.size());
  Element heading_row = div().flex_row().items_center().justify_between().gap(rem(0.5f)).child(
      div()
          .id("wu-unfinished-heading")
          .child(label(std::string(wt::kUnfinishedHeading.pick(persian)) + " (" +
                           number_text(unfinished_count, prefs) + ")",
                       14.5f, 800, palette.text)));
  Element unfinished =
      card_container(palette).id("wu-unfinished").padding(rem(1)).flex_col().gap(rem(0.625f));
  // With unfinished items, the carry-over button joins the heading and each item gets a row.
  // Otherwise the heading shows a zero count above the all-done message.
  if (unfinished_count > 0) {
    heading_row = std::move(heading_row)
                      .child(ui_primary_button_static("wu-carry-over",
                                                      std::string(wt::kCarryOver.pick(persian)), palette)
                                 .no_shrink()
                                 .on_press(run_op(self, [](VeltoApp& a, AppContext& cx) {
                                   carry_over_unfinished_items(a, cx);
                                 })));
    Element rows = div().id("wu-rows").flex_col().gap(rem(0.375f));
    for (const PlannerItem* item : f.unfinished) {
      rows = std::move(rows).child(wrapup_unfinished_rows_next(app, *item, palette));
    }
    unfinished = std::move(unfinished).child(std::move(heading_row)).child(std::move(rows));
  } else {
    unfinished =
        std::move(unfinished)
            .child(std::move(heading_row))
            .child(div()
                       .id("wu-all-done")
                       .child(label(wt::kNothingUnfinished.pick(persian), 12.5f, 700, palette.success)));
  }

  // The mood caption, followed by one chip for each mood from 1 to 5.
  Element moods = div()
                      .id("wu-moods")
                      .flex_row()
                      .items_center()
                      .gap(rem(0.375f))
                      .child(label(wt::kMood.pick(persian), 12, 700, palette.text_secondary));
  for (int32_t n = 1; n <= 5; ++n)
    moods = std::move(moods).child(wrapup_mood_chips_next(app, n, palette, self));

  // The title aligns the same way as the field captions, followed by the mood chips, the three
  // text fields and the save row.
  Element reflection =
      card_container(palette)
          .id("wu-reflection")
          .padding(rem(1))
          .flex_col()
          .gap(rem(0.75f))
          .child(div()
                     .flex_col()
                     .items(persian ? Align::End : Align::Start)
                     .child(label(wt::kReflection.pick(persian), 15, 800, palette.text)))
          .child(std::move(moods))
          .child(labelled_field(wt::kWins.pick(persian), app.wins_input, persian, palette))
          .child(labelled_field(wt::kBlockers.pick(persian), app.blockers_input, persian, palette))
          .child(labelled_field(wt::kNextFocus.pick(persian), app.next_focus_input, persian, palette))
          .child(wrapup_save_row(persian, palette, self));

  // The four parts are stacked from top to bottom in the order they were built.
  return div()
      .id("wrapup-view")
      .flex_col()
      .gap(rem(1))
      .child(std::move(header))
      .child(std::move(figures))
      .child(std::move(unfinished))
      .child(std::move(reflection));
}

}  // namespace velto::ui
