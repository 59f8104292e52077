/*
 * Keeps the copies of records as the store holds them in step with the plan: reset from a plan the
 * store handed back, overwritten by what a save wrote, trimmed to what pending saves show, or
 * gathered from the lists by key.
 */
#include "ui/app/stored_records.hpp"

namespace velto::ui {

namespace {

// Calls `f(kept, list)` for each list: the kept records of its type and the plan list.
template <class Stored, class Lists, class F>
void each_list(Stored& stored, Lists& lists, F&& f) {
  for_each_plan_list([&](const auto& list, auto) {
    using T = typename std::remove_cvref_t<decltype(list)>::Record;
    f(stored.template of<T>(), lists.*list.member);
  });
}

}  // namespace

void take_stored_from(StoredRecords& stored, const PlanLists& lists) {
  each_list(stored, lists, [](auto& kept, const auto& list) {
    // Only ids already kept change here, and no id is added; an id missing from the list becomes
    // none, meaning the store holds none.
    for (auto& [id, record] : kept) record = listed(list, id);
  });
}

void take_stored_over(StoredRecords& stored, const StoredRecords& from) {
  std::apply(
      [&](const auto&... written) {
        const auto over = [&](const auto& w) {
          using Map = std::remove_cvref_t<decltype(w)>;
          Map& kept = std::get<Map>(stored.lists);
          for (const auto& [id, record] : w) {
            // Ids that `stored` does not keep are skipped, so what a save wrote never starts a
            // kept copy.
            if (const auto found = kept.find(id); found != kept.end()) found->second = record;
          }
        };
        (over(written), ...);
      },
      from.lists);
}

void keep_only_shown(StoredRecords& stored, const ShownByPending& shown) {
  for_each_plan_list([&](const auto& list, auto) {
    using T = typename std::remove_cvref_t<decltype(list)>::Record;
    std::erase_if(stored.of<T>(), [&](const auto& entry) { return !shown(typeid(T), entry.first); });
  });
}

StoredRecords records_named(const PlanLists& lists, const std::vector<ShownKey>& keys) {
  StoredRecords out;
  for_each_plan_list([&](const auto& list, auto) {
    using T = typename std::remove_cvref_t<decltype(list)>::Record;
    for (const ShownKey& key : keys) {
      // Whole-list keys (empty id) and keys of other types are passed over; a named record absent
      // from the list is kept as none.
      if (key.id.empty() || *key.list != typeid(T)) continue;
      out.of<T>().insert_or_assign(key.id, listed(lists.*list.member, key.id));
    }
  });
  return out;
}

}  // namespace velto::ui
