#pragma once
// Ids of many like elements: "c0", "c1" ...

#include <cstddef>
#include <string>

namespace velto::ui {

inline std::string numbered(const char* prefix, std::size_t n) { return prefix + std::to_string(n); }

}  // namespace velto::ui
