// A refused save of the task editor: its typed values stay with its task's draft, come back
// into that task's editor only, are never put back over what was typed since, and are stored by a
// close as the editor's Save would store them.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "support/test_files.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/editor_save_fixture.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/window_close.hpp"

namespace velto::test {
namespace {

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

// Two refused saves of one task, the second made in its editor opened again (" more" typed and
// a step added) before the first refusal: the first refusal is taken into the second, so once
// both are refused one draft is left, the newer, back in the task's editor with the editor's own
// message; no notice says another editor's draft waits. Whichever way the person leaves that
// editor, nothing older comes back or is stored: its Save stores the newer and leaves no draft;
// its Cancel keeps the newer aside, which the window's close stores; the close stores it as
// well when the editor is left open.
TEST_F(RefusedEditorDraft, TwoRefusedSavesOfATaskLeaveOneDraftTheNewer) {
  enum class Way { Save, Cancel, Close };
  struct Case {
    const char* task;
    bool persian;
    Way way;
  };
  const Case cases[] = {{"saved en", false, Way::Save},
                        {"saved fa", true, Way::Save},
                        {"cancelled en", false, Way::Cancel},
                        {"cancelled fa", true, Way::Cancel},
                        {"closed", false, Way::Close}};
  for (const Case& c : cases) store_item(c.task);
  build_guest();
  give_up_quickly();
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  for (const Case& c : cases) {
    const std::string task = c.task;
    SCOPED_TRACE(task);
    language(c.persian);
    hold_store_elsewhere();
    open(task);
    type_into(app().item_title_input, "T1");
    run(&ui::save_item_editor);
    open(task);
    ASSERT_EQ(text_of(app().item_title_input), "T1");
    type_into(app().item_title_input, "T1 more");
    type_into(app().subtask_input, "A step");
    run(&ui::add_editor_subtask);
    run(&ui::save_item_editor);
    settle();
    EXPECT_EQ(ui::drafts_kept(app()), 1u);
    ASSERT_EQ(open_editor_item(), task);
    EXPECT_EQ(text_of(app().item_title_input), "T1 more");
    ASSERT_EQ(app().item_editor->subtasks.size(), 1u);
    EXPECT_EQ(app().item_editor->subtasks[0].title, "A step");
    EXPECT_EQ(app().item_editor->message, std::string(ui::kCouldNotSaveNotice.pick(c.persian)));
    EXPECT_EQ(app().notice.value_or("").find(ui::kEditorDraftWaitsNotice.pick(c.persian)), std::string::npos)
        << *app().notice;
    release_store();

    const int before = closes;
    switch (c.way) {
      case Way::Save:
        run(&ui::save_item_editor);
        settle();
        EXPECT_EQ(open_editor_item(), "none") << "an older draft came back";
        EXPECT_EQ(ui::drafts_kept(app()), 0u);
        run(&ui::request_close);
        break;
      case Way::Cancel:
        run(&ui::close_item_editor);
        settle();
        EXPECT_EQ(open_editor_item(), "none") << "an older draft came back";
        EXPECT_EQ(ui::drafts_kept(app()), 1u);
        EXPECT_EQ(app().notice, std::string(ui::kEditorDraftSetAsideNotice.pick(c.persian)));
        run(&ui::request_close);
        break;
      case Way::Close:
        run(&ui::request_close);
        break;
    }
    settle();
    EXPECT_EQ(closes, before + 1) << app().notice.value_or("");
    EXPECT_EQ(stored(task).title, "T1 more");
    EXPECT_EQ(stored_step_titles(task), std::vector<std::string>{"A step"});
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

// Two saves of a task refused under one hold leave the newer draft only; a close stores that
// one. Where the store refuses it again (and takes anything else), it stays exactly as it stood,
// an ordinary refusal never said to be saved since: the task keeps its stored title, nothing
// older is stored, and the next close stores the newer title.
TEST_F(RefusedEditorDraft, TheNewerDraftOfATaskRefusedAgainAtACloseStaysAsItStood) {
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
  ASSERT_EQ(ui::drafts_kept(app()), 1u);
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
  EXPECT_EQ(stored("a").title, "a");
  EXPECT_EQ(ui::drafts_kept(app()), 1u);
  EXPECT_EQ(app().notice, ui::fill_text(ui::kDraftsKeptAtCloseNotice.pick(1, persian), persian ? "۱" : "1"));
  // Kept aside, not put over the window (where the close's notice is): the task's editor shows
  // it when opened.
  EXPECT_EQ(open_editor_item(), "none");
  open("a");
  EXPECT_EQ(text_of(app().item_title_input), "Second typed");
  run(&ui::close_item_editor);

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

}  // namespace
}  // namespace velto::test
