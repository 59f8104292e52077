// The pin of an item row, the busy-day cycle, saving the task editor and the weekly wrap-up.

#include "ui/app/editor_pins_busy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <future>
#include <ostream>

#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "support/test_files.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/window_close.hpp"

namespace velto::test {
namespace {

class PinsAndBusyDays : public PlanOpsFixture {
 protected:
  void store_item(const std::string& id) {
    PlannerItem item;
    item.id = id;
    item.title = id;
    item.scheduled_date = kToday;
    item.version = 4;
    ASSERT_TRUE(save_planner_item(*store_, id, item, 4, false).has_value());
  }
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
  void cycle(const std::string& date) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::cycle_busy_day(a, cx, date); });
  }
  void set_capacity(int32_t daily, int32_t busy) {
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.prefs.daily_capacity_minutes = daily;
      a.prefs.busy_day_capacity_minutes = busy;
    });
  }
  std::vector<BusyDay> days_of(const std::string& date) const {
    std::vector<BusyDay> out;
    for (const BusyDay& d : app().busy_days) {
      if (d.date == date) out.push_back(d);
    }
    return out;
  }
};

TEST_F(PinsAndBusyDays, PinFlipsOnlyAListedItem) {
  store_item("a");
  build_guest();
  pin("a");
  const PlannerItem& item = app().items.front();
  EXPECT_TRUE(item.is_pinned);
  EXPECT_EQ(item.updated_at, kMorningMs);
  EXPECT_EQ(item.version, 4);
  pin("a");
  EXPECT_FALSE(app().items.front().is_pinned);
  count_redraws();
  pin("missing");
  EXPECT_EQ(redraws(), 0);
  EXPECT_TRUE(outbox().empty());
}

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
    const std::string date = "2025-01-0" + std::to_string(++n);
    set_capacity(c.daily, 30);
    cycle(date);
    const auto days = days_of(date);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].id, "busy-" + date);
    EXPECT_EQ(days[0].level, BusyLevel::Reduced);
    EXPECT_EQ(days[0].available_minutes, c.reduced);
    EXPECT_EQ(days[0].label, std::nullopt);
  }
}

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
  EXPECT_TRUE(outbox().empty());
}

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

TEST_F(PinsAndBusyDays, SignedInChangesQueueOneEachAndSync) {
  store_item("a");
  build_signed_in();
  settle_start();
  pin("a");
  ASSERT_TRUE(harness_.run_until_parked());
  cycle("2025-01-05");
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(pushed(), (std::vector<Op>{{"planner_items", "UPSERT"}, {"busy_days", "UPSERT"}}));
  EXPECT_EQ(sync_runs(), 2u);
}

class EditorSave : public PlanOpsFixture {
 protected:
  void store_item(const std::string& id, std::optional<std::string> date = kToday) {
    PlannerItem item;
    item.id = id;
    item.title = id;
    item.scheduled_date = std::move(date);
    item.start_minute = 600;
    item.version = 3;
    ASSERT_TRUE(save_planner_item(*store_, id, item, 3, false).has_value());
  }
  void store_step(const std::string& id, const std::string& item_id, int64_t sort_order) {
    ItemSubtask step;
    step.id = id;
    step.item_id = item_id;
    step.title = id;
    step.sort_order = sort_order;
    step.version = 2;
    ASSERT_TRUE(save_item_subtask(*store_, id, step, 2, false).has_value());
  }
  const PlannerItem* item(const std::string& id) const {
    const auto& items = app().items;
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const PlannerItem& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
  }
  std::vector<ItemSubtask> steps_of(const std::string& item_id) const {
    std::vector<ItemSubtask> out;
    for (const ItemSubtask& s : app().subtasks) {
      if (s.item_id == item_id) out.push_back(s);
    }
    std::sort(out.begin(), out.end(),
              [](const ItemSubtask& a, const ItemSubtask& b) { return a.sort_order < b.sort_order; });
    return out;
  }
  void open(const std::string& id) {
    const PlannerItem copy = *item(id);
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_item_editor(a, cx, copy); });
  }
  void edit(std::function<void(ui::VeltoApp&, ui::AppContext&)> f) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f(a, cx); });
  }
};

TEST_F(EditorSave, ABlankTitleKeepsTheEditorOpenAndStoresNothing) {
  store_item("a");
  build_guest();
  open("a");
  type_into(app().item_title_input, "   ");
  run(&ui::save_item_editor);
  ASSERT_TRUE(app().item_editor.has_value());
  EXPECT_EQ(app().item_editor->message, std::nullopt);
  EXPECT_EQ(item("a")->title, "a");
  run(&ui::close_item_editor);
  type_into(app().item_title_input, "no editor");
  run(&ui::save_item_editor);
  EXPECT_EQ(item("a")->title, "a");
}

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
  change_prefs([](AppPreferences& p) { p.locale = Locale::En; });
  store_item("a");
  build_guest();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    open("a");
    type_into(app().item_title_input, "renamed");
    type_into(app().item_date_input, c.typed);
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
      EXPECT_EQ(text_of(app().item_date_input), c.typed);
    }
  }
}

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
    edit([&](ui::VeltoApp& a, ui::AppContext&) { a.item_editor->has_start_time = c.has_start_time; });
    type_into(app().item_time_input, c.typed);
    run(&ui::save_item_editor);
    EXPECT_EQ(item("a")->start_minute, c.stored);
  }
}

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
  EXPECT_TRUE(outbox().empty());
}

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
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[1].operation, "DELETE");
  EXPECT_EQ(ops[1].payload.dump(), R"({"id":"s-1","itemId":"a"})");
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(pushed(), (std::vector<Op>{{"planner_items", "UPSERT"},
                                       {"item_subtasks", "DELETE"},
                                       {"item_subtasks", "UPSERT"},
                                       {"item_subtasks", "UPSERT"}}));
  EXPECT_EQ(sync_runs(), 1u);
}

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

