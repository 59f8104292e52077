/*
 * Turns one typed capture line into a new planner item and hands it to save_plan_change, which
 * shows it at once, writes it to the store and, on a refusal, takes it back and returns the line.
 * quick_capture_submit reads the box; quick_capture_line also takes lines resubmitted without it.
 */
#include "ui/app/quick_capture.hpp"

#include <string>

#include "calendar/quick_parser.hpp"
#include "calendar/text_scan.hpp"
#include "core/uuid.hpp"
#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/plan_saves.hpp"

namespace velto::ui {

// Quick capture is of no record, so the line is read for an empty one.
void quick_capture_submit(VeltoApp& app, AppContext& cx) {
  quick_capture_line(app, cx, read_form(app, TypedForm::QuickCapture, {}), true);
}

void quick_capture_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields) {
  // A line with no fields counts as blank, like one of only white space.
  const std::string_view text =
      line.texts.empty() ? std::string_view() : trim_white_space(line.texts[0].second);
  if (text.empty()) {
    // Enter in the empty line brings back the line waiting for it.
    if (from_fields) offer_lines(app, cx, TypedForm::QuickCapture);
    return;
  }

  // Comes before app.today is read below for the item's date.
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const std::optional<std::string> owner = plan_owner(app);
  // With an owner the write is marked queued.
  const bool queued = owner.has_value();
  const int32_t default_duration = app.prefs.default_task_duration_minutes;

  PlannerItem item;
  item.id = new_uuid_v7_at(now);
  item.owner_id = owner;
  item.status = ItemStatus::Todo;
  if (app.prefs.offline_smart_parser) {
    QuickParse parsed = parse_quick_input(text, app.today, default_duration);
    item.title = std::move(parsed.title);
    item.kind = parsed.kind;
    item.scheduled_date = std::move(parsed.date);
    item.duration_minutes = parsed.duration_minutes;
    // An important parse gives priority 2 and a pin, otherwise priority 0 and no pin.
    item.priority = parsed.important ? 2 : 0;
    item.is_pinned = parsed.important;
  } else {
    item.title = std::string(text);
    item.kind = ItemKind::Task;
    item.scheduled_date = app.today;
    item.duration_minutes = default_duration;
  }
  item.sort_order = now;
  item.created_at = now;
  item.updated_at = now;
  // Matches the version 1 the write below passes to save_planner_item.
  item.version = 1;

  // On a refusal the typed line comes back, so nothing the person wrote is lost.
  save_plan_change(
      app, cx,
      {.write = [item, queued](
                    const LocalStore& store) { return save_planner_item(store, item.id, item, 1, queued); },
       .show = [item](VeltoApp& a) { put_shown(a.items, item); },
       .take_back = [id = item.id](VeltoApp& a) { erase_shown(a.items, id); },
       .typed = std::move(line),
       .from_fields = from_fields,
       .queued = queued});
}

}  // namespace velto::ui
