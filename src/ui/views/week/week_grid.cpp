// The seven-day grid: one card per day with its capacity, busy tag, blocks and item rows.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calendar/labels.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/actions/plan_actions.hpp"
#include "ui/views/view_kit.hpp"
#include "ui/views/week/week_sections.hpp"

namespace velto::ui::week {

MouseListener on_open_busy_days(WeakEntity<VeltoApp> self);

namespace {

constexpr size_t kSubtasksShown = 3;
constexpr size_t kBlockChips = 2;

// A day of up to this many rows builds every row. A longer day builds the rows that show (and
// some around them) and stands one empty box in for the rows before them and one for those
// after, each counted at the pitch below: the card keeps about its full height, the page
// scrolls through it as before, and the frame's cost follows what shows, not the day's length.
constexpr size_t kRowsAlwaysBuilt = 40;
constexpr float kRowPitch = 74;        // a row with a one- or two-line title, and the gap after it
constexpr float kMinRowPitch = 56;     // the lowest a row and its gap can be
constexpr float kRowMargin = 400;      // built beyond the shown part, for layout shifts until the next frame
constexpr float kUnknownShown = 1080;  // the shown part assumed before the list was ever laid out
constexpr float kRowGap = 8;           // 0.5 rem

MouseListener on_subtask_check_click(WeakEntity<VeltoApp> self, std::string subtask_id) {
  return [self = std::move(self), id = std::move(subtask_id)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) { toggle_subtask_done(app, cx, id); });
  };
}

MouseListener on_subtasks_expand(WeakEntity<VeltoApp> self, std::string item_id) {
  return [self = std::move(self), id = std::move(item_id)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      app.expanded_subtasks.insert(id);
      cx.notify();
    });
  };
}

MouseListener on_subtasks_collapse(WeakEntity<VeltoApp> self, std::string item_id) {
  return [self = std::move(self), id = std::move(item_id)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      app.expanded_subtasks.erase(id);
      cx.notify();
    });
  };
}

MouseListener on_item_pin_click(WeakEntity<VeltoApp> self, std::string item_id) {
  return [self = std::move(self), id = std::move(item_id)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) { toggle_item_pinned(app, cx, id); });
  };
}

// The pinterest tint of an open, unpinned row at `position` among the day's shown rows.
Hsla row_tint(const Palette& p, size_t position) {
  const ColorSwatch* swatches[] = {&p.sun, &p.mint, &p.rose, &p.violet, &p.sky};
  const Hsla c = swatches[position % 5]->soft;
  const float l = p.dark ? c.l : std::min(c.l + 0.04f, 0.98f);
  return hsla(std::clamp(c.h, 0.0f, 1.0f), std::clamp(c.s * 0.72f, 0.0f, 1.0f), std::clamp(l, 0.0f, 1.0f),
              p.dark ? 0.72f : 0.65f);
}

Element check_box(std::string id, float size, float radius, float border, bool done, float glyph,
                  const Palette& p) {
  Element box = div()
                    .id(std::move(id))
                    .w(px(size))
                    .h(px(size))
                    .no_shrink()
                    .rounded(radius)
                    .border(border)
                    .center()
                    .cursor_pointer();
  if (done) {
    return std::move(box).bg(p.success).border_color(p.success).child(
        div().text_size(glyph).font_weight(800).text_color(white()).child(text("✓")));
  }
  return std::move(box).bg(p.surface).border_color(p.border_strong);
}

// What a day card draws with: the look, the figures its records are in and the items whose
// subtasks all show.
struct DayLook : Look {
  const WeekFigures& frame;
  const std::vector<std::string>& expanded;
  // `frame` itself: the titles of its records go into the card without being copied.
  const std::shared_ptr<const WeekFigures>& held;
  std::shared_ptr<const std::string> shared(const std::string& text_of_frame) const {
    return std::shared_ptr<const std::string>(held, &text_of_frame);
  }
  // The title of one of the frame's items, long ones in the buffer the frame shares.
  std::shared_ptr<const std::string> title(const PlannerItem& item) const {
    if (const auto& long_title = frame.shared_title_of(item)) return long_title;
    return shared(item.title);
  }
  bool shows_all_subtasks(const std::string& item) const {
    return std::find(expanded.begin(), expanded.end(), item) != expanded.end();
  }
};