// What an item's editor shows in its five inputs.
struct EditorInputs {
  std::string title, notes, date, time, step;
  bool operator==(const EditorInputs&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const EditorInputs& e) {
    return os << "{" << e.title << " | " << e.notes << " | " << e.date << " | " << e.time << " | " << e.step
              << "}";
  }
};

class RefusedEditorDraft : public EditorSave {
 protected:
  EditorInputs shown_inputs() const {
    return {text_of(app().item_title_input), text_of(app().item_notes_input), text_of(app().item_date_input),
            text_of(app().item_time_input), text_of(app().subtask_input)};
  }
  void type_editor(const EditorInputs& e) {
    type_into(app().item_title_input, e.title);
    type_into(app().item_notes_input, e.notes);
    type_into(app().item_date_input, e.date);
    type_into(app().item_time_input, e.time);
    type_into(app().subtask_input, e.step);
  }
  void language(bool persian) {
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.prefs.locale = persian ? Locale::Fa : Locale::En;
      a.notice.reset();
    });
  }
  std::string open_editor_item() const { return app().item_editor ? app().item_editor->item.id : "none"; }
  // Items A and B stored, then, with the file held, A's editor saved with typed_for_a_.
  void save_a_while_held() {
    store_item("a");
    store_item("b");
    build_guest();
    give_up_quickly();
    hold_store_elsewhere();
    open("a");
    type_editor(typed_for_a_);
    run(&ui::save_item_editor);
  }
  // `task`'s editor saved with `title` while the file is held, and refused: the draft stands back
  // in its editor (the file stays held).
  void refuse_title(const std::string& task, const std::string& title) {
    hold_store_elsewhere();
    open(task);
    type_into(app().item_title_input, title);
    run(&ui::save_item_editor);
    settle();
  }
  // A's save refused after B's editor was opened, so A's draft waits behind it (the file stays
  // held).
  void refuse_a_behind_b() {
    save_a_while_held();
    open("b");
    settle();
  }
  // A's save, then the week's wrap-up saved with its wins "shipped" and `mood`, then B's editor
  // opened, so both drafts wait once refused.
  void refuse_a_draft_and_a_wrapup(int mood) {
    save_a_while_held();
    with_app([mood](ui::VeltoApp& a, ui::AppContext&) {
      a.view = ui::MainView::WrapUp;
      a.wrapup_mood = mood;
    });
    type_into(app().wins_input, "shipped");
    run(&ui::save_weekly_wrapup);
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.view = ui::MainView::Week; });
    open("b");
  }
  PlannerItem stored(const std::string& id) const {
    const auto items = load_planner_items(*store_);
    EXPECT_TRUE(items.has_value());
    for (const auto& i : *items) {
      if (i.id == id) return i;
    }
    return {};
  }
  std::vector<std::string> stored_step_titles(const std::string& item_id) const {
    std::vector<std::string> out;
    const auto steps = load_item_subtasks(*store_);
    EXPECT_TRUE(steps.has_value());
    for (const auto& s : *steps) {
      if (s.item_id == item_id) out.push_back(s.title);
    }
    return out;
  }

  const EditorInputs typed_for_a_ = {"A renamed", "A's notes", "2025-12-09", "11:30", "A's step"};
};

// Item A's save is refused after B's editor was opened and cancelled: A's editor comes back
// with A's typed title, notes, date, time and pending step (not B's), and Save then stores them
// into A; B is untouched.
TEST_F(RefusedEditorDraft, ComesBackToItsOwnItemAfterAnotherEditorWasOpened) {
  for (const bool persian : {false, true}) {
    const std::string a = persian ? "a-fa" : "a-en";
    const std::string b = persian ? "b-fa" : "b-en";
    store_item(a);
    store_item(b, "2025-12-20");
  }
  build_guest();
  give_up_quickly();
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    const std::string a = persian ? "a-fa" : "a-en";
    const std::string b = persian ? "b-fa" : "b-en";
    language(persian);
    hold_store_elsewhere();
    open(a);
    type_editor(typed_for_a_);
    run(&ui::save_item_editor);
    EXPECT_FALSE(app().item_editor.has_value());
    open(b);
    EXPECT_EQ(shown_inputs(), (EditorInputs{b, "", "2025-12-20", "10:00", ""}));
    run(&ui::close_item_editor);
    settle();

    EXPECT_EQ(open_editor_item(), a);
    EXPECT_EQ(app().item_editor->message, std::string(ui::kCouldNotSaveNotice.pick(persian)));
    EXPECT_EQ(shown_inputs(), typed_for_a_);
    EXPECT_EQ(item(a)->title, a);
    release_store();
    run(&ui::save_item_editor);
    settle();
    const PlannerItem stored_a = stored(a);
    EXPECT_EQ(stored_a.title, "A renamed");
    EXPECT_EQ(stored_a.notes, "A's notes");
    EXPECT_EQ(stored_a.scheduled_date, "2025-12-09");
    EXPECT_EQ(stored_a.start_minute, 690);
    EXPECT_EQ(stored_step_titles(a), std::vector<std::string>{"A's step"});
    const PlannerItem stored_b = stored(b);
    EXPECT_EQ(stored_b.title, b);
    EXPECT_EQ(stored_b.notes, std::nullopt);
    EXPECT_EQ(stored_b.scheduled_date, "2025-12-20");
    EXPECT_EQ(stored_b.start_minute, 600);
    EXPECT_TRUE(stored_step_titles(b).empty());
  }
}

