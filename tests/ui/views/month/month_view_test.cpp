// The month view pressed by id: navigation in both calendars and languages, the selection, the
// busy level, the load of each day against its capacity, and the calendar files.
#include "ui/views/month/month_view.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/known_folders.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/framework/shown_band.hpp"
#include "ui/views/month/month_view_fixture.hpp"

namespace velto::test {
namespace {

// Today is Saturday 2025-12-06 (15 Azar 1404).
class MonthView : public MountedViewFixture {
 protected:
  // Mounts the month view with these choices. The `[&]` capture is enough because mount applies
  // the preferences before it returns. Most tests take the Saturday week start and the Persian
  // numerals.
  void open(Locale locale, CalendarSystem calendar, uint8_t week_start = 6,
            NumeralSystem numerals = NumeralSystem::Persian) {
    mount(ui::render_month_view, [&](AppPreferences& p) {
      p.locale = locale;
      p.calendar_system = calendar;
      p.week_start_day = week_start;
      p.numeral_system = numerals;
    });
  }
  // The preferences changed in place, as the settings would; the next frame shows them.
  void prefs(const std::function<void(AppPreferences&)>& f) {
    // Goes through change, so a frame is drawn after the edit. The edit is made to the live
    // preferences and not to the stored ones.
    change([&](ui::VeltoApp& a, ui::AppContext&) { f(a.prefs); });
  }
  // Takes the view's text up to its first newline. With no newline, find gives npos and substr
  // keeps the whole text.
  std::string title() const { return text("month-view").substr(0, text("month-view").find('\n')); }
  // A missing id records a failure and returns a default style, so callers can still read its
  // fields. The static lives for the whole run, so the returned reference stays valid.
  const ui::Style& style(const std::string& id) const {
    const ui::Style* s = window_->style_of(id);
    EXPECT_NE(s, nullptr) << id;
    static const ui::Style none;
    return s ? *s : none;
  }
};

// One window serves every case: the preferences change in place, so each case is drawn by the same
// mounted view. A week start of 6 puts Saturday first and Friday last, and a week start of 1 runs
// Monday to Sunday.
TEST_F(MonthView, WeekdayHeaderStartsAtTheWeekStartInBothLanguages) {
  struct Case {
    Locale locale;
    uint8_t week_start;
    const char* first;
    const char* second;
    const char* last;
  };
  const Case cases[] = {
      {Locale::En, 6, "Saturday", "Sunday", "Friday"},
      {Locale::En, 1, "Monday", "Tuesday", "Sunday"},
      {Locale::Fa, 6, "شنبه", "یکشنبه", "جمعه"},
      {Locale::Fa, 1, "دوشنبه", "سهشنبه", "یکشنبه"},
  };
  open(Locale::En, CalendarSystem::Gregorian);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + std::to_string(c.week_start));
    prefs([&](AppPreferences& p) {
      p.locale = c.locale;
      p.week_start_day = c.week_start;
    });
    // The names are stripped of zero-width non-joiners before comparing, so the expected Persian
    // strings need none.
    EXPECT_EQ(without_zwnj(text("mo-wd-0")), c.first);
    EXPECT_EQ(without_zwnj(text("mo-wd-1")), c.second);
    EXPECT_EQ(without_zwnj(text("mo-wd-6")), c.last);
    // Persian runs the header and every week right to left.
    const bool persian = c.locale == Locale::Fa;
    // In Persian, column 0 lies to the right of column 6.
    EXPECT_EQ(box("mo-wd-0").x > box("mo-wd-6").x, persian);
    // Saturday the 6th and Sunday the 7th share a row under both week starts, so their order on
    // screen shows the direction of the week.
    EXPECT_EQ(box("mcell-2025-12-06").x > box("mcell-2025-12-07").x, persian);
    EXPECT_EQ(box("mo-grid").x > box("mo-panel").x, persian);
  }
}

