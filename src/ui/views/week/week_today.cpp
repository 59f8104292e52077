// Today's sections of the week page: the celebration banner and the card with today's time
// blocks, its free windows and the time budget.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "calendar/labels.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/actions/preference_actions.hpp"
#include "ui/views/week/week_sections.hpp"

namespace velto::ui::week {

namespace {

// Longest duration a task gets when it is assigned from a free window. A 300-minute window opens
// the editor with 120 minutes, and a 45-minute window opens it with 45.
constexpr int32_t kLongestWindowTask = 120;

// Clears celebrate_today, the flag render_week_view checks before it adds the banner. cx.notify()
// then makes the page render again without the banner. The listener holds the app only as a weak
// entity.
MouseListener on_dismiss_celebration(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      app.celebrate_today = false;
      cx.notify();
    });
  };
}

// Opens the new-item editor on today's date, starting at the window's start minute with the
// duration the chip worked out.
MouseListener on_assign_free_window(WeakEntity<VeltoApp> self, int32_t start, int32_t duration) {
  return [self = std::move(self), start, duration](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      // Today's date is copied out before the call, so the editor gets its own string rather than
      // a reference into the app it also receives to change.
      const std::string today = app.today;
      open_new_item_editor(app, cx, today, start, duration);
    });
  };
}

// Maps the use-case preference to its pill label. No preference gives the unset label.
std::string_view use_case_text(const WeekTexts& t, std::optional<UseCase> use_case) {
  if (!use_case) return t.use_unset;
  switch (*use_case) {
    case UseCase::Work:
      return t.use_work;
    case UseCase::Study:
      return t.use_study;
    case UseCase::Both:
      return t.use_both;
    case UseCase::GeneralGoals:
      return t.use_goals;
  }
  // Reached only if the enum holds a value that none of the cases above lists.
  return t.use_unset;
}

// Both ends go through Look::clock, so each side of the dash follows the page's digit rule.
std::string time_range(const Look& page, int32_t start, int32_t end) {
  return page.clock(start) + " – " + page.clock(end);
}

// A chip of `block`, one of today's blocks held by `figures` (its title goes in uncopied).
Element block_chip(const Look& page, const std::shared_ptr<const WeekFigures>& figures,
                   const DailyTimeBlock& block) {
  // The block's own color token picks the swatch: the soft background, the solid border and the
  // ink for its text.
  const ColorSwatch sw = color_token_swatch(page.palette, block.color_token);
  // Fixed blocks show the taken label, and the others show their length written long. A block from
  // minute 540 to 630 shows 90 minutes.
  std::string pill =
      block.is_fixed ? std::string(page.texts.taken)
                     : format_duration_long(block.end_minute - block.start_minute, !page.persian, page.latin);
  // The chip id comes from the block id, so each chip stays distinct, and a press opens the daily
  // hours editor. The title goes into text_shared through an aliasing shared_ptr that shares
  // ownership with `figures` but points at block.title. The title is not copied and lives as long
  // as the figures do.
  return div()
      .id("dayblk-" + block.id)
      .flex_row()
      .items_center()
      .gap(rem(0.625f))
      .padding_y(rem(0.5f))
      .padding_x(rem(0.75f))
      .rounded(16)
      .bg(sw.soft)
      .border(1)
      .border_color(sw.solid)
      .cursor_pointer()
      .on_press(on_open_daily_hours(page.self))
      .child(
          div()
              .flex_col()
              .text_color(sw.ink)
              .child(div().text_size(12.5f).font_weight(800).child(text_shared(std::shared_ptr<const std::string>(figures, &block.title))))
              .child(div().text_size(11).child(text(time_range(page, block.start_minute, block.end_minute)))))
      .child(ui_pill_from_string(std::move(pill), page.palette.surface, sw.ink));
}

// The id is built from the window's minutes: a window from 600 to 720 gets "freewin-600-720". A
// press assigns a task starting at 600 lasting min(120, kLongestWindowTask), which is 120.
Element free_window_chip(const Look& page, const MinuteInterval& w) {
  const Palette& p = page.palette;
  return div()
      .id("freewin-" + std::to_string(w.start) + "-" + std::to_string(w.end))
      .flex_row()
      .items_center()
      .gap(rem(0.5f))
      .padding_y(rem(0.5f))
      .padding_x(rem(0.75f))
      .rounded(16)
      .bg(p.app_bg)
      .border(1)
      .border_color(p.border_strong)
      .hover({.background = Background{p.accent_soft}, .border_color = p.accent})
      .cursor_pointer()
      .on_press(on_assign_free_window(page.self, w.start, std::min(w.end - w.start, kLongestWindowTask)))
      .child(div()
                 .flex_col()
                 .child(div().text_size(12).font_weight(700).text_color(p.text).child(
                     text(std::string(page.texts.open_window))))
                 .child(div()
                            .text_size(11)
                            .text_color(p.text_secondary)
                            .child(text(time_range(page, w.start, w.end)))))
      .child(ui_pill(std::string(page.texts.assign), p.accent_soft, p.accent));
}