// With B's editor still open at A's refusal, B's editor and what is typed in it stay; the notice
// says A's change waits, and A's editor opens with A's draft once B's closes, however it
// closes. A's draft is stored into A only.
TEST_F(RefusedEditorDraft, WaitsWhileAnotherEditorIsOpenAndOpensWhenItCloses) {
  struct Case {
    const char* name;
    bool persian;
    void (*close_b)(ui::VeltoApp&, ui::AppContext&);
    enum { Kept, Saved, Deleted } b_after;
  };
  const Case cases[] = {
      {"cancel", false, ui::close_item_editor, Case::Kept},
      {"save", true, ui::save_item_editor, Case::Saved},
      {"delete", false, ui::delete_item, Case::Deleted},
  };
  for (const Case& c : cases) {
    store_item(std::string("a-") + c.name);
    store_item(std::string("b-") + c.name, "2025-12-20");
  }
  build_guest();
  give_up_quickly();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string a = std::string("a-") + c.name;
    const std::string b = std::string("b-") + c.name;
    language(c.persian);
    hold_store_elsewhere();
    open(a);
    type_editor(typed_for_a_);
    run(&ui::save_item_editor);
    open(b);
    type_into(app().item_title_input, "B typing");
    settle();

    // B's editor is left as the person has it.
    EXPECT_EQ(open_editor_item(), b);
    EXPECT_EQ(app().item_editor->message, std::nullopt);
    EXPECT_EQ(text_of(app().item_title_input), "B typing");
    EXPECT_EQ(app().notice, std::string(ui::kEditorDraftWaitsNotice.pick(c.persian)));
    EXPECT_EQ(item(a)->title, a);
    release_store();

    run(c.close_b);
    EXPECT_EQ(open_editor_item(), a);
    EXPECT_EQ(app().item_editor->message, std::string(ui::kCouldNotSaveNotice.pick(c.persian)));
    EXPECT_NE(app().notice, std::string(ui::kEditorDraftWaitsNotice.pick(c.persian)))
        << "the waiting is over";
    EXPECT_EQ(shown_inputs(), typed_for_a_);
    settle();
    EXPECT_EQ(open_editor_item(), a);
    run(&ui::save_item_editor);
    settle();
    EXPECT_EQ(stored(a).title, "A renamed");
    EXPECT_EQ(stored(a).scheduled_date, "2025-12-09");
    if (c.b_after != Case::Deleted) {
      EXPECT_EQ(stored(b).title, c.b_after == Case::Saved ? "B typing" : b);
      EXPECT_EQ(stored(b).scheduled_date, "2025-12-20");
      EXPECT_EQ(stored(b).notes, std::nullopt);
    } else {
      EXPECT_EQ(item(b), nullptr);
      EXPECT_EQ(stored(b).id, "");
    }
  }
}

// What refused saves left kept (an editor draft behind another open editor, a wrap-up draft of
// a view not shown) is stored by a close as its Save would store it, once; a draft back in its
// editor is stored from what the editor holds; a fresh editor's typing is not a draft.
TEST_F(RefusedEditorDraft, KeptDraftsAreStoredByACloseAsTheirSaveWould) {
  refuse_a_draft_and_a_wrapup(2);
  type_into(app().item_title_input, "B typing");
  settle();
  ASSERT_EQ(open_editor_item(), "b");
  ASSERT_TRUE(app().wrap_ups.empty());
  release_store();

  std::size_t queued = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { queued = ui::close_step(a, cx, false).queued; });
  EXPECT_EQ(queued, 2u);
  settle();
  EXPECT_EQ(stored("a").title, "A renamed");
  EXPECT_EQ(stored("a").start_minute, 690);
  EXPECT_EQ(stored_step_titles("a"), std::vector<std::string>{"A's step"});
  ASSERT_EQ(app().wrap_ups.size(), 1u);
  EXPECT_EQ(app().wrap_ups.front().wins_note, "shipped");
  EXPECT_EQ(app().wrap_ups.front().mood_score, 2);
  // B's editor stays as the person left it, and nothing is kept any more.
  EXPECT_EQ(open_editor_item(), "b");
  EXPECT_EQ(text_of(app().item_title_input), "B typing");
  EXPECT_EQ(stored("b").title, "b");
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { queued = ui::close_step(a, cx, false).queued; });
  EXPECT_EQ(queued, 0u);
  EXPECT_EQ(ui::drafts_kept(app()), 0u);
  run(&ui::close_item_editor);
  EXPECT_FALSE(app().item_editor.has_value());

  // A draft given back into its editor is stored from what the editor holds now.
  hold_store_elsewhere();
  open("a");
  type_into(app().item_title_input, "A again");
  run(&ui::save_item_editor);
  settle();
  ASSERT_EQ(open_editor_item(), "a");
  type_into(app().item_title_input, "A again, edited");
  release_store();
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { queued = ui::close_step(a, cx, false).queued; });
  EXPECT_EQ(queued, 1u);
  settle();
  EXPECT_EQ(stored("a").title, "A again, edited");
}

// A refusal never puts older text back over what the person typed since its Save: the task's
// editor opened again before the refusal (it shows T1) and typed on keeps what it holds, which
// is the draft now, told in the notice; Save stores it, and nothing older comes back. Opened
// again and left as it was, the editor takes the draft back with its own message.
TEST_F(RefusedEditorDraft, ARefusalNeverPutsOlderTextBackOverTheEditorTypedSince) {
  struct Case {
    const char* name;
    bool persian;
    const char* second_title;  // typed in the editor opened again before the refusal
  };
  const Case cases[] = {
      {"typed on en", false, "T2"}, {"typed on fa", true, "T2"}, {"as it was en", false, "T1"}};
  for (const Case& c : cases) store_item(c.name);
  build_guest();
  give_up_quickly();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string a = c.name;
    const bool typed_on = std::string(c.second_title) != "T1";
    language(c.persian);
    hold_store_elsewhere();
    open(a);
    type_into(app().item_title_input, "T1");
    run(&ui::save_item_editor);
    open(a);
    EXPECT_EQ(text_of(app().item_title_input), "T1");
    type_into(app().item_title_input, c.second_title);
    settle();
    ASSERT_EQ(open_editor_item(), a);
    EXPECT_EQ(text_of(app().item_title_input), c.second_title);
    EXPECT_EQ(ui::drafts_kept(app()), 1u);
    const std::string could_not_save(ui::kCouldNotSaveNotice.pick(c.persian));
    if (typed_on) {
      EXPECT_EQ(app().item_editor->message, std::nullopt);
      EXPECT_EQ(app().notice, could_not_save);
    } else {
      EXPECT_EQ(app().item_editor->message, could_not_save);
    }
    release_store();
    run(&ui::save_item_editor);
    settle();
    EXPECT_EQ(stored(a).title, c.second_title);
    EXPECT_EQ(open_editor_item(), "none");
    EXPECT_EQ(ui::drafts_kept(app()), 0u);
  }
}

