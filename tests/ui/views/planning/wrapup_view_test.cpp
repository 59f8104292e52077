// The weekly wrap-up screen: the week switcher, the figures, carrying items over and the form.

#include <gtest/gtest.h>

#include "storage/prefs_store.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/views/planning/planning_view_fixture.hpp"

namespace velto::test {
namespace {

class WrapUpView : public PlanningViewFixture {
 protected:
  // Saves an item titled "Item <id>" with the given status, date and length in minutes; nullopt
  // gives an undated item, and the length is 30 unless given.
  void store_item(const std::string& id, ItemStatus status, std::optional<std::string> date,
                  int32_t minutes = 30) {
    PlannerItem item;
    item.id = id;
    item.title = "Item " + id;
    item.status = status;
    item.scheduled_date = std::move(date);
    item.duration_minutes = minutes;
    ASSERT_TRUE(save_planner_item(*store_, id, item, 1, false).has_value());
  }
  // Points the wrap-up at the week containing `date` and loads that week's saved review into the
  // form, as the week buttons do, then redraws.
  void show_week_of(const std::string& date) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.wrapup_anchor = date;
      ui::load_wrapup_draft(a, cx);
    });
    draw();
  }
  // Sets the first weekday for the app built afterwards, so tests call it before build_plain. The
  // expected dates show 6 making the week run Saturday to Friday and 1 making it run Monday to
  // Sunday.
  void week_start(int day) {
    change_prefs([&](AppPreferences& p) { p.week_start_day = static_cast<uint8_t>(day); });
  }
};

