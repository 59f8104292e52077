#pragma once
// How the controller's operations save the plan without holding the window: the change shows
// in the lists at once, its store write runs on the writer lane beside the window (after every
// save made before it), and the outcome comes back to the UI thread. A refused write takes the
// shown change back out, refills the inputs it was read from and shows the could-not-save
// notice; nothing is reported as done before the store took it.

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/snapshot.hpp"
#include "ui/app/app_state.hpp"

namespace velto::ui {

// Each part may be left empty (a change without a write only loads the plan after the saves
// before it).
struct PlanChange {
  // The store write, run on the lane inside one transaction: all of it is stored or none.
  std::function<Status(const LocalStore&)> write;
  // Puts the change into the plan lists. Runs at once, and again after every reload taken in
  // before the store answered, so it must give the same lists when run twice.
  std::function<void(VeltoApp&)> show;
  // Takes the shown change back out after a refusal.
  std::function<void(VeltoApp&)> take_back;
  // The inputs the change was read from: emptied at once; after a refusal each gets its text
  // back unless something new was typed into it meanwhile.
  std::vector<Entity<TextInput>> inputs;
  // Whether the write queued operations for sync: a sync starts once it is stored.
  bool queued = false;
  // Whether a refusal shows the could-not-save notice (an operation that reports it in a
  // place of its own says no).
  bool notice_on_refusal = true;
  // What the operation does once the store answered, after the refusal's notice or before the
  // sync starts (a success message, for one).
  std::function<void(VeltoApp&, AppContext&, bool stored)> answered;
};

// One queued save, from the moment it shows until the store answered.
struct PendingPlanChange {
  uint64_t id = 0;
  std::function<void(VeltoApp&)> show;
  std::function<void(VeltoApp&)> take_back;
  std::vector<std::pair<Entity<TextInput>, std::string>> inputs;
  bool queued = false;
  bool notice_on_refusal = true;
  std::function<void(VeltoApp&, AppContext&, bool)> answered;
  uint64_t plan_loads = 0;  // `VeltoApp::plan_loads` when it was made
};

// Shows the change, empties its inputs and queues its write (see above). Asks for a redraw.
void save_plan_change(VeltoApp& app, AppContext& cx, PlanChange change);

// Stores the preferences as they now stand on the writer lane. The change already shows and
// holds for the session; a refusal shows the could-not-save notice. `answered`, when given,
// runs once the store answered, after the refusal's notice.
void save_preferences(VeltoApp& app, AppContext& cx,
                      std::function<void(VeltoApp&, AppContext&, bool stored)> answered = {});

// Puts every save still waiting for the store back into freshly loaded lists.
void show_pending_changes(VeltoApp& app);

// Puts `record` into a list in display order, in place of the record with its id.
template <class T>
void put_shown(std::vector<T>& list, const T& record) {
  auto same = std::find_if(list.begin(), list.end(), [&](const T& r) { return r.id == record.id; });
  if (same != list.end()) {
    const bool in_place = (same == list.begin() || !shown_before(record, *std::prev(same))) &&
                          (std::next(same) == list.end() || !shown_before(*std::next(same), record));
    if (in_place) {
      *same = record;
      return;
    }
    list.erase(same);
  }
  list.insert(std::upper_bound(list.begin(), list.end(), record,
                               [](const T& a, const T& b) { return shown_before(a, b); }),
              record);
}

// Removes the record with `id` from a list; none there changes nothing.
template <class T>
void erase_shown(std::vector<T>& list, std::string_view id) {
  std::erase_if(list, [&](const T& r) { return r.id == id; });
}

}  // namespace velto::ui