// A refused draft of a task saved since it was typed (ticked done while the draft waited behind
// another task's editor) comes back with the message that the task was saved since, never as
// a plain refusal; Cancel keeps it aside, and the save stays stored.
TEST_F(RefusedEditorDraft, ADraftOfATaskSavedSinceComesBackSayingSo) {
  refuse_a_behind_b();
  release_store();
  const bool persian = ui::is_persian(app());
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_done(a, cx, "a"); });
  settle();
  ASSERT_EQ(stored("a").status, ItemStatus::Done);
  run(&ui::close_item_editor);
  ASSERT_EQ(open_editor_item(), "a");
  EXPECT_EQ(text_of(app().item_title_input), typed_for_a_.title);
  EXPECT_EQ(app().item_editor->message, std::string(ui::kEditorSavedSinceMessage.pick(persian)));
  run(&ui::close_item_editor);
  settle();
  EXPECT_EQ(stored("a").title, "a");
  EXPECT_EQ(stored("a").status, ItemStatus::Done);
  EXPECT_EQ(ui::drafts_kept(app()), 1u);
}

// A refused draft that came back into its editor is kept when the person closes the editor
// (never dropped without a word, the notice says where it is), and a close of the window
// stores it.
TEST_F(RefusedEditorDraft, ADraftClosedInItsEditorIsKeptAndStoredByTheClose) {
  refuse_a_behind_b();
  release_store();
  // B's editor closed: A's draft opens; closed again by the person, it is kept, and said so.
  run(&ui::close_item_editor);
  ASSERT_EQ(open_editor_item(), "a");
  run(&ui::close_item_editor);
  EXPECT_EQ(open_editor_item(), "none");
  EXPECT_EQ(ui::drafts_kept(app()), 1u);
  EXPECT_EQ(app().notice, std::string(ui::kEditorDraftSetAsideNotice.pick(ui::is_persian(app()))));
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    a.close_window = [&closes] { ++closes; };
    ui::request_close(a, cx);
  });
  settle();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(stored("a").title, "A renamed");
  EXPECT_EQ(stored_step_titles("a"), std::vector<std::string>{"A's step"});
}

// With the file held, a close tries every kept draft again and stays; the notice counts them
// and its "close without them" is what lets the window go without them.
TEST_F(RefusedEditorDraft, ACloseThatCannotStoreTheDraftsOffersToCloseWithoutThem) {
  refuse_a_draft_and_a_wrapup(4);
  settle();
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  for (int attempt = 0; attempt < 2; ++attempt) {
    run(&ui::request_close);
    settle();
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(ui::is_closing(app()));
    EXPECT_EQ(app().notice_kind, ui::NoticeKind::DraftsAtClose);
    EXPECT_EQ(ui::drafts_kept(app()), 2u);
  }
  run(&ui::close_without_drafts);
  settle();
  EXPECT_EQ(closes, 1);
  release_store();
  EXPECT_EQ(stored("a").title, "a");
}

// Closing the window stores the drafts that wait as Save would, then closes once the store
// took them.
TEST_F(RefusedEditorDraft, TheCloseStoresTheDraftsThatWaitThenCloses) {
  refuse_a_draft_and_a_wrapup(4);
  settle();
  ASSERT_EQ(open_editor_item(), "b");
  release_store();

  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    a.close_window = [&closes] { ++closes; };
    ui::request_close(a, cx);
  });
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(ui::is_closing(app()));
  settle();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(stored("a").title, "A renamed");
  EXPECT_EQ(stored("b").title, "b");
  ASSERT_EQ(app().wrap_ups.size(), 1u);
  EXPECT_EQ(app().wrap_ups.front().wins_note, "shipped");
}

// A kept draft whose item was saved since it was typed (A ticked done while A's refused edit
// waits behind B's editor) is not stored over that save by a close: the window stays with a
// notice that counts it, A keeps its save, and closing without it lets it go and closes.
TEST_F(RefusedEditorDraft, ACloseNeverStoresADraftOverASaveMadeSinceItWasTyped) {
  refuse_a_behind_b();
  ASSERT_EQ(ui::drafts_kept(app()), 1u);
  release_store();
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_done(a, cx, "a"); });
  settle();
  ASSERT_EQ(stored("a").status, ItemStatus::Done);

  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    a.close_window = [&closes] { ++closes; };
    ui::request_close(a, cx);
  });
  settle();
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(stored("a").title, "a");
  EXPECT_EQ(stored("a").status, ItemStatus::Done);
  EXPECT_EQ(ui::drafts_kept(app()), 1u);
  EXPECT_EQ(app().notice_kind, ui::NoticeKind::DraftsAtClose);
  EXPECT_EQ(app().notice, ui::fill_text(ui::kDraftsSavedSinceAtCloseNotice.pick(1, ui::is_persian(app())),
                                        ui::is_persian(app()) ? "۱" : "1"));

  run(&ui::close_without_drafts);
  settle();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(stored("a").title, "a");
  EXPECT_EQ(stored("a").status, ItemStatus::Done);
}

// A draft typed in a plan that a sign-in has since replaced is never written into the new plan
// by a close, nor shown there: closing the open editor brings none of it back.
TEST_F(RefusedEditorDraft, DraftsOfAReplacedPlanAreNotSubmitted) {
  refuse_a_draft_and_a_wrapup(4);
  settle();
  release_store();
  // What a sign-in that replaces the plan counts.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { ++a.plan; });

  std::size_t queued = 1;
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { queued = ui::close_step(a, cx, false).queued; });
  EXPECT_EQ(queued, 0u);
  settle();
  EXPECT_EQ(stored("a").title, "a");
  EXPECT_TRUE(app().wrap_ups.empty());
  run(&ui::close_item_editor);
  EXPECT_EQ(open_editor_item(), "none");
  open("a");
  EXPECT_EQ(text_of(app().item_title_input), "a");
}

