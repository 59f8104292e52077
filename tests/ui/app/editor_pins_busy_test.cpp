// The pin of an item row, the busy-day cycle and saving the task editor.

#include "ui/app/editor_pins_busy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "storage/entity_savers.hpp"
#include "ui/app/editor_save_fixture.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_ops_fixture.hpp"

namespace velto::test {
namespace {

// Each test stores its records first and then builds the window, so they are already in the plan
// when it opens. The pin and cycle helpers call the app's operations inside with_app and pass an
// id or a date, not a row.
class PinsAndBusyDays : public PlanOpsFixture {
 protected:
  // The item is stored at version 4, so PinFlipsOnlyAListedItem can check that toggling the pin
  // leaves the version at 4.
  void store_item(const std::string& id) {
    PlannerItem item;
    item.id = id;
    item.title = id;
    item.scheduled_date = kToday;
    item.version = 4;
    ASSERT_TRUE(save_planner_item(*store_, id, item, 4, false).has_value());
  }
  // The stored available_minutes of 1 does not survive a cycle. In
  // FourStepsComeBackToNormalKeepingIdAndLabel the first step already gives 120.
  void store_busy_day(const std::string& id, const std::string& date, BusyLevel level,
                      std::optional<std::string> label) {
    BusyDay day;
    day.id = id;
    day.date = date;
    day.level = level;
    day.available_minutes = 1;
    day.label = std::move(label);
    ASSERT_TRUE(save_busy_day(*store_, id, day, 1, false).has_value());
  }
  void pin(const std::string& id) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_pinned(a, cx, id); });
  }
  // The cycle takes a date, not a record id. TheLastRecordOfADateIsTheOneThatMoves shows which
  // record it picks when a date has two.
  void cycle(const std::string& date) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::cycle_busy_day(a, cx, date); });
  }
  // These are the two preferences the busy cycle reads. The daily value sets Reduced and Normal,
  // and the busy value sets Busy.
  void set_capacity(int32_t daily, int32_t busy) {
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.prefs.daily_capacity_minutes = daily;
      a.prefs.busy_day_capacity_minutes = busy;
    });
  }
  // Every record of the date is returned, so a test can tell one stored record from two.
  std::vector<BusyDay> days_of(const std::string& date) const {
    std::vector<BusyDay> out;
    for (const BusyDay& d : app().busy_days) {
      if (d.date == date) out.push_back(d);
    }
    return out;
  }
};

// A pin toggle flips is_pinned and stamps updated_at with the fixture's clock (kMorningMs). It
// keeps the stored version. An id that is not listed changes nothing.
TEST_F(PinsAndBusyDays, PinFlipsOnlyAListedItem) {
  store_item("a");
  build_guest();
  pin("a");
  // front() is "a" because it is the only item stored.
  const PlannerItem& item = app().items.front();
  EXPECT_TRUE(item.is_pinned);
  EXPECT_EQ(item.updated_at, kMorningMs);
  EXPECT_EQ(item.version, 4);
  pin("a");
  EXPECT_FALSE(app().items.front().is_pinned);
  // Counting starts here, so only the pin of the missing id is measured, and it must not redraw.
  count_redraws();
  pin("missing");
  EXPECT_EQ(redraws(), 0);
  EXPECT_TRUE(outbox().empty());
}

// The cases fit Reduced = half the daily capacity, raised to 60, then capped at the daily
// capacity. For example, 100 gives 50, which is raised to 60. 90 gives 45, which is raised to 60.
// 50 gives 25, which is raised to 60 and then capped at 50. 0 stays 0.
TEST_F(PinsAndBusyDays, ANewBusyDayIsReducedByTheDailyCapacity) {
  struct Case {
    int32_t daily;
    int32_t reduced;
  };
  // Half the day, at least an hour, never more than a normal day.
  const Case cases[] = {{100, 60}, {240, 120}, {90, 60}, {50, 50}, {0, 0}};
  store_item("a");
  build_guest();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.daily);
    // Each case takes its own day, 2025-01-01 to 2025-01-05, so every cycle creates a fresh
    // record. One digit of n is enough for the five cases.
    const std::string date = "2025-01-0" + std::to_string(++n);
    // The busy capacity of 30 does not affect a first step, which always lands on Reduced.
    set_capacity(c.daily, 30);
    cycle(date);
    const auto days = days_of(date);
    ASSERT_EQ(days.size(), 1u);
    // A day with no record gets a new record whose id is "busy-" followed by the date, and it has
    // no label.
    EXPECT_EQ(days[0].id, "busy-" + date);
    EXPECT_EQ(days[0].level, BusyLevel::Reduced);
    EXPECT_EQ(days[0].available_minutes, c.reduced);
    EXPECT_EQ(days[0].label, std::nullopt);
  }
}

