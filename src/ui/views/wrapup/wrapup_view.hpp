#pragma once
// The weekly wrap-up screen: the week switcher, the week's figures, its unfinished items (with
// the carry-over button) and the reflection form (mood and three notes).

#include <cstdint>
#include <string>
#include <vector>

#include "records/planner_item.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

// The figures of the wrap-up week, worked out afresh each frame. Week items are the dated,
// not cancelled items whose date text lies within the week (compared as text).
struct WrapUpFigures {
  std::string first_date;
  std::string last_date;
  std::vector<const PlannerItem*> unfinished;  // to do and in progress, in list order
  int32_t total = 0;
  int32_t done = 0;
  int64_t planned_minutes = 0;  // all week items
  int64_t done_minutes = 0;     // done items only
  float fraction = 0;           // done ÷ total, single precision; 0 without items
  int32_t percent = 0;          // fraction × 100, halves away from zero
};
WrapUpFigures wrapup_figures(const VeltoApp& app);

Element render_weekly_wrapup(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);

// One row of the unfinished list: the title and its duration (`item` one of `app`'s items).
Element wrapup_unfinished_rows_next(const VeltoApp& app, const PlannerItem& item, const Palette& palette);
// The mood chip of score `n` (1..5), "mood-n".
Element wrapup_mood_chips_next(const VeltoApp& app, int32_t n, const Palette& palette,
                               const WeakEntity<VeltoApp>& self);

}  // namespace velto::ui
