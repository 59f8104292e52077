/*
 * Builds the busy-days dialog for the week that build_week_days derives from app.week_anchor, the
 * week-start preference and the calendar settings. Each day becomes a row coloured and labelled by
 * its level in app.busy_days. Pressing a row calls on_cycle_busy_click with that date, which
 * changes the stored level. Both the × button and the dialog frame's close action use the same
 * listener, which only clears busy_days_open.
 */
#include "ui/views/modals/busy_days_modal.hpp"

#include <utility>

#include "calendar/week_strip.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/modals/dialog_frame.hpp"
#include "ui/views/month/month_view.hpp"
#include "ui/views/week/week_texts.hpp"

namespace velto::ui {

namespace {

// Shared by the × button and the frame's close action, so both close the dialog the same way. The
// notify makes it disappear on the next frame.
MouseListener on_busy_days_close(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      app.busy_days_open = false;
      cx.notify();
    });
  };
}

// The level of `date`: its last record in the list decides, as everywhere else.
BusyLevel level_of(const std::vector<BusyDay>& busy_days, std::string_view date) {
  // A date with no record reads Normal. Later records overwrite earlier ones, so with a Busy
  // record and then a Reduced record for one date, the row shows Reduced.
  BusyLevel level = BusyLevel::Normal;
  for (const BusyDay& b : busy_days) {
    if (b.date == date) level = b.level;
  }
  return level;
}

}  // namespace

Element render_busy_days_modal(const VeltoApp& app, const Palette& palette,
                               const WeakEntity<VeltoApp>& self) {
  const AppPreferences& prefs = app.prefs;
  const WeekTexts& t = week_texts(prefs.locale);
  const std::vector<WeekDayEntry> days =
      build_week_days(app.week_anchor, prefs.week_start_day, prefs.calendar_system, prefs.locale,
                      prefs.numeral_system, app.today);
  Element rows = div().id("busy-rows").flex_col().gap(rem(0.5f));
  for (const WeekDayEntry& day : days) {
    const BusyLevel level = level_of(app.busy_days, day.date);
    Hsla background = palette.app_bg;
    Hsla ink = palette.text;
    // Reduced uses the warning colours. Busy and Unavailable share the danger colours. Normal and
    // any other level keep the app background and the plain text colour.
    if (level == BusyLevel::Reduced) {
      background = palette.warning_soft;
      ink = palette.warning;
    } else if (level == BusyLevel::Busy || level == BusyLevel::Unavailable) {
      background = palette.danger_soft;
      ink = palette.danger;
    }
    // The row id is "busy-row-" plus the date. The whole row is the press target.
    rows = std::move(rows).child(
        div()
            .id("busy-row-" + day.date)
            .flex_row()
            .items_center()
            .justify_between()
            .padding_y(rem(0.625f))
            .padding_x(rem(0.75f))
            .rounded(14)
            .bg(background)
            .border(1)
            .border_color(palette.border)
            .text_color(ink)
            .cursor_pointer()
            .on_press(on_cycle_busy_click(self, day.date))
            .child(div().text_size(13).font_weight(700).child(text(day.weekdayFull + " " + day.dayLabel)))
            .child(div().text_size(12.5f).font_weight(800).child(
                text(busy_level_label(level, prefs.daily_capacity_minutes, prefs.busy_day_capacity_minutes,
                                      prefs.locale, prefs.numeral_system)))));
  }

  // The dialog body is the title row with its × button, then the hint, then the day rows.
  std::vector<Element> body;
  body.push_back(div()
                     .flex_row()
                     .items_center()
                     .justify_between()
                     .child(div()
                                .text_size(16)
                                .font_weight(800)
                                .text_color(palette.text)
                                .child(text(std::string(t.busy_title))))
                     .child(ui_button_static("close-busy", "×", palette).on_press(on_busy_days_close(self))));
  body.push_back(
      div().id("busy-hint").text_size(12).text_color(palette.text_secondary).child(text(std::string(t.busy_hint))));
  // no_shrink keeps the rows at their full height inside the dialog card.
  body.push_back(std::move(rows).no_shrink());
  // The dialog frame gets a 460px card and no maximum height.
  return dialog_frame(palette,
                      DialogFrame{.backdrop_id = "busy-modal-backdrop",
                                  .card_id = "busy-modal-card",
                                  .card_width = px(460),
                                  .on_close = on_busy_days_close(self)},
                      std::move(body));
}

}  // namespace velto::ui
