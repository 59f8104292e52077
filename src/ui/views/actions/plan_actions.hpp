#pragma once
// The press listeners shared by the plan views (week, month, boards): adding an item on a day,
// switching the calendar, ticking an item and opening it in the editor. Each holds a weak handle
// and copies taken when the frame was built, and does nothing once the window's state is gone.

#include <string>

#include "records/planner_item.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"

namespace velto::ui {

// Opens the task editor for a new item on `date`, with no start time and the default length.
MouseListener on_add_item_for_day(WeakEntity<VeltoApp> self, std::string date);
// Flips between the Jalali and the Gregorian calendar, stores the preferences (a store failure
// keeps the change for the session) and brings the text inputs in line.
MouseListener on_calendar_toggle(WeakEntity<VeltoApp> self);
// Marks the item done, or open again.
MouseListener on_item_check_click(WeakEntity<VeltoApp> self, std::string item_id);
// Opens the task editor on the item with `item_id` as it is when pressed (nothing when it is
// gone by then).
MouseListener on_item_edit_click(WeakEntity<VeltoApp> self, std::string item_id);

}  // namespace velto::ui
