#include "storage/drafts_file.hpp"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "storage/whole_file.hpp"

namespace velto {

namespace {

// Far more ends in one second than can happen; past it the write stops rather than loop.
constexpr int kMaxFilesPerSecond = 1000;

// A name the note may hold: one of ours, never a path that leads elsewhere.
bool is_drafts_file_name(std::string_view name) {
  return name.starts_with("velto-unsaved-drafts-") && name.ends_with(".json") &&
         name.find('/') == std::string_view::npos;
}

}  // namespace

std::string drafts_file_name(const CivilTime& at, int n) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04lld-%02d-%02d-%02d%02d%02d", static_cast<long long>(at.year),
                at.month, at.day, at.hour, at.minute, at.second);
  std::string name = "velto-unsaved-drafts-" + std::string(stamp);
  if (n > 1) name += "-" + std::to_string(n);
  return name + ".json";
}

Result<std::filesystem::path> write_drafts_file(const std::filesystem::path& data_dir, const CivilTime& at,
                                                const std::vector<UnsavedDraft>& drafts) {
  const std::string text = unsaved_drafts_text(drafts);
  std::error_code ignored;
  std::filesystem::create_directories(data_dir, ignored);
  for (int n = 1; n <= kMaxFilesPerSecond; ++n) {
    const std::string name = drafts_file_name(at, n);
    auto written = create_new_file(data_dir / name, text);
    if (!written) return std::unexpected(std::move(written.error()));
    if (!*written) continue;
    // The note keeps the names of earlier ends not told yet.
    const std::filesystem::path note = data_dir / kDraftsToTellFileName;
    std::string names = read_whole_file(note).value_or("");
    if (!names.empty() && names.back() != '\n') names += '\n';
    (void)replace_file(note, names + name + "\n");
    return data_dir / name;
  }
  return fail("every drafts file name of the second is taken");
}

namespace {

// The names the note holds, in order (only ours).
std::vector<std::string> noted_names(const std::filesystem::path& data_dir) {
  std::vector<std::string> out;
  auto names = read_whole_file(data_dir / kDraftsToTellFileName);
  if (!names) return out;
  std::string_view rest = *names;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view name = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (is_drafts_file_name(name)) out.emplace_back(name);
  }
  return out;
}

bool file_there(const std::filesystem::path& file) {
  std::error_code error;
  return std::filesystem::is_regular_file(file, error);
}

}  // namespace

std::vector<std::filesystem::path> drafts_files_to_tell(const std::filesystem::path& data_dir) {
  std::vector<std::filesystem::path> out;
  for (const std::string& name : noted_names(data_dir)) {
    if (file_there(data_dir / name)) out.push_back(data_dir / name);
  }
  return out;
}

void drafts_files_seen(const std::filesystem::path& data_dir,
                       const std::vector<std::filesystem::path>& files) {
  // Names noted since (an end of another window of the same folder) stay.
  std::string rest;
  for (const std::string& name : noted_names(data_dir)) {
    const std::filesystem::path file = data_dir / name;
    if (std::find(files.begin(), files.end(), file) != files.end() || !file_there(file)) continue;
    rest += name + "\n";
  }
  const std::filesystem::path note = data_dir / kDraftsToTellFileName;
  if (rest.empty()) {
    std::error_code ignored;
    std::filesystem::remove(note, ignored);
    return;
  }
  (void)replace_file(note, rest);
}

}  // namespace velto