// In the smallest window the day columns are narrower than "Wednesday": each name is cut to
// its column instead of pushing the header past the grid and off its days.
TEST_F(MonthView, WeekdayNamesStayOverTheirDaysInANarrowGrid) {
  // This is the smallest window the tests use, 700 by 640.
  mount(ui::render_month_view,
        [](AppPreferences& p) {
          p.locale = Locale::En;
          p.calendar_system = CalendarSystem::Gregorian;
        },
        {700, 640});
  const ui::Bounds grid = box("mo-grid");
  // The grid of December 2025 starts on Saturday, 2025-11-29.
  const char* first_week[] = {"2025-11-29", "2025-11-30", "2025-12-01", "2025-12-02",
                              "2025-12-03", "2025-12-04", "2025-12-05"};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const ui::Bounds name = box("mo-wd-" + std::to_string(i));
    const ui::Bounds day = box(std::string("mcell-") + first_week[i]);
    // Each name must match its day column within half a pixel, in position and in width.
    EXPECT_NEAR(name.x, day.x, 0.5);
    EXPECT_NEAR(name.width, day.width, 0.5);
    // The name's right edge must not pass the grid's right edge.
    EXPECT_LE(name.x + name.width, grid.x + grid.width);
  }
}

// Each calendar is checked in both languages. In Persian the previous-month button shows "→",
// since the page runs right to left.
TEST_F(MonthView, PrevAndNextCrossTheYearEndInBothCalendars) {
  struct Case {
    Locale locale;
    CalendarSystem calendar;
    const char* anchor;
    const char* after_next;
    const char* after_two_prev;
    const char* prev_label;
  };
  const Case cases[] = {
      {Locale::En, CalendarSystem::Gregorian, "2025-12-06", "January 2026", "November 2025", "←"},
      {Locale::Fa, CalendarSystem::Gregorian, "2025-12-06", "ژانویه ۲۰۲۶", "نوامبر ۲۰۲۵", "→"},
      // 10 Esfand 1404: the Jalali year ends with this month.
      {Locale::En, CalendarSystem::Jalali, "2026-03-01", "Farvardin 1405", "Bahman 1404", "←"},
      {Locale::Fa, CalendarSystem::Jalali, "2026-03-01", "فروردین ۱۴۰۵", "بهمن ۱۴۰۴", "→"},
  };
  open(Locale::En, CalendarSystem::Gregorian);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_next);
    change([&](ui::VeltoApp& a, ui::AppContext&) {
      a.prefs.locale = c.locale;
      a.prefs.calendar_system = c.calendar;
      // The anchor picks the month on screen. Selection stays on 2025-12-06 because no cell is
      // pressed. The Jalali anchor, 2026-03-01, falls in Esfand 1404, so next crosses into
      // Farvardin 1405.
      a.month_anchor = c.anchor;
    });
    EXPECT_EQ(text("mo-prev"), c.prev_label);
    // One next and two prevs end one month before the anchor's month, for example December,
    // January, December, November.
    press("mo-next");
    EXPECT_EQ(title(), c.after_next);
    press("mo-prev");
    press("mo-prev");
    EXPECT_EQ(title(), c.after_two_prev);
    EXPECT_EQ(app().month_selected, "2025-12-06");  // moving keeps the selection
  }
}

// The test checks that a cell outside the month changes the selection but not the month shown, and
// that Today resets both.
TEST_F(MonthView, APreviousMonthCellSelectsWithoutMovingAndTodayBringsBoth) {
  open(Locale::En, CalendarSystem::Gregorian);
  // December 2025 starts on a Monday: the Saturday week start leads in with Nov 29 and 30.
  EXPECT_FLOAT_EQ(style("mcell-2025-11-29").opacity, 0.45f);
  EXPECT_FLOAT_EQ(style("mcell-2025-12-01").opacity, 1.0f);
  // The anchor stays on 2025-12-06, so the title still reads December.
  press("mcell-2025-11-29");
  EXPECT_EQ(app().month_selected, "2025-11-29");
  EXPECT_EQ(app().month_anchor, "2025-12-06");
  EXPECT_EQ(title(), "December 2025");
  EXPECT_EQ(text("mo-sel-label"), "Sat, Nov 29, 2025");
  // The selected cell is filled with accent_soft.
  EXPECT_EQ(std::get<Hsla>(*style("mcell-2025-11-29").background), palette().accent_soft);

  // Two nexts move the anchor to February. Today then puts both the anchor and the selection back
  // on today.
  press("mo-next");
  press("mo-next");
  press("mo-today");
  EXPECT_EQ(app().month_anchor, "2025-12-06");
  EXPECT_EQ(app().month_selected, "2025-12-06");
  EXPECT_EQ(title(), "December 2025");

  // Past midnight "Today" is the new day.
  press("mcell-2025-12-20");
  // The clock moves forward 24 hours. Today reads the clock at the press, so it now gives
  // 2025-12-07.
  harness_.clock().set(kMorningMs + 24LL * 3600 * 1000);
  press("mo-today");
  EXPECT_EQ(app().month_selected, "2025-12-07");
  EXPECT_EQ(app().month_anchor, "2025-12-07");
}

