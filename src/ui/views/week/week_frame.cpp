/*
 * Fills a WeekFrame: the figures are always set, and the preview only when the smart parser is
 * enabled and the line is not blank.
 */
#include "ui/views/week/week_frame.hpp"

namespace velto::ui {

WeekFrame build_week_frame(const VeltoApp& app, std::string_view capture_text) {
  WeekFrame f{.figures = week_figures(app)};
  // Whitespace-only text gives npos here, so it gets no preview.
  const auto first = capture_text.find_first_not_of(" \t\r\n\f\v");
  if (app.prefs.offline_smart_parser && first != std::string_view::npos) {
    f.preview = parse_quick_input(capture_text, app.today, app.prefs.default_task_duration_minutes);
  }
  return f;
}

}  // namespace velto::ui
