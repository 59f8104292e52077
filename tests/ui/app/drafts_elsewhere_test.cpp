// Typed text kept for refused saves, against what happens to its records elsewhere: another
// computer of the account saving or deleting them (through the loopback fake service), a
// registration handing the plan to a new account, and the backup a sign-in writes of them.
// Refusals come from a second connection holding the store's file, as another program would.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "records/json_record.hpp"
#include "storage/backup.hpp"
#include "storage/entity_savers.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/sign_in.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/app/window_close.hpp"

namespace velto::test {
namespace {

using Json = nlohmann::ordered_json;

class DraftsElsewhere : public PlanOpsFixture {
 protected:
  void SetUp() override {
    fake_.on("GET", "/v1/auth/sessions", [](const RecordedRequest&) {
      return FakeAnswer::json(200, R"({"maxConcurrentSessions":3,"sessions":[]})");
    });
  }
  void start_signed_in(bool persian) {
    build_signed_in();
    settle_start();
    set_language(persian);
  }
  void set_language(bool persian) {
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.prefs.locale = persian ? Locale::Fa : Locale::En;
      a.notice.reset();
    });
  }
  template <class F>
  void act(F f) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f(a, cx); });
    settle();
  }
  void sync() {
    act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::start_sync(a, cx, false); });
  }
  void open(const std::string& id) {
    const auto found = std::find_if(app().items.begin(), app().items.end(),
                                    [&](const PlannerItem& i) { return i.id == id; });
    ASSERT_NE(found, app().items.end());
    const PlannerItem copy = *found;
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_item_editor(a, cx, copy); });
  }
  void show_wrapup(const std::string& anchor) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.view = ui::MainView::WrapUp;
      a.wrapup_anchor = anchor;
      ui::load_wrapup_draft(a, cx);
    });
  }
  std::string quoted(const std::string& text, bool persian) const {
    return std::string(ui::kQuoteOpen.pick(persian)) + text + std::string(ui::kQuoteClose.pick(persian));
  }
  bool notice_holds(std::string_view sentence) const {
    return app().notice && app().notice->find(sentence) != std::string::npos;
  }
};

// This computer's refused wrap-up stands back in its form while the view is left; another
// computer saves that week's wrap-up and this one syncs: the form, shown again, keeps what was
// typed here and says that the week was saved since (Save would replace it).
TEST_F(DraftsElsewhere, AWrapUpSavedOnAnotherComputerIsToldOverTheDraftInItsForm) {
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    if (!persian) start_signed_in(false);
    set_language(persian);
    const std::string week = persian ? "2025-12-13" : "2025-12-06";
    give_up_quickly();
    show_wrapup(week);
    type_into(app().wins_input, "Typed here");
    hold_store_elsewhere();
    run(&ui::save_weekly_wrapup);
    settle();
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.view = ui::MainView::Week; });
    release_store();

    WrapUp theirs;
    theirs.id = weekly_wrap_up_id(week);
    theirs.period_start_date = week;
    theirs.period_end_date = ui::wrapup_week_end(app(), week);
    theirs.wins_note = "Typed on the other computer";
    theirs.mood_score = 5;
    sync_.put_record(account_.user_id, "wrap_ups", theirs.id, write_value(theirs));
    sync();
    const auto reviews = load_wrap_ups(*store_);
    ASSERT_TRUE(reviews.has_value());
    ASSERT_TRUE(std::any_of(reviews->begin(), reviews->end(),
                            [](const WrapUp& w) { return w.wins_note == "Typed on the other computer"; }));

    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.notice.reset(); });
    show_wrapup(week);
    EXPECT_EQ(text_of(app().wins_input), "Typed here");
    EXPECT_TRUE(notice_holds(ui::kWrapUpSavedSinceNotice.pick(persian))) << app().notice.value_or("");
    // Save replaces the other computer's wrap-up, now that the person has seen it.
    run(&ui::save_weekly_wrapup);
    settle();
    EXPECT_EQ(ui::drafts_kept(app()), 0u);
  }
}

