#pragma once
// Quick capture: the week view's one-line box turns its text into a new planner item.

#include "ui/app/app_state.hpp"
#include "ui/app/drafts.hpp"

namespace velto::ui {

// Stores the capture line as a new item dated today (by the clock now), read by the quick
// parser when the preferences switch it on, else taken word for word. A blank line does
// nothing. The item shows and the box empties at once; the item is stored beside the window.
// When the store refuses it, it goes again, the line comes back into the box (at once, or,
// when the box was typed in since, after a later submit emptied it; see drafts.hpp) and
// the could-not-save notice shows; otherwise, for a signed-in account, the item is queued and
// a sync starts.
void quick_capture_submit(VeltoApp& app, AppContext& cx);

// The same from a line already read: from the box (`from_fields`, which is emptied) or, for a
// line submitted again by a close, without it.
void quick_capture_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields);

}  // namespace velto::ui
