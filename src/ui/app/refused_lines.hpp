#pragma once
// The typed text of refused changes: never dropped, never merged into other text. After a
// refusal the change's text goes back into the fields it was read from when they are empty;
// where one holds text (a line refused before, or new typing) it waits, with the lines of
// other refused changes in the order those were made, and comes back as soon as its fields
// are empty again (emptied by a submit that takes the line before it, or by the person).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// The fields of one change and the text each held when it was made.
using TypedTexts = std::vector<std::pair<Entity<TextInput>, std::string>>;

struct RefusedLines {
  struct Line {
    uint64_t change = 0;  // the refused change, numbered as made
    TypedTexts texts;     // none empty
  };
  // Oldest first: a line comes back only after every earlier one that waits for one of its
  // fields.
  std::vector<Line> waiting;
  // On the fields lines wait for: an emptied one takes the next line.
  std::vector<Subscription> watches;
};

// Gives the typed text of refused change `change` back (see above).
void give_back_lines(VeltoApp& app, AppContext& cx, uint64_t change, const TypedTexts& texts);

// Whether lines of refused changes wait for their fields.
bool lines_waiting(const VeltoApp& app);

// The could-not-save notice, saying that typed lines wait when they do.
std::string could_not_save_notice(const VeltoApp& app);

}  // namespace velto::ui