// One budget line: the name on one side and the minutes in short form on the other, in the page's
// digits. The caller passes weight 700 for the free line and 400 for the other two.
Element budget_row(const Look& page, std::string_view name, int32_t minutes, int weight) {
  return page.mirrored_row()
      .justify_between()
      .font_weight(weight)
      .child(text(std::string(name)))
      .child(text(format_duration_short(minutes, !page.persian, page.latin)));
}

// Everything today's card is built from (see memo() in element.hpp). Today's blocks and free
// windows are held by the figures the key keeps: the same figures hold the same ones.
struct TodayCardKey {
  // Keeps the figures alive for as long as the card holds on to the key, since block chips point
  // into them for their titles.
  std::shared_ptr<const WeekFigures> figures;
  // Copied from today's capacity. The free value is free_for_goals_minutes, not a total the card
  // computes.
  int32_t fixed_minutes = 0, flexible_minutes = 0, free_minutes = 0;
  // The ring's three shares, compared exactly with == below.
  float share_fixed = 0, share_blocks = 0, share_free = 0;
  SectionLook look;  // language, digits and the use case matter here
  // Both keys must hold figures. The same pointer counts as the same blocks at once. Otherwise
  // today's blocks and free windows are compared by value, so a new frame with unchanged blocks
  // still matches. A key with null figures matches no key, not even a copy of itself.
  friend bool operator==(const TodayCardKey& a, const TodayCardKey& b) {
    const bool same_blocks =
        a.figures && b.figures &&
        (a.figures == b.figures || (a.figures->today.day_blocks == b.figures->today.day_blocks &&
                                    a.figures->today.free_windows == b.figures->today.free_windows));
    return same_blocks && a.fixed_minutes == b.fixed_minutes && a.flexible_minutes == b.flexible_minutes &&
           a.free_minutes == b.free_minutes && a.share_fixed == b.share_fixed &&
           a.share_blocks == b.share_blocks && a.share_free == b.share_free && a.look == b.look;
  }
};

