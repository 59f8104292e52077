#pragma once
// Full Unicode case mapping that never follows the process locale.
//
// GLib's whole-string mappings apply SpecialCasing (ß → SS, İ → i̇, final sigma) but switch to
// Turkish or Lithuanian rules when LC_CTYPE names those languages, so "QUOLI" would lower to
// "quolı" for a Turkish user. Here the few letters those rules touch are mapped by the root
// rules and everything else goes through GLib, so the result is the same in every locale.
// Input that is not UTF-8 is repaired to U+FFFD first.

#include <string>
#include <string_view>

namespace velto {

std::string utf8_lower(std::string_view text);
std::string utf8_upper(std::string_view text);

}  // namespace velto