Element checklist(const DayLook& page, const PlannerItem& item, const std::vector<const ItemSubtask*>& subs) {
  const Palette& p = page.palette;
  const size_t total = subs.size();
  const size_t done =
      static_cast<size_t>(std::count_if(subs.begin(), subs.end(), [](auto* s) { return s->is_done; }));
  const bool expanded = page.shows_all_subtasks(item.id);
  const float ratio = std::min(static_cast<float>(done) / static_cast<float>(total), 1.0f);

  Element box =
      div()
          .id("subs-" + item.id)
          .flex_col()
          .gap(rem(0.25f))
          .padding(rem(0.375f))
          .rounded(10)
          .bg(p.surface_alt)
          .border(1)
          .border_color(p.border)
          .child(div().w_full().h(px(4)).rounded(9999).bg(p.border).child(
              div().h_full().w(percent(ratio * 100)).rounded(9999).bg(done == total ? p.success : p.accent)));
  const size_t shown = expanded ? total : std::min(total, kSubtasksShown);
  for (size_t i = 0; i < shown; ++i) {
    const ItemSubtask& s = *subs[i];
    box = std::move(box).child(page.mirrored_row()
                                   .id("sub-" + s.id)
                                   .items_center()
                                   .gap(rem(0.375f))
                                   .cursor_pointer()
                                   .on_press(on_subtask_check_click(page.self, s.id))
                                   .child(check_box("sub-box", 14, 4, 1, s.is_done, 9.5f, p))
                                   .child(div()
                                              .flex_1()
                                              .min_w(px(0))
                                              .text_size(11)
                                              .ellipsis()
                                              .text_color(s.is_done ? p.text_muted : p.text)
                                              .strikethrough(s.is_done)
                                              .child(text_shared(page.shared(s.title)))));
  }
  auto expander = [&](std::string id, std::string label, MouseListener fn) {
    return div()
        .id(std::move(id))
        .text_size(10.5f)
        .font_weight(700)
        .text_color(p.accent)
        .cursor_pointer()
        .on_press(std::move(fn))
        .child(text(std::move(label)));
  };
  if (!expanded && total > kSubtasksShown) {
    box = std::move(box).child(expander(
        "sub-more-" + item.id,
        fill_text(page.texts.more_subtasks, page.number(static_cast<long long>(total - kSubtasksShown))),
        on_subtasks_expand(page.self, item.id)));
  } else if (expanded && total > kSubtasksShown) {
    box = std::move(box).child(expander("sub-less-" + item.id, std::string(page.texts.show_less),
                                        on_subtasks_collapse(page.self, item.id)));
  }
  return box;
}