TEST_F(WrapUpView, TheSwitcherMovesAWeekAtATime) {
  week_start(6);
  build_plain(Locale::En);
  mount(Screen::WrapUp);
  show_week_of("2026-03-03");
  // 2026-03-03 is a Tuesday. Its week starts on the Saturday before it, 2026-02-28, and ends six
  // days on, 2026-03-06, across the end of February.
  EXPECT_EQ(ui::wrapup_figures(app()).first_date, "2026-02-28");
  EXPECT_EQ(ui::wrapup_figures(app()).last_date, "2026-03-06");
  struct Case {
    const char* from;
    const char* button;
    const char* to;
  };
  // Each button moves the anchor seven days from the shown date, not to a week start. 2026-01-02
  // goes back to 2025-12-26, and 2024-02-26 goes forward over 29 February to 2024-03-04.
  // 2025-12-29 moves into the next year. An unreadable anchor is taken as the current week, which
  // "wu-cur" sets to 2025-12-06, so going back lands on 2025-11-29.
  const Case cases[] = {{"2026-01-02", "wu-prev", "2025-12-26"},
                        {"2024-02-26", "wu-next", "2024-03-04"},
                        {"2025-12-29", "wu-next", "2026-01-05"},
                        {"not a date", "wu-prev", "2025-11-29"},
                        {"2024-02-26", "wu-cur", "2025-12-06"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    show_week_of(c.from);
    press(c.button);
    EXPECT_EQ(app().wrapup_anchor, c.to);
  }
}

TEST_F(WrapUpView, FiguresCountTheWeeksDatedItems) {
  week_start(1);
  // The week 2025-12-01 to 2025-12-07 is shown at start. It counts the five items dated in it that
  // are not cancelled, and the done ones are first-day, last-day and done. The cancelled, undated
  // and next-week items stay out.
  store_item("first-day", ItemStatus::Done, "2025-12-01", 60);
  store_item("last-day", ItemStatus::Done, "2025-12-07", 30);
  store_item("done", ItemStatus::Done, "2025-12-03", 45);
  store_item("open", ItemStatus::Todo, "2025-12-04", 90);
  store_item("doing", ItemStatus::InProgress, "2025-12-05", 20);
  store_item("cancelled", ItemStatus::Cancelled, "2025-12-05");
  store_item("undated", ItemStatus::Todo, std::nullopt);
  store_item("next-week", ItemStatus::Todo, "2025-12-08");
  build_plain(Locale::En);
  mount(Screen::WrapUp);
  // 3 of 5 is 60%. Done minutes are 60+30+45 = 135, or 2h 15m; planned adds 90 and 20 for 245, or
  // 4h 5m. The unfinished rows list the to-do and the in-progress items with their lengths.
  EXPECT_EQ(text("wu-figure-line"), "3 / 5 tasks completed (60%)");
  EXPECT_EQ(text("wu-minutes"), "2h 15m / 4h 5m");
  EXPECT_EQ(text("wu-unfinished-heading"), "Unfinished Tasks This Week (2)");
  EXPECT_EQ(text("wu-rows"), "Item open\n1h 30m\nItem doing\n20m");
  EXPECT_NEAR(bounds("wu-bar-fill").width, bounds("wu-bar").width * 0.6f, 0.01f);
  EXPECT_FALSE(has("wu-all-done"));

  // Carrying over moves both open items to the next Monday; the week is then all done.
  press("wu-carry-over");
  EXPECT_EQ(app().notice, "Carried 2 unfinished tasks to next week ✓");
  EXPECT_EQ(text("wu-figure-line"), "3 / 3 tasks completed (100%)");
  EXPECT_EQ(text("wu-all-done"), "Awesome! Zero unfinished tasks remaining this week ✓");
  EXPECT_FALSE(has("wu-carry-over"));
  EXPECT_NEAR(bounds("wu-bar-fill").width, bounds("wu-bar").width, 0.01f);
  // The next week now holds the two carried items plus "next-week", none of them done, so it reads
  // 0 of 3.
  press("wu-next");
  EXPECT_EQ(text("wu-figure-line"), "0 / 3 tasks completed (0%)");
}

TEST_F(WrapUpView, AnEmptyWeekAndTheRoundingOfTheShare) {
  build_plain(Locale::En);
  mount(Screen::WrapUp);
  // With nothing dated this week the share is 0%, the minutes read "0h" and the all-done message
  // shows. No carry-over button is offered.
  EXPECT_EQ(text("wu-figure-line"), "0 / 0 tasks completed (0%)");
  EXPECT_EQ(text("wu-minutes"), "0h / 0h");
  EXPECT_EQ(text("wu-unfinished-heading"), "Unfinished Tasks This Week (0)");
  EXPECT_TRUE(has("wu-all-done"));
  EXPECT_FALSE(has("wu-carry-over"));
  EXPECT_EQ(bounds("wu-bar-fill").width, 0);

  // 199 of 200 is exactly 99.5 in single precision, which rounds up.
  const Status stored = store_->transaction([&]() -> Status {
    // One transaction saves all 200 items and stops at the first failed save, returning its
    // status.
    for (int i = 0; i < 200; ++i) {
      PlannerItem item;
      item.id = "i" + std::to_string(i);
      item.title = item.id;
      item.status = i < 199 ? ItemStatus::Done : ItemStatus::Todo;
      item.scheduled_date = "2025-12-06";
      if (auto s = save_planner_item(*store_, item.id, item, 1, false); !s) return s;
    }
    return {};
  });
  ASSERT_TRUE(stored.has_value());
  // The stored items reach the view only after the plan is reloaded and the load has run to rest.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
  ASSERT_TRUE(harness_.run_until_parked());
  draw();
  EXPECT_EQ(text("wu-figure-line"), "199 / 200 tasks completed (100%)");
}

TEST_F(WrapUpView, SwitchingWeeksLoadsEachWeeksSavedReview) {
  week_start(6);
  WrapUp review;
  // The review is stored under an id built from its week's first date, 2025-11-29, the week before
  // the one shown at start.
  review.id = "wrapup-week-2025-11-29";
  review.period_start_date = "2025-11-29";
  review.period_end_date = "2025-12-05";
  review.wins_note = "Shipped the release";
  review.mood_score = 2;
  ASSERT_TRUE(save_wrap_up(*store_, review.id, review, 1, false).has_value());
  build_plain(Locale::En);
  mount(Screen::WrapUp);
  const auto accent = ui::Background(ui::build_palette(app().prefs).accent);
  // The current week has no review, so the form starts empty with mood 4 selected.
  EXPECT_EQ(text_of(app().wins_input), "");
  EXPECT_EQ(window().style_of("mood-4")->background, accent);
  type_into(app().wins_input, "typed, not saved");
  press("mood-5");
  EXPECT_EQ(app().wrapup_mood, 5);
  // The typed text and mood 5 were never saved. Moving back loads the stored review over them,
  // with its mood 2.
  press("wu-prev");
  EXPECT_EQ(text_of(app().wins_input), "Shipped the release");
  EXPECT_EQ(window().style_of("mood-2")->background, accent);
  EXPECT_NE(window().style_of("mood-5")->background, accent);
  // Returning discards the unsaved input too: the current week again shows an empty form and mood
  // 4.
  press("wu-cur");
  EXPECT_EQ(text_of(app().wins_input), "");
  EXPECT_EQ(app().wrapup_mood, 4);
}

TEST_F(WrapUpView, SavingStoresTheWeeksReviewUnderItsFirstDate) {
  week_start(6);
  store_item("done", ItemStatus::Done, "2025-12-06", 60);
  store_item("open", ItemStatus::Todo, "2025-12-12", 30);
  build_plain(Locale::En);
  mount(Screen::WrapUp);
  press("mood-2");
  type_into(app().wins_input, "  Shipped  ");
  type_into(app().blockers_input, "   ");
  press("wu-save-btn");
  EXPECT_EQ(app().notice, std::string(ui::kWrapUpSavedNotice.en));
  ASSERT_EQ(app().wrap_ups.size(), 1u);
  const WrapUp& saved = app().wrap_ups.front();
  // The week of 2025-12-06 is stored as "wrapup-week-2025-12-06", ending six days later. The wins
  // note is trimmed, and a blockers note of only spaces is stored as no note.
  EXPECT_EQ(saved.id, "wrapup-week-2025-12-06");
  EXPECT_EQ(saved.period_end_date, "2025-12-12");
  EXPECT_EQ(saved.mood_score, 2);
  EXPECT_EQ(saved.wins_note, "Shipped");
  EXPECT_EQ(saved.blockers_note, std::nullopt);
  // What is stored matches the card on screen.
  const auto figures = ui::wrapup_figures(app());
  EXPECT_EQ(saved.tasks_total, figures.total);
  EXPECT_EQ(saved.tasks_done, figures.done);
  EXPECT_EQ(saved.planned_minutes, figures.planned_minutes);
  EXPECT_EQ(saved.completed_minutes, figures.done_minutes);

  // A refused save says so and keeps the form.
  fail_record_writes();
  type_into(app().wins_input, "More to say");
  press("wu-save-btn");
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.en));
  EXPECT_EQ(text_of(app().wins_input), "More to say");
  EXPECT_EQ(app().wrap_ups.front().wins_note, "Shipped");
}

