#pragma once
// Every text of the kanban boards screen, English and Persian.

#include "ui/app/app_texts.hpp"

namespace velto::ui::boards_texts {

inline constexpr TextPair kTitle = {"▤ Kanban Boards", "▤ بوردهای کانبان"};
inline constexpr TextPair kNewBoard = {"+ New Board", "+ بورد جدید"};
inline constexpr TextPair kAddCard = {"Add Card", "ثبت کارت"};
inline constexpr TextPair kOpenCardForm = {"+ Add Card", "+ افزودن کارت"};
inline constexpr TextPair kAddColumn = {"+ Add Column", "+ افزودن ستون جدید"};
inline constexpr TextPair kCreateColumn = {"Create Column", "ساخت ستون"};
inline constexpr std::string_view kDoneMark = "✓";
// The column row runs right to left in Persian, so each arrow points at the column it moves
// the card to: "mv-l-" goes to the previous column, "mv-r-" to the next.
inline constexpr TextPair kToPreviousColumn = {"←", "→"};
inline constexpr TextPair kToNextColumn = {"→", "←"};

}  // namespace velto::ui::boards_texts
