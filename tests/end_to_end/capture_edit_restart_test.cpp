// Quick capture typed with the keyboard, the task editor changing the item's day, time and
// steps, and a restart in the same profile that keeps all of it, in each language.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "calendar/dates.hpp"
#include "calendar/labels.hpp"
#include "end_to_end/support/e2e_program.hpp"
#include "end_to_end/support/e2e_store.hpp"
#include "end_to_end/support/scenario_kit.hpp"

namespace velto::test::e2e {
namespace {

struct CaptureCase {
  const char* name;
  Locale locale;
  const char* tomorrow_word;
  const char* line_rest;  // after the day word: a duration of 90 minutes and the title
  const char* title;
  const char* step;
};

// Test names and logs show the case by its name.
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

// The week grid's day columns drawn now, by date.
std::vector<std::string> shown_days(Program& p) {
  std::vector<std::string> days;
  for (const std::string& id : p.ids_with_prefix("day-")) {
    if (id.size() == 14) days.push_back(id.substr(4));
  }
  return days;
}

// Persian digits for the ASCII ones: typed through the input method like any Persian text.
std::string persian_digits(std::string_view ascii) {
  static const char* const kDigits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  std::string out;
  for (char c : ascii) out += (c >= '0' && c <= '9') ? kDigits[c - '0'] : std::string(1, c);
  return out;
}

class CaptureEditRestart : public ::testing::TestWithParam<CaptureCase> {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "needs an X display with XTEST";
    AppPreferences prefs;
    prefs.locale = GetParam().locale;
    prefs.onboarding_completed = true;
    store_prefs(home_, prefs);
  }

  ProgramHome home_;
};

TEST_P(CaptureEditRestart, CapturedItemEditedInTheEditorAndKeptAcrossARestart) {
  const CaptureCase& c = GetParam();
  const bool english = c.locale == Locale::En;
  // The program runs in this process's time zone, so its today is ours.
  const std::string today = today_ymd(), tomorrow = add_days(today, 1);
  const std::string duration = format_duration_short(90, english, /*latin_digits=*/english);
  const std::string time_label = *format_time_of_day(14 * 60 + 30, true, english, /*latin_digits=*/english);
  std::string item_id, moved_to;
  {
    Program p(home_);
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("quick-capture-field", 60s)) << p.stderr_text();

    // A day word when tomorrow is in the week shown, else the line lands on today.
    const std::vector<std::string> days = shown_days(p);
    ASSERT_FALSE(days.empty());
    const bool tomorrow_shown = std::find(days.begin(), days.end(), tomorrow) != days.end();
    const std::string captured_on = tomorrow_shown ? tomorrow : today;
    const std::string line =
        (tomorrow_shown ? std::string(c.tomorrow_word) + " " : std::string()) + c.line_rest;
    p.click("quick-capture-field");
    p.type(line);
    p.key("Return");
    ASSERT_TRUE(p.wait_text("day-" + captured_on, c.title)) << "the item is not in its day";

    for (const std::string& row : p.ids_with_prefix("row-")) {
      const std::string text = p.text(row).value_or("");
      if (text.contains(c.title)) {
        item_id = row.substr(4);
        EXPECT_TRUE(text.contains(duration)) << text;
        EXPECT_FALSE(text.contains(c.tomorrow_word)) << "the day word stayed in the title: " << text;
      }
    }
    ASSERT_FALSE(item_id.empty());

    // The editor: another day of the week shown, a start time and one step.
    moved_to =
        *std::find_if(days.begin(), days.end(), [&](const std::string& d) { return d != captured_on; });
    p.click("edit-" + item_id);
    ASSERT_TRUE(p.wait_for("task-modal-card"));
    p.click("modal-toggle-date");
    ASSERT_TRUE(p.wait_for("modal-date-field"));
    p.click("modal-date-field");
    p.key("ctrl+a");
    p.type(english ? moved_to : persian_digits(moved_to));
    p.click("modal-toggle-clock");
    ASSERT_TRUE(p.wait_for("modal-time-field"));
    p.click("modal-time-field");
    p.key("ctrl+a");
    p.type("14:30");
    p.click("m-sub-field");
    p.type(c.step);
    p.key("Return");
    ASSERT_TRUE(p.wait_text("modal-checklist", c.step)) << "the step was not added";
    p.click("modal-save-task");
    ASSERT_TRUE(p.wait_gone("task-modal-card")) << p.text("modal-save-message").value_or("");

    ASSERT_TRUE(p.wait_text("day-" + moved_to, c.title)) << "the grid does not show the new day";
    EXPECT_FALSE(p.text("day-" + captured_on).value_or("").contains(c.title));
    const std::string row = p.text("row-" + item_id).value_or("");
    EXPECT_TRUE(row.contains(time_label)) << row;
    EXPECT_TRUE(row.contains(c.step) || row.contains(english ? "0/1" : "۰/۱")) << row;

    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }

