/*
 * Maps six of the enumerations to their variant names, the text form used outside JSON, by
 * indexing a fixed name table with the enumerator's underlying value.
 */
#include "records/enums.hpp"

namespace velto {
namespace {

// Relies on each enumeration counting from 0 in declaration order and on the table listing the
// names in that same order. The enumerator's value must be below N.
template <class E, std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& names, E v) {
  return names[static_cast<std::size_t>(v)];
}

}  // namespace

std::string_view variant_name(ItemKind v) {
  static constexpr std::array<std::string_view, 4> k{"Task", "Trip", "Event", "Routine"};
  return pick(k, v);
}
std::string_view variant_name(BlockKind v) {
  // The order must follow the BlockKind declaration: FixedWork is 0 and Routine is 5.
  static constexpr std::array<std::string_view, 6> k{"FixedWork", "FixedSchool", "Study", "Goal", "Focus", "Routine"};
  return pick(k, v);
}
std::string_view variant_name(GoalPeriod v) {
  static constexpr std::array<std::string_view, 4> k{"Month", "Quarter", "Year", "Custom"};
  return pick(k, v);
}
std::string_view variant_name(ThemeStyle v) {
  static constexpr std::array<std::string_view, 3> k{"Playful", "Pinterest", "Classic"};
  return pick(k, v);
}
std::string_view variant_name(AccentPreset v) {
  static constexpr std::array<std::string_view, 7> k{"Coral", "Lime", "Jade", "Indigo", "Emerald", "Amber", "Rose"};
  return pick(k, v);
}
std::string_view variant_name(UseCase v) {
  static constexpr std::array<std::string_view, 4> k{"Work", "Study", "Both", "GeneralGoals"};
  return pick(k, v);
}

}  // namespace velto
