#pragma once
// Ids of many like elements: "c0", "c1" ...

#include <cstddef>
#include <string>

namespace velto::ui {

// "r" and 3 make "r3" (appending keeps GCC 12 from a false -Wrestrict warning).
inline std::string numbered(const char* prefix, std::size_t n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

}  // namespace velto::ui