  // A second start in the same profile shows the same.
  {
    Program p(home_);
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_text("day-" + moved_to, c.title, 60s)) << p.stderr_text();
    const std::string row = p.text("row-" + item_id).value_or("");
    EXPECT_TRUE(row.contains(time_label)) << row;
    EXPECT_TRUE(row.contains(duration)) << row;
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }

  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  const auto item = std::find_if(kept->items.begin(), kept->items.end(),
                                 [&](const PlannerItem& i) { return i.id == item_id; });
  ASSERT_NE(item, kept->items.end());
  EXPECT_EQ(item->title, c.title);
  EXPECT_EQ(item->scheduled_date, moved_to);
  EXPECT_EQ(item->duration_minutes, 90);
  EXPECT_EQ(item->start_minute, 14 * 60 + 30);
  EXPECT_EQ(std::count_if(kept->subtasks.begin(), kept->subtasks.end(),
                          [&](const ItemSubtask& s) { return s.item_id == item_id && s.title == c.step; }),
            1);
  // A profile that never signed in queues nothing for the service.
  EXPECT_EQ(kept->pending_outbox, 0);
}

// A line captured while another program (a backup or file-sync tool) holds the database, then
// the window's ✕ at once: the program stays until the line is stored, which it is once the file
// is let go 1.5 s later, and the next start shows it.
TEST_P(CaptureEditRestart, ACaptureClosedWhileAnotherProgramHoldsTheFileIsThereAfterARestart) {
  const CaptureCase& c = GetParam();
  const std::string today = "day-" + today_ymd();
  {
    Program p(home_);
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("quick-capture-field", 60s)) << p.stderr_text();
    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    p.click("quick-capture-field");
    p.type(c.title);
    p.key("Return");
    ASSERT_TRUE(p.wait_text(today, c.title)) << "the line does not show in today's column";
    std::thread release([&] {
      std::this_thread::sleep_for(1500ms);
      (void)holder->execute_batch("ROLLBACK");
    });
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
    release.join();
  }
  {
    Program p(home_);
    ASSERT_TRUE(p.running());
    EXPECT_TRUE(p.wait_text(today, c.title, 60s)) << p.stderr_text();
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  EXPECT_EQ(stored_items_titled(home_, c.title), 1);
}

// Two lines captured 1.5 s apart while another program holds the database: the first is
// refused when its own wait ends and its text comes back into the field (a press on Capture
// without typing stores it); the second, still within its own wait when the file is let go, is
// stored.
TEST_P(CaptureEditRestart, TwoCapturesAcrossAHeldFileTheFirstRefusedTheSecondStored) {
  const CaptureCase& c = GetParam();
  const std::string today = "day-" + today_ymd();
  const std::string first = c.title, second = c.step;
  {
    Program p(home_);
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("quick-capture-field", 60s)) << p.stderr_text();
    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    p.click("quick-capture-field");
    p.type(first);
    p.key("Return");
    ASSERT_TRUE(p.wait_text(today, first)) << "the first line does not show in today's column";
    std::this_thread::sleep_for(1500ms);
    p.type(second);
    p.key("Return");
    ASSERT_TRUE(p.wait_text(today, second)) << "the second line does not show in today's column";
    // The first is refused at the end of its own wait: it leaves the column, with a notice.
    ASSERT_TRUE(eventually([&] { return !p.text(today).value_or("").contains(first); }))
        << p.text(today).value_or("");
    EXPECT_FALSE(notice_text(p).empty());
    EXPECT_TRUE(p.text(today).value_or("").contains(second));
    std::this_thread::sleep_for(750ms);
    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    // The first's text is back in the field: Capture alone brings it into the column again.
    p.click("quick-capture-submit");
    EXPECT_TRUE(p.wait_text(today, first)) << "the first line did not come back into the field";
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  EXPECT_EQ(stored_items_titled(home_, first), 1);
  EXPECT_EQ(stored_items_titled(home_, second), 1);
}