// The levels cycle Normal, Reduced, Busy, Off and back to Normal, with each label showing that
// level's hours.
TEST_F(MonthView, CapacityButtonCyclesTheSelectedDayRoundToNormal) {
  open(Locale::En, CalendarSystem::Gregorian);
  const char* labels[] = {"Day Capacity: Normal (4h)", "Day Capacity: Reduced (2h)",
                          "Day Capacity: Busy (1h)", "Day Capacity: Off (0h)", "Day Capacity: Normal (4h)"};
  EXPECT_EQ(text("mo-cycle-busy"), labels[0]);
  // Press i shows labels[i], so the fourth press returns to Normal and the dot goes away.
  for (int i = 1; i < 5; ++i) {
    press("mo-cycle-busy");
    EXPECT_EQ(text("mo-cycle-busy"), labels[i]);
    // A level other than normal puts the dot on the day.
    EXPECT_EQ(shown("mo-dot-2025-12-06"), i != 4) << i;
  }
}

// Three items of 80 minutes make 240 minutes, which meets the capacity exactly.
TEST_F(MonthView, LoadTurnsFromAccentToDangerOneMinutePastTheCapacity) {
  open(Locale::En, CalendarSystem::Gregorian);
  const ui::Palette p = palette();
  // Capacity 240 (the preference); 3 items of 80 minutes fill it exactly.
  plan({item_on("a", "2025-12-10", 80), item_on("b", "2025-12-10", 80), item_on("c", "2025-12-10", 80)});
  // The pill shows the item count and the hours: 240 minutes reads "4h".
  EXPECT_EQ(text("mo-pill-2025-12-10"), "3 · 4h");
  EXPECT_EQ(std::get<Hsla>(*style("mo-pill-2025-12-10").background), p.accent_soft);
  EXPECT_EQ(std::get<Hsla>(*style("mo-fill-2025-12-10").background), p.accent);
  // A load equal to the capacity fills the whole bar.
  EXPECT_NEAR(box("mo-fill-2025-12-10").width, box("mo-bar-2025-12-10").width, 0.01);

  // 80 + 80 + 81 = 241 minutes, one over the capacity.
  plan({item_on("a", "2025-12-10", 80), item_on("b", "2025-12-10", 80), item_on("c", "2025-12-10", 81)});
  EXPECT_EQ(text("mo-pill-2025-12-10"), "3 · 4h");  // the short form: 4.0 hours
  EXPECT_EQ(std::get<Hsla>(*style("mo-pill-2025-12-10").background), p.danger_soft);
  EXPECT_EQ(std::get<Hsla>(*style("mo-fill-2025-12-10").background), p.danger);

  // A half-full day draws half a bar.
  plan({item_on("a", "2025-12-11", 120)});
  // 120 of 240 minutes gives half the bar's width.
  EXPECT_NEAR(box("mo-fill-2025-12-11").width, box("mo-bar-2025-12-11").width / 2, 0.01);
}

