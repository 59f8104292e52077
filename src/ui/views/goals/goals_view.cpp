/*
 * Builds the goals screen from read-only app state: a create card with title and description
 * inputs, period chips and an Add Goal button, then a wrapping grid with one card per goal. The
 * steps are grouped by goal id in one pass, and each card computes its own progress from them.
 * Each card shows a header, a bar, step rows, an add-step area and a footer. Every press goes
 * through run_op on the weak app handle into an app operation such as toggle_goal_step_done or
 * add_goal, so nothing here changes state during a build. The add-step form appears only on the
 * card whose id matches app.goal_step_form, and it renders the single shared goal_step_input.
 */
#include "ui/views/goals/goals_view.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calendar/digits.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/plan_texts.hpp"
#include "ui/framework/window.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/goal_progress.hpp"
#include "ui/views/goals/goals_texts.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::ui {

namespace {

namespace gt = goals_texts;

// The period chips appear in this order, with Custom last, in both languages.
constexpr GoalPeriod kPeriods[] = {GoalPeriod::Month, GoalPeriod::Quarter, GoalPeriod::Year,
                                   GoalPeriod::Custom};

// The titles and descriptions of goals and steps wrap and show whole: they go in as the buffers
// the app shares for them (see plan_texts.hpp), never copied whole on a build.
Element step_row(const VeltoApp& app, const GoalStep& step, const Goal& goal, bool persian,
                 const Palette& palette, const WeakEntity<VeltoApp>& self) {
  // A 17px check box that never shrinks. A done step fills it with the success colour and a white
  // mark; an open step gets the surface colour and a stronger border.
  Element box = div().w(px(17)).h(px(17)).no_shrink().rounded(5).border(1).center();
  if (step.is_done) {
    box = std::move(box)
              .bg(palette.success)
              .border_color(palette.success)
              .child(label(gt::kDoneMark, 10.5f, 700, white()));
  } else {
    box = std::move(box).bg(palette.surface).border_color(palette.border_strong);
  }
  // The title id carries the step id. A done step is drawn muted and struck through, so finished
  // steps stay visible but recede.
  Element title = text_shared(shared_plan_text(app, step.title))
                      .id("gstep-title-" + step.id)
                      .text_size(12.5f)
                      .text_color(step.is_done ? palette.text_muted : palette.text);
  if (step.is_done) title = std::move(title).strikethrough();

  // Only the inner row (the box and the title) toggles done. The "+ Today" button is a sibling of
  // that row, not inside it, so pressing the button schedules the step without also toggling it.
  return mirrored_row(persian)
      .id("gstep-row-" + step.id)
      .padding_y(rem(0.375f))
      .padding_x(rem(0.625f))
      .rounded(11)
      .bg(palette.app_bg)
      .border(1)
      .border_color(palette.border)
      .items_center()
      .justify_between()
      .gap(rem(0.5f))
      .child(mirrored_row(persian)
                 .id("gstep-" + step.id)
                 .flex_1()
                 .items_center()
                 .gap(rem(0.5f))
                 .cursor_pointer()
                 .on_press(run_op(
                     self, [id = step.id](VeltoApp& a, AppContext& cx) { toggle_goal_step_done(a, cx, id); }))
                 .child(std::move(box))
                 .child(div()
                            .flex_1()
                            .min_w(px(0))
                            .items(persian ? Align::End : Align::Start)
                            .flex_col()
                            .child(std::move(title))))
      .child(ui_button("sched-step-" + step.id, std::string(gt::kScheduleToday.pick(persian)), palette)
                 .no_shrink()
                 .on_press(run_op(self, [goal_id = goal.id, id = step.id](VeltoApp& a, AppContext& cx) {
                   // The closure holds copies of the goal id and the step id, so the press acts by
                   // id on whatever the app holds at that moment.
                   schedule_goal_step_today(a, cx, goal_id, id);
                 })));
}

// `steps`: the goal's steps in list order.
Element goal_card(const VeltoApp& app, const Goal& goal, const std::vector<const GoalStep*>& steps,
                  bool persian, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  // Progress is taken from the counts in this card's own step list. For example, 1 done of 3 gives
  // a ratio of 0.333 and 33%, 2 of 3 gives 67%, and no steps gives 0%.
  int32_t done = 0;
  for (const GoalStep* s : steps) done += s->is_done ? 1 : 0;
  const GoalProgress progress = goal_progress_of(done, static_cast<int32_t>(steps.size()));
  // The digits follow the locale's numeral rule first, and the percent sign is added afterwards,
  // unchanged.
  const std::string percent_text =
      apply_digit_rule(std::to_string(progress.percent), app.prefs.locale, app.prefs.numeral_system) + "%";

  // The title and the description take the heading's width and wrap in it, each starting at
  // the edge of its own direction (a Persian title at the right in the English interface); a
  // word wider than the card breaks rather than running out of it.
  Element heading = div()
                        .flex_col()
                        .flex_1()
                        .min_w(px(0))
                        .gap(rem(0.25f))
                        .child(text_shared(shared_plan_text(app, goal.title))
                                   .text_size(15.5f)
                                   .font_weight(800)
                                   .text_color(palette.text));
  // The description is optional. When present it aligns right in Persian and left in English.
  if (goal.description) {
    heading = std::move(heading).child(text_shared(shared_plan_text(app, *goal.description))
                                           .text_size(12)
                                           .text_color(palette.text_secondary)
                                           .text_align(persian ? TextAlign::Right : TextAlign::Left));
  }
  // The heading takes flex_1 with a zero minimum width so it can shrink and wrap. The period pill
  // and percent pill never shrink, so they always show whole.
  Element header =
      mirrored_row(persian)
          .items_start()
          .justify_between()
          .gap(rem(0.5f))
          .child(std::move(heading))
          .child(div()
                     .flex_row()
                     .items_center()
                     .gap(rem(0.25f))
                     .no_shrink()
                     .child(ui_pill(std::string(gt::period_label(goal.period_type).pick(persian)),
                                    palette.surface_alt, palette.text_secondary))
                     .child(ui_pill_from_string(percent_text, palette.accent_soft, palette.accent)));

  // The fill follows the exact share, not the rounded percent.
  const float fill = std::min(progress.ratio, 1.0f);
  // This is the grey track; the inner fill's width is the ratio as a percentage. For 1 of 3 steps
  // the fill is 33.3% wide while the pill reads 33%. The min to 1.0 keeps the fill from ever
  // exceeding the track.
  Element bar = div()
                    .id("gbar-" + goal.id)
                    .w_full()
                    .h(px(6))
                    .rounded(kFullyRounded)
                    .bg(palette.surface_alt)
                    .overflow_hidden()
                    .flex_row()
                    .child(div()
                               .id("gbar-fill-" + goal.id)
                               .w(percent(fill * 100.0f))
                               .h_full()
                               .rounded(kFullyRounded)
                               .bg(palette.accent));

  // The step rows keep the order they had in app.goal_steps.
  Element list = div().flex_col().gap(rem(0.375f));
  for (const GoalStep* s : steps) {
    list = std::move(list).child(step_row(app, *s, goal, persian, palette, self));
  }

  // Because goal_step_form is compared with a single goal id, only the card with that id gets the
  // input and the Add Step button. Every other card gets a button that opens the form on itself.
  Element form;
  if (app.goal_step_form == goal.id) {
    form =
        div()
            .flex_row()
            .items_center()
            .gap(rem(0.5f))
            .child(div().flex_1().min_w(px(0)).child(view(app.goal_step_input, text_input_render)))
            .child(ui_primary_button("add-gstep-" + goal.id, std::string(gt::kAddStep.pick(persian)), palette)
                       .no_shrink()
                       .on_press(run_op(
                           self, [id = goal.id](VeltoApp& a, AppContext& cx) { add_goal_step(a, cx, id); })));
  } else {
    // Pressing this goes through open_goal_step_form, which chooses the goal whose card shows the
    // form.
    form = ui_button("sel-gstep-" + goal.id, std::string(gt::kOpenStepForm.pick(persian)), palette)
               .on_press(run_op(
                   self, [id = goal.id](VeltoApp& a, AppContext& cx) { open_goal_step_form(a, cx, id); }));
  }

  // The footer keeps its order in both languages: the pin first, "Delete" last.
  Element footer =
      div()
          .flex_row()
          .items_center()
          .justify_between()
          .padding_top(rem(0.5f))
          .border_top(1)
          .border_color(palette.border)
          .child(
              ui_chip(
                  "gpin-" + goal.id,
                  std::string(goal.is_pinned_to_week ? gt::kPinned.pick(persian) : gt::kPin.pick(persian)),
                  goal.is_pinned_to_week, palette)
                  .on_press(run_op(
                      self, [id = goal.id](VeltoApp& a, AppContext& cx) { toggle_goal_pinned(a, cx, id); })))
          .child(ui_button("gdel-" + goal.id, std::string(gt::kDelete.pick(persian)), palette)
                     .text_color(palette.danger)
                     .on_press(run_op(
                         self, [id = goal.id](VeltoApp& a, AppContext& cx) { delete_goal(a, cx, id); })));

  // Cards are a fixed 440px wide, so the wrapping grid fits as many per line as the window allows.
  return card_container(palette)
      .id("goal-" + goal.id)
      .w(px(440))
      .padding(rem(1))
      .flex_col()
      .gap(rem(0.625f))
      .child(std::move(header))
      .child(std::move(bar))
      .child(std::move(list))
      .child(std::move(form))
      .child(std::move(footer));
}

}  // namespace

