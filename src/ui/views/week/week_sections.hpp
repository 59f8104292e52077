#pragma once
// The sections of the week page and what they share while one frame is built.

#include <memory>
#include <string>

#include "ui/app/app_state.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/shown_band.hpp"
#include "ui/shell/theme/palette.hpp"
#include "ui/views/week/week_frame.hpp"
#include "ui/views/week/week_texts.hpp"

namespace velto::ui::week {

struct Page {
  const VeltoApp& app;
  const Palette& palette;
  const WeakEntity<VeltoApp>& self;
  const WeekFigures& frame;
  const WeekTexts& texts;
  bool persian;
  bool latin;  // numbers the view writes use ASCII digits
  const ShownBandOf& shown;  // which part of an element showed (crowded days build only that)
  // `frame` itself, for what is built after the page's frame is over (kept day cards); may be
  // null where nothing is kept.
  std::shared_ptr<const WeekFigures> shared_frame = nullptr;
  // The quick-capture line's preview; null without one and in what is built after the frame.
  const QuickParse* preview = nullptr;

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

// What every kept section is drawn with besides its own figures, as part of its memo key: the
// preferences (language, digits, clock and what shows), the colours and the handle its
// listeners call.
struct SectionLook {
  AppPreferences prefs;
  Palette palette;
  WeakEntity<VeltoApp> self;
  friend bool operator==(const SectionLook&, const SectionLook&) = default;
};

// What a section's build reads once the page's frame is over (the window builds memos while it
// flattens the tree; see memo() in element.hpp): the page's figures, colours and handle, kept
// alive by the builds that may still run. A build given a band reads it from its key instead.
struct KeptPage {
  const VeltoApp& app;
  std::shared_ptr<const WeekFigures> frame;
  Palette palette;
  WeakEntity<VeltoApp> self;
  bool persian;
  bool latin;
  ShownBandOf shown;  // none

  Page page() const {
    return Page{app, palette, self, *frame, week_texts(app.prefs.locale), persian, latin, shown, frame};
  }
};
inline std::shared_ptr<const KeptPage> keep_page(const Page& page) {
  return std::make_shared<const KeptPage>(
      KeptPage{page.app, page.shared_frame, page.palette, page.self, page.persian, page.latin, ShownBandOf{}});
}

inline SectionLook section_look(const Page& page) { return SectionLook{page.app.prefs, page.palette, page.self}; }

Element header_section(const Page& page);
Element celebration_banner(const Page& page);
Element today_card(const Page& page);
Element quick_capture_section(const Page& page);
Element summary_cards(const Page& page);
Element week_grid(const Page& page);
Element pinned_goals(const Page& page);

}  // namespace velto::ui::week