// A task deleted on another computer while this computer's refused edit of it stands in its
// editor: the sync that brings the deletion closes the editor and quotes what was typed, and
// nothing (no Save, no close) writes the task again.
TEST_F(DraftsElsewhere, ATaskDeletedElsewhereUnderItsDraftIsQuotedNotWrittenAgain) {
  start_signed_in(false);
  sync_.put_record(account_.user_id, "planner_items", "task-x",
                   FakeSyncService::task_payload("task-x", "Call the bank", kToday));
  sync();
  give_up_quickly();
  hold_store_elsewhere();
  open("task-x");
  type_into(app().item_title_input, "Call the bank at nine");
  run(&ui::save_item_editor);
  settle();
  release_store();
  ASSERT_TRUE(app().item_editor.has_value());

  sync_.delete_record(account_.user_id, "planner_items", "task-x");
  sync();
  EXPECT_FALSE(app().item_editor.has_value());
  EXPECT_EQ(ui::drafts_kept(app()), 0u);
  EXPECT_EQ(app().notice,
            ui::fill_text(ui::kLinesRecordGoneNotice.en, quoted("Call the bank at nine", false)));

  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    a.close_window = [&closes] { ++closes; };
    ui::request_close(a, cx);
  });
  settle();
  EXPECT_EQ(closes, 1);
  const auto items = load_planner_items(*store_);
  ASSERT_TRUE(items.has_value());
  EXPECT_TRUE(
      std::none_of(items->begin(), items->end(), [](const PlannerItem& i) { return i.id == "task-x"; }));
  EXPECT_FALSE(sync_.live_records(account_.user_id).contains({"planner_items", "task-x"}));
}

// This computer's own save, pulled back by a sync: signed in with the service out of reach, a
// task is saved as "First" (stored, its push waiting), then, with the file held, as "Second"
// (refused, back in its editor). Once the service is back, the sync pushes "First" and pulls
// its echo (at the version this computer already has: nothing changes), then the same copy
// written again at a newer version (as another computer that re-saves it unchanged leaves it),
// which differs from what "Second" was typed over only in its bookkeeping: no save since. The
// editor keeps saying the save was refused, and a close stores "Second".
TEST_F(DraftsElsewhere, ThisComputersOwnSavePulledBackIsNoSaveSince) {
  start_signed_in(false);
  sync_.put_record(account_.user_id, "planner_items", "task-x",
                   FakeSyncService::task_payload("task-x", "Call the bank", kToday));
  sync();
  const auto stored = [&]() -> PlannerItem {
    const auto items = load_planner_items(*store_);
    EXPECT_TRUE(items.has_value());
    for (const PlannerItem& i : items ? *items : std::vector<PlannerItem>{}) {
      if (i.id == "task-x") return i;
    }
    return {};
  };
  sync_.set_reachable(false);
  open("task-x");
  type_into(app().item_title_input, "First");
  run(&ui::save_item_editor);
  settle();
  ASSERT_EQ(stored().title, "First");
  ASSERT_FALSE(outbox().empty());

  give_up_quickly();
  hold_store_elsewhere();
  open("task-x");
  type_into(app().item_title_input, "Second");
  run(&ui::save_item_editor);
  settle();
  release_store();
  ASSERT_TRUE(app().item_editor.has_value());
  const std::string could_not_save(ui::kCouldNotSaveNotice.en);
  ASSERT_EQ(app().item_editor->message, could_not_save);

  const PlannerItem before = stored();
  sync_.set_reachable(true);
  sync();
  const auto first = sync_.record(account_.user_id, "planner_items", "task-x");
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->payload.value("title", ""), "First");
  ASSERT_EQ(app().item_editor->message, could_not_save);
  sync_.put_record(account_.user_id, "planner_items", "task-x", first->payload);
  sync();
  ASSERT_NE(stored().version, before.version) << "the copy was not pulled";
  ASSERT_TRUE(app().item_editor.has_value());
  EXPECT_EQ(text_of(app().item_title_input), "Second");
  EXPECT_EQ(app().item_editor->message, could_not_save);

  int closes = 0;
  run(&ui::close_item_editor);
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    a.close_window = [&closes] { ++closes; };
    ui::request_close(a, cx);
  });
  settle();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(stored().title, "Second");
}

