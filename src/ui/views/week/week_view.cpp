/*
 * Builds the week page. render_week_view_shown reads the quick-capture text, builds the week frame
 * from the app and that text, and wraps the frame, preferences, palette and texts into a Page that
 * each section reads. The header and today card are memoized on keys copied out of the page, and
 * look_of turns a key's SectionLook back into a Look when they are built. The header's buttons use
 * listeners that change the shown week's anchor or open the editor or the busy days dialog. Each
 * listener changes the app and calls cx.notify().
 */
#include "ui/views/week/week_view.hpp"

#include <optional>
#include <string>
#include <utility>

#include "calendar/dates.hpp"
#include "calendar/digits.hpp"
#include "calendar/labels.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/actions/plan_actions.hpp"
#include "ui/views/actions/preference_actions.hpp"
#include "ui/views/week/week_sections.hpp"

namespace velto::ui {

namespace week {

// Passes !persian as the English flag and `latin` as the digit choice to localized_number.
std::string Look::number(long long value) const { return localized_number(value, !persian, latin); }

// The clock text is built first, then the page's digit rule is applied to it.
std::string Look::clock(int32_t minute) const {
  return apply_digit_rule(clock_time_text(minute), !persian, latin);
}

// Rebuilds a full Look from the parts a memo key stores. persian is true only for Locale::Fa, and
// the texts are picked by locale.
Look look_of(const SectionLook& look) {
  const AppPreferences& prefs = look.prefs;
  return Look{prefs,
              look.palette,
              look.self,
              week_texts(prefs.locale),
              prefs.locale == Locale::Fa,
              uses_latin_digits(prefs.locale, prefs.numeral_system)};
}

namespace {

// Moves the shown week by `days`, always in whole Gregorian days.
MouseListener on_week_step(WeakEntity<VeltoApp> self, int days) {
  // Header buttons pass -7 and 7 days, so each press moves the anchor a whole week.
  return [self = std::move(self), days](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      app.week_anchor = add_days(app.week_anchor, days);
      cx.notify();
    });
  };
}

// Sets the shown week's anchor back to today's date.
MouseListener on_week_today(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      app.week_anchor = app.today;
      cx.notify();
    });
  };
}

// Opens the editor for today with no start minute and no duration, unlike the free-window chips.
MouseListener on_add_task_click(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      const std::string today = app.today;
      open_new_item_editor(app, cx, today, std::nullopt, std::nullopt);
    });
  };
}

}  // namespace

// Sets busy_days_open and notifies. Unlike its neighbours, it sits outside the anonymous
// namespace, so it has external linkage.
MouseListener on_open_busy_days(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      app.busy_days_open = true;
      cx.notify();
    });
  };
}