Element item_row(const DayLook& page, const PlannerItem& item, size_t position) {
  const Palette& p = page.palette;
  const AppPreferences& prefs = page.prefs;
  const bool done = item.status == ItemStatus::Done;
  Hsla border = item.is_pinned ? p.warning : p.border;
  Hsla background = p.surface;
  if (done) {
    background = p.surface_alt;
  } else if (item.is_pinned) {
    background = p.style == ThemeStyle::Classic ? p.surface : p.warning_soft;
  } else if (p.style == ThemeStyle::Pinterest) {
    background = row_tint(p, position);
  }

  Element top = page.mirrored_row()
                    .items_start()
                    .gap(rem(0.375f))
                    .child(check_box("chk-" + item.id, 18, 6, 2, done, 11, p)
                               .on_press(on_item_check_click(page.self, item.id)))
                    .child(div()
                               .id("edit-" + item.id)
                               .flex_1()
                               .min_w(px(0))
                               .text_size(12.5f)
                               .font_weight(700)
                               .cursor_pointer()
                               .text_color(done ? p.text_secondary : p.text)
                               .strikethrough(done)
                               .text_align(page.reading_start())
                               .on_press(on_item_edit_click(page.self, item.id))
                               .child(text_shared(page.title(item))));

  Element meta_group =
      page.mirrored_row()
          .flex_wrap()
          .items_center()
          .gap(rem(0.25f))
          .child(text(format_duration_short(item.duration_minutes, !page.persian, page.latin)));
  if (auto time =
          format_time_of_day(item.start_minute ? std::optional<int64_t>(*item.start_minute) : std::nullopt,
                             prefs.use_24_hour_clock, prefs.locale, prefs.numeral_system)) {
    meta_group = std::move(meta_group).child(text("· " + *time));
  }
  const auto* subs = page.frame.subtasks_of(item.id);
  if (subs) {
    const long long total = static_cast<long long>(subs->size());
    const long long done_subs = std::count_if(subs->begin(), subs->end(), [](auto* s) { return s->is_done; });
    const bool all = done_subs == total;
    meta_group = std::move(meta_group)
                     .child(div()
                                .id("subcount")
                                .padding_y(px(2))
                                .padding_x(rem(0.5f))
                                .rounded(9999)
                                .text_size(11)
                                .font_weight(700)
                                .bg(all ? p.mint.soft : p.accent_soft)
                                .text_color(all ? p.mint.ink : p.accent)
                                .child(text("✓ " + page.number(done_subs) + "/" + page.number(total))));
  }
  Element meta = page.mirrored_row()
                     .items_center()
                     .justify_between()
                     .gap(rem(0.25f))
                     .text_size(10.5f)
                     .text_color(p.text_secondary)
                     .child(std::move(meta_group))
                     .child(div()
                                .id("pin-" + item.id)
                                .text_size(13)
                                .cursor_pointer()
                                .text_color(item.is_pinned ? p.warning : p.text_muted)
                                .on_press(on_item_pin_click(page.self, item.id))
                                .child(text("★")));

  return div()
      .id("row-" + item.id)
      .flex_col()
      .gap(rem(0.375f))
      .padding(rem(0.5f))
      .rounded(14)
      .border(1)
      .border_color(border)
      .bg(background)
      .opacity(done ? 0.68f : 1.0f)
      .child(std::move(top))
      .when(subs != nullptr, [&](Element e) { return std::move(e).child(checklist(page, item, *subs)); })
      .child(std::move(meta));
}