// Two refused saves of one task, the second typed over the first while it waited: neither is
// judged against the other (the store never held either), and a close stores them in the order
// typed, the later last.
TEST_F(RefusedEditorDraft, TwoRefusedSavesOfATaskLeaveTheLaterOneStoredByTheClose) {
  for (const char* task : {"en", "fa"}) store_item(task);
  build_guest();
  give_up_quickly();
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  for (const bool persian : {false, true}) {
    const std::string task = persian ? "fa" : "en";
    SCOPED_TRACE(task);
    language(persian);
    hold_store_elsewhere();
    open(task);
    type_into(app().item_title_input, "T1");
    run(&ui::save_item_editor);
    open(task);
    ASSERT_EQ(text_of(app().item_title_input), "T1");
    type_into(app().item_title_input, "T2");
    run(&ui::save_item_editor);
    settle();
    release_store();
    EXPECT_EQ(ui::drafts_kept(app()), 2u);
    ASSERT_EQ(open_editor_item(), task);
    EXPECT_EQ(app().item_editor->message, std::string(ui::kCouldNotSaveNotice.pick(persian)));

    const int before = closes;
    run(&ui::request_close);
    settle();
    EXPECT_EQ(closes, before + 1);
    EXPECT_EQ(stored(task).title, "T2");
    EXPECT_EQ(ui::drafts_kept(app()), 0u);
  }
}

// A draft its editor's Save would refuse (the title emptied, a day that does not exist) is
// never stored by a close: the window stays and the notice says what to mend and in which task
// (one the person put away waits there, its editor saying what to mend once opened). "Close
// without them" lets it go, with nothing written.
TEST_F(RefusedEditorDraft, ACloseNeverStoresWhatItsSaveWouldRefuse) {
  struct Case {
    const char* task;
    ui::Entity<ui::TextInput> ui::VeltoApp::*field;  // typed into after the refusal
    const char* typed;
    const ui::TextPair& why;
    bool put_away;
  };
  const Case cases[] = {
      {"title emptied", &ui::VeltoApp::item_title_input, "  ", ui::kDraftNeedsTitle, false},
      {"no such day", &ui::VeltoApp::item_date_input, "2025-13-45", ui::kEditorDateInvalid, false},
      {"emptied, put away", &ui::VeltoApp::item_title_input, "", ui::kDraftNeedsTitle, true},
  };
  for (const Case& c : cases) store_item(c.task);
  build_guest();
  give_up_quickly();
  language(false);
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    refuse_title(c.task, "Renamed");
    release_store();
    ASSERT_EQ(open_editor_item(), c.task);
    type_into(app().*c.field, c.typed);
    if (c.put_away) run(&ui::close_item_editor);

    run(&ui::request_close);
    settle();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(app().notice_kind, ui::NoticeKind::DraftsAtClose);
    const std::string what =
        std::string(c.why.en) + " " +
        ui::fill_text(ui::kDraftOfTaskNotice.en, std::string("\u201C") + c.task + "\u201D");
    EXPECT_EQ(app().notice, ui::fill_text(ui::fill_text(ui::kDraftsToMendAtCloseNotice.one.en, "1"), what));
    if (c.put_away) {
      EXPECT_EQ(open_editor_item(), "none");
      open(c.task);
      EXPECT_EQ(app().item_editor->message, std::string(c.why.en));
      EXPECT_EQ(app().notice_kind, ui::NoticeKind::DraftsAtClose);
    }
    ASSERT_EQ(open_editor_item(), c.task);
    EXPECT_EQ(stored(c.task).title, c.task);
    EXPECT_EQ(stored(c.task).scheduled_date, kToday);

    run(&ui::close_without_drafts);
    settle();
    EXPECT_EQ(closes, 1);
    closes = 0;
    EXPECT_EQ(stored(c.task).title, c.task);
    EXPECT_EQ(ui::drafts_kept(app()), 0u);
  }
}

// A refused save is told whatever else the notice holds: refused while a task's draft is set
// aside, the wrap-up's save is reported beside it.
TEST_F(RefusedEditorDraft, ARefusedSaveIsToldBesideADraftSetAside) {
  store_item("a");
  build_guest();
  give_up_quickly();
  const bool persian = ui::is_persian(app());
  refuse_title("a", "A renamed");
  run(&ui::close_item_editor);
  ASSERT_EQ(app().notice, std::string(ui::kEditorDraftSetAsideNotice.pick(persian)));

  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.view = ui::MainView::WrapUp;
    ui::load_wrapup_draft(a, cx);
  });
  type_into(app().wins_input, "shipped");
  run(&ui::save_weekly_wrapup);
  settle();
  ASSERT_TRUE(app().notice.has_value());
  EXPECT_NE(app().notice->find(ui::kCouldNotSaveNotice.pick(persian)), std::string::npos) << *app().notice;
  EXPECT_NE(app().notice->find(ui::kEditorDraftSetAsideNotice.pick(persian)), std::string::npos);
}

