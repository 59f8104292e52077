/*
 * Thin wrappers that give AppPreferences its built-in default, read its stored text, and write it
 * as compact or pretty JSON through the generic record writers.
 */
#include "records/app_preferences.hpp"

namespace velto {

AppPreferences builtin_app_preferences() { return AppPreferences{}; }

ReadResult<AppPreferences> app_preferences_from_text(std::string_view text) {
  return read_from_text<AppPreferences>(text);
}

std::string app_preferences_to_text(const AppPreferences& prefs) { return write_compact_text(prefs); }

std::string app_preferences_to_pretty_text(const AppPreferences& prefs, int indent_level) {
  return write_pretty_text(prefs, indent_level);
}

}  // namespace velto