Element day_card(const DayLook& page, const WeekDayEntry& day, const WeekDayFigures& fig,
                 std::optional<ShownBand> band) {
  const Palette& p = page.palette;
  const AppPreferences& prefs = page.prefs;
  const bool today = day.isToday;

  // One line in every card, so that the rows under it line up across the week: the weekday
  // names give way to their short forms, all together, where a full one leaves no room beside
  // the date, and only a card too narrow for that cuts them.
  Element header = page.mirrored_row()
                       .id("day-head")
                       .items_center()
                       .justify_between()
                       .gap(rem(0.25f))
                       .child(page.mirrored_row()
                                  .items_center()
                                  .gap(rem(0.25f))
                                  .flex_1()
                                  .min_w(px(0))
                                  .child(div()
                                             .id("day-name")
                                             .min_w(px(0))
                                             .overflow_hidden()
                                             .ellipsis()
                                             .text_size(12)
                                             .font_weight(800)
                                             .text_color(today ? p.accent : p.text)
                                             .child(text_fitting_alike(weekday_names(!page.persian),
                                                                       static_cast<size_t>(day.isoWeekday - 1))))
                                  .child(div()
                                             .id("day-num")
                                             .text_size(11.5f)
                                             .font_weight(800)
                                             .padding_y(px(1))
                                             .padding_x(rem(0.375f))
                                             .rounded(9999)
                                             .no_shrink()
                                             .bg(today ? p.accent : p.surface_alt)
                                             .text_color(today ? p.on_accent : p.text)
                                             .child(text(day.dayLabel))))
                       .child(div()
                                  .id("add-day-" + day.date)
                                  .w(px(22))
                                  .h(px(22))
                                  .rounded(7)
                                  .no_shrink()
                                  .center()
                                  .bg(p.surface_alt)
                                  .text_color(p.text)
                                  .font_weight(700)
                                  .hover({.background = Background{p.accent}, .text_color = p.on_accent})
                                  .cursor_pointer()
                                  .on_press(on_add_item_for_day(page.self, day.date))
                                  .child(text("+")));

  Element card = div()
                     .id("day-" + day.date)
                     .flex_1()
                     .min_w(px(124))
                     .min_h(px(260))
                     .flex_col()
                     .gap(rem(0.5f))
                     .padding(rem(0.5f))
                     .rounded(p.card_radius)
                     .border(2)
                     .border_color(today ? p.accent : p.border_strong)
                     .bg(fig.weekend ? p.warning_soft : p.surface)
                     .shadow(card_shadows(p))
                     .child(std::move(header));

  if (prefs.show_week_progress_bar) {
    card = std::move(card).child(div()
                                     .id("load-track")
                                     .w_full()
                                     .h(px(4))
                                     .rounded(9999)
                                     .bg(p.surface_alt)
                                     .overflow_hidden()
                                     .child(div()
                                                .id("load-fill")
                                                .h_full()
                                                .w(percent(fig.load * 100))
                                                .rounded(9999)
                                                .bg(fig.overloaded ? p.danger : p.accent)));
  }
  if (fig.overloaded && prefs.overload_warning_enabled) {
    card = std::move(card).child(
        div()
            .id("overload-" + day.date)
            .child(ui_pill(std::string(page.texts.overloaded), p.danger_soft, p.danger)));
  }
  if (fig.busy && fig.busy->level != BusyLevel::Normal) {
    // Where the whole label leaves the card too little room, the level's name without its
    // hours, and where even that does not fit, the name cut with "…": the tag stays inside
    // its card.
    std::vector<std::string> forms;
    if (fig.busy->label) {
      forms.push_back(*fig.busy->label);
    } else {
      forms.push_back(busy_level_label(fig.busy->level, prefs.daily_capacity_minutes,
                                       prefs.busy_day_capacity_minutes, prefs.locale, prefs.numeral_system));
      std::string name = busy_level_short_label(fig.busy->level, prefs.locale);
      if (name != forms.front()) forms.push_back(std::move(name));
    }
    card = std::move(card).child(div()
                                     .id("busy-tag-" + day.date)
                                     .flex_row()
                                     .min_w(px(0))
                                     .cursor_pointer()
                                     .on_press(on_open_busy_days(page.self))
                                     .child(ui_pill_fitting(std::move(forms), p.danger_soft, p.danger)
                                                .max_w(full())
                                                .overflow_hidden()
                                                .ellipsis()));
  }
  const auto& blocks = fig.blocks.day_blocks;
  for (size_t i = 0; i < blocks.size() && i < kBlockChips; ++i) {
    const DailyTimeBlock& b = blocks[i];
    const ColorSwatch sw = color_token_swatch(p, b.color_token);
    card = std::move(card).child(
        div()
            .id("blk-" + std::to_string(i))
            .flex_row()
            .items_center()
            .justify_between()
            .gap(rem(0.25f))
            .padding_y(px(3))
            .padding_x(rem(0.5f))
            .rounded(9)
            .bg(sw.soft)
            .text_color(sw.ink)
            .text_size(10.5f)
            .font_weight(700)
            // The chip reads in the interface's direction whatever the title's script; a title
            // cut short ends in "…" where it is cut.
            .child(div().flex_1().min_w(px(0)).ellipsis().child(text(in_direction(
                (b.is_fixed ? "🔒 " : "") + isolated_at_end(cut_line_start(b.title)), page.persian))))
            .child(div().no_shrink().child(text(page.clock(b.start_minute)))));
  }

  std::vector<const PlannerItem*> rows;
  rows.reserve(fig.items.size());
  for (const PlannerItem* item : fig.items) {
    if (prefs.show_completed_tasks || item->status != ItemStatus::Done) rows.push_back(item);
  }
  if (rows.empty()) {
    card = std::move(card).child(div().id("empty").text_size(12).text_color(p.text_muted).child(text("—")));
  } else if (rows.size() <= kRowsAlwaysBuilt) {
    for (size_t i = 0; i < rows.size(); ++i) card = std::move(card).child(item_row(page, *rows[i], i));
  } else {
    const std::string list_id = "day-rows-" + day.date;
    const RowSpan span = rows_to_build(rows.size(), band, kRowPitch, kMinRowPitch, kRowMargin, kUnknownShown);
    auto stand_in = [](std::string id, size_t count) {
      return div().id(std::move(id)).no_shrink().h(px(static_cast<float>(count) * kRowPitch - kRowGap));
    };
    Element list = div().id(list_id).flex_col().gap(rem(0.5f));
    if (span.first > 0) list = std::move(list).child(stand_in("rows-before", span.first));
    for (size_t i = span.first; i < span.end; ++i) list = std::move(list).child(item_row(page, *rows[i], i));
    if (span.end < rows.size()) list = std::move(list).child(stand_in("rows-after", rows.size() - span.end));
    card = std::move(card).child(std::move(list));
  }
  return card;
}