// Deleting a task from the editor that shows its refused draft keeps the draft until the store
// took the deletion: refused, the task's editor still opens on it; stored, it is quoted.
TEST_F(RefusedEditorDraft, ARefusedDeleteKeepsTheTasksDraft) {
  store_item("a");
  build_guest();
  give_up_quickly();
  const bool persian = ui::is_persian(app());
  refuse_title("a", "Kept");
  ASSERT_EQ(open_editor_item(), "a");
  run(&ui::delete_item);
  settle();
  EXPECT_NE(item("a"), nullptr);
  EXPECT_EQ(ui::drafts_kept(app()), 1u);
  open("a");
  EXPECT_EQ(text_of(app().item_title_input), "Kept");

  release_store();
  run(&ui::delete_item);
  settle();
  EXPECT_EQ(stored("a").id, "");
  EXPECT_EQ(ui::drafts_kept(app()), 0u);
  const std::string quoted =
      std::string(ui::kQuoteOpen.pick(persian)) + "Kept" + std::string(ui::kQuoteClose.pick(persian));
  EXPECT_EQ(app().notice, ui::fill_text(ui::kLinesRecordGoneNotice.pick(persian), quoted));
}

// A task's refused edit is set aside and the task deleted; the window is closed before the
// deletion is answered, so the close waits for it. Once the task is gone the close stays for
// the draft: the person's shows its quote and the window stays; a signal's writes it into the
// drafts file. The typed text is never dropped unseen.
TEST_F(RefusedEditorDraft, ADraftWhoseTaskGoesWhileACloseWaitsIsKeptByTheClose) {
  for (const char* task : {"person", "signal"}) store_item(task);
  build_guest();
  give_up_quickly();
  const bool persian = ui::is_persian(app());
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  for (const bool by_signal : {false, true}) {
    const std::string task = by_signal ? "signal" : "person";
    SCOPED_TRACE(task);
    const std::string typed = "Kept for " + task;
    refuse_title(task, typed);
    release_store();
    std::promise<void> lane = hold_lane();
    run(&ui::delete_item);
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      by_signal ? ui::request_close_by_signal(a, cx) : ui::request_close(a, cx);
    });
    ASSERT_TRUE(ui::is_closing(app()));
    lane.set_value();
    settle();
    EXPECT_EQ(stored(task).id, "");
    if (!by_signal) {
      EXPECT_EQ(closes, 0);
      EXPECT_FALSE(ui::is_closing(app()));
      const std::string quoted =
          std::string(ui::kQuoteOpen.pick(persian)) + typed + std::string(ui::kQuoteClose.pick(persian));
      EXPECT_EQ(app().notice, ui::fill_text(ui::kLinesRecordGoneNotice.pick(persian), quoted));
      continue;
    }
    EXPECT_EQ(closes, 1);
    std::string written;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir())) {
      if (entry.path().filename().string().starts_with("velto-unsaved-drafts-"))
        written += read_file(entry.path());
    }
    EXPECT_NE(written.find(typed), std::string::npos) << written;
  }
}

// At a close, a later draft of a task is typed over the close's store of the earlier one: where
// the store takes the earlier and refuses the later, the later is an ordinary refusal (this
// close's own store is no save since), and the next close stores it.
TEST_F(RefusedEditorDraft, TheLaterDraftOfATaskIsTypedOverTheClosesStoreOfTheEarlier) {
  store_item("a");
  build_guest();
  give_up_quickly();
  const bool persian = ui::is_persian(app());
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  hold_store_elsewhere();
  open("a");
  type_into(app().item_title_input, "First typed");
  run(&ui::save_item_editor);
  open("a");
  type_into(app().item_title_input, "Second typed");
  run(&ui::save_item_editor);
  settle();
  release_store();
  ASSERT_EQ(ui::drafts_kept(app()), 2u);
  // The store refuses the later title only.
  ASSERT_TRUE(
      store_
          ->with_connection([](sqlite::Database& db) -> Status {
            return db.execute_batch(
                "CREATE TEMP TRIGGER refuse_second BEFORE INSERT ON entities "
                "WHEN NEW.payload_json LIKE '%Second typed%' BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
          })
          .has_value());

  run(&ui::request_close);
  settle();
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(stored("a").title, "First typed");
  EXPECT_EQ(ui::drafts_kept(app()), 1u);
  EXPECT_EQ(app().notice, ui::fill_text(ui::kDraftsKeptAtCloseNotice.pick(1, persian), persian ? "۱" : "1"));

  ASSERT_TRUE(store_
                  ->with_connection([](sqlite::Database& db) -> Status {
                    return db.execute_batch("DROP TRIGGER refuse_second;");
                  })
                  .has_value());
  run(&ui::request_close);
  settle();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(stored("a").title, "Second typed");
}

class WrapUpSave : public PlanOpsFixture {
 protected:
  void store_item(const std::string& id, ItemStatus status, std::optional<std::string> date,
                  int32_t minutes) {
    PlannerItem item;
    item.id = id;
    item.title = id;
    item.status = status;
    item.scheduled_date = std::move(date);
    item.duration_minutes = minutes;
    ASSERT_TRUE(save_planner_item(*store_, id, item, 1, false).has_value());
  }
  const WrapUp* review() const { return app().wrap_ups.empty() ? nullptr : &app().wrap_ups.front(); }
  // The wrap-up view showing `week`, in the language.
  void show_week(bool persian, const std::string& week) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.prefs.locale = persian ? Locale::Fa : Locale::En;
      a.view = ui::MainView::WrapUp;
      a.wrapup_anchor = week;
      ui::load_wrapup_draft(a, cx);
    });
  }
  // Lets the held file go and closes the window (counted in `closes`, which must go up by one);
  // gives the review of `week` as the close left it in the store.
  std::optional<WrapUp> released_and_closed(int& closes, const std::string& week) {
    release_store();
    const int before = closes;
    run(&ui::request_close);
    settle();
    EXPECT_EQ(closes, before + 1);
    return stored_review(week);
  }
  // The review of `week` as the store holds it.
  std::optional<WrapUp> stored_review(const std::string& week) const {
    const auto reviews = load_wrap_ups(*store_);
    EXPECT_TRUE(reviews.has_value());
    for (const WrapUp& w : reviews ? *reviews : std::vector<WrapUp>{}) {
      if (w.period_start_date == week) return w;
    }
    return std::nullopt;
  }
};

