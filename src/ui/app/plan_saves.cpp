#include "ui/app/plan_saves.hpp"

#include <memory>
#include <optional>

#include "storage/prefs_store.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/store_lane.hpp"
#include "ui/app/sync_control.hpp"

namespace velto::ui {

namespace {

// What the lane hands back: whether the write was stored and, when no later save waited
// behind it, the plan as loaded right after it.
struct SaveOutcome {
  Status stored;
  std::optional<LocalSnapshot> loaded;
};

uint64_t g_last_change_id = 0;  // UI thread only

// Room for the records the next saves add, made beside the window, so that showing one does
// not move the whole list on the UI thread.
constexpr std::size_t kListHeadroom = 64;

void make_room(LocalSnapshot& snapshot) {
  auto room = [](auto& list) { list.reserve(list.size() + kListHeadroom); };
  room(snapshot.items);
  room(snapshot.subtasks);
  room(snapshot.goals);
  room(snapshot.goal_steps);
  room(snapshot.boards);
  room(snapshot.board_columns);
  room(snapshot.busy_days);
  room(snapshot.daily_blocks);
  room(snapshot.wrap_ups);
}

void finish_plan_change(VeltoApp& app, AppContext& cx, uint64_t id, SaveOutcome& outcome) {
  const auto found = std::find_if(app.pending_changes.begin(), app.pending_changes.end(),
                                  [&](const auto& c) { return c->id == id; });
  if (found == app.pending_changes.end()) return;
  const std::shared_ptr<PendingPlanChange> change = *found;
  app.pending_changes.erase(found);
  follow_today(app, cx.app().clock());
  const bool stored = outcome.stored.has_value();
  if (!stored) {
    if (change->take_back) change->take_back(app);
    show_pending_changes(app);
    plan_lists_edited(app);
    keep_board_selection(app);
    for (const auto& [input, text] : change->inputs) {
      if (input_text(input).empty()) set_input(input, text);
    }
    if (change->notice_on_refusal) show_notice(app, std::string(kCouldNotSaveNotice.pick(is_persian(app))), NoticeKind::Failure);
  } else if (outcome.loaded && change->plan_loads == app.plan_loads) {
    // Loaded after this write and after every earlier one: newer than the lists, which
    // only the saves still waiting changed since. The lists it replaces are let go beside the
    // window.
    take_saved_plan(app, *outcome.loaded);
    cx.app().spawn_detached([old = std::move(*outcome.loaded)] {});
  }
  if (change->answered) change->answered(app, cx, stored);
  if (stored && change->queued) start_sync(app, cx, false);
  cx.notify();
}

}  // namespace

void show_pending_changes(VeltoApp& app) {
  if (app.pending_changes.empty()) return;
  for (const auto& change : app.pending_changes) {
    if (change->show) change->show(app);
  }
  plan_lists_edited(app);
}

void save_plan_change(VeltoApp& app, AppContext& cx, PlanChange change) {
  if (!app.store_lane) app.store_lane = std::make_shared<StoreLane>();
  auto pending = std::make_shared<PendingPlanChange>();
  pending->id = ++g_last_change_id;
  pending->show = std::move(change.show);
  pending->take_back = std::move(change.take_back);
  pending->queued = change.queued;
  pending->notice_on_refusal = change.notice_on_refusal;
  pending->answered = std::move(change.answered);
  pending->plan_loads = app.plan_loads;
  for (const Entity<TextInput>& input : change.inputs) {
    pending->inputs.emplace_back(input, input_text(input));
    clear_input(input);
  }
  if (pending->show) {
    pending->show(app);
    plan_lists_edited(app);
  }
  app.pending_changes.push_back(pending);

  auto job = [store = app.store, write = std::move(change.write), lane = app.store_lane,
              foreground = cx.app().foreground().sender(), self = cx.weak_entity(), id = pending->id]() {
    auto outcome = std::make_shared<SaveOutcome>();
    if (write) outcome->stored = store.transaction([&]() -> Status { return write(store); });
    // A save queued behind this one loads the plan after its own write instead.
    if (outcome->stored && !lane->has_waiting()) {
      if (auto loaded = load_snapshot_beside(store)) {
        make_room(*loaded);
        outcome->loaded = std::move(*loaded);
      }
    }
    foreground.post([self, id, outcome] {
      self.update([&](VeltoApp& a, AppContext& acx) { finish_plan_change(a, acx, id, *outcome); });
    });
  };
  app.store_lane->queue(cx.app().background(), std::move(job));
  cx.notify();
}

void save_preferences(VeltoApp& app, AppContext& cx,
                      std::function<void(VeltoApp&, AppContext&, bool stored)> answered) {
  if (!app.store_lane) app.store_lane = std::make_shared<StoreLane>();
  // The plan is not read again: the preferences are not among its lists.
  auto job = [store = app.store, prefs = app.prefs, answered = std::move(answered),
              foreground = cx.app().foreground().sender(), self = cx.weak_entity()] {
    const bool stored = save_prefs(store, prefs).has_value();
    if (stored && !answered) return;
    foreground.post([self, stored, answered] {
      self.update([&](VeltoApp& a, AppContext& acx) {
        if (!stored) show_notice(a, std::string(kCouldNotSaveNotice.pick(is_persian(a))), NoticeKind::Failure);
        if (answered) answered(a, acx, stored);
        acx.notify();
      });
    });
  };
  app.store_lane->queue(cx.app().background(), std::move(job));
}

}  // namespace velto::ui
