#pragma once
// The nine record lists of the plan, in one table: the lists themselves (held by the loaded
// snapshot and by the window's state alike), the entity type each is stored under, and a visitor
// over them, so that code which treats every list the same way names none of them.

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/plan_records.hpp"
#include "storage/entity_rows.hpp"

namespace velto {

struct PlanLists {
  std::vector<PlannerItem> items;
  std::vector<ItemSubtask> subtasks;
  std::vector<Goal> goals;
  std::vector<GoalStep> goal_steps;
  std::vector<Board> boards;
  std::vector<BoardColumn> board_columns;
  std::vector<BusyDay> busy_days;
  std::vector<DailyTimeBlock> daily_blocks;
  std::vector<WrapUp> wrap_ups;

  bool operator==(const PlanLists&) const = default;
};

// One list of the table: its records' type, where it stands in `PlanLists`, its entity type and
// the key it is written under in a backup.
template <class T>
struct PlanList {
  using Record = T;
  std::vector<T> PlanLists::*member;
  std::string_view entity_type;
  std::string_view backup_key;
};

inline constexpr std::tuple kPlanLists{
    PlanList<PlannerItem>{&PlanLists::items, entity_type::kPlannerItems, "items"},
    PlanList<ItemSubtask>{&PlanLists::subtasks, entity_type::kItemSubtasks, "subtasks"},
    PlanList<Goal>{&PlanLists::goals, entity_type::kGoals, "goals"},
    PlanList<GoalStep>{&PlanLists::goal_steps, entity_type::kGoalSteps, "goalSteps"},
    PlanList<Board>{&PlanLists::boards, entity_type::kBoards, "boards"},
    PlanList<BoardColumn>{&PlanLists::board_columns, entity_type::kBoardColumns, "boardColumns"},
    PlanList<BusyDay>{&PlanLists::busy_days, entity_type::kBusyDays, "busyDays"},
    PlanList<DailyTimeBlock>{&PlanLists::daily_blocks, entity_type::kDailyBlocks, "dailyBlocks"},
    PlanList<WrapUp>{&PlanLists::wrap_ups, entity_type::kWrapUps, "wrapUps"},
};
inline constexpr std::size_t kPlanListCount = std::tuple_size_v<decltype(kPlanLists)>;

// The `I`-th list of the table.
template <std::size_t I>
inline constexpr auto kPlanList = std::get<I>(kPlanLists);
template <std::size_t I>
using PlanRecord = typename std::remove_cvref_t<decltype(std::get<I>(kPlanLists))>::Record;

// Calls `f(list, index)` for each list of the table in order: `list` a `PlanList<T>` (its
// `member` applies to any `PlanLists`), `index` a `std::integral_constant<std::size_t, I>`.
template <class F>
constexpr void for_each_plan_list(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::get<I>(kPlanLists), std::integral_constant<std::size_t, I>{}), ...);
  }(std::make_index_sequence<kPlanListCount>{});
}

}  // namespace velto
