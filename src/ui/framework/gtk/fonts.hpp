#pragma once
// Font registration: font files held in memory become families that Pango can pick.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace velto::ui {

// One font file in memory (TrueType or OpenType); the bytes must outlive the process's text use.
struct FontData {
  std::string_view name;  // a file name, for error texts
  std::span<const std::byte> bytes;
};

// Registers the fonts with fontconfig, in order, and tells Pango's font map. A font that cannot
// be read is skipped and named in the returned error; the others stay registered.
Status register_font_data(std::span<const FontData> fonts);

// The eight embedded interface fonts, in registration order: Vazirmatn Regular, Medium, SemiBold,
// Bold, then Inter Regular, Medium, SemiBold, Bold.
std::vector<FontData> embedded_interface_fonts();

// Registers the embedded interface fonts once per process; later calls return the first result.
Status register_embedded_fonts();

}  // namespace velto::ui
