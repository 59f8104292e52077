#pragma once
// Goal steps (done, scheduled into today) and the weekly wrap-up (its week, its saved notes,
// carrying the week's unfinished items over).

#include <string>
#include <string_view>
#include <utility>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// Flips a loaded step's done mark; an unknown id changes nothing.
void toggle_goal_step_done(VeltoApp& app, AppContext& cx, std::string_view step_id);

// Makes a new task for today from a goal's step and links the step to it (a step linked
// before moves its link; the earlier item stays). Both show at once and are stored together
// beside the window; the notice tells whether they were, once the store answered.
void schedule_goal_step_today(VeltoApp& app, AppContext& cx, std::string_view goal_id,
                              std::string_view step_id);

// The first and last date of the week the wrap-up shows (the week of `wrapup_anchor`, by the
// preferences' week start); today twice when no week can be built.
std::pair<std::string, std::string> wrapup_week_range(const VeltoApp& app);

// The last date of the wrap-up week that starts on `week_start`.
std::string wrapup_week_end(const VeltoApp& app, const std::string& week_start);

// Fills the wrap-up form for the shown week: a refused save's notes the form holds for that week
// stay; else from a refused save of that week set aside, else from its saved review: its three
// notes and its mood (4 without one); a week without either empties the notes. A refused save's
// notes the form holds for another week are set aside for that week.
void load_wrapup_draft(VeltoApp& app, AppContext& cx);
// Fills the wrap-up form (its three inputs and mood) from `draft`, which it then stands for.
void show_wrapup_form(VeltoApp& app, const WrapUpDraft& draft);
// Fills the wrap-up form for week `week_start` (no draft of it kept) from its review as the lists
// show it, or from the newest notes of a save of the week that they do not show (see
// waiting_draft_of).
void show_stored_wrapup(VeltoApp& app, const std::string& week_start);

// Moves every open (to do or in progress) item dated within the shown week to the first day of
// the next week. They show moved at once and are stored beside the window, all or none; once
// the store answered the notice tells which (a refusal moves them back). Nothing to move:
// nothing happens.
void carry_over_unfinished_items(VeltoApp& app, AppContext& cx);

}  // namespace velto::ui