// The records a day card shows (its items, their subtasks, the busy record and the weekday's
// blocks) are the same in two figures' days: at once for the same figures and day.
bool same_day_records(const WeekFigures* a, size_t da, const WeekFigures* b, size_t db) {
  if (a == nullptr || b == nullptr) return false;
  if (a == b && da == db) return true;
  const WeekDayFigures& x = a->figures[da];
  const WeekDayFigures& y = b->figures[db];
  if (x.items.size() != y.items.size() || (x.busy == nullptr) != (y.busy == nullptr)) return false;
  if (x.busy && !(*x.busy == *y.busy)) return false;
  if (x.blocks.day_blocks != y.blocks.day_blocks) return false;
  const auto same_subtasks = [](const std::vector<const ItemSubtask*>* p,
                                const std::vector<const ItemSubtask*>* q) {
    if (p == nullptr || q == nullptr) return p == q;
    return std::equal(p->begin(), p->end(), q->begin(), q->end(),
                      [](const ItemSubtask* s, const ItemSubtask* t) { return *s == *t; });
  };
  for (size_t i = 0; i < x.items.size(); ++i) {
    if (!same_held_item(*a, *x.items[i], *b, *y.items[i])) return false;
    if (!same_subtasks(a->subtasks_of(x.items[i]->id), b->subtasks_of(y.items[i]->id))) return false;
  }
  return true;
}

// Everything a day card is built from, so that a card whose inputs did not change is taken
// from the last frame as it stood (see memo() in element.hpp). The day's records are held by
// the figures the key keeps: through keystrokes the figures are the same and compare at once.
struct DayCardKey {
  WeekDayEntry day;
  std::shared_ptr<const WeekFigures> figures;
  size_t index = 0;                   // of the day in `figures`
  std::vector<std::string> expanded;  // the items whose subtasks all show
  float load = 0;
  bool overloaded = false;
  bool weekend = false;
  std::optional<ShownBand> band;  // the part of a long day's rows that shows
  SectionLook look;  // language, digits, clock and what the card shows matter here
  friend bool operator==(const DayCardKey& a, const DayCardKey& b) {
    return a.day == b.day && a.expanded == b.expanded && a.load == b.load && a.overloaded == b.overloaded &&
           a.weekend == b.weekend && a.band == b.band && a.look == b.look &&
           same_day_records(a.figures.get(), a.index, b.figures.get(), b.index);
  }
};

DayCardKey day_card_key(const Page& page, const WeekDayEntry& day, size_t index) {
  const WeekDayFigures& fig = page.frame.figures[index];
  DayCardKey key{.day = day,
                 .figures = page.shared_frame,
                 .index = index,
                 .load = fig.load,
                 .overloaded = fig.overloaded,
                 .weekend = fig.weekend,
                 .look = section_look(page)};
  size_t rows = 0;
  for (const PlannerItem* item : fig.items) {
    if (page.prefs.show_completed_tasks || item->status != ItemStatus::Done) ++rows;
    if (page.app.expanded_subtasks.contains(item->id)) key.expanded.push_back(item->id);
  }
  if (rows > kRowsAlwaysBuilt && page.shown) key.band = page.shown("day-rows-" + day.date);
  return key;
}

Element build_day_card(const DayCardKey& k) {
  const DayLook page{look_of(k.look), *k.figures, k.expanded, k.figures};
  return day_card(page, k.figures->days[k.index], k.figures->figures[k.index], k.band);
}

}  // namespace

Element week_grid(const Page& page) {
  // Narrower than seven cards, the row itself scrolls sideways; mirrored, it starts at its end.
  // Room under the cards holds its scroll bar.
  Element grid = page.mirrored_row()
                     .id("wk-grid-scroll")
                     .w_full()
                     .items_start()
                     .gap(rem(0.5f))
                     .padding_bottom(px(10))
                     .overflow_x_scroll();
  // The cards are built when the window finds that it cannot take them from its last frame.
  for (size_t d = 0; d < page.frame.days.size() && d < page.frame.figures.size(); ++d) {
    const WeekDayEntry& day = page.frame.days[d];
    grid = std::move(grid).child(memo("day-" + day.date, day_card_key(page, day, d), build_day_card));
  }
  return grid;
}

}  // namespace velto::ui::week