// With a daily capacity of 240 and a busy capacity of 90, the cycle runs Reduced (max(120, 60) =
// 120), then Busy (90), then Unavailable (0), then Normal (the full 240). Each step rewrites the
// same record and keeps its id and label.
TEST_F(PinsAndBusyDays, FourStepsComeBackToNormalKeepingIdAndLabel) {
  store_item("a");
  store_busy_day("trip", "2025-01-05", BusyLevel::Normal, "Trip");
  build_guest();
  set_capacity(240, 90);
  const std::pair<BusyLevel, int32_t> expected[] = {{BusyLevel::Reduced, 120},
                                                    {BusyLevel::Busy, 90},
                                                    {BusyLevel::Unavailable, 0},
                                                    {BusyLevel::Normal, 240}};
  for (const auto& [level, minutes] : expected) {
    cycle("2025-01-05");
    const auto days = days_of("2025-01-05");
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].id, "trip");
    EXPECT_EQ(days[0].label, "Trip");
    EXPECT_EQ(days[0].level, level);
    EXPECT_EQ(days[0].available_minutes, minutes);
  }
  // A guest queues nothing for the service.
  EXPECT_TRUE(outbox().empty());
}

// When two records share a date, only "second", the one stored last, advances from Reduced to Busy
// and keeps its label. No third record is made.
TEST_F(PinsAndBusyDays, TheLastRecordOfADateIsTheOneThatMoves) {
  store_item("a");
  store_busy_day("first", "2025-01-05", BusyLevel::Busy, std::nullopt);
  store_busy_day("second", "2025-01-05", BusyLevel::Reduced, "later");
  build_guest();
  set_capacity(240, 90);
  cycle("2025-01-05");
  const auto days = days_of("2025-01-05");
  ASSERT_EQ(days.size(), 2u);
  const auto second =
      std::find_if(days.begin(), days.end(), [](const BusyDay& d) { return d.id == "second"; });
  ASSERT_NE(second, days.end());
  EXPECT_EQ(second->level, BusyLevel::Busy);
  EXPECT_EQ(second->label, "later");
}

// Signed in, each change queues one UPSERT of its own type, and the two changes lead to two sync
// runs.
TEST_F(PinsAndBusyDays, SignedInChangesQueueOneEachAndSync) {
  store_item("a");
  build_signed_in();
  settle_start();
  pin("a");
  // Parking here lets the pin's sync finish before the busy day is cycled.
  ASSERT_TRUE(harness_.run_until_parked());
  cycle("2025-01-05");
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(pushed(), (std::vector<Op>{{"planner_items", "UPSERT"}, {"busy_days", "UPSERT"}}));
  EXPECT_EQ(sync_runs(), 2u);
}

// A blank title is refused without a message, and the stored title stays "a". After the editor is
// closed, a save with nothing open writes nothing either.
TEST_F(EditorSave, ABlankTitleKeepsTheEditorOpenAndStoresNothing) {
  store_item("a");
  build_guest();
  open("a");
  type_into(app().item_title_input, "   ");
  run(&ui::save_item_editor);
  ASSERT_TRUE(app().item_editor.has_value());
  EXPECT_EQ(app().item_editor->message, std::nullopt);
  EXPECT_EQ(item("a")->title, "a");
  // With no editor open, typing a title and pressing Save must not reach the stored item.
  run(&ui::close_item_editor);
  type_into(app().item_title_input, "no editor");
  run(&ui::save_item_editor);
  EXPECT_EQ(item("a")->title, "a");
}

