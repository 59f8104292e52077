/*
 * Renders the month view and its header's listeners. Each frame starts with build_lookups, which
 * groups the plan's items and busy-day records by date. A MonthFrame bundles the app, palette,
 * entity handle, lookups, language and shown band, so the header, grid and day panel builders all
 * read the same state. day_load turns one date's items into a count, minutes and a fill against
 * that day's capacity. The selected day's panel builds every row when the day is small and only
 * the visible band when it is crowded. The listeners at the end change the anchor month or the
 * selection, and most of them ask for a redraw.
 */
#include "ui/views/month/month_view.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calendar/dates.hpp"
#include "calendar/digits.hpp"
#include "calendar/labels.hpp"
#include "calendar/month_grid.hpp"
#include "calendar/texts.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/actions/calendar_file_actions.hpp"
#include "ui/views/actions/plan_actions.hpp"
#include "ui/views/month/month_texts.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::ui {

namespace {

namespace mt = month_text;

// What one frame knows of the plan, looked up by date.
struct MonthLookups {
  // The day's items that are not cancelled, in the order of the item list.
  std::unordered_map<std::string, std::vector<const PlannerItem*>> items_by_date;
  // Where several records share a date, the later one in the list stands.
  std::unordered_map<std::string, const BusyDay*> busy_by_date;

  // Returns a pointer into the map, or null for a date with no items; it stays valid only as long
  // as these lookups do.
  const std::vector<const PlannerItem*>* items_on(const std::string& date) const {
    const auto it = items_by_date.find(date);
    return it == items_by_date.end() ? nullptr : &it->second;
  }
  // Null when no busy record carries this date; callers then treat the day as BusyLevel::Normal.
  const BusyDay* busy_on(const std::string& date) const {
    const auto it = busy_by_date.find(date);
    return it == busy_by_date.end() ? nullptr : it->second;
  }
};

// The stored pointers point into app.items and app.busy_days, so the result must be dropped before
// either vector changes. Items without a scheduled date are skipped because they have no cell to
// appear in.
MonthLookups build_lookups(const VeltoApp& app) {
  MonthLookups out;
  for (const PlannerItem& item : app.items) {
    if (!item.scheduled_date || item.status == ItemStatus::Cancelled) continue;
    out.items_by_date[*item.scheduled_date].push_back(&item);
  }
  // A plain assignment, so a later record with the same date replaces the earlier one.
  for (const BusyDay& day : app.busy_days) out.busy_by_date[day.date] = &day;
  return out;
}

struct DayLoad {
  int32_t count = 0;
  int64_t minutes = 0;
  // Clamped, so an over-full day still fills the bar only to its end; `over` records the excess.
  float load = 0;  // 0..1 of the capacity
  bool over = false;
  // Set for any busy record whose level is not Normal; it draws the small red dot in the cell.
  bool busy_mark = false;
};

// Sums the durations of the non-cancelled items, including done ones. The capacity is the busy
// record's available minutes when one exists, otherwise the global daily capacity. For example, 90
// minutes against 480 gives load 0.1875, and 600 against 480 gives load 1 with over set.
DayLoad day_load(const MonthLookups& lookups, const std::string& date, const AppPreferences& prefs) {
  DayLoad out;
  if (const auto* items = lookups.items_on(date)) {
    out.count = static_cast<int32_t>(items->size());
    for (const PlannerItem* item : *items) out.minutes += item->duration_minutes;
  }
  const BusyDay* busy = lookups.busy_on(date);
  const int64_t capacity = busy ? busy->available_minutes : prefs.daily_capacity_minutes;
  // Avoids dividing by zero or a negative number: any planned minutes then count as a full day,
  // and none count as empty.
  if (capacity <= 0) {
    out.load = out.minutes > 0 ? 1.0f : 0.0f;
  } else {
    out.load = std::clamp(
        static_cast<float>(static_cast<double>(out.minutes) / static_cast<double>(capacity)), 0.0f, 1.0f);
  }
  // With a capacity of 0 or less, any positive minutes also mark the day as over.
  out.over = out.minutes > capacity;
  out.busy_mark = busy && busy->level != BusyLevel::Normal;
  return out;
}

// Uses ISO weekdays (1 Monday … 7 Sunday): in the Jalali calendar only Friday (5) is the weekend,
// otherwise Saturday and Sunday.
bool is_weekend(uint8_t iso_weekday, CalendarSystem calendar) {
  if (calendar == CalendarSystem::Jalali) return iso_weekday == 5;
  return iso_weekday == 6 || iso_weekday == 7;
}

// Wraps a state change in a click listener that runs it on the app and then requests a redraw. It
// does nothing if the entity behind `self` is gone.
MouseListener update_listener(WeakEntity<VeltoApp> self, std::function<void(VeltoApp&)> change) {
  return [self = std::move(self), change = std::move(change)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      change(app);
      cx.notify();
    });
  };
}

