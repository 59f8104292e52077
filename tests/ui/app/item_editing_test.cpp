// Item rows and the task editor: opening the editor, its working-copy changes, done marks,
// the celebration and deleting an item with its steps.

#include "ui/app/item_editing.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "storage/entity_savers.hpp"
#include "ui/app/plan_ops_fixture.hpp"

namespace velto::test {
namespace {

// 2025-12-06 is today by the fixture's clock.
class ItemEditing : public PlanOpsFixture {
 protected:
  // Version 2 is set on the item and also passed to the saver; the done-toggle test checks it
  // stays 2.
  void store_item(const std::string& id, ItemStatus status, std::optional<std::string> date,
                  std::optional<std::string> notes = std::nullopt) {
    PlannerItem item;
    item.id = id;
    item.title = "Title " + id;
    item.status = status;
    item.scheduled_date = std::move(date);
    item.notes = std::move(notes);
    item.version = 2;
    ASSERT_TRUE(save_planner_item(*store_, id, item, 2, false).has_value());
  }
  // Each step gets the sort_order it is given, which lets tests store steps out of order.
  void store_step(const std::string& id, const std::string& item_id, int64_t sort_order) {
    ItemSubtask step;
    step.id = id;
    step.item_id = item_id;
    step.title = "Step " + id;
    step.sort_order = sort_order;
    ASSERT_TRUE(save_item_subtask(*store_, id, step, 1, false).has_value());
  }
  // Returns nullptr when the id is absent, which the delete tests use to check that an item is
  // gone.
  const PlannerItem* item(const std::string& id) const {
    const auto& items = app().items;
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const PlannerItem& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
  }
  void open(const std::string& id) {
    // Takes a value copy of the stored item before the editor opens, and dereferences without a
    // null check, so the id must exist.
    const PlannerItem copy = *item(id);
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_item_editor(a, cx, copy); });
  }
  // Always opens a new item for kToday; start and duration are passed through unchanged.
  void open_new(std::optional<int32_t> start, std::optional<int32_t> duration = std::nullopt) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      ui::open_new_item_editor(a, cx, kToday, start, duration);
    });
  }
  void toggle_done(const std::string& id) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_done(a, cx, id); });
  }
  void add_step(const std::string& text) {
    type_into(app().subtask_input, text);
    run(&ui::add_editor_subtask);
  }
  // Dereferences the editor optional, so it may be called only while an editor is open.
  const ui::ItemEditor& editor() const { return *app().item_editor; }
};

// Minutes become HH:MM, so 545 is 9 h 5 min and gives "09:05"; values above 1440 show as "24:00",
// negatives as "00:00", and no minute shows "16:00".
TEST_F(ItemEditing, TimeTexts) {
  struct Case {
    std::optional<int32_t> minute;
    const char* text;
  };
  const Case cases[] = {{545, "09:05"},          {75, "01:15"}, {1440, "24:00"}, {2000, "24:00"},
                        {std::nullopt, "16:00"}, {-5, "00:00"}, {0, "00:00"}};
  for (const Case& c : cases) EXPECT_EQ(ui::editor_time_text(c.minute), c.text);
}