TEST_F(WrapUpView, PersianDigitsRangesAndTheTurnedHeader) {
  week_start(6);
  store_item("done", ItemStatus::Done, "2025-12-06", 60);
  store_item("open", ItemStatus::Todo, "2025-12-07", 30);
  build_plain(Locale::Fa);
  mount(Screen::WrapUp);
  // In Persian, 1 of 2 done gives 50% in Persian digits, and the title gives the week's range in
  // the Persian calendar. The previous-week arrow points right, and the title sits right of the
  // current-week button.
  EXPECT_EQ(text("wu-figure-line"), "۱ / ۲ کار انجام شد (۵۰%)");
  EXPECT_EQ(text("wu-title"), "▥ جمع‌بندی هفته\n۱۵ تا ۲۱ آذر ۱۴۰۴");
  EXPECT_EQ(text("mood-3"), "۳ · معمولی");
  EXPECT_EQ(text("wu-prev"), "→");
  EXPECT_GT(bounds("wu-title").x, bounds("wu-cur").x);

  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.prefs.numeral_system = NumeralSystem::Latin;
    a.prefs.calendar_system = CalendarSystem::Gregorian;
    cx.notify();
  });
  draw();
  // Latin numerals change the figure line, but the mood chip keeps its Persian digit. The title
  // stays on the right while the locale is Persian.
  EXPECT_EQ(text("wu-figure-line"), "1 / 2 کار انجام شد (50%)");
  EXPECT_EQ(text("mood-3"), "۳ · معمولی");
  EXPECT_GT(bounds("wu-title").x, bounds("wu-cur").x);

  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.prefs.locale = Locale::En;
    cx.notify();
  });
  draw();
  // In English the same week reads "Dec 6 – 12, 2025", and the title moves left of the button.
  EXPECT_EQ(text("wu-title"), "▥ Weekly Wrap-Up\nDec 6 – 12, 2025");
  EXPECT_LT(bounds("wu-title").x, bounds("wu-cur").x);
}

}  // namespace
}  // namespace velto::test
