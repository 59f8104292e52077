// The quick-capture line with its parse preview, and the four summary cards of the week page.
#include <utility>

#include "calendar/labels.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/week/week_sections.hpp"

namespace velto::ui::week {

namespace {

// The returned listener keeps its own moved copy of the weak handle and ignores the mouse event;
// on each press it hands the app and its context to quick_capture_submit through update.
MouseListener on_quick_capture_submit(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) { quick_capture_submit(app, cx); });
  };
}

// A failed sync is retried; otherwise the daily hours open.
MouseListener on_focus_card_click(WeakEntity<VeltoApp> self) {
  // Each press reads the sync status as it is then, not as it was when the card was built, so the
  // card retries or opens the hours depending on the current state.
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      if (app.sync_status.failure() != nullptr) {
        start_sync(app, cx, false);
      } else {
        open_daily_hours_modal(app, cx);
      }
    });
  };
}

// The three colours one summary card is painted with; the focus card may override all three
// afterwards.
struct CardColors {
  Hsla background, text, border;
};

// Classic cards ignore the swatch and use the palette's plain surface, text and border; every
// other style tints the card from its swatch.
CardColors card_colors(const Palette& p, const ColorSwatch& swatch) {
  if (p.style == ThemeStyle::Classic) return {p.surface, p.text, p.border};
  // The border is the swatch's solid colour made see-through: 0.42 alpha in Playful, 0.22 in any
  // other non-Classic style.
  const float alpha = p.style == ThemeStyle::Playful ? 0.42f : 0.22f;
  return {swatch.soft, swatch.ink, swatch.solid.with_alpha(alpha)};
}

// Builds the card shell with its small bold label as the only child, so callers append the value
// (and for the time card the load bar) after the label; text starts from the reading edge, so
// Persian labels sit on the right.
Element summary_card(const Look& page, const ColorSwatch& swatch, std::string_view label) {
  const CardColors c = card_colors(page.palette, swatch);
  return div()
      .flex_1()
      .flex_col()
      .gap(rem(0.25f))
      .padding(rem(0.75f))
      .rounded(page.palette.card_radius)
      .border(2)
      .border_color(c.border)
      .bg(c.background)
      .text_color(c.text)
      .text_align(page.reading_start())
      .shadow(card_shadows(page.palette))
      .child(div().text_size(11.5f).font_weight(700).child(text(std::string(label))));
}

// The large heavy line under a card's label; callers pass 15, 15.5 or 18 as the size.
Element card_value(float size, std::string value) {
  return div().text_size(size).font_weight(800).child(text(std::move(value)));
}

}  // namespace

// Builds the capture card and, only when the page carries a preview, a row of pills below it
// describing how the typed line was parsed.
Element quick_capture_section(const Page& page) {
  const Palette& p = page.palette;
  const WeekTexts& t = page.texts;
  Element field = div().id("quick-capture-field").flex_1();
  // Without an input entity the field stays an empty flexible slot, so the submit button keeps its
  // place.
  if (page.app.quick_capture_input)
    field = std::move(field).child(view(page.app.quick_capture_input, text_input_render));

  // The card's children are the field then the button, so in Persian the reversed row puts the
  // button on the left.
  Element section = div().flex_col().gap(rem(0.5f)).child(
      card_container(p)
          .id("quick-capture-card")
          .direction(page.persian ? FlexDirection::RowReverse : FlexDirection::Row)
          .padding(rem(0.625f))
          .items_center()
          .gap(rem(0.5f))
          .child(std::move(field))
          .child(ui_primary_button_static("quick-capture-submit", std::string(t.capture), p)
                     .on_press(on_quick_capture_submit(page.self))));
  if (const QuickParse* q = page.preview) {
    // The date pill reads calendar, locale and digits straight from the app's preferences, while
    // the duration pill uses the look's Persian and digit flags.
    const AppPreferences& prefs = page.app.prefs;
    Element row =
        page.mirrored_row()
            .id("quick-capture-preview")
            .items_center()
            .gap(rem(0.5f))
            .padding_x(rem(0.5f))
            .child(ui_pill_from_string(format_day_label(q->date, prefs.calendar_system, prefs.locale,
                                                        prefs.numeral_system, false, true),
                                       p.surface_alt, p.text_secondary))
            .child(ui_pill_from_string(format_duration_long(q->duration_minutes, !page.persian, page.latin),
                                       p.surface_alt, p.text_secondary));
    if (q->important) row = std::move(row).child(ui_pill(std::string(t.pinned), p.warning_soft, p.warning));
    // Left empty for a task, so tasks get no kind pill; the check below relies on this.
    std::string_view kind;
    switch (q->kind) {
      case ItemKind::Trip:
        kind = t.kind_trip;
        break;
      case ItemKind::Event:
        kind = t.kind_event;
        break;
      case ItemKind::Routine:
        kind = t.kind_routine;
        break;
      case ItemKind::Task:
        break;
    }
    if (!kind.empty()) row = std::move(row).child(ui_pill(std::string(kind), p.accent_soft, p.accent));
    section = std::move(section).child(std::move(row));
  }
  return section;
}