namespace {

// Everything the header is built from (see memo() in element.hpp).
struct HeaderKey {
  // Both stay empty when the frame has no days, and then the range text stays empty too.
  std::string first_day, last_day;  // of the shown week; empty without days
  bool current_week = false;
  int32_t busy_day_count = 0;
  std::optional<std::string> name;  // the greeting's
  SectionLook look;  // language, digits and calendar matter here
  // The defaulted equality compares every field, so a change in the dates, the count, the name or
  // the look gives a differing key.
  friend bool operator==(const HeaderKey&, const HeaderKey&) = default;
};

// Built from the key alone, through look_of.
Element build_header_section(const HeaderKey& k) {
  const Look page = look_of(k.look);
  const WeekTexts& t = page.texts;
  const AppPreferences& prefs = page.prefs;
  std::string range;
  if (!k.first_day.empty()) {
    range = format_week_range(k.first_day, k.last_day, prefs.calendar_system, prefs.locale, prefs.numeral_system);
  }
  // The subtitle stays on one line: a name too long for it is cut with "…", and the week's
  // range after it still shows.
  Element subtitle = page.mirrored_row()
                         .id("wk-subtitle")
                         .min_w(px(0))
                         .text_size(13)
                         .text_color(page.palette.text_secondary);
  // The greeting is split just after its first "{}". With "Hi {}, {}", find gives 3 and cut is 5,
  // so "Hi {}" takes the name and may be cut with an ellipsis, while ", {}" takes the range and
  // never shrinks. With no "{}", find gives npos and min picks size - 2, so cut is the size: the
  // whole greeting goes first and the range part is empty.
  if (const std::optional<std::string>& name = k.name) {
    const std::string_view greeting = t.greeting;
    const size_t cut = std::min(greeting.find("{}"), greeting.size() - 2) + 2;
    subtitle = std::move(subtitle)
                   .child(div()
                              .id("wk-greeting")
                              .min_w(px(0))
                              .overflow_hidden()
                              .ellipsis()
                              .child(text(fill_text(greeting.substr(0, cut), *name))))
                   .child(div().no_shrink().nowrap().child(text(fill_text(greeting.substr(cut), range))));
  } else {
    subtitle = std::move(subtitle).child(text(std::move(range)));
  }

  Element title = div()
                      .flex_col()
                      .min_w(px(0))
                      .gap(px(2))
                      .child(div()
                                 .id("wk-title")
                                 .text_size(22)
                                 .font_weight(800)
                                 .text_color(page.palette.text)
                                 .child(text(std::string(k.current_week ? t.this_week : t.week_plan))))
                      .child(std::move(subtitle));

  // A nonzero count is added in the page's digits: 3 busy days gives the label followed by " (3)".
  // With zero, the plain label shows.
  std::string busy_label(t.busy_days);
  if (k.busy_day_count != 0)
    busy_label = std::string(t.busy_days) + " (" + page.number(k.busy_day_count) + ")";
  // The toggle button names the calendar system now in use.
  const bool jalali = prefs.calendar_system == CalendarSystem::Jalali;
  const Palette& p = page.palette;
  Element nav =
      div()
          .id("wk-nav")
          .flex_row()
          .flex_wrap()
          .items_center()
          .gap(rem(0.5f))
          .child(
              ui_button_static("wk-prev", std::string(t.prev_arrow), p).on_press(on_week_step(page.self, -7)))
          .child(ui_button_static("wk-today", std::string(t.today), p).on_press(on_week_today(page.self)))
          .child(
              ui_button_static("wk-next", std::string(t.next_arrow), p).on_press(on_week_step(page.self, 7)))
          .child(ui_button_static("wk-cal-toggle", std::string(jalali ? t.jalali : t.gregorian), p)
                     .on_press(on_calendar_toggle(page.self)))
          .child(ui_button_static("wk-daily-hours", std::string(t.daily_hours), p)
                     .on_press(on_open_daily_hours(page.self)))
          .child(ui_button_owned("wk-busy-days", std::move(busy_label), p)
                     .on_press(on_open_busy_days(page.self)))
          .child(ui_primary_button_static("wk-add-task", std::string(t.add_task), p)
                     .on_press(on_add_task_click(page.self)));

  return page.mirrored_row()
      .id("wk-header")
      .flex_wrap()
      .items_center()
      .justify_between()
      .gap(rem(0.75f))
      .child(std::move(title))
      .child(std::move(nav));
}

}  // namespace

// Dates are set only when the frame has days, so an empty week leaves them empty.
Element header_section(const Page& page) {
  const WeekFigures& f = page.frame;
  HeaderKey key{.current_week = f.current_week,
                .busy_day_count = f.busy_day_count,
                .name = greeting_name(page.app),
                .look = section_look(page)};
  if (!f.days.empty()) {
    key.first_day = f.days.front().date;
    key.last_day = f.days.back().date;
  }
  return memo("wk-header", std::move(key), build_header_section);
}

}  // namespace week

// A default ShownBandOf, as the header describes.
Element render_week_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  return render_week_view_shown(app, palette, self, ShownBandOf{});
}

Element render_week_view_shown(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self,
                               const ShownBandOf& shown) {
  std::string capture;
  // Without a quick-capture input entity, the capture text stays empty.
  if (app.quick_capture_input) capture = text_input_text(app.quick_capture_input.read());
  const WeekFrame frame = build_week_frame(app, capture);
  const bool persian = app.prefs.locale == Locale::Fa;
  // The frame's figures go in twice: as a reference for direct reads, and as the shared pointer
  // that memo keys keep. The preview pointer is null when the frame has none.
  const week::Page page{{app.prefs, palette, self, week_texts(app.prefs.locale), persian,
                         uses_latin_digits(app.prefs.locale, app.prefs.numeral_system)},
                        app,
                        *frame.figures,
                        shown,
                        frame.figures,
                        frame.preview ? &*frame.preview : nullptr};
  // The sections are stacked in this order. The celebration banner is added only while
  // app.celebrate_today is set.
  return div()
      .id("week-view")
      .flex_col()
      .gap(rem(1))
      .child(week::header_section(page))
      .when(app.celebrate_today,
            [&](Element e) { return std::move(e).child(week::celebration_banner(page)); })
      .child(week::today_card(page))
      .child(week::quick_capture_section(page))
      .child(week::summary_cards(page))
      .child(week::week_grid(page))
      .child(week::pinned_goals(page));
}

}  // namespace velto::ui
