#pragma once
// Every user-visible text of the local store, in English and Persian: the titles and notes
// of the first-run starter content. Persian texts use U+06CC and U+06A9 and a zero-width
// non-joiner (U+200C) inside compound words.

#include <string_view>

namespace velto {

enum class StarterText {
  GoalTitle,
  GoalDescription,
  StepFixedHours,
  StepCaptureTasks,
  StepWrapUp,
  ItemPriorities,
  ItemPrioritiesNotes,
  ItemDeepWork,
  ItemConnectCloud,
  SubtaskCheckBudget,
  SubtaskPickTasks,
  SubtaskStartFocus,
  BoardTitle,
  ColumnToDo,
  ColumnInProgress,
  ColumnDone,
  kCount
};

// The English text when `english`, else the Persian one.
std::string_view starter_text(StarterText id, bool english);

}  // namespace velto