// Busy records set the day's capacity, and when two records share a date, the later one in the
// list wins.
TEST_F(MonthView, BusyRecordsGiveTheCapacityAndTheLaterRecordOfADateWins) {
  open(Locale::En, CalendarSystem::Gregorian);
  const ui::Palette p = palette();
  // Unavailable: no minutes, one item overloads the day; without items only the dot.
  plan({item_on("a", "2025-12-12", 30)},
       {busy_on("2025-12-12", BusyLevel::Unavailable, 0), busy_on("2025-12-13", BusyLevel::Unavailable, 0)});
  EXPECT_TRUE(shown("mo-dot-2025-12-12"));
  // 30 minutes against a capacity of 0 is overloaded, yet the fill stops at the bar's width.
  EXPECT_EQ(std::get<Hsla>(*style("mo-fill-2025-12-12").background), p.danger);
  EXPECT_NEAR(box("mo-fill-2025-12-12").width, box("mo-bar-2025-12-12").width, 0.01);
  EXPECT_TRUE(shown("mo-dot-2025-12-13"));
  // The 13th has a record but no items, so it shows the dot and no load row.
  EXPECT_FALSE(shown("mo-load-2025-12-13"));

  // Normal gives no dot but its minutes are the capacity: 30 of 20 is over.
  plan({item_on("a", "2025-12-12", 30)}, {busy_on("2025-12-12", BusyLevel::Normal, 20)});
  EXPECT_FALSE(shown("mo-dot-2025-12-12"));
  // 30 minutes against a capacity of 20 is over, so the pill turns to danger_soft.
  EXPECT_EQ(std::get<Hsla>(*style("mo-pill-2025-12-12").background), p.danger_soft);

  // Two records of one date: the later in the list stands, in the cell and in the panel.
  plan({}, {busy_on("2025-12-06", BusyLevel::Unavailable, 0), busy_on("2025-12-06", BusyLevel::Normal, 240)});
  // The later Normal record hides the earlier Unavailable one, so no dot is drawn.
  EXPECT_FALSE(shown("mo-dot-2025-12-06"));
  EXPECT_EQ(text("mo-cycle-busy"), "Day Capacity: Normal (4h)");
  // With the order reversed, the Busy record of 60 minutes wins: it brings the dot and "(1h)".
  plan({}, {busy_on("2025-12-06", BusyLevel::Normal, 240), busy_on("2025-12-06", BusyLevel::Busy, 60)});
  EXPECT_TRUE(shown("mo-dot-2025-12-06"));
  EXPECT_EQ(text("mo-cycle-busy"), "Day Capacity: Busy (1h)");
}

// Persian texts are shown with Latin digits.
TEST_F(MonthView, CancelledItemsAreLeftOutAndDoneItemsStayStruckThrough) {
  open(Locale::Fa, CalendarSystem::Jalali, 6, NumeralSystem::Latin);
  // item_on takes a string, so the date is cleared afterwards to leave the item with no scheduled
  // day.
  PlannerItem unscheduled = item_on("u", "", 30);
  unscheduled.scheduled_date.reset();
  // A cancelled item adds no load, so the day counts as empty. The unscheduled item belongs to no
  // day.
  plan({item_on("x", "2025-12-06", 60, ItemStatus::Cancelled), unscheduled});
  EXPECT_FALSE(shown("mo-load-2025-12-06"));
  EXPECT_EQ(without_zwnj(text("mo-empty")), "برنامهای برای این روز ثبت نشده است.");
  EXPECT_FALSE(shown("mo-item-u"));

  // The count is 2 and the load is 90 + 30 = 120 minutes, or 2 hours. A done item counts toward
  // the load, and a cancelled one does not.
  plan({item_on("x", "2025-12-06", 60, ItemStatus::Cancelled),
        item_on("d", "2025-12-06", 90, ItemStatus::Done), item_on("t", "2025-12-06", 30)});
  // Latin digits with Persian texts.
  EXPECT_EQ(text("mo-pill-2025-12-06"), "2 · 2 س");
  EXPECT_FALSE(shown("mo-empty"));
  EXPECT_FALSE(shown("mo-item-x"));
  // Only the done item's check shows the mark.
  EXPECT_EQ(text("mo-chk-d"), "✓");
  EXPECT_EQ(text("mo-chk-t"), "");
  // A done item is struck through and drawn in text_muted.
  EXPECT_TRUE(window_->text_style_of("mo-edit-d")->strikethrough);
  EXPECT_FALSE(window_->text_style_of("mo-edit-t")->strikethrough);
  EXPECT_EQ(window_->text_style_of("mo-edit-d")->color, palette().text_muted);
}