TEST_F(ItemEditing, ANewEditorTakesItsDefaultsAndRewritesTheInputs) {
  change_prefs([](AppPreferences& p) { p.default_task_duration_minutes = 50; });
  build_guest();
  // Left-over text is typed first so the cases can show that opening a new editor clears the title
  // and step inputs.
  type_into(app().item_title_input, "left over");
  type_into(app().subtask_input, "left over");
  struct Case {
    std::optional<int32_t> start;
    std::optional<int32_t> duration;
    const char* time_text;
    int32_t minutes;
  };
  // A start of 1440 keeps its duration of 30; start 75 with no duration falls back to the
  // preference of 50; no start shows "16:00" and leaves has_start_time false.
  const Case cases[] = {
      {1440, 30, "24:00", 30}, {75, std::nullopt, "01:15", 50}, {std::nullopt, 120, "16:00", 120}};
  for (const Case& c : cases) {
    open_new(c.start, c.duration);
    const ui::ItemEditor& e = editor();
    EXPECT_TRUE(e.is_new);
    EXPECT_EQ(e.has_start_time, c.start.has_value());
    EXPECT_FALSE(e.show_date);
    EXPECT_FALSE(e.show_notes);
    EXPECT_TRUE(e.subtasks.empty());
    // The new id is a 36-character string, and created_at and sort_order both take the fixture's
    // clock value.
    EXPECT_EQ(e.item.id.size(), 36u);
    EXPECT_EQ(e.item.owner_id, std::nullopt);
    EXPECT_EQ(e.item.scheduled_date, kToday);
    EXPECT_EQ(e.item.start_minute, c.start);
    EXPECT_EQ(e.item.duration_minutes, c.minutes);
    EXPECT_EQ(e.item.created_at, kMorningMs);
    EXPECT_EQ(e.item.sort_order, kMorningMs);
    EXPECT_EQ(text_of(app().item_time_input), c.time_text);
    EXPECT_EQ(text_of(app().item_date_input), kToday);
    EXPECT_EQ(text_of(app().item_title_input), "");
    EXPECT_EQ(text_of(app().subtask_input), "");
  }
  EXPECT_TRUE(outbox().empty());
}

TEST_F(ItemEditing, AnExistingItemOpensWithItsStepsAndNotes) {
  // Notes that are only spaces keep show_notes off, although the notes input still shows the raw
  // spaces.
  store_item("blank-notes", ItemStatus::Todo, std::nullopt, "   ");
  store_item("other", ItemStatus::Todo, kToday, "call first");
  // Steps are stored out of sort order and one belongs to another item, so the editor must list
  // only this item's steps, in the same order as app().subtasks.
  store_step("s-2", "blank-notes", 7);
  store_step("s-x", "other", 0);
  store_step("s-1", "blank-notes", 3);
  build_guest();
  open("blank-notes");
  EXPECT_FALSE(editor().is_new);
  EXPECT_FALSE(editor().show_notes);
  EXPECT_FALSE(editor().has_start_time);
  EXPECT_EQ(text_of(app().item_notes_input), "   ");
  // The date input shows today even though the item itself stays undated.
  EXPECT_EQ(text_of(app().item_date_input), kToday);
  EXPECT_EQ(editor().item.scheduled_date, std::nullopt);
  std::vector<ItemSubtask> listed;
  for (const ItemSubtask& s : app().subtasks) {
    if (s.item_id == "blank-notes") listed.push_back(s);
  }
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(editor().subtasks, listed);
  open("other");
  EXPECT_TRUE(editor().show_notes);
  EXPECT_EQ(text_of(app().item_title_input), "Title other");
  EXPECT_EQ(editor().subtasks.size(), 1u);
  // Closing the editor leaves the inputs with the text they last held.
  run(&ui::close_item_editor);
  EXPECT_FALSE(app().item_editor.has_value());
  EXPECT_EQ(text_of(app().item_title_input), "Title other");
}

