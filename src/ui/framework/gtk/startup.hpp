#pragma once
// Ending the program when it cannot start.

#include <string_view>

#include "core/error.hpp"

namespace velto::ui::gtk {

// Prints "<message>: <error>" (or the message alone) on standard error and ends the process
// at once with status 1, without unwinding, running destructors or exit handlers.
[[noreturn]] void fatal_startup(std::string_view message, const Error* error = nullptr);

}  // namespace velto::ui::gtk
