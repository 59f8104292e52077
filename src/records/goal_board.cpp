/*
 * Instantiates the text readers of the five goal and board records once. It also wraps the generic
 * codec in named writer and reader functions, each a single call to write_value or read_from_text
 * for its type.
 */
#include "records/goal_board.hpp"

namespace velto {

// These explicit instantiations pair with the extern template declarations in goal_board.hpp, so
// files that include the header use the copies made here.
template ReadResult<ItemSubtask> read_from_text<ItemSubtask>(std::string_view);
template ReadResult<Goal> read_from_text<Goal>(std::string_view);
template ReadResult<GoalStep> read_from_text<GoalStep>(std::string_view);
template ReadResult<Board> read_from_text<Board>(std::string_view);
template ReadResult<BoardColumn> read_from_text<BoardColumn>(std::string_view);

JsonValue item_subtask_to_value(const ItemSubtask& subtask) { return write_value(subtask); }
JsonValue goal_to_value(const Goal& goal) { return write_value(goal); }
JsonValue goal_step_to_value(const GoalStep& step) { return write_value(step); }
JsonValue board_to_value(const Board& board) { return write_value(board); }
JsonValue board_column_to_value(const BoardColumn& column) { return write_value(column); }

// Each reader accepts the object form or the array form of its record, and a known key repeated in
// object form fails the read.
ReadResult<ItemSubtask> item_subtask_from_text(std::string_view text) { return read_from_text<ItemSubtask>(text); }
ReadResult<Goal> goal_from_text(std::string_view text) { return read_from_text<Goal>(text); }
ReadResult<GoalStep> goal_step_from_text(std::string_view text) { return read_from_text<GoalStep>(text); }
ReadResult<Board> board_from_text(std::string_view text) { return read_from_text<Board>(text); }
ReadResult<BoardColumn> board_column_from_text(std::string_view text) { return read_from_text<BoardColumn>(text); }

}  // namespace velto