// A date is accepted after trimming and in Persian or Arabic-Indic digits. An empty date keeps the
// previous one: it gives 2025-01-06 only because the case before it stored that date, so the order
// of cases matters. Slashes, missing padding, 2024-02-30 (even though 2024 is a leap year) and
// year 0999 are refused.
TEST_F(EditorSave, TheTypedDateMustBeARealDay) {
  struct Case {
    const char* typed;
    std::optional<std::string> stored;  // none: refused, the editor stays open
  };
  const Case cases[] = {
      {"2025-01-05", "2025-01-05"}, {"  2025-01-06 ", "2025-01-06"}, {"", "2025-01-06"},
      {"۲۰۲۴-۰۳-۰۱", "2024-03-01"}, {"٢٠٢٤-٠٣-٠٢", "2024-03-02"},    {"2025/01/05", std::nullopt},
      {"2025-1-5", std::nullopt},   {"2024-02-30", std::nullopt},    {"0999-01-01", std::nullopt},
      {"tomorrow", std::nullopt},
  };
  // The locale is set to English so that the refusal message can be compared with the .en text.
  change_prefs([](AppPreferences& p) { p.locale = Locale::En; });
  store_item("a");
  build_guest();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    open("a");
    type_into(app().item_title_input, "renamed");
    type_into(app().item_date_input, c.typed);
    // This snapshot lets a refused save be shown to leave every field of the item as it was.
    const auto before = *item("a");
    run(&ui::save_item_editor);
    if (c.stored) {
      EXPECT_FALSE(app().item_editor.has_value());
      EXPECT_EQ(item("a")->scheduled_date, *c.stored);
      EXPECT_EQ(item("a")->title, "renamed");
    } else {
      ASSERT_TRUE(app().item_editor.has_value());
      EXPECT_EQ(app().item_editor->message, std::string(ui::kEditorDateInvalid.en));
      EXPECT_EQ(*item("a"), before);
      // After a refusal, the date input keeps exactly what was typed.
      EXPECT_EQ(text_of(app().item_date_input), c.typed);
    }
  }
}

// With the clock flag off, no start time is stored, whatever was typed. "09:30" gives 9*60+30 =
// 570, and Persian "09:45" gives 585. "24:00" is accepted as 1440. "soon" is not refused: it is
// stored as 960.
TEST_F(EditorSave, StartTimeFollowsTheClockFlag) {
  struct Case {
    bool has_start_time;
    const char* typed;
    std::optional<int32_t> stored;
  };
  const Case cases[] = {{false, "09:30", std::nullopt},
                        {true, "09:30", 570},
                        {true, "soon", 960},
                        {true, "۰۹:۴۵", 585},
                        {true, "24:00", 1440}};
  store_item("a");
  build_guest();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    open("a");
    // The clock flag is set directly on the open editor, not through a toggle, so each case starts
    // from a known value.
    edit([&](ui::VeltoApp& a, ui::AppContext&) { a.item_editor->has_start_time = c.has_start_time; });
    type_into(app().item_time_input, c.typed);
    run(&ui::save_item_editor);
    EXPECT_EQ(item("a")->start_minute, c.stored);
  }
}

// A new item gets the date, start minute and length it was opened with (2025-12-09, 600, 30),
// unless the chips change them. Text still pending in the step input is saved as a last, trimmed
// step.
TEST_F(EditorSave, ANewItemIsStoredWithItsChipsNotesAndSteps) {
  build_guest();
  with_app(
      [](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_new_item_editor(a, cx, "2025-12-09", 600, 30); });
  const std::string id = app().item_editor->item.id;
  type_into(app().item_title_input, "  Dentist  ");
  type_into(app().item_notes_input, "   ");
  edit([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::set_editor_kind(a, cx, ItemKind::Event);
    ui::set_editor_duration(a, cx, 90);
    ui::toggle_editor_pin(a, cx);
  });
  for (const char* step : {"first", "second"}) {
    type_into(app().subtask_input, step);
    run(&ui::add_editor_subtask);
  }
  type_into(app().subtask_input, "  typed, not added ");
  // The clock moves 5 seconds between opening and saving. created_at keeps the opening time, while
  // updated_at and every step's updated_at take the save time of kMorningMs + 5000.
  harness_.advance_clock(std::chrono::seconds(5));
  run(&ui::save_item_editor);
  EXPECT_FALSE(app().item_editor.has_value());
  const PlannerItem* saved = item(id);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->title, "Dentist");
  EXPECT_EQ(saved->notes, std::nullopt);
  EXPECT_EQ(saved->kind, ItemKind::Event);
  EXPECT_EQ(saved->duration_minutes, 90);
  EXPECT_TRUE(saved->is_pinned);
  EXPECT_EQ(saved->scheduled_date, "2025-12-09");
  EXPECT_EQ(saved->start_minute, 600);
  EXPECT_EQ(saved->created_at, kMorningMs);
  EXPECT_EQ(saved->updated_at, kMorningMs + 5000);
  const auto steps = steps_of(id);
  ASSERT_EQ(steps.size(), 3u);
  const char* titles[] = {"first", "second", "typed, not added"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(steps[i].title, titles[i]);
    EXPECT_EQ(steps[i].sort_order, static_cast<int64_t>(i));
    EXPECT_EQ(steps[i].updated_at, kMorningMs + 5000);
  }
  // The inputs keep their text.
  EXPECT_EQ(text_of(app().subtask_input), "  typed, not added ");
  // As a guest, the save queues nothing.
  EXPECT_TRUE(outbox().empty());
}

