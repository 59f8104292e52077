#pragma once
// Quick capture: the week view's one-line box turns its text into a new planner item.

#include "ui/app/app_state.hpp"

namespace velto::ui {

// Stores the capture line as a new item dated today (by the clock now), read by the quick
// parser when the preferences switch it on, else taken word for word. A blank line does
// nothing. When the store refuses the item, the line stays in the box and the could-not-save
// notice shows; otherwise the box is emptied and, for a signed-in account, the item is queued
// and a sync starts.
void quick_capture_submit(VeltoApp& app, AppContext& cx);

}  // namespace velto::ui
