#pragma once
// Quick capture: the week view's one-line box turns its text into a new planner item.

#include "ui/app/app_state.hpp"

namespace velto::ui {

// Stores the capture line as a new item dated today (by the clock now), read by the quick
// parser when the preferences switch it on, else taken word for word. A blank line does
// nothing. The item shows and the box empties at once; the item is stored beside the window.
// When the store refuses it, it goes again, the line comes back into the box (at once, or once
// the box is empty again when it holds other text) and the could-not-save notice shows;
// otherwise, for a signed-in account, the item is queued and a sync starts.
void quick_capture_submit(VeltoApp& app, AppContext& cx);

}  // namespace velto::ui