// Item A's title edited and saved while another program holds the database, then item B's
// editor opened and cancelled before the store gives up: on the refusal A's editor comes back
// with A's typed title (not B's), and Save, once the file is free, stores it into A; B keeps
// its own.
TEST_P(CaptureEditRestart, ARefusedEditComesBackIntoItsOwnItemsEditor) {
  const CaptureCase& c = GetParam();
  const std::string renamed = c.title;
  std::string a_id, b_id;
  std::optional<PlannerItem> b_before;
  const auto item_of = [](const LocalSnapshot& plan, const std::string& id) -> std::optional<PlannerItem> {
    for (const PlannerItem& i : plan.items) {
      if (i.id == id) return i;
    }
    return std::nullopt;
  };
  {
    Program p(home_);
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("quick-capture-field", 60s)) << p.stderr_text();
    const std::vector<std::string> edits = p.ids_with_prefix("edit-");
    std::vector<std::string> items;
    for (const std::string& row : p.ids_with_prefix("row-")) {
      if (std::find(edits.begin(), edits.end(), "edit-" + row.substr(4)) != edits.end())
        items.push_back(row.substr(4));
    }
    ASSERT_GE(items.size(), 2u) << "the starter plan shows fewer than two items";
    a_id = items[0];
    b_id = items[1];
    const auto started = read_store(home_);
    ASSERT_TRUE(started);
    b_before = item_of(*started, b_id);
    ASSERT_TRUE(b_before);
    ASSERT_NE(b_before->title, renamed);

    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    p.click("edit-" + a_id);
    ASSERT_TRUE(p.wait_for("task-modal-card"));
    p.click("modal-title-field");
    p.key("ctrl+a");
    p.type(renamed);
    p.click("modal-save-task");
    ASSERT_TRUE(p.wait_gone("task-modal-card"));
    ASSERT_TRUE(p.wait_text("row-" + a_id, renamed)) << "the edit does not show at once";

    // Within the store's wait: B's editor opened and cancelled.
    p.click("edit-" + b_id);
    ASSERT_TRUE(p.wait_for("task-modal-card"));
    EXPECT_FALSE(p.exists("modal-save-message"));
    p.click("modal-cancel-task");

    // The refusal takes A's edit back out of the list and opens A's editor with its message.
    ASSERT_TRUE(p.wait_for("modal-save-message")) << "no editor came back with the refusal";
    EXPECT_FALSE(p.text("row-" + a_id).value_or("").contains(renamed));
    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    // Save as it came back: A's typed title goes into A.
    p.click("modal-save-task");
    ASSERT_TRUE(p.wait_gone("task-modal-card")) << p.text("modal-save-message").value_or("");
    ASSERT_TRUE(p.wait_text("row-" + a_id, renamed)) << p.text("row-" + a_id).value_or("");
    EXPECT_FALSE(p.text("row-" + b_id).value_or("").contains(renamed));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  const auto a_after = item_of(*kept, a_id);
  ASSERT_TRUE(a_after);
  EXPECT_EQ(a_after->title, renamed);
  EXPECT_EQ(item_of(*kept, b_id), b_before) << "B was written over";
  EXPECT_EQ(stored_items_titled(home_, renamed), 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, CaptureEditRestart,
                         ::testing::Values(CaptureCase{"English", Locale::En, "tomorrow",
                                                       "90min Write the report", "Write the report",
                                                       "Outline"},
                                           CaptureCase{"Persian", Locale::Fa, "فردا", "۹۰ دقیقه نوشتن گزارش",
                                                       "نوشتن گزارش", "طرح کلی"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velto::test::e2e
