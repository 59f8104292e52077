// The month view in both calendars, and a calendar that leaves one profile as an .ics file
// through the save prompt and comes back into a fresh profile through the open prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "calendar/dates.hpp"
#include "calendar/labels.hpp"
#include "end_to_end/support/e2e_store.hpp"
#include "end_to_end/support/scenario_kit.hpp"
#include "storage/entity_savers.hpp"
#include "storage/sqlite_store.hpp"
#include "support/temp_dir.hpp"

namespace velto::test::e2e {
namespace {

using namespace std::chrono_literals;

// Texts the month view and its notices show in one language; each field is looked for as a
// substring of what the program shows, so a longer line around it still matches.
struct MonthWords {
  std::string gregorian_subtitle, jalali_subtitle;
  std::string exported_prefix;  // before the path
  std::string imported_three;
};

MonthWords month_words(const Language& lang) {
  if (lang.persian()) {
    return {"تقویم میلادی", "تقویم شمسی (جلالی)",
            "فایل تقویم (.ics) ذخیره شد: ", "۳ رویداد از فایل .ics وارد برنامه شد ✓"};
  }
  return {"Gregorian Calendar", "Solar Hijri (Jalali)",
          "Calendar exported (.ics): ", "Imported 3 events from .ics file ✓"};
}

// Three items of today's month: a timed one with notes, one without a time, one done.
std::vector<PlannerItem> plan_items(const Language& lang, const std::string& today) {
  // Builds one item on today's date; created_at, updated_at and sort_order share the value 1, and
  // the status is left at its default unless changed after.
  auto item = [&](std::string id, std::string title, std::optional<int32_t> start, int32_t minutes) {
    PlannerItem it;
    it.id = std::move(id);
    it.title = std::move(title);
    it.scheduled_date = today;
    it.start_minute = start;
    it.duration_minutes = minutes;
    it.created_at = it.updated_at = it.sort_order = 1;
    return it;
  };
  const bool fa = lang.persian();
  std::vector<PlannerItem> items;
  // 9 * 60 + 30 = 570 minutes from midnight, so this item starts at 09:30 and lasts 45 minutes.
  items.push_back(item("0190a000-0000-7000-8000-000000000001", fa ? "دندان‌پزشکی" : "Dentist",
                       9 * 60 + 30, 45));
  items.back().notes = fa ? "کارت بیمه همراه باشد" : "bring the insurance card";
  // With no start minute this item has no time of day; its 30 minutes are not compared after the
  // round trip, because kept() puts -1 in their place.
  items.push_back(
      item("0190a000-0000-7000-8000-000000000002", fa ? "پرداخت اجاره" : "Pay the rent", std::nullopt, 30));
  items.push_back(item("0190a000-0000-7000-8000-000000000003", fa ? "دویدن صبح" : "Morning run", 7 * 60, 60));
  // A done item also needs a completion time, so status and completed_at are set together.
  items.back().status = ItemStatus::Done;
  items.back().completed_at = 1;
  return items;
}

// Writes the items straight into the profile's database before any program start, so the program
// finds them on its first read.
void store_items(const ProgramHome& home, const std::vector<PlannerItem>& items) {
  auto store = open_store(home.database());
  ASSERT_TRUE(store) << store.error().full_text();
  for (const auto& item : items) ASSERT_TRUE(save_planner_item(*store, item.id, item, 1, false));
}

// What an item must keep through a calendar file. A time-less item comes back as an all-day
// event, so only a timed item keeps its length.
using Kept = std::tuple<std::string, std::optional<std::string>, std::optional<int32_t>, int32_t, ItemStatus,
                        std::optional<std::string>>;
// Keeps only the fields a calendar file carries back. The id and the timestamps are left out, so
// the check holds even if the import gives items new ids. For "Pay the rent", start_minute is
// empty, so the length becomes -1 on both sides whatever duration_minutes holds.
Kept kept(const PlannerItem& item) {
  return {item.title,  item.scheduled_date, item.start_minute, item.start_minute ? item.duration_minutes : -1,
          item.status, item.notes};
}

// Sorted, so the comparison ignores the order in which the store or the import lists the items.
std::vector<Kept> kept_all(const std::vector<PlannerItem>& items) {
  std::vector<Kept> out;
  for (const auto& item : items) out.push_back(kept(item));
  std::sort(out.begin(), out.end());
  return out;
}

// Runs once per language and skips when no X display with XTEST can take the clicks and keys.
class CalendarFiles : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "needs an X display with XTEST";
  }
};

