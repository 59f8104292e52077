#pragma once
// The task editor dialog: title, day, duration, start time, kind, pin, checklist steps and
// notes of the item in `VeltoApp::item_editor`, with a warning when the planned time runs into
// a fixed daily block.

#include "records/daily_time_block.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

// The dialog over the whole window; an empty element while no editor is open.
Element render_task_modal(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);

// The first enabled fixed block that recurs on the editor item's day (today for an item
// without one) and shares time with the planned start and duration (at least 15 minutes);
// blocks that only touch it do not count. Null without a start time. It points into the
// app's daily blocks, so it holds until they change.
const DailyTimeBlock* editor_overlap_block(const VeltoApp& app);

}  // namespace velto::ui
