#include "ui/framework/gtk/fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "ui/framework/gtk/embedded_files.hpp"

namespace velto::ui {
namespace {

// Fontconfig and FreeType open fonts by path. An anonymous memory file, reached through
// /proc/self/fd, gives each blob a path without writing anything to disk; the descriptor stays
// open for the life of the process because FreeType reopens the path whenever it loads a face.
struct MemoryFile {
  int fd = -1;
  std::string path;
};

Result<MemoryFile> memory_file(const FontData& font) {
  std::string name(font.name.empty() ? "font" : font.name);
  int fd = memfd_create(name.c_str(), MFD_CLOEXEC);
  if (fd < 0) return fail("cannot create a memory file for " + name);
  const std::byte* p = font.bytes.data();
  std::size_t left = font.bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      ::close(fd);
      return fail("cannot write the memory file for " + name);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return MemoryFile{fd, "/proc/self/fd/" + std::to_string(fd)};
}

// Hands back the memory pages wholly inside `bytes`, constant data of the program's own image
// that the process will not read again soon: they leave its resident memory, and a later read
// loads the same bytes from the program file again.
void release_image_pages(std::span<const std::byte> bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + bytes.size()) / page * page;
  if (page == 0 || last <= first) return;
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace

Status register_font_data(std::span<const FontData> fonts) {
  std::string failed;
  bool added_any = false;
  for (const FontData& font : fonts) {
    bool ok = false;
    if (!font.bytes.empty()) {
      if (auto file = memory_file(font)) {
        // A blob that is not a font adds nothing and answers false.
        ok = FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file->path.c_str())) == FcTrue;
        if (!ok) ::close(file->fd);
      }
    }
    if (ok) {
      added_any = true;
    } else {
      if (!failed.empty()) failed += ", ";
      failed += font.name.empty() ? std::string("(unnamed)") : std::string(font.name);
    }
  }
  if (added_any) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
  }
  if (!failed.empty()) return fail("cannot register fonts: " + failed);
  return {};
}

std::vector<FontData> embedded_interface_fonts() {
  static constexpr std::string_view kFiles[] = {
      "fonts/Vazirmatn-Regular.ttf", "fonts/Vazirmatn-Medium.ttf", "fonts/Vazirmatn-SemiBold.ttf",
      "fonts/Vazirmatn-Bold.ttf",    "fonts/Inter-Regular.ttf",    "fonts/Inter-Medium.ttf",
      "fonts/Inter-SemiBold.ttf",    "fonts/Inter-Bold.ttf",
  };
  std::vector<FontData> out;
  for (std::string_view path : kFiles) {
    auto bytes = embedded_file(path);
    out.push_back(FontData{path.substr(6), bytes ? *bytes : std::span<const std::byte>()});
  }
  return out;
}

Status register_embedded_fonts() {
  static std::once_flag once;
  static Status result;
  std::call_once(once, [] {
    auto fonts = embedded_interface_fonts();
    result = register_font_data(fonts);
    // The fonts are read from their memory files from now on; the embedded copies were read
    // once, to fill them.
    for (const FontData& font : fonts) release_image_pages(font.bytes);
  });
  return result;
}

}  // namespace velto::ui
