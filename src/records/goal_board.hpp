/*
 * Declares records for item subtasks, goals, goal steps, boards and board columns. Each is a plain
 * struct whose member initialisers are the read defaults, with a RecordTraits field table that
 * drives the generic JSON codec. The table order sets the JSON key order, the array-form element
 * order and the order of missing-field reports, so reordering entries changes the output and which
 * array position fills which member. Records are written through the *_to_value functions and read
 * through the *_from_text functions, whose text readers are instantiated in goal_board.cpp.
 */
#pragma once
// ItemSubtask, Goal, GoalStep, Board and BoardColumn (entity types "item_subtasks",
// "goals", "goal_steps", "boards", "board_columns").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/enums.hpp"
#include "records/json_record.hpp"

namespace velto {

// Entity type names of the five records; they are separate from the RecordTraits names that appear
// in error texts.
inline constexpr std::string_view kItemSubtasksEntity = "item_subtasks";
inline constexpr std::string_view kGoalsEntity = "goals";
inline constexpr std::string_view kGoalStepsEntity = "goal_steps";
inline constexpr std::string_view kBoardsEntity = "boards";
inline constexpr std::string_view kBoardColumnsEntity = "board_columns";

// A subtask whose item_id names its parent item. Reading {"id":"a","itemId":"b","title":"c"} gives
// is_done false, sort_order 0, updated_at 0 and version 1.
struct ItemSubtask {
  std::string id;
  std::string item_id;
  std::string title;
  bool is_done = false;
  int64_t sort_order = 0;
  int64_t updated_at = 0;
  int64_t version = 1;

  bool operator==(const ItemSubtask&) const = default;
};

// Read defaults: a Month goal, Active, pinned to the week, colour "jade". owner_id, description
// and target_date are none when absent or null.
struct Goal {
  std::string id;
  std::optional<std::string> owner_id;
  std::string title;
  std::optional<std::string> description;
  GoalPeriod period_type = GoalPeriod::Month;
  std::optional<std::string> target_date;
  GoalStatus status = GoalStatus::Active;
  // Defaults to true, so a goal read without isPinnedToWeek counts as pinned.
  bool is_pinned_to_week = true;
  std::string color_token = "jade";
  int64_t sort_order = 0;
  int64_t version = 1;

  bool operator==(const Goal&) const = default;
};

// Carries no version or updated_at, unlike ItemSubtask. linked_item_id is none when absent or
// null.
struct GoalStep {
  std::string id;
  std::string goal_id;
  std::string title;
  bool is_done = false;
  std::optional<std::string> linked_item_id;
  int64_t sort_order = 0;

  bool operator==(const GoalStep&) const = default;
};

struct Board {
  std::string id;
  std::optional<std::string> owner_id;
  std::string title;
  std::optional<std::string> description;
  // A board read without iconKey, colorToken or viewMode gets "layers", "jade" and Kanban.
  std::string icon_key = "layers";
  std::string color_token = "jade";
  BoardViewMode view_mode = BoardViewMode::Kanban;
  bool is_archived = false;
  int64_t sort_order = 0;
  int64_t version = 1;

  bool operator==(const Board&) const = default;
};

struct BoardColumn {
  std::string id;
  std::string board_id;
  std::string title;
  // Absent or null gives none. Any int32 is kept as read, including 0 and negatives.
  std::optional<int32_t> wip_limit;
  int64_t sort_order = 0;

  bool operator==(const BoardColumn&) const = default;
};

template <>
struct RecordTraits<ItemSubtask> {
  static constexpr std::string_view name = "ItemSubtask";
  // id, itemId and title are the leading members without defaults. ["s","i","t"] reads with the
  // other four at their defaults, while ["s","i"] fails with "invalid length 2, expected struct
  // ItemSubtask with 7 elements".
  static constexpr std::size_t array_min = 3;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &ItemSubtask::id),
      required_field("itemId", &ItemSubtask::item_id),
      required_field("title", &ItemSubtask::title),
      default_field("isDone", &ItemSubtask::is_done),
      default_field("sortOrder", &ItemSubtask::sort_order),
      default_field("updatedAt", &ItemSubtask::updated_at),
      default_field("version", &ItemSubtask::version));
};

