#pragma once
// Reading and writing whole files. Every error's text is the system's text of the failed step.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace velto {

// The bytes of the file at `path`.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Writes `bytes` to `path`, creating the file or replacing its contents in place.
Status write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` to a new private (0600) file beside `path` and renames it over `path`, so a
// failed write leaves the old file as it was.
Status replace_file(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` to `path` only when no file of that name exists: true when written, false
// when the name was taken (the existing file untouched). The file appears whole or not at all.
Result<bool> create_new_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace velto
