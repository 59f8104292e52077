/*
 * Provides shared helpers for the task editor's tests: they store items and steps before the
 * window is built, look up what the window's lists now hold, and open or change the editor of a
 * stored item. Tests call store_item and store_step first and build the window afterwards, so the
 * records are in the plan when it opens.
 */
#pragma once
// The task editor's tests share this: a plan of stored items and steps, the editor of one of
// them opened, and what the lists show of them.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/entity_savers.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_ops_fixture.hpp"

namespace velto::test {

class EditorSave : public PlanOpsFixture {
 protected:
  // Each item has its own id as its title, starts at minute 600, and is stored at version 3. The
  // date defaults to kToday and can be left empty.
  void store_item(const std::string& id, std::optional<std::string> date = kToday) {
    PlannerItem item;
    item.id = id;
    item.title = id;
    item.scheduled_date = std::move(date);
    item.start_minute = 600;
    item.version = 3;
    ASSERT_TRUE(save_planner_item(*store_, id, item, 3, false).has_value());
  }
  void store_step(const std::string& id, const std::string& item_id, int64_t sort_order) {
    ItemSubtask step;
    step.id = id;
    step.item_id = item_id;
    step.title = id;
    step.sort_order = sort_order;
    step.version = 2;
    ASSERT_TRUE(save_item_subtask(*store_, id, step, 2, false).has_value());
  }
  // The pointer points into app().items, so it is only good until that vector is changed. It is
  // nullptr when the id is not listed.
  const PlannerItem* item(const std::string& id) const {
    const auto& items = app().items;
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const PlannerItem& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
  }
  // The steps are sorted by sort_order, so tests can index them by position.
  std::vector<ItemSubtask> steps_of(const std::string& item_id) const {
    std::vector<ItemSubtask> out;
    for (const ItemSubtask& s : app().subtasks) {
      if (s.item_id == item_id) out.push_back(s);
    }
    std::sort(out.begin(), out.end(),
              [](const ItemSubtask& a, const ItemSubtask& b) { return a.sort_order < b.sort_order; });
    return out;
  }
  // The id must be listed, because item(id) is dereferenced without a check. The editor receives a
  // copy, not a pointer into the list.
  void open(const std::string& id) {
    const PlannerItem copy = *item(id);
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_item_editor(a, cx, copy); });
  }
  void edit(std::function<void(ui::VeltoApp&, ui::AppContext&)> f) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f(a, cx); });
  }
};

}  // namespace velto::test
