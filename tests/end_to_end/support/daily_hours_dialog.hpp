#pragma once
// The Daily Hours dialog driven as a person drives it: its rows (named by position, as are their
// remove buttons), an add, a remove and the save.

#include <cstddef>
#include <string>

#include "end_to_end/support/e2e_program.hpp"

namespace velto::test::e2e {

// The position of the open dialog's first row that shows `title` ("" when none does).
std::string dialog_row(Program& p, const std::string& title);
// How many rows of the open dialog show `title`.
std::size_t dialog_rows_showing(Program& p, const std::string& title);
// Adds a block under `title` at the dialog's default hours (16:00 to 18:00), the form brought
// into view first, and waits until its row shows.
void add_in_dialog(Program& p, const std::string& title);
// Presses ✕ on the row of `title` and waits until the row is gone.
void remove_in_dialog(Program& p, const std::string& title);
// Presses Save, brought into view first (a long list pushes it below the card's fold), and waits
// until the dialog closed.
void save_in_dialog(Program& p);

}  // namespace velto::test::e2e
