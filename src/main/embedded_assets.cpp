/*
 * Removes one leading "assets/" from a requested path, matches the rest against the two picture
 * names and hands back the embedded bytes of the match.
 */
#include "main/embedded_assets.hpp"

#include <array>

#include "ui/framework/gtk/embedded_files.hpp"

namespace velto {
namespace {

constexpr std::array<std::string_view, 2> kPictures = {"quoli-owl.svg", "velto.svg"};
constexpr std::string_view kFolderPrefix = "assets/";

}  // namespace

std::optional<std::span<const std::byte>> EmbeddedAssets::load(std::string_view path) const {
  std::string_view name = path;
  if (name.starts_with(kFolderPrefix)) name.remove_prefix(kFolderPrefix.size());
  for (std::string_view picture : kPictures) {
    if (name == picture) return ui::embedded_file(picture);
  }
  return std::nullopt;
}

// Unlike load, list does not strip "assets/". A prefix of "assets/" yields no names, and an empty
// prefix yields both.
std::vector<std::string> EmbeddedAssets::list(std::string_view prefix) const {
  std::vector<std::string> out;
  for (std::string_view picture : kPictures) {
    if (picture.starts_with(prefix)) out.emplace_back(picture);
  }
  return out;
}

}  // namespace velto
