#include "ui/framework/gtk/startup.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace velto::ui::gtk {

void fatal_startup(std::string_view message, const Error* error) {
  std::string line(message);
  if (error != nullptr && !error->full_text().empty()) line += ": " + error->full_text();
  line += '\n';
  // write(2) directly: no stdio buffer that would need flushing on the way out.
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  std::_Exit(1);
}

}  // namespace velto::ui::gtk
