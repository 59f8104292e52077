#include "ui/app/assistant_proposals.hpp"

#include <string>
#include <variant>

#include "calendar/assistant_apply.hpp"
#include "core/uuid.hpp"
#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/sync_control.hpp"

namespace velto::ui {

std::string assistant_action_key(std::string_view entry_id, std::string_view action_id,
                                 std::size_t position) {
  std::string key(entry_id);
  key += '-';
  key += action_id;
  key += '-';
  key += std::to_string(position);
  return key;
}

std::string assistant_slot_key(std::string_view action_key, std::size_t position) {
  std::string key(action_key);
  key += "-c";
  key += std::to_string(position);
  return key;
}

namespace {

// Busy days and goals are saved as new records (version 1); an item keeps its own version.
struct ProposalSaver {
  const LocalStore& store;
  bool enqueue;

  Status operator()(const BusyDay& day) const { return save_busy_day(store, day.id, day, 1, enqueue); }
  Status operator()(const Goal& goal) const { return save_goal(store, goal.id, goal, 1, enqueue); }
  Status operator()(const PlannerItem& item) const {
    return save_planner_item(store, item.id, item, item.version, enqueue);
  }
};

}  // namespace

void apply_assistant_action(VeltoApp& app, AppContext& cx, std::string_view key,
                            const AssistantAction& action, const AssistantSlotCandidate* candidate) {
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool signed_in = is_signed_in(app);
  const bool persian = app.prefs.locale != Locale::En;

  AssistantApplyContext context;
  context.today = app.today;
  context.now_ms = now;
  if (signed_in) context.owner_id = app.user.id;
  context.new_id = new_uuid_v7_at(now);
  std::optional<AssistantSlotCandidate> slot;
  if (candidate) slot = *candidate;
  const AssistantProposal proposal = assistant_proposal(action, slot, app.items, app.prefs, context);

  const Status saved = std::visit(ProposalSaver{app.store, signed_in}, proposal);
  reload_snapshot(app, cx);
  if (!saved) {
    // Not stored, so not applied: the button stays for another try.
    show_notice(app, std::string(kCouldNotSaveNotice.pick(persian)), NoticeKind::Failure);
    cx.notify();
    return;
  }
  app.applied_actions.insert(std::string(key));
  show_notice(app, std::string(kAssistantAppliedNotice.pick(persian)), NoticeKind::Done);
  if (signed_in) start_sync(app, cx, false);
  cx.notify();
}

}  // namespace velto::ui
