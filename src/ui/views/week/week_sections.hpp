#pragma once
// The sections of the week page and what they share while one frame is built.

#include <memory>
#include <string>

#include "ui/app/app_state.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/shown_band.hpp"
#include "ui/theme/palette.hpp"
#include "ui/views/week/week_frame.hpp"
#include "ui/views/week/week_texts.hpp"

namespace velto::ui::week {

// What a kept section is drawn with besides its own figures: the preferences (language, digits,
// clock and what shows), the colours and the handle its listeners call. Part of every kept
// section's memo key.
struct SectionLook {
  AppPreferences prefs;
  Palette palette;
  WeakEntity<VeltoApp> self;
  friend bool operator==(const SectionLook&, const SectionLook&) = default;
};

// How the week page draws: what every section reads besides its figures. A kept section's build
// makes it from its key's SectionLook (look_of), so it draws with nothing the key does not hold.
struct Look {
  const AppPreferences& prefs;
  const Palette& palette;
  const WeakEntity<VeltoApp>& self;
  const WeekTexts& texts;
  bool persian;
  bool latin;  // numbers the view writes use ASCII digits

  // A row whose children run right to left in Persian.
  Element mirrored_row() const {
    return div().direction(persian ? FlexDirection::RowReverse : FlexDirection::Row);
  }
  // The edge a line of text starts from: the right in Persian.
  TextAlign reading_start() const { return persian ? TextAlign::Right : TextAlign::Left; }
  std::string number(long long value) const;
  // "HH:MM" of a minute of the day (below 0 counts as 0, 1440 and above is "24:00"), digit rule.
  std::string clock(int32_t minute) const;
};
// The look a kept section's key holds; it refers into `look`.
Look look_of(const SectionLook& look);

// The page while one frame is built: the look, the app the keys are made from and the figures.
struct Page : Look {
  const VeltoApp& app;
  const WeekFigures& frame;
  const ShownBandOf& shown;  // which part of an element showed (crowded days build only that)
  // `frame` itself, held by the keys of the kept sections built from it.
  std::shared_ptr<const WeekFigures> shared_frame = nullptr;
  // The quick-capture line's preview; null without one.
  const QuickParse* preview = nullptr;
};

inline SectionLook section_look(const Page& page) { return SectionLook{page.prefs, page.palette, page.self}; }

Element header_section(const Page& page);
Element celebration_banner(const Page& page);
Element today_card(const Page& page);
Element quick_capture_section(const Page& page);
Element summary_cards(const Page& page);
Element week_grid(const Page& page);
Element pinned_goals(const Page& page);

}  // namespace velto::ui::week