TEST_F(ItemEditing, StepsAddedInTheEditorAreTrimmedAndNumbered) {
  store_item("two-steps", ItemStatus::Todo, kToday);
  store_step("s-a", "two-steps", 40);
  store_step("s-b", "two-steps", 9);
  build_guest();
  open_new(std::nullopt);
  // A step of only spaces is rejected and stays in the input.
  add_step("   ");
  EXPECT_EQ(text_of(app().subtask_input), "   ");
  for (const char* step : {"  first  ", "second", "third"}) add_step(step);
  ASSERT_EQ(editor().subtasks.size(), 3u);
  // Surrounding spaces are trimmed, and new steps are numbered 0, 1, 2 by position.
  EXPECT_EQ(editor().subtasks[0].title, "first");
  for (int64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(editor().subtasks[i].sort_order, i);
    EXPECT_EQ(editor().subtasks[i].item_id, editor().item.id);
    EXPECT_FALSE(editor().subtasks[i].is_done);
  }
  EXPECT_EQ(text_of(app().subtask_input), "");

  open("two-steps");
  // The item already has two steps, with sort orders 40 and 9, yet the added step gets 2, which is
  // the count of steps and not the largest order plus one.
  add_step("next");
  EXPECT_EQ(editor().subtasks.back().sort_order, 2);

  // Removing the first step moves the others up; their sort order stays.
  const ItemSubtask second = editor().subtasks[1];
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::remove_editor_subtask(a, cx, 0); });
  ASSERT_EQ(editor().subtasks.size(), 2u);
  EXPECT_EQ(editor().subtasks[0], second);
  // With two steps left, index 1 is flipped, while index 2 and index -1 fall out of range and
  // change nothing.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::toggle_editor_subtask(a, cx, 1);
    ui::toggle_editor_subtask(a, cx, 2);
    ui::remove_editor_subtask(a, cx, 2);
    ui::remove_editor_subtask(a, cx, -1);
  });
  EXPECT_EQ(editor().subtasks.size(), 2u);
  EXPECT_TRUE(editor().subtasks[1].is_done);

  run(&ui::close_item_editor);
  // With no editor open, the typed step text is not left in the input.
  add_step("without editor");
  EXPECT_EQ(text_of(app().subtask_input), "");
  EXPECT_TRUE(outbox().empty());
}

TEST_F(ItemEditing, FieldChangesActOnTheOpenEditorOnly) {
  build_guest();
  // Before any editor is open, these calls create none.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::toggle_editor_pin(a, cx);
    ui::set_editor_duration(a, cx, 90);
  });
  EXPECT_FALSE(app().item_editor.has_value());
  open_new(std::nullopt, 50);
  // Each toggle flips a field that starts off; turning the clock on without a start time shows
  // "16:00".
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::toggle_editor_pin(a, cx);
    ui::toggle_editor_date(a, cx);
    ui::toggle_editor_clock(a, cx);
    ui::toggle_editor_notes(a, cx);
    ui::set_editor_duration(a, cx, 45);
    ui::set_editor_kind(a, cx, ItemKind::Trip);
  });
  EXPECT_TRUE(editor().item.is_pinned);
  EXPECT_TRUE(editor().show_date);
  EXPECT_TRUE(editor().has_start_time);
  EXPECT_TRUE(editor().show_notes);
  EXPECT_EQ(editor().item.duration_minutes, 45);
  EXPECT_EQ(editor().item.kind, ItemKind::Trip);
  EXPECT_EQ(text_of(app().item_time_input), "16:00");
}

TEST_F(ItemEditing, DoneTogglingAndTheCelebration) {
  store_item("a", ItemStatus::Todo, kToday);
  store_item("b", ItemStatus::InProgress, kToday);
  store_item("cancelled", ItemStatus::Cancelled, kToday);
  store_item("tomorrow", ItemStatus::Todo, "2025-12-07");
  build_guest();

  // An item dated tomorrow becomes Done with completed_at set, and in guest mode its version stays
  // 2.
  toggle_done("tomorrow");
  EXPECT_EQ(item("tomorrow")->status, ItemStatus::Done);
  EXPECT_EQ(item("tomorrow")->completed_at, kMorningMs);
  EXPECT_EQ(item("tomorrow")->version, 2);
  toggle_done("a");
  EXPECT_FALSE(app().celebrate_today);
  // The cancelled item does not count as open, so finishing "b" leaves nothing open today.
  toggle_done("b");  // in progress becomes done: the last open item of today
  EXPECT_EQ(item("b")->status, ItemStatus::Done);
  EXPECT_TRUE(app().celebrate_today);
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.celebrate_today = false; });
  toggle_done("b");  // reopening: back to todo, not in progress, and no celebration
  EXPECT_EQ(item("b")->status, ItemStatus::Todo);
  EXPECT_EQ(item("b")->completed_at, std::nullopt);
  EXPECT_FALSE(app().celebrate_today);
  toggle_done("tomorrow");
  toggle_done("tomorrow");
  EXPECT_FALSE(app().celebrate_today);

  // An unknown id changes no item and causes no redraw.
  count_redraws();
  const auto before = app().items;
  toggle_done("no-such-item");
  EXPECT_EQ(app().items, before);
  EXPECT_EQ(redraws(), 0);
  EXPECT_TRUE(outbox().empty());
}