TEST_F(MonthView, WeekendsAreTintedByCalendarOnlyWhileHighlighted) {
  struct Case {
    CalendarSystem calendar;
    bool highlight;
    const char* date;
    bool tinted;
  };
  // Gregorian tints Saturday the 13th. Jalali tints Friday the 12th instead. With highlighting
  // off, nothing is tinted.
  const Case cases[] = {
      {CalendarSystem::Gregorian, true, "2025-12-13", true},   // Saturday
      {CalendarSystem::Gregorian, true, "2025-12-12", false},  // Friday
      {CalendarSystem::Jalali, true, "2025-12-12", true},
      {CalendarSystem::Jalali, true, "2025-12-13", false},
      {CalendarSystem::Gregorian, false, "2025-12-13", false},
  };
  open(Locale::En, CalendarSystem::Gregorian);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    prefs([&](AppPreferences& p) {
      p.calendar_system = c.calendar;
      p.highlight_weekends = c.highlight;
    });
    // std::get throws if the background holds anything other than an Hsla.
    const Hsla bg = std::get<Hsla>(*style(std::string("mcell-") + c.date).background);
    // Only equality with warning_soft is checked, so an untinted cell just has to differ from it.
    EXPECT_EQ(bg == palette().warning_soft, c.tinted);
  }
}

// ---- Calendar files ----

class MonthViewFiles : public MonthView {
 protected:
  // Creates a Downloads folder inside the test's temporary directory, so the export has a real
  // folder to offer.
  MonthViewFiles() {
    folders_.downloads_dir = dir_.path() / "Downloads";
    std::filesystem::create_directories(*folders_.downloads_dir);
  }
  // Members are built in declaration order, so scoped_ is built after folders_ and destroyed
  // before it.
  FixedKnownFolders folders_;
  ScopedKnownFolders scoped_{folders_};
};

TEST_F(MonthViewFiles, ImportAndExportRunThroughTheFilePrompts) {
  open(Locale::En, CalendarSystem::Gregorian);
  const auto source = dir_.path() / "two.ics";
  {
    // Binary mode writes the explicit \r\n endings unchanged.
    std::ofstream out(source, std::ios::binary);
    // Two events on 2025-12-09 last 60 and 30 minutes. Together they make the pill "2 · 1.5h".
    out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
           "BEGIN:VEVENT\r\nUID:a@x\r\nSUMMARY:Dentist\r\nDTSTART:20251209T090000\r\nDTEND:"
           "20251209T100000\r\n"
           "END:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:b@x\r\nSUMMARY:Review\r\nDTSTART:20251209T140000\r\nDTEND:20251209T143000\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
  }
  // The next file prompt is scripted to answer with the source path.
  prompts_->script(std::optional<std::filesystem::path>(source));
  press("mo-ics-import");
  // The import asks for exactly one file.
  ASSERT_EQ(prompts_->requests().size(), 1u);
  EXPECT_EQ(prompts_->requests()[0].title, "Choose iCalendar (.ics) file");
  EXPECT_EQ(app().notice, "Imported 2 events from .ics file ✓");
  EXPECT_EQ(text("mo-pill-2025-12-09"), "2 · 1.5h");

  const auto target = dir_.path() / "out.ics";
  // A second answer is scripted for the export's prompt.
  prompts_->script(std::optional<std::filesystem::path>(target));
  press("mo-ics-export");
  ASSERT_EQ(prompts_->requests().size(), 2u);
  // The suggested file name carries the selected date.
  EXPECT_EQ(prompts_->requests()[1].suggested_name, "velto-calendar-2025-12-06.ics");
  EXPECT_EQ(prompts_->requests()[1].folder, *folders_.downloads_dir);
  EXPECT_EQ(app().notice, "Calendar exported (.ics): " + target.string());
  // Reads the whole exported file back to check that both events are in it.
  std::ifstream in(target, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("SUMMARY:Dentist"), std::string::npos);
  EXPECT_NE(written.find("SUMMARY:Review"), std::string::npos);
}

