#include "ui/app/week_figures.hpp"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "calendar/dates.hpp"
#include "ui/app/plan_texts.hpp"

namespace velto::ui {

namespace {

constexpr float kDayMinutes = 840;

// Index of `date` among the week's days, or -1. The days are consecutive date texts, so one
// range test settles most items.
int day_index(const std::vector<WeekDayEntry>& days, std::string_view date) {
  if (days.empty() || date < days.front().date || date > days.back().date) return -1;
  for (size_t i = 0; i < days.size(); ++i) {
    if (days[i].date == date) return static_cast<int>(i);
  }
  return -1;
}

// A cheap stand-in for an id: its length and up to its last eight bytes (the random part of a
// generated id). Equal ids have equal tails; the few other ids that share one are told apart by
// the full comparison after.
uint64_t id_tail(std::string_view id) {
  uint64_t tail = 0;
  const size_t n = std::min<size_t>(id.size(), sizeof tail);
  std::memcpy(&tail, id.data() + id.size() - n, n);
  return (tail ^ id.size()) * 0x9e3779b97f4a7c15ull;
}

// Which of 1024 buckets a tail falls in.
size_t tail_bucket(uint64_t tail) { return static_cast<size_t>(tail >> 54); }

int32_t start_key(const PlannerItem& item) { return item.start_minute.value_or(9999); }

bool is_open(ItemStatus s) { return s == ItemStatus::Todo || s == ItemStatus::InProgress; }

// `item` with every member but its title.
PlannerItem without_title(const PlannerItem& item) {
  PlannerItem out;
  std::apply(
      [&](const auto&... field) {
        auto copy = [&](const auto& f) {
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(f.member)>, std::string PlannerItem::*>) {
            if (f.member == &PlannerItem::title) return;
          }
          out.*f.member = item.*f.member;
        };
        (copy(field), ...);
      },
      RecordTraits<PlannerItem>::fields);
  return out;
}

// Puts each day's items in row order, copies them (their long titles shared, see plan_texts.hpp)
// and the days' busy records into the figures and points the day lists at the copies.
void hold_items_and_busy_days(WeekFigures& f, const VeltoApp& app) {
  size_t items = 0, busy_days = 0;
  for (WeekDayFigures& day : f.figures) {
    std::stable_sort(day.items.begin(), day.items.end(),
                     [](const PlannerItem* a, const PlannerItem* b) { return row_before(*a, *b); });
    items += day.items.size();
    if (day.busy) ++busy_days;
  }
  // Reserved whole, so that no copy moves once pointed to.
  f.held_items.reserve(items);
  f.held_titles.reserve(items);
  f.held_busy_days.reserve(busy_days);
  for (WeekDayFigures& day : f.figures) {
    for (const PlannerItem*& item : day.items) {
      if (item->title.size() < kKeptPlanTextBytes) {
        f.held_titles.emplace_back();
        item = &f.held_items.emplace_back(*item);
      } else {
        f.held_titles.push_back(shared_plan_text(app, item->title));
        item = &f.held_items.emplace_back(without_title(*item));
      }
    }
    if (day.busy) day.busy = &f.held_busy_days.emplace_back(*day.busy);
  }
}

void hold_subtasks(WeekFigures& f) {
  size_t count = 0;
  for (const auto& entry : f.subtasks) count += entry.second.size();
  f.held_subtasks.reserve(count);
  for (auto& entry : f.subtasks) {
    for (const ItemSubtask*& s : entry.second) s = &f.held_subtasks.emplace_back(*s);
  }
}

}  // namespace

bool row_before(const PlannerItem& a, const PlannerItem& b) {
  const bool a_done = a.status == ItemStatus::Done;
  const bool b_done = b.status == ItemStatus::Done;
  if (a_done != b_done) return !a_done;
  if (a.is_pinned != b.is_pinned) return a.is_pinned;
  if (start_key(a) != start_key(b)) return start_key(a) < start_key(b);
  return a.sort_order < b.sort_order;
}

bool same_held_item(const WeekFigures& a, const PlannerItem& x, const WeekFigures& b, const PlannerItem& y) {
  if (!(x == y)) return false;
  const std::shared_ptr<const std::string>& s = a.shared_title_of(x);
  const std::shared_ptr<const std::string>& t = b.shared_title_of(y);
  if (s == t) return true;  // both held by the items (compared above) or one buffer
  return a.title_of(x) == b.title_of(y);
}

WeekFiguresBasis week_figures_basis(const VeltoApp& app) {
  const AppPreferences& prefs = app.prefs;
  return WeekFiguresBasis{.plan_changes = app.plan_changes,
                          .week_anchor = app.week_anchor,
                          .today = app.today,
                          .week_start_day = prefs.week_start_day,
                          .calendar_system = prefs.calendar_system,
                          .locale = prefs.locale,
                          .numeral_system = prefs.numeral_system,
                          .daily_capacity_minutes = prefs.daily_capacity_minutes,
                          .highlight_weekends = prefs.highlight_weekends};
}