TEST_P(CalendarFiles, MonthViewShowsBothCalendarsAndTheSwitchIsKept) {
  const Language lang = GetParam();
  const MonthWords w = month_words(lang);
  const std::string today = today_text();
  const CivilDate now = parse_ymd_or_today(today);
  ProgramHome home;
  // The profile starts in Gregorian, so the one switch click below must lead to Jalali.
  store_start_preferences(home, lang.locale, CalendarSystem::Gregorian);
  store_items(home, plan_items(lang, today));
  const bool latin = !lang.persian();
  // Month cells are keyed by Gregorian dates, so both months' first and last days are turned into
  // Gregorian text.
  const std::string gregorian_first = format_ymd({now.year, now.month, 1});
  const std::string gregorian_last =
      format_ymd({now.year, now.month, static_cast<uint8_t>(days_in_gregorian_month(now.year, now.month))});
  const JalaliDate j = gregorian_to_jalali(now);
  // Day 1 of today's Jalali month, mapped back to the Gregorian date that names its cell.
  const std::string jalali_first = format_ymd(jalali_to_gregorian(j.year, j.month, 1));
  const std::string jalali_last =
      format_ymd(jalali_to_gregorian(j.year, j.month, days_in_jalali_month(j.year, j.month)));
  {
    Program p(home, main_stage());
    p.click("nav-Month");
    ASSERT_TRUE(p.wait_for("month-view"));
    auto shown = p.text("month-view").value_or("");
    EXPECT_NE(shown.find(w.gregorian_subtitle), std::string::npos) << shown;
    EXPECT_NE(shown.find(format_month_title(today, true, !lang.persian(), latin)), std::string::npos)
        << shown;
    EXPECT_TRUE(p.exists("mcell-" + gregorian_first));
    EXPECT_TRUE(p.exists("mcell-" + gregorian_last));
    // Today's cell counts its three items.
    ASSERT_TRUE(p.wait_for("mo-pill-" + today));
    const auto pill = p.text("mo-pill-" + today).value_or("");
    // rfind with position 0 only matches at the start, so this checks that the pill begins with
    // the count of three items.
    EXPECT_EQ(pill.rfind(lang.persian() ? "۳ · " : "3 · ", 0), 0u) << pill;
    p.screenshot(std::string("month-gregorian-") + lang.name);

    p.click("mo-cal-switch");
    // Waiting for the Jalali subtitle makes sure the view has been redrawn before its cells are
    // checked.
    ASSERT_TRUE(p.wait_text("month-view", w.jalali_subtitle));
    shown = p.text("month-view").value_or("");
    EXPECT_NE(shown.find(w.jalali_subtitle), std::string::npos) << shown;
    EXPECT_NE(shown.find(format_month_title(today, false, !lang.persian(), latin)), std::string::npos)
        << shown;
    EXPECT_TRUE(p.exists("mcell-" + jalali_first));
    EXPECT_TRUE(p.exists("mcell-" + jalali_last));
    // A Jalali month starts some ten days before or ends some ten days after the Gregorian one.
    EXPECT_FALSE(p.exists("mcell-" + gregorian_first) && p.exists("mcell-" + gregorian_last));
    EXPECT_TRUE(p.exists("mo-pill-" + today));

    // The day panel lists the chosen day's items.
    p.click("mcell-" + today);
    for (const auto& item : plan_items(lang, today))
      EXPECT_TRUE(p.wait_for("mo-item-" + item.id)) << item.title;
    p.screenshot(std::string("month-jalali-") + lang.name);
    EXPECT_EQ(p.close_with_button(), 0);
  }
  // Read after the window has closed, so the switch must have been written to the store, not just
  // shown.
  const auto kept = read_store(home);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->prefs.calendar_system, CalendarSystem::Jalali);
  {
    // A second start in the same profile must open the month view in Jalali without any click.
    Program p(home, main_stage());
    p.click("nav-Month");
    ASSERT_TRUE(p.wait_for("month-view"));
    const auto shown = p.text("month-view").value_or("");
    EXPECT_NE(shown.find(w.jalali_subtitle), std::string::npos) << shown;
    EXPECT_EQ(p.close_with_button(), 0);
  }
}

TEST_P(CalendarFiles, ExportedCalendarComesBackIntoAFreshProfile) {
  const Language lang = GetParam();
  const MonthWords w = month_words(lang);
  const std::string today = today_text();
  const auto items = plan_items(lang, today);
  TempDir files("velto-e2e-ics");
  // The space in the file name checks that the chosen path reaches the writer whole.
  const auto file = files.path() / "my plan.ics";

  ProgramHome first;
  store_start_preferences(first, lang.locale);
  store_items(first, items);
  {
    Program p(first, main_stage());
    p.click("nav-Month");
    ASSERT_TRUE(p.wait_for("mo-ics-export"));
    p.answer_next_save(file);
    p.click("mo-ics-export");
    // The notice must carry the exact path that was answered to the save prompt.
    ASSERT_TRUE(wait_notice(p, w.exported_prefix + file.string())) << notice_text(p);
    EXPECT_EQ(p.close_with_button(), 0);
  }
  const std::string calendar = file_bytes(file);
  // rfind at position 0 checks that the file begins with the calendar header and its CRLF line
  // end.
  ASSERT_EQ(calendar.rfind("BEGIN:VCALENDAR\r\n", 0), 0u) << calendar;

  // A fresh profile that has had its welcome content: only the imported items are new.
  ProgramHome second;
  store_start_preferences(second, lang.locale);
  {
    auto store = open_store(second.database());
    ASSERT_TRUE(store);
    // Marking the store as seeded before the first start keeps the welcome content out of the
    // fresh profile.
    ASSERT_TRUE(meta_set(*store, kMetaSeeded, "1"));
  }
  {
    Program p(second, main_stage());
    p.click("nav-Month");
    ASSERT_TRUE(p.wait_for("mo-ics-import"));
    // Before the import today has no items, so no pill may show yet.
    EXPECT_FALSE(p.exists("mo-pill-" + today));
    p.answer_next_open(file);
    p.click("mo-ics-import");
    ASSERT_TRUE(wait_notice(p, w.imported_three)) << notice_text(p);
    ASSERT_TRUE(p.wait_for("mo-pill-" + today));
    p.screenshot(std::string("month-imported-") + lang.name);
    EXPECT_EQ(p.close_with_button(), 0);
  }
  const auto back = read_store(second);
  ASSERT_TRUE(back);
  EXPECT_EQ(kept_all(back->items), kept_all(items));
  EXPECT_EQ(back->pending_outbox, 0);  // a guest's import is not queued
}

// Each test runs once in English and once in Persian, named by language_name.
INSTANTIATE_TEST_SUITE_P(Languages, CalendarFiles, ::testing::Values(kEnglish, kPersian), language_name);

}  // namespace
}  // namespace velto::test::e2e