// A selected day of up to this many items builds every row of the panel.
constexpr size_t kRowsAlwaysBuilt = 40;
// Passed to rows_to_build, which takes kMinRowPitch as a lower bound.
constexpr float kRowPitch = 56;        // one row (its title is one line) and the gap after it
constexpr float kMinRowPitch = 48;     // the lowest a row and its gap can be
constexpr float kRowMargin = 400;      // built beyond the shown part, for layout shifts until the next frame
constexpr float kUnknownShown = 1080;  // the shown part assumed before the list was ever laid out
constexpr float kRowGap = 12;          // 0.75 rem

// Holds only references, so a frame must not outlive the render call that created it.
struct MonthFrame {
  const VeltoApp& app;
  const Palette& palette;
  const WeakEntity<VeltoApp>& self;
  const MonthLookups& lookups;
  bool persian;
  const ShownBandOf& shown;  // which part of an element showed (a crowded panel builds only that)
};

// Lays out the month title with its calendar subtitle and the row of navigation, calendar-switch
// and .ics buttons. mirrored_row swaps the sides in Persian.
Element header_row(const MonthFrame& f) {
  const AppPreferences& prefs = f.app.prefs;
  const bool gregorian = prefs.calendar_system == CalendarSystem::Gregorian;
  const Palette& p = f.palette;
  Element title =
      div()
          .flex_col()
          .child(div().text_size(22).font_weight(800).text_color(p.text).child(text(format_month_title(
              f.app.month_anchor, prefs.calendar_system, prefs.locale, prefs.numeral_system))))
          .child(div()
                     .text_size(12.5f)
                     .text_color(p.text_secondary)
                     .child(text(std::string(
                         (gregorian ? mt::kGregorianSubtitle : mt::kJalaliSubtitle).pick(f.persian)))));
  Element buttons =
      div()
          .flex_row()
          .items_center()
          .gap(rem(0.5))
          .child(ui_button_static("mo-prev", std::string(mt::kPrev.pick(f.persian)), p)
                     .on_press(on_month_prev(f.self)))
          .child(ui_button_static("mo-today", std::string(mt::kToday.pick(f.persian)), p)
                     .on_press(on_month_today(f.self)))
          .child(ui_button_static("mo-next", std::string(mt::kNext.pick(f.persian)), p)
                     .on_press(on_month_next(f.self)))
          .child(ui_button_static("mo-cal-switch",
                                  std::string((gregorian ? mt::kToJalali : mt::kToGregorian).pick(f.persian)),
                                  p)
                     .on_press(on_calendar_toggle(f.self)))
          .child(ui_button_static("mo-ics-import", std::string(mt::kImportIcs.pick(f.persian)), p)
                     .on_press(on_ics_import_click(f.self)))
          .child(ui_button_static("mo-ics-export", std::string(mt::kExportIcs.pick(f.persian)), p)
                     .on_press(on_ics_export_click(f.self)));
  return mirrored_row(f.persian)
      .items_center()
      .justify_between()
      .child(std::move(title))
      .child(std::move(buttons));
}

Element weekday_header(const MonthFrame& f) {
  Element row = mirrored_row(f.persian).gap(rem(0.375));
  const int start =
      f.app.prefs.week_start_day >= 1 && f.app.prefs.week_start_day <= 7 ? f.app.prefs.week_start_day : 6;
  for (int i = 0; i < 7; ++i) {
    // Rotates the weekdays through 1..7. For example, with start 6, i = 0, 1, 2 give 6, 7, 1.
    const int weekday = (start - 1 + i) % 7 + 1;
    row.child(div()
                  .id("mo-wd-" + std::to_string(i))
                  .flex_1()
                  // Names wider than their columns take their short forms, all together (cut
                  // only where even those do not fit), so the names stay over their days.
                  .min_w(px(0))
                  .overflow_hidden()
                  .ellipsis()
                  .padding_y(rem(0.25))
                  .text_center()
                  .text_size(12)
                  .font_weight(700)
                  .text_color(f.palette.text_secondary)
                  .child(text_fitting_alike(weekday_names(!f.persian), static_cast<size_t>(weekday - 1))));
  }
  return row;
}

