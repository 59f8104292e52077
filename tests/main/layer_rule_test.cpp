// The toolkit stays behind our UI framework: only its GTK host includes the toolkit's headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace velto {
namespace {

namespace fs = std::filesystem;

TEST(LayerRule, ToolkitHeadersAreIncludedOnlyByTheGtkHost) {
  const fs::path src = VELTO_SOURCE_DIR;
  const fs::path host = src / "ui" / "framework" / "gtk";
  const std::regex toolkit_include(R"(^\s*#\s*include\s*<(gtk/|gdk/|gsk/|gdk-pixbuf/|pango/|cairo|graphene|X11/))");
  std::vector<std::string> offenders;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path& path = entry.path();
    if (path.extension() != ".hpp" && path.extension() != ".cpp" && path.extension() != ".h") continue;
    const auto relative = path.lexically_relative(host);
    if (!relative.empty() && *relative.begin() != "..") continue;  // inside the host
    ++files;
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (std::regex_search(line, toolkit_include))
        offenders.push_back(path.lexically_relative(src).string() + ":" + std::to_string(number) + ": " + line);
    }
  }
  EXPECT_GT(files, 100u) << "the source folder was not found at " << src;
  EXPECT_TRUE(offenders.empty()) << ::testing::PrintToString(offenders);
}

}  // namespace
}  // namespace velto