// The stored sort orders 5, 8 and 9 become 0 and 1 after s-1 is removed. After removing index 0
// the list has shifted, so toggling index 1 marks s-3, not s-2. The step of item "b" is untouched.
TEST_F(EditorSave, RemovedStepsAreDeletedAndTheRestRenumbered) {
  store_item("a");
  store_item("b");
  store_step("s-1", "a", 5);
  store_step("s-2", "a", 8);
  store_step("s-3", "a", 9);
  store_step("s-b", "b", 0);
  build_signed_in();
  settle_start();
  open("a");
  edit([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::remove_editor_subtask(a, cx, 0);
    ui::toggle_editor_subtask(a, cx, 1);
  });
  // The save's sync waits until the queue has been read: it would empty it.
  run(&ui::save_item_editor);
  store_saves();
  const auto steps = steps_of("a");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].id, "s-2");
  EXPECT_EQ(steps[0].sort_order, 0);
  EXPECT_EQ(steps[1].id, "s-3");
  EXPECT_EQ(steps[1].sort_order, 1);
  EXPECT_TRUE(steps[1].is_done);
  EXPECT_EQ(steps_of("b").size(), 1u);
  const auto ops = outbox();
  // The queue holds four operations: the item UPSERT, s-1's DELETE, and an UPSERT for each
  // remaining step. The DELETE carries only the id and the itemId.
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[1].operation, "DELETE");
  EXPECT_EQ(ops[1].payload.dump(), R"({"id":"s-1","itemId":"a"})");
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(pushed(), (std::vector<Op>{{"planner_items", "UPSERT"},
                                       {"item_subtasks", "DELETE"},
                                       {"item_subtasks", "UPSERT"},
                                       {"item_subtasks", "UPSERT"}}));
  // One save, with its deletes and renumbering, leads to one sync run.
  EXPECT_EQ(sync_runs(), 1u);
}

// The locale is left as built, so the refusal is compared with the .fa text. The editor keeps the
// longer duration, the removed step and both typed inputs, while the stored item and its step are
// unchanged.
TEST_F(EditorSave, AFailedSaveKeepsTheEditorAndItsDraftAndStoresNothing) {
  store_item("a");
  store_step("s-1", "a", 0);
  build_guest();
  open("a");
  type_into(app().item_title_input, "renamed");
  type_into(app().subtask_input, "pending");
  edit([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::remove_editor_subtask(a, cx, 0);
    ui::set_editor_duration(a, cx, 120);
  });
  fail_record_writes();
  run(&ui::save_item_editor);
  settle();
  ASSERT_TRUE(app().item_editor.has_value());
  EXPECT_EQ(app().item_editor->message, std::string(ui::kCouldNotSaveNotice.fa));
  EXPECT_EQ(app().item_editor->item.duration_minutes, 120);
  EXPECT_TRUE(app().item_editor->subtasks.empty());
  EXPECT_EQ(text_of(app().item_title_input), "renamed");
  EXPECT_EQ(text_of(app().subtask_input), "pending");
  EXPECT_EQ(item("a")->title, "a");
  EXPECT_EQ(steps_of("a").size(), 1u);
}

// Enter with no editor open empties the step input and adds nothing. With an editor open, blank
// text stays in the input, and other text becomes a step and clears the input.
TEST_F(EditorSave, EnterInTheStepInputAddsToTheOpenEditorOnly) {
  store_item("a");
  build_guest();
  auto enter = [&](const char* text) {
    type_into(app().subtask_input, text);
    app().subtask_input.update(
        [](ui::TextInput& t, ui::TextInputContext& cx) { ui::on_text_input_submit(t, cx); });
  };
  enter("no editor");
  EXPECT_EQ(text_of(app().subtask_input), "");
  open("a");
  enter("  ");
  EXPECT_EQ(text_of(app().subtask_input), "  ");
  enter("step");
  ASSERT_EQ(app().item_editor->subtasks.size(), 1u);
  EXPECT_EQ(app().item_editor->subtasks[0].title, "step");
  EXPECT_EQ(text_of(app().subtask_input), "");
}

}  // namespace
}  // namespace velto::test