// Builds one date's cell. The background prefers selection over the weekend tint. The border turns
// accent for the selected date or today, and days outside the month are dimmed.
Element day_cell(const MonthFrame& f, const MonthCell& cell) {
  const Palette& p = f.palette;
  const AppPreferences& prefs = f.app.prefs;
  const bool selected = cell.date == f.app.month_selected;
  const bool weekend = prefs.highlight_weekends && is_weekend(cell.isoWeekday, prefs.calendar_system);
  const Hsla background = selected ? p.accent_soft : weekend ? p.warning_soft : p.app_bg;
  // Today gets the accent border even when it is not selected, so it stays visible while another
  // day is chosen.
  const Hsla border = selected || cell.isToday ? p.accent : p.border;
  const bool strong = cell.isToday || selected;
  const DayLoad load = day_load(f.lookups, cell.date, prefs);

  Element top =
      div()
          .flex_row()
          .items_center()
          .justify_between()
          .child(div()
                     .text_size(13)
                     .font_weight(strong ? 800 : 700)
                     .text_color(strong ? p.accent : p.text)
                     .child(text(cell.dayLabel)))
          .child(load.busy_mark
                     ? std::optional<Element>(
                           div().id("mo-dot-" + cell.date).size(px(8)).rounded(kFullyRounded).bg(p.danger))
                     : std::nullopt);
  // The fixed 74 px height keeps every row of the grid equally tall, whether or not its cells show
  // a load.
  Element box = div()
                    .id("mcell-" + cell.date)
                    .flex_1()
                    .min_w(px(0))
                    .h(px(74))
                    .padding(rem(0.5))
                    .rounded(14)
                    .border(2)
                    .border_color(border)
                    .bg(background)
                    .flex_col()
                    .justify_between()
                    .cursor_pointer()
                    .when(!cell.inMonth, [](Element e) { return std::move(e).opacity(0.45f); })
                    .on_press(on_month_cell_click(f.self, cell.date))
                    .child(std::move(top));
  // Empty days get no pill or bar, leaving only the day number and the busy dot.
  if (load.count > 0) {
    const std::string count =
        localized_number(load.count, !f.persian, prefs.numeral_system == NumeralSystem::Latin);
    // Danger colours are used only when the minutes exceed the capacity; a day exactly at capacity
    // keeps the accent.
    const Hsla fill = load.over ? p.danger : p.accent;
    box.child(div()
                  .id("mo-load-" + cell.date)
                  .flex_col()
                  .gap(rem(0.25))
                  // The hours in their short form ("1.5h", "۱.۵ س") and the pill's sides
                  // narrower: the spelled-out form, or the usual sides, do not leave a cell of
                  // the default window room for the count and the hours. The Persian label is
                  // the wider one (its separator is drawn with room on both sides, and "۳" is
                  // the widest digit): "۳ · ۳.۳ س" needs sides of 3 px to keep its hours in a
                  // cell of the default window. A narrower cell shows the count alone.
                  .child(ui_pill_fitting(
                             {count + " · " +
                                  format_duration_short(load.minutes, prefs.locale, prefs.numeral_system),
                              count},
                             load.over ? p.danger_soft : p.accent_soft, fill)
                             .id("mo-pill-" + cell.date)
                             .padding_x(px(3))
                             .self_align(Align::Start)
                             // In a narrower cell the pill is cut rather than spilling into the
                             // next day.
                             .max_w(full())
                             .overflow_hidden()
                             .ellipsis())
                  .child(div()
                             .id("mo-bar-" + cell.date)
                             .w_full()
                             .h(px(3.5f))
                             .rounded(kFullyRounded)
                             .bg(p.surface_alt)
                             .overflow_hidden()
                             .child(div()
                                        .id("mo-fill-" + cell.date)
                                        .h_full()
                                        .w(percent(load.load * 100.0f))
                                        .rounded(kFullyRounded)
                                        .bg(fill))));
  }
  return box;
}