template <>
struct RecordTraits<Goal> {
  static constexpr std::string_view name = "Goal";
  // ownerId at position 1 has no array need, but title at 2 does, so the array form must still
  // hold position 1. ["g", null, "Run"] reads. ["g"] fails with "invalid length 2, expected struct
  // Goal with 11 elements", because the reported position is title's, not the array's length.
  static constexpr std::size_t array_min = 3;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &Goal::id),
      optional_field("ownerId", &Goal::owner_id),
      required_field("title", &Goal::title),
      optional_field("description", &Goal::description),
      default_field("periodType", &Goal::period_type),
      optional_field("targetDate", &Goal::target_date),
      default_field("status", &Goal::status),
      default_field("isPinnedToWeek", &Goal::is_pinned_to_week),
      default_field("colorToken", &Goal::color_token),
      default_field("sortOrder", &Goal::sort_order),
      default_field("version", &Goal::version));
};

template <>
struct RecordTraits<GoalStep> {
  static constexpr std::string_view name = "GoalStep";
  // As for ItemSubtask: id, goalId and title must lead the array, and the trailing three take
  // their defaults.
  static constexpr std::size_t array_min = 3;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &GoalStep::id),
      required_field("goalId", &GoalStep::goal_id),
      required_field("title", &GoalStep::title),
      default_field("isDone", &GoalStep::is_done),
      optional_field("linkedItemId", &GoalStep::linked_item_id),
      default_field("sortOrder", &GoalStep::sort_order));
};

template <>
struct RecordTraits<Board> {
  static constexpr std::string_view name = "Board";
  // Like Goal, the optional ownerId sits between id and title, so a three-element array such as
  // ["b", null, "Work"] is the shortest that reads.
  static constexpr std::size_t array_min = 3;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &Board::id),
      optional_field("ownerId", &Board::owner_id),
      required_field("title", &Board::title),
      optional_field("description", &Board::description),
      default_field("iconKey", &Board::icon_key),
      default_field("colorToken", &Board::color_token),
      default_field("viewMode", &Board::view_mode),
      default_field("isArchived", &Board::is_archived),
      default_field("sortOrder", &Board::sort_order),
      default_field("version", &Board::version));
};

template <>
struct RecordTraits<BoardColumn> {
  static constexpr std::string_view name = "BoardColumn";
  // wipLimit and sortOrder may be left off the array form; ["c","b"] fails at position 2, title.
  static constexpr std::size_t array_min = 3;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &BoardColumn::id),
      required_field("boardId", &BoardColumn::board_id),
      required_field("title", &BoardColumn::title),
      optional_field("wipLimit", &BoardColumn::wip_limit),
      default_field("sortOrder", &BoardColumn::sort_order));
};

// Writers: the JSON object with every member in declaration order, none as null.
JsonValue item_subtask_to_value(const ItemSubtask& subtask);
// Enumerations are written as their JSON spelling, so GoalPeriod::Quarter becomes "quarter" and
// BoardViewMode::List becomes "list".
JsonValue goal_to_value(const Goal& goal);
JsonValue goal_step_to_value(const GoalStep& step);
JsonValue board_to_value(const Board& board);
JsonValue board_column_to_value(const BoardColumn& column);

// Readers of record text (object or array form).
ReadResult<ItemSubtask> item_subtask_from_text(std::string_view text);
// A read stops at the first bad member, for example an unknown spelling such as "weekly" for
// periodType. Missing required fields are checked after the whole object and reported in table
// order.
ReadResult<Goal> goal_from_text(std::string_view text);
ReadResult<GoalStep> goal_step_from_text(std::string_view text);
ReadResult<Board> board_from_text(std::string_view text);
ReadResult<BoardColumn> board_column_from_text(std::string_view text);

// The text readers are compiled once, in goal_board.cpp, rather than in every file that reads.
extern template ReadResult<ItemSubtask> read_from_text<ItemSubtask>(std::string_view);
extern template ReadResult<Goal> read_from_text<Goal>(std::string_view);
extern template ReadResult<GoalStep> read_from_text<GoalStep>(std::string_view);
extern template ReadResult<Board> read_from_text<Board>(std::string_view);
extern template ReadResult<BoardColumn> read_from_text<BoardColumn>(std::string_view);

}  // namespace velto