// A selected day of 400 items: the panel builds the rows near what shows, stand-ins keep it about
// as long as all its rows, and scrolling the page brings any row into view without a hole.
TEST_F(MonthView, ACrowdedDayPanelBuildsTheRowsThatShow) {
  open(Locale::En, CalendarSystem::Gregorian);
  std::vector<PlannerItem> items;
  for (int i = 0; i < 400; ++i) {
    PlannerItem it;
    // The ids run m1000 to m1399, so the first row is m1000 and the last is m1399.
    it.id = "m" + std::to_string(1000 + i);
    it.title = "Meeting " + std::to_string(i);
    it.scheduled_date = "2025-12-06";
    it.duration_minutes = 30;
    items.push_back(std::move(it));
  }
  plan(std::move(items));
  // Remounts the view inside a scrolling page. The callback lets the view ask the window, through
  // shown_band, which part of an element is on screen.
  window_->set_root_view(entity_, [](ui::VeltoApp& app, ui::Window& w, ui::AppContext& cx) {
    const ui::Palette palette = ui::build_palette(app.prefs);
    return ui::div().id("root").size_full().font_family("Inter").child(
        ui::div()
            .id("page")
            .size_full()
            .overflow_y_scroll()
            .padding(ui::rem(1))
            .child(ui::render_month_view_shown(app, palette, cx.weak_entity(),
                                               [&w](std::string_view id) { return ui::shown_band(w, id); })));
  });
  window_->draw();
  // Collects the bounds of every mo-item- node in the last layout, which are the rows actually
  // built this frame.
  auto built = [&] {
    std::vector<ui::Bounds> rows;
    for (const auto& n : window_->layout().nodes) {
      if (n.element->element_id().starts_with("mo-item-")) rows.push_back(n.bounds);
    }
    return rows;
  };
  // Fewer than 60 of the 400 rows are built.
  EXPECT_LT(built().size(), 60u);
  EXPECT_TRUE(shown("mo-item-m1000"));
  const ui::Bounds list = box("mo-rows");
  // The list must be taller than 400 rows of 48 pixels, as if every row were there.
  EXPECT_GT(list.height, 400 * 48.0f);

  const std::string page = window_->id_path(*window_->find("page"));
  for (const float at : {0.5f, 1.0f}) {
    SCOPED_TRACE(at);
    // Scrolls so that the point at fraction `at` of the list sits 400 pixels below the top of the
    // 800-pixel window, mid-window. With `at` at 1.0, the list's end is centred.
    window_->set_scroll_offset(page, {0, list.y + at * list.height - 400});
    window_->draw();
    const auto rows = built();
    EXPECT_LT(rows.size(), 60u);
    // Rows follow one another without a hole across the window.
    std::vector<ui::Bounds> in_view;
    for (const auto& r : rows) {
      // Keeps the rows that overlap the window's height of 0 to 800.
      if (r.y + r.height > 0 && r.y < 800) in_view.push_back(r);
    }
    ASSERT_FALSE(in_view.empty());
    // This is the part of the list inside the window.
    const ui::Bounds shown_list = box("mo-rows").intersect({0, 0, 1240, 800});
    // The visible rows must reach within 12 pixels of the visible list's top and bottom.
    EXPECT_LE(in_view.front().y, shown_list.y + 12);
    EXPECT_GE(in_view.back().y + in_view.back().height, shown_list.y + shown_list.height - 12);
    for (size_t i = 1; i < in_view.size(); ++i) {
      // Neighbouring rows may be at most 12.5 pixels apart.
      EXPECT_LE(in_view[i].y - (in_view[i - 1].y + in_view[i - 1].height), 12.5f);
    }
  }
  // After scrolling to the end, the last row has been built.
  EXPECT_TRUE(shown("mo-item-m1399"));
}

}  // namespace
}  // namespace velto::test
