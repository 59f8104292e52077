#pragma once
// Whole files read back for a comparison (empty when the file cannot be read).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velto::test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace velto::test