TEST_F(WrapUpSave, CountsTheWeeksItemsAndStoresTheNotes) {
  // The Persian week of 2025-12-06 runs from Saturday 2025-12-06 to Friday 2025-12-12.
  store_item("first-day", ItemStatus::Todo, "2025-12-06", 30);
  store_item("last-day-done", ItemStatus::Done, "2025-12-12", 45);
  store_item("in-progress", ItemStatus::InProgress, "2025-12-08", 20);
  store_item("cancelled", ItemStatus::Cancelled, "2025-12-08", 500);
  store_item("undated", ItemStatus::Done, std::nullopt, 500);
  store_item("next-week", ItemStatus::Done, "2025-12-13", 500);
  store_item("week-before", ItemStatus::Done, "2025-12-05", 500);
  build_guest();
  ASSERT_EQ(ui::wrapup_week_range(app()), (std::pair<std::string, std::string>{"2025-12-06", "2025-12-12"}));
  type_into(app().wins_input, "  shipped  ");
  type_into(app().blockers_input, "   ");
  type_into(app().next_focus_input, "rest");
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 2; });
  run(&ui::save_weekly_wrapup);
  settle();
  ASSERT_NE(review(), nullptr);
  const WrapUp& w = *review();
  EXPECT_EQ(w.id, "wrapup-week-2025-12-06");
  EXPECT_EQ(w.period_start_date, "2025-12-06");
  EXPECT_EQ(w.period_end_date, "2025-12-12");
  EXPECT_EQ(w.planned_minutes, 95);
  EXPECT_EQ(w.completed_minutes, 45);
  EXPECT_EQ(w.tasks_total, 3);
  EXPECT_EQ(w.tasks_done, 1);
  EXPECT_EQ(w.wins_note, "shipped");
  EXPECT_EQ(w.blockers_note, std::nullopt);
  EXPECT_EQ(w.next_focus_note, "rest");
  EXPECT_EQ(w.mood_score, 2);
  EXPECT_EQ(w.reviewed_at, kMorningMs);
  // The Persian notice carries its zero-width non-joiner.
  EXPECT_EQ(app().notice, "جمع\u200cبندی هفته ذخیره شد ✓");
  EXPECT_EQ(text_of(app().wins_input), "  shipped  ");

  // Saved again: the same week's review is replaced.
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    a.wrapup_mood = 5;
    a.prefs.locale = Locale::En;
  });
  run(&ui::save_weekly_wrapup);
  settle();
  ASSERT_EQ(app().wrap_ups.size(), 1u);
  EXPECT_EQ(review()->mood_score, 5);
  EXPECT_EQ(app().notice, "Weekly wrap-up saved ✓");
  EXPECT_TRUE(outbox().empty());
}

TEST_F(WrapUpSave, MinuteSumsClampInsteadOfWrapping) {
  store_item("long-1", ItemStatus::Done, "2025-12-07", INT32_MAX);
  store_item("long-2", ItemStatus::Done, "2025-12-08", INT32_MAX);
  build_guest();
  run(&ui::save_weekly_wrapup);
  settle();
  ASSERT_NE(review(), nullptr);
  EXPECT_EQ(review()->planned_minutes, INT32_MAX);
  EXPECT_EQ(review()->completed_minutes, INT32_MAX);
}

TEST_F(WrapUpSave, AFailedSaveSaysSo) {
  build_guest();
  fail_record_writes();
  run(&ui::save_weekly_wrapup);
  settle();
  EXPECT_EQ(review(), nullptr);
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.fa));
}

// A refused wrap-up keeps its notes and mood with its week, whether or not the view shows
// at the refusal: back on that week's wrap-up the form holds them (not the emptied form of a
// week without a review), another week's form does not, and Save stores them.
TEST_F(WrapUpSave, RefusedNotesComeBackToTheirWeek) {
  struct Case {
    const char* name;
    std::function<void(ui::VeltoApp&, ui::AppContext&)> before_refusal;
    std::function<void(ui::VeltoApp&, ui::AppContext&)> after_refusal;
  };
  const auto show_wrapup = [](ui::VeltoApp& a, ui::AppContext& cx) {
    a.view = ui::MainView::WrapUp;
    ui::load_wrapup_draft(a, cx);
  };
  const auto leave = [](ui::VeltoApp& a, ui::AppContext&) { a.view = ui::MainView::Week; };
  const auto week = [](const char* anchor) {
    return [anchor](ui::VeltoApp& a, ui::AppContext& cx) {
      a.wrapup_anchor = anchor;
      ui::load_wrapup_draft(a, cx);
    };
  };
  const Case cases[] = {
      {"left before, back after", leave, show_wrapup},
      {"left and back before",
       [&](ui::VeltoApp& a, ui::AppContext& cx) {
         leave(a, cx);
         show_wrapup(a, cx);
       },
       [](ui::VeltoApp&, ui::AppContext&) {}},
      {"next week before, back after", week("2025-12-13"), week("2025-12-06")},
  };
  build_guest();
  give_up_quickly();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_app(show_wrapup);
    type_into(app().wins_input, "shipped");
    type_into(app().blockers_input, "meetings");
    type_into(app().next_focus_input, "rest");
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 2; });
    hold_store_elsewhere();
    run(&ui::save_weekly_wrapup);
    with_app(c.before_refusal);
    settle();
    EXPECT_EQ(review(), nullptr);
    EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.fa));
    release_store();
    if (std::string(c.name).starts_with("next week")) {
      // The other week's form is not filled with this week's notes.
      EXPECT_EQ(text_of(app().wins_input), "");
      EXPECT_EQ(app().wrapup_mood, 4);
    }
    with_app(c.after_refusal);
    EXPECT_EQ(text_of(app().wins_input), "shipped");
    EXPECT_EQ(text_of(app().blockers_input), "meetings");
    EXPECT_EQ(text_of(app().next_focus_input), "rest");
    EXPECT_EQ(app().wrapup_mood, 2);
    // Shown once, it is the form's: leaving and coming back shows what the form holds.
    with_app(leave);
    with_app(show_wrapup);
    EXPECT_EQ(text_of(app().wins_input), "shipped");
    run(&ui::save_weekly_wrapup);
    settle();
    ASSERT_NE(review(), nullptr);
    EXPECT_EQ(review()->wins_note, "shipped");
    EXPECT_EQ(review()->blockers_note, "meetings");
    EXPECT_EQ(review()->mood_score, 2);
    // The next case starts from a week without a review.
    ASSERT_TRUE(delete_entity(*store_, entity_type::kWrapUps, review()->id, deletion_marker(review()->id),
                              false, std::nullopt)
                    .has_value());
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
    settle();
    ASSERT_EQ(review(), nullptr);
  }
}