namespace {

// Everything the summary cards are built from (see memo() in element.hpp).
struct SummaryKey {
  // Defaulted equality compares every field, so a change in any figure, in the sync failure flag
  // or in the look gives a different key.
  int32_t scheduled_minutes = 0, free_minutes = 0, today_free_minutes = 0;
  int32_t done_count = 0, item_count = 0, due_soon_count = 0;
  float load_ratio = 0;
  bool load_high = false;
  // Held in the key because the build reads no app state of its own, only what the key carries.
  bool sync_failed = false;
  SectionLook look;  // language, digits and whether the load bar shows matter here
  friend bool operator==(const SummaryKey&, const SummaryKey&) = default;
};

// Draws only from the key: look_of rebuilds the Look from k.look, so every colour, text and flag
// used below comes from the key. The row holds time, done, due-soon and focus cards in that order,
// right to left in Persian.
Element build_summary_cards(const SummaryKey& k) {
  const Look page = look_of(k.look);
  const Palette& p = page.palette;
  const WeekTexts& t = page.texts;
  const bool english = !page.persian;

  // Two duration texts joined by " · ", then the free word, e.g. scheduled 150 and free 90 minutes
  // give the 150-minute text, the separator, the 90-minute text and "free".
  Element time =
      summary_card(page, p.sun, t.your_time)
          .id("kpi-time")
          .child(card_value(15, format_duration_long(k.scheduled_minutes, english, page.latin) + " · " +
                                    format_duration_long(k.free_minutes, english, page.latin) + " " +
                                    std::string(t.free_word)));
  // The bar shows only when the preferences ask for it; the fill is load_ratio×100 percent of the
  // track, e.g. 0.6 gives 60%, and turns to the danger colour when load_high is set.
  if (page.prefs.show_week_progress_bar) {
    time = std::move(time).child(div()
                                     .id("kpi-load-track")
                                     .w_full()
                                     .h(px(5))
                                     .rounded(9999)
                                     .bg(p.surface)
                                     .overflow_hidden()
                                     .child(div()
                                                .id("kpi-load-fill")
                                                .h_full()
                                                .w(percent(k.load_ratio * 100))
                                                .rounded(9999)
                                                .bg(k.load_high ? p.danger : p.accent)));
  }

  const bool failed = k.sync_failed;
  // On failure the label becomes the sync status and the value becomes the lost-connection text
  // instead of today's free time.
  Element focus = summary_card(page, p.sky, failed ? t.sync_status : t.focus_today);
  if (failed) {
    // A failed sync reads in the danger colours, in every style.
    focus = std::move(focus).bg(p.danger_soft).text_color(p.danger).border_color(p.danger.with_alpha(0.42f));
  }
  // The card is clickable in both states; the listener decides at click time whether to retry or
  // open the daily hours.
  focus = std::move(focus)
              .id("kpi-focus-card")
              .cursor_pointer()
              .on_press(on_focus_card_click(page.self))
              .child(card_value(
                  15.5f, failed ? std::string(t.sync_lost)
                                : format_duration_long(k.today_free_minutes, english, page.latin)));

  // The done card shows "done / total" and the due card a count plus the items word, each number
  // written through the look's digit rule.
  return page.mirrored_row()
      .id("wk-summary")
      .w_full()
      .gap(rem(0.75f))
      .child(std::move(time))
      .child(summary_card(page, p.mint, t.done)
                 .id("kpi-done")
                 .child(card_value(18, page.number(k.done_count) + " / " + page.number(k.item_count))))
      .child(summary_card(page, p.rose, t.due_soon)
                 .id("kpi-due")
                 .child(card_value(18, page.number(k.due_soon_count) + " " + std::string(t.items_word))))
      .child(std::move(focus));
}

}  // namespace

// Copies the frame's figures and the current sync failure into a key and hands it to memo under
// "wk-summary", with build_summary_cards as the only place the cards are drawn.
Element summary_cards(const Page& page) {
  const WeekFigures& f = page.frame;
  SummaryKey key{.scheduled_minutes = f.scheduled_minutes,
                 .free_minutes = f.free_minutes,
                 .today_free_minutes = f.today.free_for_goals_minutes,
                 .done_count = f.done_count,
                 .item_count = f.item_count,
                 .due_soon_count = f.due_soon_count,
                 .load_ratio = f.load_ratio,
                 .load_high = f.load_high,
                 .sync_failed = page.app.sync_status.failure() != nullptr,
                 .look = section_look(page)};
  return memo("wk-summary", std::move(key), build_summary_cards);
}

}  // namespace velto::ui::week
