// The toolkit stays behind our UI framework: only its GTK host includes the toolkit's headers,
// directly or through headers of ours. And each folder includes files of its own layer or of
// the layers it may build on, never others.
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

// What each layer's files may include besides files of their own layer: the table of the app
// layer's folders, and below it the layers the tree is built on. Dependencies point down only,
// so a layer may also include whatever the layers it names may include. A folder's layer is that
// of the longest prefix named here.
struct Layer {
  std::string folder;
  std::vector<std::string> may_include;
};

const std::vector<Layer> kLayers = {
    {"core", {}},
    {"platform", {"core"}},
    {"records", {"core"}},
    {"calendar", {"core", "records"}},
    {"storage", {"core", "platform", "records", "calendar"}},
    {"api", {"core", "records", "calendar", "storage", "platform"}},
    {"ui/framework", {"core"}},
    {"ui/text_input", {"ui/framework"}},
    {"ui/theme", {"ui/framework", "records"}},
    {"ui/app", {"api", "storage", "calendar", "records", "ui/framework", "ui/text_input", "ui/theme"}},
    {"ui/views", {"ui/theme", "ui/app"}},
    {"ui/shell", {"ui/views", "ui/theme", "ui/app"}},
    {"main",
     {"core", "platform", "records", "calendar", "storage", "api", "ui/framework", "ui/text_input", "ui/theme",
      "ui/app", "ui/views", "ui/shell"}},
};

std::optional<std::size_t> layer_of(const std::string& relative) {
  std::optional<std::size_t> found;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    const std::string& prefix = kLayers[i].folder;
    if (relative.starts_with(prefix + "/") && prefix.size() > longest) {
      found = i;
      longest = prefix.size();
    }
  }
  return found;
}

// The layers each layer may include: its own, those it names and, through them, theirs.
std::vector<std::set<std::size_t>> allowed_layers() {
  std::vector<std::set<std::size_t>> allowed(kLayers.size());
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    std::vector<std::size_t> open = {i};
    while (!open.empty()) {
      const std::size_t at = open.back();
      open.pop_back();
      if (!allowed[i].insert(at).second) continue;
      for (const std::string& named : kLayers[at].may_include) {
        const auto layer = layer_of(named + "/");
        if (!layer) ADD_FAILURE() << kLayers[at].folder << " names " << named << ", which is no layer";
        if (layer) open.push_back(*layer);
      }
    }
  }
  return allowed;
}

// Every quoted include under `root` of a file of another layer than those its layer may
// include ("storage/a.cpp -> ui/app/b.hpp"); files in no layer are listed in `strays`.
std::vector<std::string> includes_out_of_bounds(const fs::path& root, std::size_t* files,
                                                std::vector<std::string>* strays) {
  const fs::path src = root.lexically_normal();
  const std::vector<std::set<std::size_t>> allowed = allowed_layers();
  const std::regex quoted_include{R"re(^\s*#\s*include\s*"([^"]+)")re"};
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file() || !is_source(entry.path())) continue;
    const std::string from = entry.path().lexically_normal().lexically_relative(src).string();
    const auto from_layer = layer_of(from);
    if (!from_layer) {
      strays->push_back(from);
      continue;
    }
    ++*files;
    std::ifstream in(entry.path());
    std::smatch match;
    for (std::string line; std::getline(in, line);) {
      if (!std::regex_search(line, match, quoted_include)) continue;
      const std::string to = match[1].str();
      const auto to_layer = layer_of(to);
      if (to_layer && !allowed[*from_layer].contains(*to_layer)) out.push_back(from + " -> " + to);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LayerRule, IncludesPointDownTheLayers) {
  std::size_t files = 0;
  std::vector<std::string> strays;
  const auto found = includes_out_of_bounds(VELTO_SOURCE_DIR, &files, &strays);
  EXPECT_GT(files, 100u);
  EXPECT_TRUE(strays.empty()) << "in no layer: " << ::testing::PrintToString(strays);
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

// The rule is each layer's own list, not one order of all of them: a layer lower in the
// building order may still be out of a layer's reach (the theme never reaches the store, the
// text field never the service), and what a named layer may include is in reach.
TEST(LayerRule, ALayerReachesOnlyWhatItsListNames) {
  const fs::path root = fs::temp_directory_path() / ("velto-layers-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const auto write = [&](const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  };
  write("ui/theme/palette.cpp", "#include \"ui/theme/palette.hpp\"\n#include \"storage/store.hpp\"\n");
  write("ui/text_input/field.cpp", "#include \"ui/framework/element.hpp\"\n#include \"api/client.hpp\"\n");
  write("ui/framework/window.cpp", "#include \"records/item.hpp\"\n");
  write("platform/keys.cpp", "#include \"storage/store.hpp\"\n");
  write("storage/store.cpp", "  #  include \"ui/app/app_state.hpp\"\n");
  write("ui/views/week/week.cpp",
        "#include \"ui/app/app_state.hpp\"\n#include \"calendar/dates.hpp\"\n#include \"core/text.hpp\"\n"
        "#include \"ui/views/view_kit.hpp\"\n#include \"ui/shell/root.hpp\"\n");
  write("ui/app/app_state.hpp", "#include \"platform/keys.hpp\"\n#include \"ui/text_input/field.hpp\"\n");
  write("main/main.cpp", "#include \"ui/shell/root.hpp\"\n#include \"api/client.hpp\"\n");
  write("tools/stray.cpp", "\n");
  std::size_t files = 0;
  std::vector<std::string> strays;
  const auto found = includes_out_of_bounds(root, &files, &strays);
  fs::remove_all(root);
  EXPECT_EQ(files, 8u);
  EXPECT_EQ(strays, std::vector<std::string>{"tools/stray.cpp"});
  EXPECT_EQ(found, (std::vector<std::string>{
                       "platform/keys.cpp -> storage/store.hpp",
                       "storage/store.cpp -> ui/app/app_state.hpp",
                       "ui/framework/window.cpp -> records/item.hpp",
                       "ui/text_input/field.cpp -> api/client.hpp",
                       "ui/theme/palette.cpp -> storage/store.hpp",
                       "ui/views/week/week.cpp -> ui/shell/root.hpp",
                   }));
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