// The chip's id is "gp-" plus the period's variant name. The chip is selected while the period
// equals app.new_goal_period.
Element goal_period_chips_next(const VeltoApp& app, GoalPeriod period, const Palette& palette,
                               const WeakEntity<VeltoApp>& self) {
  // Any locale other than English uses the Persian texts and the mirrored layout.
  const bool persian = app.prefs.locale != Locale::En;
  return ui_chip("gp-" + std::string(variant_name(period)),
                 std::string(gt::period_label(period).pick(persian)), app.new_goal_period == period, palette)
      .on_press(run_op(self, [period](VeltoApp& a, AppContext& cx) {
        // Only the period chosen for the next new goal changes. The notify makes the chip
        // selection repaint.
        a.new_goal_period = period;
        cx.notify();
      }));
}

Element render_goals_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  const bool persian = app.prefs.locale != Locale::En;

  // One chip per entry in kPeriods, in that order, in both languages.
  Element chips = div().flex_row().gap(rem(0.375f));
  for (GoalPeriod period : kPeriods)
    chips = std::move(chips).child(goal_period_chips_next(app, period, palette, self));

  // The chips stay on the left and the button on the right in both languages.
  Element create =
      card_container(palette)
          .id("goal-create")
          .padding(rem(1))
          .flex_col()
          .gap(rem(0.75f))
          .items(Align::Stretch)
          .child(div()
                     .flex_col()
                     .items(persian ? Align::End : Align::Start)
                     .child(label(gt::kCreateTitle.pick(persian), 16, 800, palette.text)))
          .child(mirrored_row(persian)
                     .gap(rem(0.5f))
                     .child(div().flex_1().min_w(px(0)).child(view(app.goal_title_input, text_input_render)))
                     .child(div().flex_1().min_w(px(0)).child(
                         view(app.goal_description_input, text_input_render))))
          .child(
              div()
                  .flex_row()
                  .flex_wrap()
                  .items_center()
                  .justify_between()
                  .gap(rem(0.5f))
                  .child(std::move(chips))
                  .child(ui_primary_button_static("create-goal-btn", std::string(gt::kAddGoal.pick(persian)),
                                                  palette)
                             .on_press(run_op(self, [](VeltoApp& a, AppContext& cx) { add_goal(a, cx); }))));

  // The grid keeps its order in both languages; cards keep their own height.
  Element grid = div().id("goal-grid").flex_row().flex_wrap().items_start().gap(rem(1));
  // Each goal's steps from one pass over all steps (a pass per goal grew with goals × steps).
  std::unordered_map<std::string_view, std::vector<const GoalStep*>> steps_of;
  // The keys are views of the steps' goal_id strings and the values point into app.goal_steps.
  // Both stay valid for this build because the app is read-only here. Each goal's list keeps the
  // order of the steps.
  for (const GoalStep& s : app.goal_steps) steps_of[s.goal_id].push_back(&s);
  // One empty list serves every goal without steps. The lookup below uses find, so goals without
  // steps add no entries to the map.
  const std::vector<const GoalStep*> no_steps;
  // The cards follow the order of app.goals. A step whose goal id matches no goal is grouped but
  // never shown.
  for (const Goal& goal : app.goals) {
    auto it = steps_of.find(goal.id);
    const std::vector<const GoalStep*>& steps = it != steps_of.end() ? it->second : no_steps;
    grid = std::move(grid).child(goal_card(app, goal, steps, persian, palette, self));
  }

  // The page root stacks the title row, the create card and the grid.
  return div()
      .id("goals-view")
      .flex_col()
      .gap(rem(1))
      .child(mirrored_row(persian)
                 .id("goals-title-row")
                 .items_center()
                 .justify_between()
                 .gap(rem(0.5f))
                 .child(label(gt::kTitle.pick(persian), 22, 800, palette.text)))
      .child(std::move(create))
      .child(std::move(grid));
}

}  // namespace velto::ui
