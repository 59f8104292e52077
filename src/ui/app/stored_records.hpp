#pragma once
// What the store holds, as opposed to what the window shows.
//
// The plan lists show every save at once, before the store answered for it (plan_saves.hpp).
// Typed text kept for a record is judged against what the store holds of it, never against a
// change still pending, which may yet be refused. So, for every record a pending save shows,
// the state keeps the record as the store last answered for it (none: the store holds none).
// A record no pending save shows is the same in the lists and in the store.
//
// The kept copies are taken when a save first shows a record, set again from each plan the
// store hands back (before the pending saves are shown over it), and given up once no pending
// save shows the record. A save stored without a plan handed back (another waits behind it)
// sets them to what it wrote.
//
// Whole-list replacements (the daily blocks) are not kept: no typed text is judged against them.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "storage/plan_lists.hpp"

namespace velto::ui {

// Records of one list by id: each as the store holds it, or none where it holds none.
template <class T>
using StoredOf = std::map<std::string, std::optional<T>, std::less<>>;

struct StoredRecords {
  std::tuple<StoredOf<PlannerItem>, StoredOf<ItemSubtask>, StoredOf<Goal>, StoredOf<GoalStep>,
             StoredOf<Board>, StoredOf<BoardColumn>, StoredOf<BusyDay>, StoredOf<DailyTimeBlock>,
             StoredOf<WrapUp>>
      lists;

  template <class T>
  StoredOf<T>& of() {
    return std::get<StoredOf<T>>(lists);
  }
  template <class T>
  const StoredOf<T>& of() const {
    return std::get<StoredOf<T>>(lists);
  }
  bool empty() const {
    return std::apply([](const auto&... l) { return (l.empty() && ...); }, lists);
  }
};

// The plan list of records of type `T`.
template <class T>
const std::vector<T>& list_of(const PlanLists& lists) {
  const std::vector<T>* out = nullptr;
  for_each_plan_list([&](const auto& list, auto) {
    if constexpr (std::is_same_v<typename std::remove_cvref_t<decltype(list)>::Record, T>)
      out = &(lists.*list.member);
  });
  return *out;
}

template <class T>
std::optional<T> listed(const std::vector<T>& list, std::string_view id) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const T& r) { return r.id == id; });
  if (found == list.end()) return std::nullopt;
  return *found;
}

// Record `id` as the store holds it: the kept copy where a pending save shows it, else the
// listed one.
template <class T>
std::optional<T> stored_record(const PlanLists& lists, const StoredRecords& stored, std::string_view id) {
  const auto& kept = stored.of<T>();
  if (const auto found = kept.find(id); found != kept.end()) return found->second;
  return listed(list_of<T>(lists), id);
}

// While a save is first shown: keeps record `id` of `list` as it stands before the save
// changes it, unless a copy is kept already (an earlier pending save shows it).
template <class T>
void keep_stored_before(StoredRecords& stored, const std::vector<T>& list, std::string_view id) {
  if (id.empty()) return;
  auto& kept = stored.of<T>();
  if (kept.find(id) == kept.end()) kept.emplace(std::string(id), listed(list, id));
}

// A record of a plan list a shown change put or took out; an empty id stands for the whole list.
struct ShownKey {
  const std::type_info* list = nullptr;
  std::string id;
  bool erased = false;  // taken out, not put
  bool operator==(const ShownKey&) const = default;
};

// The record `id` of the plan list of `T`.
template <class T>
ShownKey shown_key(std::string_view id) {
  return {&typeid(T), std::string(id)};
}

// Whether a pending save shows record `id` of the list of `type`.
using ShownByPending = std::function<bool(const std::type_info& type, std::string_view id)>;

// Each kept record set to what `lists` hold of it (a plan the store just handed back, before
// the pending saves are shown over it).
void take_stored_from(StoredRecords& stored, const PlanLists& lists);
// `from`'s records put over the kept ones that `stored` has (what a save stored, for the
// records it wrote).
void take_stored_over(StoredRecords& stored, const StoredRecords& from);
// Gives up the kept records that no pending save shows any more.
void keep_only_shown(StoredRecords& stored, const ShownByPending& shown);
// The records of `lists` that `keys` name, as they stand there (none where a key's record is not
// there).
StoredRecords records_named(const PlanLists& lists, const std::vector<ShownKey>& keys);

}  // namespace velto::ui