Element grid_card(const MonthFrame& f) {
  const AppPreferences& prefs = f.app.prefs;
  Element card =
      card_container(f.palette).id("mo-grid").flex_1().min_w(px(0)).padding(rem(1)).flex_col().gap(rem(0.5));
  card.child(weekday_header(f));
  // The grid comes back as rows of cells, including cells of neighbouring months that fill out the
  // first and last weeks.
  const auto rows = build_month_grid(f.app.month_anchor, prefs.calendar_system, prefs.week_start_day,
                                     prefs.locale, prefs.numeral_system, f.app.today);
  for (const MonthRow& row : rows) {
    Element line = mirrored_row(f.persian).gap(rem(0.375));
    for (const MonthCell& cell : row) line.child(day_cell(f, cell));
    card.child(std::move(line));
  }
  return card;
}

// Builds one item row: the check box toggles the item's done state and the title opens the editor.
// Both are keyed by item.id, so the ids must be unique for the element ids to be unique.
Element item_row(const MonthFrame& f, const PlannerItem& item) {
  const Palette& p = f.palette;
  const AppPreferences& prefs = f.app.prefs;
  const bool done = item.status == ItemStatus::Done;
  Element check = div()
                      .id("mo-chk-" + item.id)
                      .size(px(18))
                      .no_shrink()
                      .rounded(6)
                      .border(2)
                      .center()
                      .cursor_pointer()
                      .border_color(done ? p.success : p.border_strong)
                      .bg(done ? p.success : p.surface)
                      .on_press(on_item_check_click(f.self, item.id));
  // Only a done item draws the tick; an open item shows an empty box.
  if (done) check.child(div().text_size(11).text_color(Hsla{0, 0, 1, 1}).child(text("✓")));
  Element title = div()
                      .id("mo-edit-" + item.id)
                      .flex_1()
                      .min_w(px(0))
                      .cursor_pointer()
                      .overflow_hidden()
                      .ellipsis()
                      .text_size(13)
                      .font_weight(700)
                      .text_color(done ? p.text_muted : p.text)
                      .strikethrough(done)
                      // At the edge of the title's own direction, as in the week's day cards.
                      .text_align(own_start(cut_line_start(item.title), f.persian))
                      .on_press(on_item_edit_click(f.self, item.id))
                      // Cut to one line: the start of the title it is drawn from, not a copy of
                      // the whole title on each build.
                      .child(text(std::string(cut_line_start(item.title))));
  return div()
      .id("mo-item-" + item.id)
      .padding(rem(0.625))
      .rounded(14)
      .bg(p.app_bg)
      .border(1)
      .border_color(p.border)
      .flex_row()
      .items_center()
      .justify_between()
      .gap(rem(0.5))
      .child(div()
                 .flex_row()
                 .items_center()
                 .gap(rem(0.5))
                 .flex_1()
                 .min_w(px(0))
                 .child(std::move(check))
                 .child(std::move(title)))
      .child(
          ui_pill_from_string(format_duration_long(item.duration_minutes, prefs.locale, prefs.numeral_system),
                              p.surface_alt, p.text_secondary)
              .no_shrink()
              .nowrap());
}

