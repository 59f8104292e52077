#include "ui/app/plan_saves.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <typeinfo>

#include "storage/change_time.hpp"
#include "storage/prefs_store.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/sync_control.hpp"

namespace velto::ui {

namespace {

// What the lane hands back of a save: whether it was stored and, unless a later save waits to
// bring a newer one, the plan as it stands after it (also after a refusal: what the store holds).
struct SaveOutcome {
  Status stored;
  std::optional<LocalSnapshot> loaded;
};

constexpr std::string_view kPlanReplacedText =
    "the plan was replaced by a sign-in before the change was stored";
constexpr std::string_view kEarlierRefusedText = "an earlier change of the same record was not saved";

StoreLane::Refusal refusal_of(const Error& error) {
  return store_was_held(error) ? StoreLane::Refusal::FileHeld : StoreLane::Refusal::Reason;
}

// Room for the records the next saves add, made beside the window, so that showing one does
// not move the whole list on the UI thread.
constexpr std::size_t kListHeadroom = 64;

void make_room(LocalSnapshot& snapshot) {
  for_each_plan_list([&](const auto& list, auto) {
    auto& records = snapshot.*list.member;
    records.reserve(records.size() + kListHeadroom);
  });
}

// The plan as the store holds it now, or none when it cannot be read.
std::optional<LocalSnapshot> plan_beside(const LocalStore& store) {
  auto loaded = load_snapshot_beside(store);
  if (!loaded) return std::nullopt;
  make_room(*loaded);
  return std::move(*loaded);
}

// Whether a record `a` puts is among those `b` names (put or taken out).
bool puts_any_of(const std::vector<ShownKey>& a, const std::vector<ShownKey>& b, bool b_erased_too) {
  for (const ShownKey& x : a) {
    if (x.erased) continue;
    for (const ShownKey& y : b) {
      if (y.erased && !b_erased_too) continue;
      if (x.list == y.list && (x.id.empty() || y.id.empty() || x.id == y.id)) return true;
    }
  }
  return false;
}

// A change builds on an earlier pending one when it puts a record the earlier one put (its
// write carries what that one showed) or is made under a record the earlier one creates. One
// that only takes records out (a delete) builds on none: its write does not depend on theirs,
// and it gets its own whole busy time.
bool builds_on(const PendingPlanChange& earlier, const std::vector<ShownKey>& keys,
               const std::vector<ShownKey>& under) {
  return puts_any_of(earlier.keys, keys, false) || puts_any_of(earlier.keys, under, true);
}

// The pending changes a refusal of `refused` takes down with it: those made on top of it, and
// on top of those.
void refuse_dependents(VeltoApp& app, uint64_t refused) {
  std::vector<uint64_t> down = {refused};
  for (const auto& change : app.pending_changes) {
    const bool on_top = std::any_of(change->after.begin(), change->after.end(), [&](uint64_t id) {
      return std::find(down.begin(), down.end(), id) != down.end();
    });
    if (on_top) {
      change->refused_with_earlier = true;
      down.push_back(change->id);
    }
  }
}

void finish_plan_change(VeltoApp& app, AppContext& cx, uint64_t id, SaveOutcome& outcome) {
  const auto found = std::find_if(app.pending_changes.begin(), app.pending_changes.end(),
                                  [&](const auto& c) { return c->id == id; });
  if (found == app.pending_changes.end()) return;
  const std::shared_ptr<PendingPlanChange> change = *found;
  app.pending_changes.erase(found);
  follow_today(app, cx.app().clock());
  const bool stored = outcome.stored.has_value();
  // Stored with no plan handed back (a later save brings it): the store holds what it wrote.
  if (stored && !outcome.loaded && change->plan == app.plan) take_stored_over(app.stored, change->shows);
  if (!stored) {
    refuse_dependents(app, id);
    // What the change set off besides the lists goes back; the lists become the store's below,
    // or, when the store's plan could not be read, lose the change here.
    if (change->take_back) change->take_back(app);
    plan_lists_edited(app);
  }
  if (outcome.loaded) {
    // Loaded after this job and every one before it, on the lane that runs every store job of
    // the window: newer than the lists, which only the saves still pending changed since. The
    // lists it replaces are let go beside the window.
    take_saved_plan(app, *outcome.loaded);
    cx.app().spawn_detached([old = std::move(*outcome.loaded)] {});
  } else if (!stored) {
    show_pending_changes(app);
    keep_board_selection(app);
  }
  forget_stored_not_pending(app);
  // Text typed over this change is judged against what it stored, or against what it would
  // have replaced.
  bases_answered(app, id, stored);
  if (!stored) {
    bool told = false;
    if (change->typed) {
      Draft draft = std::move(*change->typed);
      draft.plan = change->plan;
      told = draft_refused(app, cx, change->id, std::move(draft), !change->from_fields);
    }
    offer_lines_after_refusal(app, cx);
    if (change->notice_on_refusal && !told) tell_refusal(app);
  }
  // Every draft is judged again against what the store now holds (a record gone is quoted).
  drafts_store_answered(app, cx);
  if (change->answered) change->answered(app, cx, stored);
  if (!stored) keep_window_open(app, cx);
  if (stored && change->queued) start_sync(app, cx, false);
  cx.notify();
}

}  // namespace

void forget_stored_not_pending(VeltoApp& app) {
  keep_only_shown(app.stored, [&](const std::type_info& type, std::string_view id) {
    return std::any_of(app.pending_changes.begin(), app.pending_changes.end(), [&](const auto& change) {
      return change->plan == app.plan &&
             std::any_of(change->keys.begin(), change->keys.end(),
                         [&](const ShownKey& k) { return *k.list == type && k.id == id; });
    });
  });
}

void show_pending_changes(VeltoApp& app) {
  forget_stored_not_pending(app);
  bool shown = false;
  for (const auto& change : app.pending_changes) {
    if (!change->show || change->refused_with_earlier || change->plan != app.plan) continue;
    change->show(app);
    shown = true;
  }
  if (shown) plan_lists_edited(app);
}

bool store_jobs_waiting(const VeltoApp& app) { return app.store_jobs > 0; }

void save_plan_change(VeltoApp& app, AppContext& cx, PlanChange change) {
  auto pending = std::make_shared<PendingPlanChange>();
  pending->id = ++app.last_change_id;
  // What the write stamps, however long it waits for the store.
  const int64_t made_at = cx.app().clock().now_unix_ms();
  pending->plan = app.plan;
  pending->show = std::move(change.show);
  pending->take_back = std::move(change.take_back);
  pending->queued = change.queued;
  pending->notice_on_refusal = change.notice_on_refusal;
  pending->answered = std::move(change.answered);
  pending->typed = change.typed;
  pending->from_fields = change.from_fields;
  if (pending->show) {
    // What the store holds of the records it shows is kept before it shows over them.
    std::vector<ShownKey>* outer = std::exchange(t_shown_keys, &pending->keys);
    StoredRecords* outer_stored = std::exchange(t_stored_before, &app.stored);
    pending->show(app);
    t_shown_keys = outer;
    t_stored_before = outer_stored;
    pending->shows = records_named(app, pending->keys);
    plan_lists_edited(app);
  }
  for (const auto& earlier : app.pending_changes) {
    if (earlier->plan != pending->plan) continue;
    if (builds_on(*earlier, pending->keys, change.under)) pending->after.push_back(earlier->id);
  }
  app.pending_changes.push_back(pending);
  if (change.typed) form_submitted(app, cx, *change.typed, change.from_fields);

  auto work = [write = std::move(change.write), id = pending->id, plan = pending->plan,
               after = pending->after, made_at](StoreLane::Turn& turn, const LocalStore& store) {
    SaveOutcome outcome;
    if (turn.plan() != plan) {
      outcome.stored = fail(std::string(kPlanReplacedText));
    } else if (turn.any_refused(after)) {
      outcome.stored = fail(std::string(kEarlierRefusedText));
    } else if (write) {
      const ChangeTime stamp(made_at);
      outcome.stored = store.transaction_waiting(turn.busy_wait(), [&]() -> Status { return write(store); });
    }
    if (!outcome.stored) turn.refused(refusal_of(outcome.stored.error()), id);
    // A save queued behind a stored one loads the plan after its own write instead.
    if (!outcome.stored || !turn.has_waiting()) outcome.loaded = plan_beside(store);
    return outcome;
  };
  queue_store_job<SaveOutcome>(app, cx, std::move(work),
                               [id = pending->id](VeltoApp& a, AppContext& acx, SaveOutcome outcome) {
                                 finish_plan_change(a, acx, id, outcome);
                               });
  cx.notify();
}

void save_preferences(VeltoApp& app, AppContext& cx,
                      std::function<void(VeltoApp&, AppContext&, bool stored)> answered) {
  ++app.prefs_saves;
  // The plan is not read again: the preferences are not among its lists.
  auto work = [prefs = app.prefs](StoreLane::Turn& turn, const LocalStore& store) {
    const Status stored =
        store.transaction_waiting(turn.busy_wait(), [&] { return save_prefs(store, prefs); });
    if (!stored) turn.refused(refusal_of(stored.error()));
    return stored.has_value();
  };
  queue_store_job<bool>(app, cx, std::move(work),
                        [answered = std::move(answered)](VeltoApp& a, AppContext& acx, bool stored) {
                          if (!stored) tell_refusal(a);
                          if (answered) answered(a, acx, stored);
                          if (!stored) keep_window_open(a, acx);
                          acx.notify();
                        });
}

void reload_plan(VeltoApp& app, AppContext& cx,
                 std::function<void(VeltoApp&, AppContext&, const LocalSnapshot*)> then) {
  using Loaded = std::optional<ReloadedBeside>;
  // The lists are read only when the store's differ from the latest load, which the window's
  // lists hold (with the pending saves shown over them) as long as they are linked to it.
  auto work = [kept = app.plan_link](StoreLane::Turn&, const LocalStore& store) -> Loaded {
    auto loaded = reload_beside(store, kept);
    if (!loaded) return std::nullopt;
    if (!loaded->lists_kept) make_room(loaded->snapshot);
    return std::move(*loaded);
  };
  auto done = [then = std::move(then), kept = app.plan_link](VeltoApp& a, AppContext& acx, Loaded loaded) {
    follow_today(a, acx.app().clock());
    if (loaded && loaded->lists_kept && a.plan_link.generation == kept.generation) {
      a.pending_outbox = loaded->snapshot.pending_outbox;
      a.plan_account = loaded->snapshot.plan_account;
    } else if (loaded && !loaded->lists_kept) {
      take_saved_plan(a, loaded->snapshot);
    } else if (loaded) {
      // The window's lists changed since they were last loaded: they are read again.
      reload_plan(a, acx, then);
      return;
    }
    // Every draft is judged again against the plan the store holds now (a pull included).
    if (loaded && !loaded->lists_kept) drafts_store_answered(a, acx);
    if (then) then(a, acx, loaded ? &loaded->snapshot : nullptr);
    if (loaded && !loaded->lists_kept) acx.app().spawn_detached([old = std::move(loaded->snapshot)] {});
    acx.notify();
  };
  queue_store_job<Loaded>(app, cx, std::move(work), std::move(done));
}

}  // namespace velto::ui
