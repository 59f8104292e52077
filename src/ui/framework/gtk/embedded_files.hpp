#pragma once
// The files of assets/ built into the program: fonts and images, constant for the process's life.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velto::ui {

struct EmbeddedFile {
  std::string_view path;              // relative to assets/, e.g. "fonts/Inter-Regular.ttf"
  std::span<const std::byte> bytes;  // borrowed, lives as long as the program
};

// Every embedded file, sorted by path.
std::span<const EmbeddedFile> embedded_files();

// The bytes of the file at exactly this path (case-sensitive), or none.
std::optional<std::span<const std::byte>> embedded_file(std::string_view path);

// The paths that begin with the prefix, in sorted order (an empty prefix lists all).
std::vector<std::string_view> embedded_paths_with_prefix(std::string_view prefix);

}  // namespace velto::ui
