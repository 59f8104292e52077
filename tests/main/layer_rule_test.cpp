// The toolkit stays behind our UI framework: only its GTK host includes the toolkit's headers,
// directly or through headers of ours. And the folders keep the layers' order: a file includes
// files of its own layer or of the layers below it, never above.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace velto {
namespace {

namespace fs = std::filesystem;

bool is_source(const fs::path& path) {
  return path.extension() == ".hpp" || path.extension() == ".cpp" || path.extension() == ".h";
}

// Follows the includes of the files under `root` (quoted includes name a file under `root` or
// beside the including file).
class IncludeGraph {
 public:
  explicit IncludeGraph(fs::path root) : root_(root.lexically_normal()) {}

  // How `file` reaches a toolkit header ("a.hpp -> b.hpp -> <gtk/gtk.h>"), or none.
  std::optional<std::string> toolkit_path(const fs::path& file) {
    std::set<std::string> seen;
    return toolkit_path(file.lexically_normal(), seen);
  }

  std::string name(const fs::path& file) const { return file.lexically_normal().lexically_relative(root_).string(); }

 private:
  // What a file includes: a toolkit header ("<gtk/gtk.h>") or a file of ours.
  struct Include {
    std::string toolkit_header;
    fs::path file;
  };

  std::optional<std::string> toolkit_path(const fs::path& file, std::set<std::string>& seen) {
    if (!seen.insert(file.string()).second) return std::nullopt;
    for (const Include& include : includes_of(file)) {
      if (!include.toolkit_header.empty()) return include.toolkit_header;
      if (auto further = toolkit_path(include.file, seen)) return name(include.file) + " -> " + *further;
    }
    return std::nullopt;
  }

  const std::vector<Include>& includes_of(const fs::path& file) {
    auto [it, added] = includes_.try_emplace(file.string());
    if (!added) return it->second;
    std::ifstream in(file);
    std::smatch match;
    for (std::string line; std::getline(in, line);) {
      if (std::regex_search(line, match, toolkit_include_)) {
        it->second.push_back({"<" + match[1].str() + ">", {}});
      } else if (std::regex_search(line, match, quoted_include_)) {
        const fs::path under_root = (root_ / match[1].str()).lexically_normal();
        const fs::path beside = (file.parent_path() / match[1].str()).lexically_normal();
        if (fs::exists(under_root)) {
          it->second.push_back({{}, under_root});
        } else if (fs::exists(beside)) {
          it->second.push_back({{}, beside});
        }
      }
    }
    return it->second;
  }

  fs::path root_;
  std::map<std::string, std::vector<Include>> includes_;
  const std::regex toolkit_include_{
      R"(^\s*#\s*include\s*<((gtk/|gdk/|gsk/|gdk-pixbuf/|pango/|cairo|graphene|X11/)[^>]*)>)"};
  const std::regex quoted_include_{R"re(^\s*#\s*include\s*"([^"]+)")re"};
};

// Every file under `root` outside `host` that reaches a toolkit header, with the way it does.
std::vector<std::string> offenders(const fs::path& root, const fs::path& host, std::size_t* files) {
  IncludeGraph graph(root);
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || !is_source(path)) continue;
    const auto relative = path.lexically_relative(host);
    if (!relative.empty() && *relative.begin() != "..") continue;  // inside the host
    ++*files;
    if (auto how = graph.toolkit_path(path)) out.push_back(graph.name(path) + " -> " + *how);
  }
  return out;
}

TEST(LayerRule, ToolkitHeadersAreReachedOnlyFromTheGtkHost) {
  const fs::path src = VELTO_SOURCE_DIR;
  std::size_t files = 0;
  const auto found = offenders(src, src / "ui" / "framework" / "gtk", &files);
  EXPECT_GT(files, 100u) << "the source folder was not found at " << src;
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

// The layers from the bottom up; a folder's layer is that of the longest prefix named here.
const std::vector<std::string> kLayers = {
    "core",         "platform",      "records",  "calendar", "storage",  "api",  "ui/framework",
    "ui/text_input", "ui/theme",     "ui/app",   "ui/views", "ui/shell", "main",
};

std::optional<std::size_t> layer_of(const std::string& relative) {
  std::optional<std::size_t> found;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    const std::string& prefix = kLayers[i];
    if (relative.starts_with(prefix + "/") && prefix.size() > longest) {
      found = i;
      longest = prefix.size();
    }
  }
  return found;
}

TEST(LayerRule, IncludesPointDownTheLayers) {
  const fs::path src = fs::path(VELTO_SOURCE_DIR).lexically_normal();
  const std::regex quoted_include{R"re(^\s*#\s*include\s*"([^"]+)")re"};
  std::vector<std::string> upward;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file() || !is_source(entry.path())) continue;
    const std::string from = entry.path().lexically_normal().lexically_relative(src).string();
    const auto from_layer = layer_of(from);
    ASSERT_TRUE(from_layer.has_value()) << from << " lies in no layer";
    ++files;
    std::ifstream in(entry.path());
    std::smatch match;
    for (std::string line; std::getline(in, line);) {
      if (!std::regex_search(line, match, quoted_include)) continue;
      const std::string to = match[1].str();
      const auto to_layer = layer_of(to);
      if (to_layer && *to_layer > *from_layer) upward.push_back(from + " -> " + to);
    }
  }
  EXPECT_GT(files, 100u);
  EXPECT_TRUE(upward.empty()) << ::testing::PrintToString(upward);
}

// The check follows includes through headers of ours, in and out of the host, to any depth.
TEST(LayerRule, AToolkitHeaderReachedThroughOurHeadersIsFound) {
  const fs::path root = fs::temp_directory_path() / ("velto-layer-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const auto write = [&](const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  };
  write("host/window.hpp", "#pragma once\n#include <gtk/gtk.h>\n");
  write("host/calls.hpp", "#pragma once\n#include <glib.h>\n#include <string>\n");
  write("app/view.hpp", "#pragma once\n#include \"host/window.hpp\"\n");
  write("app/view.cpp", "#include \"view.hpp\"\n");
  write("app/ok.cpp", "#include \"host/calls.hpp\"\n#include \"app/ok.cpp\"\n");
  write("main/main.cpp", "  #  include \"app/view.hpp\"\n");
  std::size_t files = 0;
  const auto found = offenders(root, root / "host", &files);
  fs::remove_all(root);
  EXPECT_EQ(files, 4u);
  std::vector<std::string> sorted = found;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{
                        "app/view.cpp -> app/view.hpp -> host/window.hpp -> <gtk/gtk.h>",
                        "app/view.hpp -> host/window.hpp -> <gtk/gtk.h>",
                        "main/main.cpp -> app/view.hpp -> host/window.hpp -> <gtk/gtk.h>",
                    }));
}

}  // namespace
}  // namespace velto
