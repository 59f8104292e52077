/*
 * Builds the weekday name tables, one for each interface language, each made once and shared
 * afterwards.
 */
#include "ui/views/view_kit.hpp"

#include "calendar/texts.hpp"

namespace velto::ui {

std::shared_ptr<const std::vector<std::vector<std::string>>> weekday_names(bool english) {
  auto make = [](bool en) {
    auto row = std::make_shared<std::vector<std::vector<std::string>>>();
    for (int weekday = 1; weekday <= 7; ++weekday) {
      row->push_back({std::string(calendar_text::weekday_full(weekday, en)),
                      std::string(calendar_text::weekday_short(weekday, en))});
    }
    return std::shared_ptr<const std::vector<std::vector<std::string>>>(std::move(row));
  };
  // These function-local statics are built on the first call, which C++11 makes thread-safe, and
  // every later call returns the same shared pointer.
  static const auto kEnglish = make(true);
  static const auto kPersian = make(false);
  return english ? kEnglish : kPersian;
}

}  // namespace velto::ui