// Reads nothing but the key. It needs k.figures to be non-null, since today's capacity is read
// through it.
Element build_today_card(const TodayCardKey& k) {
  const Look page = look_of(k.look);
  const Palette& p = page.palette;
  const WeekTexts& t = page.texts;
  const DayCapacity& today = k.figures->today;

  // The title, a pill naming the use-case preference, and a button that opens the daily hours
  // editor.
  Element header = page.mirrored_row()
                       .items_center()
                       .justify_between()
                       .gap(rem(0.5f))
                       .child(div()
                                  .flex_row()
                                  .items_center()
                                  .gap(rem(0.5f))
                                  .child(div().text_size(14).font_weight(800).text_color(p.text).child(
                                      text(std::string(t.blocks_title))))
                                  .child(ui_pill(std::string(use_case_text(t, page.prefs.use_case)),
                                                 p.accent_soft, p.accent)))
                       .child(ui_button_static("edit-hours-inline", std::string(t.edit_hours), p)
                                  .on_press(on_open_daily_hours(page.self)));

  // The left column starts with the header. It takes the free width (flex_1) beside the budget
  // panel.
  Element blocks = div().flex_1().flex_col().gap(rem(0.625f)).child(std::move(header));
  // Free windows show only when today has at least one block; with no blocks the hint shows
  // instead, whatever windows there are. Every block gets a chip, followed by at most the first
  // two free windows: with three windows, the third is left out.
  if (!today.day_blocks.empty()) {
    Element chips = page.mirrored_row().id("wk-block-chips").flex_wrap().gap(rem(0.5f));
    for (const DailyTimeBlock& b : today.day_blocks) chips = std::move(chips).child(block_chip(page, k.figures, b));
    for (size_t i = 0; i < today.free_windows.size() && i < 2; ++i) {
      chips = std::move(chips).child(free_window_chip(page, today.free_windows[i]));
    }
    blocks = std::move(blocks).child(std::move(chips));
  } else {
    blocks = std::move(blocks).child(div()
                                         .id("wk-blocks-hint")
                                         .padding(rem(0.75f))
                                         .rounded(14)
                                         .bg(p.app_bg)
                                         .border(1)
                                         .border_color(p.border_strong)
                                         .text_size(12.5f)
                                         .text_color(p.text_secondary)
                                         .child(text(std::string(t.no_blocks_hint))));
  }

  // Short form of the free minutes, shown in the centre of the ring.
  const std::string free_short =
      format_duration_short(k.free_minutes, !page.persian, page.latin);
  // A fixed 282px width with no_shrink keeps the budget panel's size while the block column takes
  // the rest. The ring draws the fixed, blocks and free shares in orange, mint and violet, and the
  // three rows below give the same figures in minutes.
  Element budget =
      page.mirrored_row()
          .id("wk-budget")
          .w(px(282))
          .no_shrink()
          .padding(rem(0.75f))
          .rounded(18)
          .bg(p.sun.soft)
          .text_color(p.sun.ink)
          .items_center()
          .gap(rem(0.75f))
          .child(progress_ring(92, k.share_fixed, k.share_blocks, k.share_free,
                               p.orange.solid, p.mint.solid, p.violet.solid, p.surface, free_short,
                               std::string(t.ring_free), p.sun.ink))
          .child(div()
                     .flex_1()
                     .flex_col()
                     .gap(rem(0.375f))
                     .child(div().text_size(12.5f).font_weight(800).child(text(std::string(t.budget_title))))
                     .child(div()
                                .flex_col()
                                .gap(rem(0.25f))
                                .text_size(11)
                                .child(budget_row(page, t.budget_fixed, k.fixed_minutes, 400))
                                .child(budget_row(page, t.budget_blocks, k.flexible_minutes, 400))
                                .child(budget_row(page, t.budget_free, k.free_minutes, 700))));

  // Row order puts the block column first. RowReverse in Persian moves the budget panel to the
  // other side.
  return card_container(p)
      .id("wk-today-card")
      .direction(page.persian ? FlexDirection::RowReverse : FlexDirection::Row)
      .padding(rem(1))
      .gap(rem(1))
      .child(std::move(blocks))
      .child(std::move(budget));
}

}  // namespace

// The key is filled from the page's frame and its shared pointer, so the card is built again only
// when a field of the key differs.
Element today_card(const Page& page) {
  const WeekFigures& f = page.frame;
  TodayCardKey key{.figures = page.shared_frame,
                   .fixed_minutes = f.today.fixed_minutes,
                   .flexible_minutes = f.today.flexible_minutes,
                   .free_minutes = f.today.free_for_goals_minutes,
                   .share_fixed = f.share_fixed,
                   .share_blocks = f.share_blocks,
                   .share_free = f.share_free,
                   .look = section_look(page)};
  return memo("wk-today-card", std::move(key), build_today_card);
}

// The headline uses the greeting name when greeting_name gives one, passed through isolated before
// it fills the "{}". Otherwise it uses the plain celebration text. The × button clears the flag
// that shows the banner.
Element celebration_banner(const Page& page) {
  const Palette& p = page.palette;
  const std::optional<std::string> name = greeting_name(page.app);
  std::string headline =
      name ? fill_text(page.texts.celebrate_named, isolated(*name)) : std::string(page.texts.celebrate);
  return page.mirrored_row()
      .id("wk-celebration")
      .items_center()
      .gap(rem(1))
      .padding(rem(1))
      .rounded(p.card_radius)
      .bg(p.mint.soft)
      .border(2)
      .border_color(p.mint.solid)
      .shadow(card_shadows(p))
      .child(div().w(px(64)).h(px(64)).no_shrink().child(canvas(paint_week_illustration).size_full()))
      .child(div()
                 .id("wk-celebration-text")
                 .flex_1()
                 .flex_col()
                 .gap(rem(0.25f))
                 .text_color(p.mint.ink)
                 .text_align(page.reading_start())
                 .child(div().text_size(15.5f).font_weight(800).child(text(std::move(headline))))
                 .child(div().text_size(12.5f).child(text(std::string(page.texts.celebrate_body)))))
      .child(ui_button_static("dismiss-mivo", "×", p).on_press(on_dismiss_celebration(page.self)));
}

}  // namespace velto::ui::week
