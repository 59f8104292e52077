#pragma once
// How the controller stores what the window shows without holding the window: every store job
// (a save of the plan, the preferences, a load of the plan) runs on the writer lane beside the
// window, after every job queued before it, and its answer comes back to the UI thread.
//
// A save shows its change in the lists at once, and its write stamps the time it was made.
// Until the store answers it is pending: a load taken meanwhile shows it again over what the
// store holds, closing the window waits for it, and a sign-in that replaces the plan runs
// after it. When the store refuses it, the window shows what the store holds (loaded beside
// the window), with the saves still pending shown over it, gives the line the change was typed
// in back to its form and record (see drafts.hpp) and shows the could-not-save notice;
// a later change of the same record, made on top of the refused one, is refused with it, and so
// is a change made under a record whose own creation is refused. Nothing is reported as done
// before the store took it.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "storage/snapshot.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/store_lane.hpp"
#include "ui/app/stored_records.hpp"
#include "ui/app/window_close.hpp"

namespace velto::ui {

// Each part may be left empty (a change without a write only loads the plan after the saves
// before it).
struct PlanChange {
  // The store write, run on the lane inside one transaction: all of it is stored or none.
  std::function<Status(const LocalStore&)> write;
  // Puts the change into the plan lists, through put_shown, erase_shown and replace_shown (so
  // the records it touches are known). Runs at once, and again over every load taken in before
  // the store answered, so it must give the same lists when run twice.
  std::function<void(VeltoApp&)> show;
  // Takes the shown change back out after a refusal, with what it set off besides the lists
  // (a selection, an open form). The lists then become what the store holds; they keep what
  // this gives them only when the store's plan cannot be read either.
  std::function<void(VeltoApp&)> take_back;
  // The draft the change was typed from, with the record its form was shown for: after a
  // refusal it is kept and comes back into that form shown for that record (see drafts.hpp).
  std::optional<Draft> typed;
  // The person submitted `typed` from its fields, which are emptied at once; false for a line
  // submitted again without them (by a close).
  bool from_fields = true;
  // The records the change is made under (a step's goal, a card's column): a save still
  // pending that shows one of them (the record's own creation) is waited on, and its refusal
  // refuses this change too, so nothing is stored under a record that does not exist.
  std::vector<ShownKey> under;
  // Whether the write queued operations for sync: a sync starts once it is stored.
  bool queued = false;
  // Whether a refusal shows the could-not-save notice (an operation that reports it in a
  // place of its own says no).
  bool notice_on_refusal = true;
  // What the operation does once the store answered, after the lists show the answer and the
  // refusal's notice, before the sync starts (a success message; taking back what the change
  // set off besides the lists).
  std::function<void(VeltoApp&, AppContext&, bool stored)> answered;
};

// One queued save, from the moment it shows until the store answered.
struct PendingPlanChange {
  uint64_t id = 0;
  uint64_t plan = 0;                  // the plan it was made in (`VeltoApp::plan`)
  std::vector<ShownKey> keys;         // what it shows
  StoredRecords shows;                // the records it puts, as it shows them (what it writes)
  std::vector<uint64_t> after;        // pending changes made before it that it builds on
  bool refused_with_earlier = false;  // one of those was refused: it will be too, and is not shown
  std::function<void(VeltoApp&)> show;
  std::function<void(VeltoApp&)> take_back;
  std::optional<Draft> typed;
  bool from_fields = true;
  bool queued = false;
  bool notice_on_refusal = true;
  std::function<void(VeltoApp&, AppContext&, bool)> answered;
};

// Shows the change, empties its form and queues its write (see above). Asks for a redraw.
void save_plan_change(VeltoApp& app, AppContext& cx, PlanChange change);

// Stores the preferences as they now stand on the writer lane. The change already shows and
// holds for the session; a refusal shows the could-not-save notice. `answered`, when given,
// runs once the store answered, after the refusal's notice.
void save_preferences(VeltoApp& app, AppContext& cx,
                      std::function<void(VeltoApp&, AppContext&, bool stored)> answered = {});

// Loads the plan on the writer lane (after every store job queued before) and takes it into
// the lists, with the saves still pending shown over it; `then` runs with the loaded snapshot
// (its lists taken; null when the load failed, which leaves the lists as they are).
void reload_plan(VeltoApp& app, AppContext& cx,
                 std::function<void(VeltoApp&, AppContext&, const LocalSnapshot*)> then = {});

// Runs `work` on the writer lane with its turn and the store, and hands what it gives to `done`
// on the UI thread (unless the window's state is gone by then). Closing the window waits for
// it (window_close.hpp). The plan lists are not `work`'s to read: it gets copies of what it needs.
template <class R>
void queue_store_job(VeltoApp& app, AppContext& cx,
                     std::function<R(StoreLane::Turn&, const LocalStore&)> work,
                     std::function<void(VeltoApp&, AppContext&, R)> done);

// Puts every save still pending for the store back into freshly loaded lists.
void show_pending_changes(VeltoApp& app);
// Gives up what is kept of the store's records that no pending save shows any more.
void forget_stored_not_pending(VeltoApp& app);

// Whether any store job has not answered yet.
bool store_jobs_waiting(const VeltoApp& app);

// ---- Changing the lists as a shown change does ----

// While a change is first shown, the records it touches are noted here, and what the store
// holds of them is kept before the change shows over it (see stored_records.hpp).
inline thread_local std::vector<ShownKey>* t_shown_keys = nullptr;
inline thread_local StoredRecords* t_stored_before = nullptr;

// Record `id` of `list` is about to change.
template <class T>
void note_shown(const std::vector<T>& list, std::string_view id, bool erased = false) {
  if (t_shown_keys != nullptr) t_shown_keys->push_back({&typeid(T), std::string(id), erased});
  if (t_stored_before != nullptr) keep_stored_before(*t_stored_before, list, id);
}

// Puts `record` into a list in display order, in place of the record with its id.
template <class T>
void put_shown(std::vector<T>& list, const T& record) {
  note_shown(list, record.id);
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
  note_shown(list, id, true);
  std::erase_if(list, [&](const T& r) { return r.id == id; });
}

// Replaces a whole list.
template <class T>
void replace_shown(std::vector<T>& list, std::vector<T> records) {
  note_shown(list, {});
  list = std::move(records);
}

// ---- Template implementation ----

template <class R>
void queue_store_job(VeltoApp& app, AppContext& cx,
                     std::function<R(StoreLane::Turn&, const LocalStore&)> work,
                     std::function<void(VeltoApp&, AppContext&, R)> done) {
  if (!app.store_lane) app.store_lane = std::make_shared<StoreLane>();
  ++app.store_jobs;
  app.store_lane->queue(
      cx.app().background(),
      [store = app.store, work = std::move(work), done = std::move(done),
       foreground = cx.app().foreground().sender(), self = cx.weak_entity()](StoreLane::Turn& turn) {
        auto result = std::make_shared<R>(work(turn, store));
        foreground.post([self, done, result] {
          self.update([&](VeltoApp& a, AppContext& acx) {
            --a.store_jobs;
            if (done) done(a, acx, std::move(*result));
            close_work_answered(a, acx);
          });
        });
      });
}

}  // namespace velto::ui
