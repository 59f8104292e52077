#pragma once
// What the week page works out before it builds anything: the shown week's figures, kept by
// the controller while the plan, the shown week and today stay as they are (see
// ui/app/week_figures.hpp), and the preview of the quick-capture line as typed, worked out
// every frame.

#include <memory>
#include <optional>
#include <string_view>

#include "calendar/quick_parser.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/week_figures.hpp"

namespace velto::ui {

struct WeekFrame {
  std::shared_ptr<const WeekFigures> figures;  // never null
  std::optional<QuickParse> preview;
};

// `capture_text` is the quick-capture line as typed.
WeekFrame build_week_frame(const VeltoApp& app, std::string_view capture_text);

}  // namespace velto::ui