// A registration hands the guest's plan to the new account: the typed text of refused saves
// stays with it, in its forms, and is stored into the account's plan from there.
TEST_F(DraftsElsewhere, ARegistrationThatKeepsThePlanKeepsItsDrafts) {
  build_guest();
  settle_start();
  set_language(false);
  give_up_quickly();
  hold_store_elsewhere();
  type_into(app().quick_capture_input, "Line kept");
  run(&ui::quick_capture_submit);
  settle();
  release_store();
  ASSERT_EQ(text_of(app().quick_capture_input), "Line kept");
  ASSERT_EQ(ui::drafts_kept(app()), 1u);

  type_into(app().email_input, "new@example.com");
  type_into(app().password_input, "a long password");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::submit_email_auth(a, cx, true); });
  const std::string user = app().user.id;
  ASSERT_NE(user, "guest-local");
  EXPECT_EQ(ui::drafts_kept(app()), 1u);
  EXPECT_EQ(text_of(app().quick_capture_input), "Line kept");

  run(&ui::quick_capture_submit);
  settle();
  EXPECT_EQ(ui::drafts_kept(app()), 0u);
  bool sent = false;
  for (const auto& [key, payload] : sync_.live_records(user)) {
    if (payload.value("title", "") == "Line kept") sent = payload.value("ownerId", "") == user;
  }
  EXPECT_TRUE(sent);
}

// The backup of a plan's drafts keeps every field a draft held: an editor's checklist as edited
// (added, ticked, removed), its kind, length, pin and toggles and the step typed in it; and a
// step typed under a goal whose creation was refused names that goal's draft.
TEST_F(DraftsElsewhere, TheBackupOfDraftsKeepsEveryFieldAndWhatTheyWereTypedUnder) {
  PlannerItem task;
  task.id = "task";
  task.title = "Task";
  task.scheduled_date = kToday;
  ASSERT_TRUE(save_planner_item(*store_, task.id, task, 1, false).has_value());
  for (const char* step_id : {"first", "second"}) {
    ItemSubtask step;
    step.id = step_id;
    step.item_id = "task";
    step.title = step_id;
    step.sort_order = step_id[0] == 'f' ? 0 : 1;
    ASSERT_TRUE(save_item_subtask(*store_, step.id, step, 1, false).has_value());
  }
  build_guest();
  settle_start();
  give_up_quickly();
  hold_store_elsewhere();
  open("task");
  type_into(app().subtask_input, "Added");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::add_editor_subtask(a, cx);
    ui::toggle_editor_subtask(a, cx, 0);
    ui::remove_editor_subtask(a, cx, 1);
    ui::set_editor_kind(a, cx, ItemKind::Event);
    ui::set_editor_duration(a, cx, 90);
    ui::toggle_editor_pin(a, cx);
    ui::toggle_editor_date(a, cx);
    ui::toggle_editor_clock(a, cx);
  });
  type_into(app().subtask_input, "Still typing");
  run(&ui::save_item_editor);
  type_into(app().goal_title_input, "New goal");
  run(&ui::add_goal);
  const std::string goal = *app().goal_step_form;
  type_into(app().goal_step_input, "Under the new goal");
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal_step(a, cx, goal); });
  settle();
  release_store();

  const std::vector<UnsavedDraft> drafts = ui::drafts_for_backup(ui::drafts_of_plan(app()));
  ASSERT_EQ(drafts.size(), 3u);
  const Json text = Json::parse(snapshot_to_backup_text(LocalSnapshot{}, drafts)).at("unsavedDrafts");
  const Json& editor = text.at(0);
  EXPECT_EQ(editor.at("form"), "taskEditor");
  EXPECT_EQ(editor.at("fields").at("pendingStep"), "Still typing");
  EXPECT_EQ(editor.at("fields").at("kind"), std::string(variant_name(ItemKind::Event)));
  EXPECT_EQ(editor.at("fields").at("durationMinutes"), "90");
  EXPECT_EQ(editor.at("fields").at("pinned"), "true");
  EXPECT_EQ(editor.at("fields").at("dateShown"), "true");
  EXPECT_EQ(editor.at("fields").at("timeOn"), "true");
  EXPECT_EQ(editor.at("steps"),
            Json::parse(R"([{"title":"first","done":true},{"title":"Added","done":false}])"));
  EXPECT_EQ(text.at(1).at("form"), "goal");
  EXPECT_FALSE(text.at(1).contains("underDraft"));
  EXPECT_EQ(text.at(2).at("form"), "goalStep");
  EXPECT_EQ(text.at(2).at("fields").at("title"), "Under the new goal");
  EXPECT_EQ(text.at(2).at("underDraft"), 1);
}

}  // namespace
}  // namespace velto::test
