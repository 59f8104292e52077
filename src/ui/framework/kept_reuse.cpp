/*
 * Reads the reuse switches once, on first call, from the comma-separated environment list. Each
 * known name turns its switch off, unknown names are ignored, and an unset variable leaves all
 * switches on.
 */
#include "ui/framework/kept_reuse.hpp"

#include <cstdlib>
#include <sstream>
#include <string>

namespace velto::ui {

const KeptReuse& kept_reuse() {
  static const KeptReuse reuse = [] {
    KeptReuse r;
    const char* off = std::getenv("VELTO_KEPT_REUSE_OFF");
    if (off == nullptr) return r;
    std::istringstream list(off);
    for (std::string name; std::getline(list, name, ',');) {
      if (name == "copy") r.copy = false;
      if (name == "paint") r.paint = false;
      if (name == "arrange") r.arrange = false;
    }
    return r;
  }();
  return reuse;
}

}  // namespace velto::ui
