#pragma once
// Colours the drawing tests paint with and look for in the pictures.

#include "ui/framework/color.hpp"

namespace velto::ui::gtk {

inline const Hsla kPage = rgb_hex(0xF6F4EF);
inline const Hsla kRed = rgb_hex(0xFF0000);
inline const Hsla kBlue = rgb_hex(0x0000FF);

}  // namespace velto::ui::gtk
