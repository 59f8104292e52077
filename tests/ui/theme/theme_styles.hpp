#pragma once
// The three styles, for tests that check each.

#include "records/enums.hpp"

namespace velto::ui {

inline constexpr ThemeStyle kStyles[] = {ThemeStyle::Playful, ThemeStyle::Pinterest, ThemeStyle::Classic};

}  // namespace velto::ui