TEST_F(ItemEditing, AStoredStepFlipsWithoutItsItem) {
  store_item("a", ItemStatus::Todo, kToday);
  store_step("s-1", "a", 0);
  build_guest();
  // Flipping a stored step leaves its item's status as it was.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_subtask_done(a, cx, "s-1"); });
  ASSERT_EQ(app().subtasks.size(), 1u);
  EXPECT_TRUE(app().subtasks[0].is_done);
  EXPECT_EQ(item("a")->status, ItemStatus::Todo);
}

TEST_F(ItemEditing, DeletingAnItemTakesItsStoredStepsButNotOthers) {
  store_item("a", ItemStatus::Todo, kToday);
  store_item("b", ItemStatus::Todo, kToday);
  store_step("s-1", "a", 0);
  store_step("s-2", "a", 1);
  store_step("s-b", "b", 0);
  build_guest();
  open("a");
  // A step added only in the editor was never stored, so it does not outlive the delete.
  add_step("never saved");
  run(&ui::delete_item);
  EXPECT_FALSE(app().item_editor.has_value());
  // The item and its two stored steps are removed, while "b"'s step remains.
  EXPECT_EQ(item("a"), nullptr);
  ASSERT_EQ(app().subtasks.size(), 1u);
  EXPECT_EQ(app().subtasks[0].id, "s-b");
  EXPECT_TRUE(outbox().empty());
  run(&ui::delete_item);  // no editor: nothing happens
  EXPECT_NE(item("b"), nullptr);
}

// If the write fails, the item and both of its steps stay in place.
TEST_F(ItemEditing, AFailedDeleteKeepsTheItemAndAllItsSteps) {
  store_item("a", ItemStatus::Todo, kToday);
  store_step("s-1", "a", 0);
  store_step("s-2", "a", 1);
  build_guest();
  open("a");
  fail_record_writes();
  run(&ui::delete_item);
  settle();
  EXPECT_NE(item("a"), nullptr);
  EXPECT_EQ(app().subtasks.size(), 2u);
}

TEST_F(ItemEditing, ASignedInDeleteQueuesTheItemFirstAndSyncsOnce) {
  store_item("a", ItemStatus::Todo, kToday);
  store_step("s-1", "a", 0);
  store_step("s-2", "a", 1);
  build_signed_in();
  settle_start();
  open("a");
  // The delete's sync waits until the queue has been read: it would empty it.
  run(&ui::delete_item);
  store_saves();
  const auto ops = outbox();
  // The item's delete is queued before its steps' deletes, and each step payload carries both its
  // own id and its item's id.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].entity_type, "planner_items");
  EXPECT_EQ(ops[1].entity_type, "item_subtasks");
  EXPECT_EQ(ops[2].entity_type, "item_subtasks");
  EXPECT_EQ(ops[0].payload.dump(), R"({"id":"a"})");
  EXPECT_EQ(ops[1].payload.dump(), R"({"id":"s-1","itemId":"a"})");
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(pushed(),
            (std::vector<Op>{
                {"planner_items", "DELETE"}, {"item_subtasks", "DELETE"}, {"item_subtasks", "DELETE"}}));
  EXPECT_EQ(sync_runs(), 1u);
}

// A new editor opened while signed in is owned by the account, and a single done toggle queues
// exactly one upsert.
TEST_F(ItemEditing, ASignedInDoneToggleQueuesOneChangeAndOwnsNewItems) {
  store_item("a", ItemStatus::Todo, kToday);
  build_signed_in();
  settle_start();
  open_new(std::nullopt);
  EXPECT_EQ(editor().item.owner_id, account_.user_id);
  toggle_done("a");
  store_saves();
  ASSERT_EQ(outbox().size(), 1u);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(pushed(), (std::vector<Op>{{"planner_items", "UPSERT"}}));
  EXPECT_EQ(sync_runs(), 1u);
}

}  // namespace
}  // namespace velto::test