WeekFigures compute_week_figures(const VeltoApp& app) {
  const AppPreferences& prefs = app.prefs;
  WeekFigures f;
  f.basis = week_figures_basis(app);
  f.days = build_week_days(app.week_anchor, prefs.week_start_day, prefs.calendar_system, prefs.locale,
                           prefs.numeral_system, app.today);
  f.current_week = week_start_date(app.week_anchor, prefs.week_start_day) ==
                   week_start_date(app.today, prefs.week_start_day);
  const std::string due_end = add_days(app.today, 2);
  // Every date the loop below counts lies between these (today, the days due soon, the shown
  // week): most items of a large plan fall outside and are passed over with two comparisons.
  std::string_view first_counted = app.today, last_counted = std::max<std::string_view>(app.today, due_end);
  if (!f.days.empty()) {
    first_counted = std::min<std::string_view>(first_counted, f.days.front().date);
    last_counted = std::max<std::string_view>(last_counted, f.days.back().date);
  }

  for (const PlannerItem& item : app.items) {
    if (item.status == ItemStatus::Cancelled || !item.scheduled_date) continue;
    const std::string_view date = *item.scheduled_date;
    if (date < first_counted || date > last_counted) continue;
    if (date == app.today) f.today_planned_minutes += item.duration_minutes;
    if (is_open(item.status) && date >= app.today && date <= due_end) ++f.due_soon_count;
    const int i = day_index(f.days, date);
    if (i >= 0) f.figures[static_cast<size_t>(i)].items.push_back(&item);
  }
  for (const BusyDay& busy : app.busy_days) {
    const int i = day_index(f.days, busy.date);
    if (i >= 0) f.figures[static_cast<size_t>(i)].busy = &busy;
  }

  hold_items_and_busy_days(f, app);

  for (size_t d = 0; d < f.days.size() && d < f.figures.size(); ++d) {
    WeekDayFigures& day = f.figures[d];
    for (const PlannerItem* item : day.items) {
      day.planned_minutes += item->duration_minutes;
      if (item->status == ItemStatus::Done) ++f.done_count;
      f.subtasks.try_emplace(item->id);
    }
    f.item_count += static_cast<int32_t>(day.items.size());
    f.scheduled_minutes += day.planned_minutes;
    day.base_capacity = day.busy ? day.busy->available_minutes : prefs.daily_capacity_minutes;
    if (day.busy && day.busy->level != BusyLevel::Normal) ++f.busy_day_count;
    f.week_capacity += day.base_capacity;

    const uint8_t weekday = f.days[d].isoWeekday;
    day.blocks = compute_day_capacity(app.daily_blocks, weekday, 0);
    day.capacity = day.blocks.fixed_minutes > 0 ? std::min(day.base_capacity, day.blocks.capacity_minutes)
                                                : day.base_capacity;
    if (day.capacity > 0) {
      day.load =
          std::clamp(static_cast<float>(day.planned_minutes) / static_cast<float>(day.capacity), 0.0f, 1.0f);
    } else {
      day.load = day.planned_minutes > 0 ? 1.0f : 0.0f;
    }
    day.overloaded = day.planned_minutes > day.capacity;
    day.weekend =
        prefs.highlight_weekends &&
        (prefs.calendar_system == CalendarSystem::Jalali ? weekday == 5 : weekday == 6 || weekday == 7);
  }

  if (!f.subtasks.empty()) {
    // Most subtasks of a large plan belong to other weeks' items: a bucket of the item id's
    // tail that none of the week's items fills passes them over without hashing the id.
    std::bitset<1024> week_tails;
    for (const auto& entry : f.subtasks) week_tails.set(tail_bucket(id_tail(entry.first)));
    for (const ItemSubtask& s : app.subtasks) {
      if (!week_tails.test(tail_bucket(id_tail(s.item_id)))) continue;
      auto it = f.subtasks.find(s.item_id);
      if (it != f.subtasks.end()) it->second.push_back(&s);
    }
    hold_subtasks(f);
  }

  f.free_minutes = std::max(0, f.week_capacity - f.scheduled_minutes);
  if (f.week_capacity <= 0) {
    f.load_ratio = 1;
    f.load_high = true;
  } else {
    f.load_ratio =
        std::clamp(static_cast<float>(f.scheduled_minutes) / static_cast<float>(f.week_capacity), 0.0f, 1.0f);
    // In whole numbers: as a float, 1512 / 1680 falls just short of 0.9.
    f.load_high = int64_t{f.scheduled_minutes} * 10 >= int64_t{f.week_capacity} * 9;
  }

  const auto today_weekday = static_cast<uint8_t>(weekday_iso(parse_ymd_or_today(app.today)));
  f.today = compute_day_capacity(app.daily_blocks, today_weekday, f.today_planned_minutes);
  f.share_fixed = std::min(std::max(0.0f, static_cast<float>(f.today.fixed_minutes) / kDayMinutes), 1.0f);
  f.share_blocks = std::min(std::max(0.0f, 1.0f - f.share_fixed),
                            std::max(0.0f, static_cast<float>(f.today.flexible_minutes) / kDayMinutes));
  f.share_free = std::max(0.0f, 1.0f - f.share_fixed - f.share_blocks);
  return f;
}

std::shared_ptr<const WeekFigures> week_figures(const VeltoApp& app) {
  if (app.kept_week_figures && app.kept_week_figures->basis == week_figures_basis(app)) {
    return app.kept_week_figures;
  }
  app.kept_week_figures = std::make_shared<const WeekFigures>(compute_week_figures(app));
  return app.kept_week_figures;
}

}  // namespace velto::ui