// A refused wrap-up of a week whose wrap-up was saved since (another device's, pulled while the
// draft waited) comes back into its week's form with the notice that Save would replace the
// saved one; one that says what was saved is dropped, and the form shows the saved wrap-up.
TEST_F(WrapUpSave, ADraftOfAWeekSavedSinceSaysSoOrIsDropped) {
  struct Case {
    const char* name;
    const char* saved_wins;  // what the week's wrap-up saved meanwhile holds
  };
  // "The same" first, over a week without a review: later the week's review already says "mine",
  // and a save of it again would change only its bookkeeping, which is no save since.
  const Case cases[] = {{"the same", "mine"}, {"different", "theirs"}};
  const auto week = [](const char* anchor) {
    return [anchor](ui::VeltoApp& a, ui::AppContext& cx) {
      a.view = ui::MainView::WrapUp;
      a.wrapup_anchor = anchor;
      ui::load_wrapup_draft(a, cx);
    };
  };
  build_guest();
  give_up_quickly();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_app(week("2025-12-06"));
    type_into(app().wins_input, "mine");
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 2; });
    hold_store_elsewhere();
    run(&ui::save_weekly_wrapup);
    with_app(week("2025-12-13"));
    settle();
    release_store();
    ASSERT_EQ(ui::drafts_kept(app()), 1u);

    WrapUp saved;
    saved.id = weekly_wrap_up_id("2025-12-06");
    saved.period_start_date = "2025-12-06";
    saved.period_end_date = "2025-12-12";
    saved.wins_note = c.saved_wins;
    saved.mood_score = 2;
    ASSERT_TRUE(save_wrap_up(*store_, saved.id, saved, 1, false).has_value());
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
    settle();

    with_app(week("2025-12-06"));
    if (std::string(c.saved_wins) == "mine") {
      EXPECT_EQ(ui::drafts_kept(app()), 0u);
      EXPECT_EQ(text_of(app().wins_input), "mine");
      EXPECT_NE(app().notice, std::string(ui::kWrapUpSavedSinceNotice.fa));
      continue;
    }
    EXPECT_EQ(text_of(app().wins_input), "mine");
    EXPECT_EQ(app().notice, std::string(ui::kWrapUpSavedSinceNotice.fa));
    run(&ui::save_weekly_wrapup);
    settle();
    ASSERT_NE(review(), nullptr);
    EXPECT_EQ(review()->wins_note, "mine");
    EXPECT_EQ(ui::drafts_kept(app()), 0u);
    EXPECT_NE(app().notice, std::string(ui::kWrapUpSavedSinceNotice.fa));
  }
}

// Saved twice while the file is held, a week's wrap-up is never said to be saved since (the
// store took neither save): the second refusal is an ordinary one, and a close stores the notes.
TEST_F(WrapUpSave, SavedTwiceUnderOneHoldItIsNeverSaidToBeSavedSince) {
  build_guest();
  give_up_quickly();
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    const std::string week = persian ? "2025-12-13" : "2025-12-06";
    show_week(persian, week);
    type_into(app().wins_input, "Shipped");
    hold_store_elsewhere();
    run(&ui::save_weekly_wrapup);
    settle();
    run(&ui::save_weekly_wrapup);
    settle();
    ASSERT_TRUE(app().notice.has_value());
    EXPECT_EQ(app().notice->find(ui::kWrapUpSavedSinceNotice.pick(persian)), std::string::npos)
        << *app().notice;
    EXPECT_NE(app().notice->find(ui::kCouldNotSaveNotice.pick(persian)), std::string::npos) << *app().notice;
    EXPECT_EQ(text_of(app().wins_input), "Shipped");
    EXPECT_EQ(ui::drafts_kept(app()), 1u);

    const auto saved = released_and_closed(closes, week);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->wins_note, "Shipped");
  }
}

// The wrap-up's Save leaves the notes in the form, where the person goes on typing while the
// store waits: the refusal never puts the saved notes back over that. The form keeps the newer
// text and mood, the notice says the save was refused, and a close stores what the form shows.
TEST_F(WrapUpSave, ARefusalNeverPutsTheSavedNotesBackOverTypingSince) {
  build_guest();
  give_up_quickly();
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  const std::string typed_on = "shipped the release and wrote the notes";
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    const std::string week = persian ? "2025-12-13" : "2025-12-06";
    show_week(persian, week);
    type_into(app().wins_input, "shipped");
    hold_store_elsewhere();
    run(&ui::save_weekly_wrapup);
    type_into(app().wins_input, typed_on);
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 5; });
    settle();
    EXPECT_EQ(text_of(app().wins_input), typed_on);
    EXPECT_EQ(app().wrapup_mood, 5);
    EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(persian)));
    EXPECT_EQ(ui::drafts_kept(app()), 1u);

    const auto saved = released_and_closed(closes, week);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->wins_note, typed_on);
    EXPECT_EQ(saved->mood_score, 5);
  }
}

TEST_F(WrapUpSave, ASignedInSaveQueuesItAndSyncsOnce) {
  build_signed_in();
  settle_start();
  run(&ui::save_weekly_wrapup);
  settle();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(pushed(), (std::vector<Op>{{"wrap_ups", "UPSERT"}}));
  EXPECT_EQ(sync_runs(), 1u);
}

}  // namespace
}  // namespace velto::test
