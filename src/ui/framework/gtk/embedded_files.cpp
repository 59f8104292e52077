/*
 * Finds built-in files by a linear scan of embedded_files(): one file for an exact, case-sensitive
 * path, or every path passing starts_with, kept in table order.
 */
#include "ui/framework/gtk/embedded_files.hpp"

namespace velto::ui {

std::optional<std::span<const std::byte>> embedded_file(std::string_view path) {
  for (const EmbeddedFile& f : embedded_files()) {
    if (f.path == path) return f.bytes;
  }
  return std::nullopt;
}

std::vector<std::string_view> embedded_paths_with_prefix(std::string_view prefix) {
  std::vector<std::string_view> out;
  for (const EmbeddedFile& f : embedded_files()) {
    if (f.path.starts_with(prefix)) out.push_back(f.path);
  }
  return out;
}

}  // namespace velto::ui
