#pragma once
// The fifteen enumerations of the plan, with their JSON spellings (index order) and,
// where the views build element ids from them, their variant names.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velto {

enum class ItemKind : uint8_t { Task, Trip, Event, Routine };
enum class ItemStatus : uint8_t { Todo, InProgress, Done, Cancelled };
enum class BlockKind : uint8_t { FixedWork, FixedSchool, Study, Goal, Focus, Routine };
enum class GoalPeriod : uint8_t { Month, Quarter, Year, Custom };
enum class GoalStatus : uint8_t { Active, Paused, Completed, Archived };
enum class BoardViewMode : uint8_t { Kanban, List };
enum class BusyLevel : uint8_t { Normal, Reduced, Busy, Unavailable };
enum class WrapUpPeriod : uint8_t { Week, Month };
enum class Locale : uint8_t { Fa, En };
enum class CalendarSystem : uint8_t { Jalali, Gregorian };
enum class ThemeMode : uint8_t { System, Light, Dark };
enum class ThemeStyle : uint8_t { Playful, Pinterest, Classic };
enum class AccentPreset : uint8_t { Coral, Lime, Jade, Indigo, Emerald, Amber, Rose };
enum class UseCase : uint8_t { Work, Study, Both, GeneralGoals };
enum class NumeralSystem : uint8_t { Persian, Latin };

// EnumTraits<E>::spellings lists the JSON spellings in index order; variant_names the
// text form outside JSON (empty where the enumeration has none).
template <class E>
struct EnumTraits;

#define VELTO_ENUM_TRAITS(E, ...)                                            \
  template <>                                                                \
  struct EnumTraits<E> {                                                     \
    static constexpr std::string_view name = #E;                             \
    static constexpr auto spellings = std::to_array<std::string_view>(__VA_ARGS__); \
  }

VELTO_ENUM_TRAITS(ItemKind, {"task", "trip", "event", "routine"});
VELTO_ENUM_TRAITS(ItemStatus, {"todo", "in_progress", "done", "cancelled"});
VELTO_ENUM_TRAITS(BlockKind, {"fixed_work", "fixed_school", "study", "goal", "focus", "routine"});
VELTO_ENUM_TRAITS(GoalPeriod, {"month", "quarter", "year", "custom"});
VELTO_ENUM_TRAITS(GoalStatus, {"active", "paused", "completed", "archived"});
VELTO_ENUM_TRAITS(BoardViewMode, {"kanban", "list"});
VELTO_ENUM_TRAITS(BusyLevel, {"normal", "reduced", "busy", "unavailable"});
VELTO_ENUM_TRAITS(WrapUpPeriod, {"week", "month"});
VELTO_ENUM_TRAITS(Locale, {"fa", "en"});
VELTO_ENUM_TRAITS(CalendarSystem, {"jalali", "gregorian"});
VELTO_ENUM_TRAITS(ThemeMode, {"system", "light", "dark"});
VELTO_ENUM_TRAITS(ThemeStyle, {"playful", "pinterest", "classic"});
VELTO_ENUM_TRAITS(AccentPreset, {"coral", "lime", "jade", "indigo", "emerald", "amber", "rose"});
VELTO_ENUM_TRAITS(UseCase, {"work", "study", "both", "general_goals"});
VELTO_ENUM_TRAITS(NumeralSystem, {"persian", "latin"});

#undef VELTO_ENUM_TRAITS

// The JSON spelling of a variant.
template <class E>
constexpr std::string_view spelling(E e) {
  return EnumTraits<E>::spellings[static_cast<std::size_t>(e)];
}

// The variant of an exact spelling (byte for byte), or none.
template <class E>
constexpr std::optional<E> from_spelling(std::string_view text) {
  const auto& s = EnumTraits<E>::spellings;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Variant names, the text form used in element ids.
std::string_view variant_name(ItemKind v);
std::string_view variant_name(BlockKind v);
std::string_view variant_name(GoalPeriod v);
std::string_view variant_name(ThemeStyle v);
std::string_view variant_name(AccentPreset v);
std::string_view variant_name(UseCase v);

}  // namespace velto
