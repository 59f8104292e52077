#pragma once
// The pictures the program ships, served to the UI framework by name.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/framework/gtk/application.hpp"

namespace velto {

class EmbeddedAssets final : public ui::gtk::AssetSource {
 public:
  // "velto.svg" and "assets/velto.svg" give the logo, "quoli-owl.svg" and "assets/quoli-owl.svg"
  // the owl; paths are compared exactly. Anything else gives none.
  std::optional<std::span<const std::byte>> load(std::string_view path) const override;
  // The names among "quoli-owl.svg" and "velto.svg", in that order, that begin with the prefix.
  std::vector<std::string> list(std::string_view prefix) const override;
};

}  // namespace velto
