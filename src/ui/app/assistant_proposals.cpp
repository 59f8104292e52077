/*
 * Turns an assistant proposal into a stored record, and builds the keys that mark which proposals
 * and slots were applied. apply_assistant_action builds the record with assistant_proposal and
 * passes save_plan_change three steps. The write stores the record through ProposalSaver, and the
 * show puts it into the window's list through ProposalShower. The take-back restores what was
 * shown before. The key enters applied_actions only in the answered callback, once the store
 * accepted the save.
 */
#include "ui/app/assistant_proposals.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "calendar/assistant_apply.hpp"
#include "core/uuid.hpp"
#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/plan_saves.hpp"

namespace velto::ui {

std::string assistant_action_key(std::string_view entry_id, std::string_view action_id,
                                 std::size_t position) {
  // For entry "e1", action "a" and position 2 the key is "e1-a-2"; the position keeps two actions
  // with the same id apart.
  std::string key(entry_id);
  key += '-';
  key += action_id;
  key += '-';
  key += std::to_string(position);
  return key;
}

std::string assistant_slot_key(std::string_view action_key, std::size_t position) {
  std::string key(action_key);
  // Slot 0 of proposal "e1-a-2" gets "e1-a-2-c0".
  key += "-c";
  key += std::to_string(position);
  return key;
}

namespace {

// Busy days and goals are saved as new records (version 1); an item keeps its own version.
struct ProposalSaver {
  const LocalStore& store;
  // True when the plan has an owner, so the saved record is queued for sync.
  bool enqueue;

  Status operator()(const BusyDay& day) const { return save_busy_day(store, day.id, day, 1, enqueue); }
  Status operator()(const Goal& goal) const { return save_goal(store, goal.id, goal, 1, enqueue); }
  Status operator()(const PlannerItem& item) const {
    return save_planner_item(store, item.id, item, item.version, enqueue);
  }
};

// Puts the proposed record into its list.
struct ProposalShower {
  VeltoApp& app;

  void operator()(const BusyDay& day) const {
    // Busy days are shown in the order they were saved: the saved one goes last.
    erase_shown(app.busy_days, day.id);
    app.busy_days.push_back(day);
  }
  void operator()(const Goal& goal) const { put_shown(app.goals, goal); }
  void operator()(const PlannerItem& item) const { put_shown(app.items, item); }
};

// The shown record the proposal replaces, if any.
std::optional<AssistantProposal> shown_before_proposal(const VeltoApp& app, const AssistantProposal& proposal) {
  return std::visit(
      [&](const auto& record) -> std::optional<AssistantProposal> {
        using T = std::decay_t<decltype(record)>;
        // The list matching the record's type is picked at compile time.
        const std::vector<T>* list = nullptr;
        if constexpr (std::is_same_v<T, BusyDay>) list = &app.busy_days;
        if constexpr (std::is_same_v<T, Goal>) list = &app.goals;
        if constexpr (std::is_same_v<T, PlannerItem>) list = &app.items;
        for (const T& r : *list) {
          // A copy of the shown record with the same id is kept so take_back can show it again
          // unchanged.
          if (r.id == record.id) return AssistantProposal(r);
        }
        return std::nullopt;
      },
      proposal);
}

}  // namespace

void apply_assistant_action(VeltoApp& app, AppContext& cx, std::string_view key,
                            const AssistantAction& action, const AssistantSlotCandidate* candidate) {
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const std::optional<std::string> owner = plan_owner(app);
  // A guest plan has no owner, so its save is not queued.
  const bool queued = owner.has_value();
  const bool persian = app.prefs.locale != Locale::En;

  AssistantApplyContext context;
  context.today = app.today;
  context.now_ms = now;
  context.owner_id = owner;
  // A fresh time-ordered id goes into the context, stamped with the same clock reading as now_ms.
  context.new_id = new_uuid_v7_at(now);
  std::optional<AssistantSlotCandidate> slot;
  if (candidate) slot = *candidate;
  const AssistantProposal proposal = assistant_proposal(action, slot, app.items, app.prefs, context);

  // Shown at once; marked applied, and announced, only once the store took it. A refusal
  // leaves the button for another try.
  const std::optional<AssistantProposal> before = shown_before_proposal(app, proposal);
  // Busy days are restored from a full copy because ProposalShower reorders that list; putting one
  // day back would leave it last.
  const std::vector<BusyDay> days_before = app.busy_days;
  save_plan_change(app, cx,
                   {.write = [proposal, queued](
                                 const LocalStore& store) { return std::visit(ProposalSaver{store, queued}, proposal); },
                    .show = [proposal](VeltoApp& a) { std::visit(ProposalShower{a}, proposal); },
                    .take_back =
                        [proposal, before, days_before](VeltoApp& a) {
                          if (std::holds_alternative<BusyDay>(proposal)) {
                            a.busy_days = days_before;
                          } else if (before) {
                            // A replaced goal or item is undone by showing its earlier version
                            // again.
                            std::visit(ProposalShower{a}, *before);
                          } else if (const auto* goal = std::get_if<Goal>(&proposal)) {
                            // With no earlier version the proposal added this record, so undoing
                            // removes it by id.
                            erase_shown(a.goals, goal->id);
                          } else if (const auto* item = std::get_if<PlannerItem>(&proposal)) {
                            erase_shown(a.items, item->id);
                          }
                        },
                    .queued = queued,
                    .answered =
                        [key = std::string(key), persian](VeltoApp& a, AppContext&, bool stored) {
                          // A refused save leaves the key out of applied_actions, so the proposal
                          // can be applied again.
                          if (!stored) return;
                          a.applied_actions.insert(key);
                          show_notice(a, std::string(kAssistantAppliedNotice.pick(persian)), NoticeKind::Done);
                        }});
}

}  // namespace velto::ui