// Builds the selected day's side panel: its label, an add button, a button that cycles the day's
// busy level, and then either the empty note, every item row, or a windowed list for a crowded
// day.
Element day_panel(const MonthFrame& f) {
  const Palette& p = f.palette;
  const AppPreferences& prefs = f.app.prefs;
  const std::string& selected = f.app.month_selected;
  const BusyDay* busy = f.lookups.busy_on(selected);
  const BusyLevel level = busy ? busy->level : BusyLevel::Normal;
  // The label takes its level from the busy record when one exists, otherwise Normal, together
  // with both capacity preferences.
  const std::string capacity =
      std::string(mt::kDayCapacity.pick(f.persian)) + ": " +
      busy_level_label(level, prefs.daily_capacity_minutes, prefs.busy_day_capacity_minutes, prefs.locale,
                       prefs.numeral_system);

  Element panel =
      card_container(p).id("mo-panel").w(px(330)).no_shrink().padding(rem(1)).flex_col().gap(rem(0.75));
  panel.child(
      div()
          .flex_row()
          .items_center()
          .justify_between()
          .gap(rem(0.5))
          .child(div()
                     .id("mo-sel-label")
                     .text_size(15)
                     .font_weight(800)
                     .text_color(p.text)
                     .child(text(format_day_label(selected, prefs.calendar_system, prefs.locale,
                                                  prefs.numeral_system, true, true))))
          .child(ui_primary_button_static("mo-add-sel", std::string(mt::kAddForDay.pick(f.persian)), p)
                     .no_shrink()
                     .on_press(on_add_item_for_day(f.self, selected))));
  panel.child(
      ui_button_owned("mo-cycle-busy", capacity, p).w_full().on_press(on_cycle_busy_click(f.self, selected)));
  const auto* items = f.lookups.items_on(selected);
  if (!items || items->empty()) {
    panel.child(div()
                    .id("mo-empty")
                    .padding(rem(1))
                    .rounded(14)
                    .bg(p.app_bg)
                    .text_size(13)
                    .text_color(p.text_secondary)
                    .child(text(std::string(mt::kNoItems.pick(f.persian)))));
  } else if (items->size() <= kRowsAlwaysBuilt) {
    // At or below kRowsAlwaysBuilt the rows are built plainly, with no wrapper box and no band
    // lookup.
    for (const PlannerItem* item : *items) panel.child(item_row(f, *item));
  } else {
    // A crowded day: the rows that show (and some around them) are built; one empty box stands
    // in for the rows before them and one for those after, each row counted at its pitch.
    const auto band = f.shown ? f.shown("mo-rows") : std::nullopt;
    const RowSpan span =
        rows_to_build(items->size(), band, kRowPitch, kMinRowPitch, kRowMargin, kUnknownShown);
    auto stand_in = [](std::string id, size_t count) {
      // Spans `count` rows at their pitch minus one gap, because the list's gap follows the box.
      // For example, 10 hidden rows give 560 − 12 = 548 px.
      return div().id(std::move(id)).no_shrink().h(px(static_cast<float>(count) * kRowPitch - kRowGap));
    };
    Element list = div().id("mo-rows").flex_col().gap(rem(0.75));
    if (span.first > 0) list.child(stand_in("rows-before", span.first));
    for (size_t i = span.first; i < span.end; ++i) list.child(item_row(f, *(*items)[i]));
    // The box after the built rows keeps the list's full height, so the scroll position does not
    // jump as the band moves.
    if (span.end < items->size()) list.child(stand_in("rows-after", items->size() - span.end));
    panel.child(std::move(list));
  }
  return panel;
}

}  // namespace

MouseListener on_month_prev(WeakEntity<VeltoApp> self) {
  return update_listener(std::move(self), [](VeltoApp& app) {
    app.month_anchor = add_months(app.month_anchor, -1, app.prefs.calendar_system);
  });
}

MouseListener on_month_next(WeakEntity<VeltoApp> self) {
  return update_listener(std::move(self), [](VeltoApp& app) {
    app.month_anchor = add_months(app.month_anchor, 1, app.prefs.calendar_system);
  });
}

// Refreshes today from the clock before using it, then shows today's month with today selected.
MouseListener on_month_today(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([](VeltoApp& app, AppContext& cx) {
      // Today as the clock has it now, also when the window stayed open past midnight.
      follow_today(app, cx.app().clock());
      app.month_anchor = app.today;
      app.month_selected = app.today;
      cx.notify();
    });
  };
}

// Changes only the selection, not the anchor, so clicking a dimmed day of a neighbouring month
// keeps the current month in view.
MouseListener on_month_cell_click(WeakEntity<VeltoApp> self, std::string date) {
  return update_listener(std::move(self),
                         [date = std::move(date)](VeltoApp& app) { app.month_selected = date; });
}

// Passes the listener's own context to cycle_busy_day, which decides what is stored and redrawn.
MouseListener on_cycle_busy_click(WeakEntity<VeltoApp> self, std::string date) {
  return [self = std::move(self), date = std::move(date)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) { cycle_busy_day(app, cx, date); });
  };
}

// Passes an empty band, so a crowded day panel builds only its first rows.
Element render_month_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  return render_month_view_shown(app, palette, self, ShownBandOf{});
}

Element render_month_view_shown(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self,
                                const ShownBandOf& shown) {
  // Built once per frame and shared by the grid and the panel, so both see the same grouping.
  const MonthLookups lookups = build_lookups(app);
  // Every locale other than English is treated as Persian, both for the texts and for mirrored
  // layouts.
  const MonthFrame frame{app, palette, self, lookups, app.prefs.locale != Locale::En, shown};
  return div()
      .id("month-view")
      .flex_col()
      .gap(rem(1))
      .child(header_row(frame))
      .child(mirrored_row(frame.persian)
                 .gap(rem(1))
                 .items_start()
                 .child(grid_card(frame))
                 .child(day_panel(frame)));
}

}  // namespace velto::ui
