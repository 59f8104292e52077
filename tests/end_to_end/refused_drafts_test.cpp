// The typed text of saves the store refused while another program (a backup or file-sync tool)
// held the database, in the real window: a refusal never puts older text back over what the
// person typed since its Save (a task's editor, the wrap-up), a close stays for a line that
// still waits and stores it once the file is free, a wrap-up or task saved twice under one hold
// leaves one draft, the newer, stored by the close or by Save as last typed, a wrap-up that a
// close stores again and that is refused again stays whole in its form, a close never stores a
// title its Save would refuse, an
// account's own save pulled back by a sync is no save since, and a sign-in into another account
// keeps the guest's wrap-up notes out of that account (they are in the backup written before the
// sign-in).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calendar/digits.hpp"
#include "calendar/week_strip.hpp"
#include "end_to_end/support/e2e_store.hpp"
#include "end_to_end/support/phone_account.hpp"
#include "end_to_end/support/scenario_kit.hpp"
#include "records/busy_day_wrap_up.hpp"
#include "records/json_text.hpp"
#include "ui/app/app_texts.hpp"

namespace velto::test::e2e {
namespace {

using namespace std::chrono_literals;
using Json = FakeSyncService::Json;
using ui::fill_text;
using ui::kCouldNotSaveNotice;
using ui::kDraftNeedsTitle;
using ui::kDraftsKeptAtCloseNotice;
using ui::kDraftsToMendAtCloseNotice;

struct DraftWords {
  std::string older_title, newer_title;  // the task editor's two saves
  std::string captured, typing;          // the capture line refused, and text only typed
  std::string notes;                     // the wrap-up's next focus
};

DraftWords draft_words(const Language& lang) {
  if (lang.persian())
    return {"عنوان نوشته‌شده اول", "عنوان ذخیره‌شده دوم", "پرداخت اجاره",
            "در حال نوشتن", "تمرکز هفته بعد"};
  return {"First typed title", "Second saved title", "Pay the rent", "Typing now", "Focus next week"};
}

std::optional<PlannerItem> stored_item(const ProgramHome& home, const std::string& id) {
  const auto kept = read_store(home);
  if (!kept) return std::nullopt;
  for (const PlannerItem& item : kept->items) {
    if (item.id == id) return item;
  }
  return std::nullopt;
}

// The title the store holds for item `id`; none when it holds no such item.
std::optional<std::string> stored_title(const ProgramHome& home, const std::string& id) {
  const auto item = stored_item(home, id);
  if (!item) return std::nullopt;
  return item->title;
}

// The notice of a close that stayed for `count` kept drafts (the profile's digits are the
// language's own).
std::string kept_at_close(const Language& lang, long long count) {
  return fill_text(kDraftsKeptAtCloseNotice.pick(static_cast<std::size_t>(count), lang.persian()),
                   localized_number(count, !lang.persian(), false));
}

// The notice of a close that stayed for one kept draft of the task titled `task` that its
// editor's Save would refuse for `why`.
std::string to_mend_at_close(const Language& lang, const ui::TextPair& why, const std::string& task) {
  const bool persian = lang.persian();
  const std::string quoted =
      std::string(ui::kQuoteOpen.pick(persian)) + task + std::string(ui::kQuoteClose.pick(persian));
  return fill_text(
      fill_text(kDraftsToMendAtCloseNotice.pick(1, persian), localized_number(1, !persian, false)),
      std::string(why.pick(persian)) + " " + fill_text(ui::kDraftOfTaskNotice.pick(persian), quoted));
}

// The wrap-up's next-focus field: the last one, just above the save button.
std::optional<ui::Point> wrapup_focus_field(Program& p) {
  const auto reflection = p.bounds("wu-reflection");
  const auto save = p.bounds("wu-save-btn");
  if (!reflection || !save) return std::nullopt;
  return ui::Point{reflection->center().x, save->y - 12 - kFieldHeight / 2};
}

// Opens the wrap-up, chooses `mood` when given, types `notes` into its next-focus field
// (`focus`), holds the store's file as another program does and presses Save. Gives the holder;
// none (the test failed) when a step did not happen.
std::optional<sqlite::Database> save_wrapup_while_held(Program& p, const ProgramHome& home,
                                                       const std::string& notes, ui::Point& focus,
                                                       std::optional<int> mood = std::nullopt) {
  p.click("nav-WrapUp");
  if (!p.wait_for("wu-save-btn")) {
    ADD_FAILURE() << "the wrap-up did not show";
    return std::nullopt;
  }
  if (mood) p.click("mood-" + std::to_string(*mood));
  const auto field = wrapup_focus_field(p);
  if (!field) {
    ADD_FAILURE() << "the wrap-up shows no next-focus field";
    return std::nullopt;
  }
  focus = *field;
  type_at(p, focus, notes);
  auto holder = hold_store(home);
  if (holder) p.click("wu-save-btn");
  return holder;
}

// A task of the starter plan shown in the week, with the title the store holds for it.
struct StarterTask {
  std::string id, title;
};
std::optional<StarterTask> starter_task(Program& p, const ProgramHome& home) {
  const auto editable = record_ids(p, "edit-");
  if (editable.empty()) {
    ADD_FAILURE() << "the starter plan shows no item";
    return std::nullopt;
  }
  const auto title = stored_title(home, editable.front());
  if (!title) {
    ADD_FAILURE() << "the store holds no item " << editable.front();
    return std::nullopt;
  }
  return StarterTask{editable.front(), *title};
}

// Opens the task's editor, types `title` over its title and presses Save.
void save_title(Program& p, const std::string& item, const std::string& title) {
  p.click("edit-" + item);
  ASSERT_TRUE(p.wait_for("task-modal-card"));
  p.click("modal-title-field");
  p.key("ctrl+a");
  p.type(title);
  p.click("modal-save-task");
  ASSERT_TRUE(p.wait_gone("task-modal-card"));
}

class DraftsInTheWindow : public InEachLanguage {};

// Item A's title saved as T1 while the file is held; before the store gives up, A's editor is
// opened again and its title typed as T2. The refusal never puts T1 back over that: the editor
// keeps T2, which is the draft now, and the notice says the save was refused. Once the file is
// free, Save stores T2; nothing older comes back, the window's ✕ closes at once, and T1 is never
// stored.
TEST_P(DraftsInTheWindow, AnOlderDraftIsNeverPutBackOverTheEditorTypedSince) {
  const Language lang = GetParam();
  const DraftWords w = draft_words(lang);
  std::string item;
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("quick-capture-field", 60s)) << p.stderr_text();
    const auto editable = record_ids(p, "edit-");
    ASSERT_FALSE(editable.empty()) << "the starter plan shows no item";
    item = editable.front();

    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    p.click("edit-" + item);
    ASSERT_TRUE(p.wait_for("task-modal-card"));
    p.click("modal-title-field");
    p.key("ctrl+a");
    p.type(w.older_title);
    p.click("modal-save-task");
    ASSERT_TRUE(p.wait_gone("task-modal-card"));
    ASSERT_TRUE(p.wait_text("row-" + item, w.older_title)) << "the edit does not show at once";

    // Within the store's wait: the same item's editor, its title typed again.
    p.click("edit-" + item);
    ASSERT_TRUE(p.wait_for("task-modal-card"));
    p.click("modal-title-field");
    p.key("ctrl+a");
    p.type(w.newer_title);
    // The refusal takes T1 back out of the list; the editor keeps what the person typed.
    ASSERT_TRUE(eventually([&] { return !p.text("row-" + item).value_or("").contains(w.older_title); }))
        << "the first save was not refused";
    EXPECT_TRUE(wait_notice(p, kCouldNotSaveNotice.pick(lang.persian()))) << notice_text(p);
    ASSERT_TRUE(p.exists("task-modal-card"));
    EXPECT_EQ(field_text(p, "modal-title-field"), w.newer_title);

    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    p.click("modal-save-task");
    ASSERT_TRUE(p.wait_text("row-" + item, w.newer_title)) << p.text("modal-save-message").value_or("");
    ASSERT_TRUE(eventually([&] {
      const auto stored = stored_item(home_, item);
      return stored && stored->title == w.newer_title;
    })) << "the second title was not stored";
    EXPECT_TRUE(p.wait_gone("task-modal-card")) << "an older draft came back";
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto kept = stored_item(home_, item);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->title, w.newer_title);
  EXPECT_EQ(stored_items_titled(home_, w.older_title), 0);
}

// A captured line refused while the person types the next one waits for the field. The
// window's ✕ while the file is still held stays, with a notice that counts the kept draft and
// offers to close without it; once the file is free, ✕ again stores the line (not the text only
// typed) and the program ends.
TEST_P(DraftsInTheWindow, TheSecondCloseStoresTheWaitingLineThenTheWindowCloses) {
  const Language lang = GetParam();
  const DraftWords w = draft_words(lang);
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("quick-capture-field", 60s)) << p.stderr_text();
    auto holder = refuse_capture_while_typing(p, home_, w.captured, w.typing);
    ASSERT_TRUE(holder.has_value());

    // ✕ while the file is held: the close tries the line again, is refused, and stays.
    p.click("win-btn-close");
    ASSERT_TRUE(p.wait_for("close-without-drafts")) << "the close did not stay for the kept line";
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.text("notice-text"), kept_at_close(lang, 1));

    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  EXPECT_EQ(stored_items_titled(home_, w.captured), 1);
  EXPECT_EQ(stored_items_titled(home_, w.typing), 0);
}

// The week's wrap-up saved twice while the file is held: the second refusal is an ordinary one
// (the store took neither save, so the week was not saved since) and the notes stay in the form.
// Once the file is free, the window's ✕ stores them and the program ends.
TEST_P(DraftsInTheWindow, AWrapUpSavedTwiceUnderOneHoldIsStoredByTheClose) {
  const Language lang = GetParam();
  const DraftWords w = draft_words(lang);
  const std::string could_not_save(kCouldNotSaveNotice.pick(lang.persian()));
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    ui::Point focus;
    auto holder = save_wrapup_while_held(p, home_, w.notes, focus);
    ASSERT_TRUE(holder.has_value());
    ASSERT_TRUE(wait_notice(p, could_not_save)) << notice_text(p);

    // Save again: the form's draft goes with the save, and so does its notice, until the store
    // answers again.
    p.click("wu-save-btn");
    ASSERT_TRUE(eventually([&] { return notice_text(p).empty(); })) << notice_text(p);
    ASSERT_TRUE(eventually([&] { return !notice_text(p).empty(); })) << "the second save was not refused";
    EXPECT_EQ(notice_text(p), could_not_save);
    EXPECT_EQ(field_text(p, focus), w.notes) << "the refused notes left the form";

    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->wrap_ups.size(), 1u);
  EXPECT_EQ(kept->wrap_ups.front().next_focus_note, w.notes);
}

// A task's title saved as T1 while the file is held and, before the store gives up, as T2: neither
// save is judged against the other (the store never held either). Both are refused, and one draft
// is left, T2's, back in the task's editor; the person puts it away (the editor's veil covers the
// title bar) and nothing older comes back. With the file free, the window's ✕ stores T2 and the
// program ends.
TEST_P(DraftsInTheWindow, TwoRefusedSavesOfATaskLeaveTheLaterOneStoredByTheClose) {
  const Language lang = GetParam();
  const DraftWords w = draft_words(lang);
  std::optional<StarterTask> task;
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("quick-capture-field", 60s)) << p.stderr_text();
    task = starter_task(p, home_);
    ASSERT_TRUE(task);

    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    save_title(p, task->id, w.older_title);
    ASSERT_FALSE(HasFatalFailure());
    // Within the store's wait: the editor shows T1, typed over with T2.
    p.click("edit-" + task->id);
    ASSERT_TRUE(p.wait_for("task-modal-card"));
    EXPECT_EQ(field_text(p, "modal-title-field"), w.older_title);
    p.key("ctrl+a");
    p.type(w.newer_title);
    p.click("modal-save-task");
    ASSERT_TRUE(p.wait_gone("task-modal-card"));

    // Both refused: the row shows the stored title again, and the newer draft is back in its
    // editor.
    ASSERT_TRUE(p.wait_text("row-" + task->id, task->title)) << "the saves were not refused";
    ASSERT_TRUE(p.wait_for("task-modal-card")) << "no draft came back";
    EXPECT_EQ(field_text(p, "modal-title-field"), w.newer_title);
    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    p.click("modal-cancel-task");
    ASSERT_TRUE(p.wait_gone("task-modal-card"));
    p.settle();
    EXPECT_FALSE(p.exists("task-modal-card")) << "an older draft came back";
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  EXPECT_EQ(stored_title(home_, task->id), w.newer_title);
  EXPECT_EQ(stored_items_titled(home_, w.older_title), 0);
}

// The week's wrap-up, its focus notes typed and its mood chosen, saved while the file is held and
// refused (the form keeps them); the window's ✕ while the file is still held stores the wrap-up
// again and is refused again: the window stays, and the form still holds the notes. With the
// file free, the next ✕ stores them, with the mood, and the program ends.
TEST_P(DraftsInTheWindow, AWrapUpRefusedAgainAtACloseStaysAsItStood) {
  const Language lang = GetParam();
  const DraftWords w = draft_words(lang);
  constexpr int kMood = 2;
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    ui::Point focus;
    auto holder = save_wrapup_while_held(p, home_, w.notes, focus, kMood);
    ASSERT_TRUE(holder.has_value());
    ASSERT_TRUE(wait_notice(p, kCouldNotSaveNotice.pick(lang.persian()))) << notice_text(p);

    p.click("win-btn-close");
    ASSERT_TRUE(p.wait_for("close-without-drafts")) << "the close did not stay for the wrap-up";
    EXPECT_EQ(p.text("notice-text"), kept_at_close(lang, 1));
    // The close's notice moved the form down.
    const auto moved = wrapup_focus_field(p);
    ASSERT_TRUE(moved);
    EXPECT_EQ(field_text(p, *moved), w.notes) << "the close emptied the form";

    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->wrap_ups.size(), 1u);
  EXPECT_EQ(kept->wrap_ups.front().next_focus_note, w.notes);
  EXPECT_EQ(kept->wrap_ups.front().mood_score, kMood);
}

// The wrap-up saved while the file is held, more typed, and saved again before the store gives
// up: both are refused and the form holds everything, the one draft of the week. With the file
// free, Save stores everything and leaves nothing behind: the window's ✕ closes at once.
TEST_P(DraftsInTheWindow, TwoRefusedWrapUpSavesWithTypingBetweenLeaveOneDraft) {
  const Language lang = GetParam();
  const DraftWords w = draft_words(lang);
  const std::string typed_on = w.notes + (lang.persian() ? " و یادداشت انتشار" : " and the release notes");
  const std::string saved =
      lang.persian() ? "جمع‌بندی هفته ذخیره شد ✓" : "Weekly wrap-up saved ✓";
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    ui::Point focus;
    auto holder = save_wrapup_while_held(p, home_, w.notes, focus);
    ASSERT_TRUE(holder.has_value());
    // Within the store's wait: more typed, and Save again.
    press_at(p, focus);
    p.key("End");
    p.type(typed_on.substr(w.notes.size()));
    p.click("wu-save-btn");
    ASSERT_TRUE(wait_notice(p, kCouldNotSaveNotice.pick(lang.persian()))) << notice_text(p);
    EXPECT_EQ(field_text(p, focus), typed_on);

    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    p.click("wu-save-btn");
    ASSERT_TRUE(wait_notice(p, saved)) << notice_text(p);
    p.click("win-btn-close");
    EXPECT_EQ(p.wait_exit(20s), 0) << "the window stayed: " << notice_text(p);
  }
  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->wrap_ups.size(), 1u);
  EXPECT_EQ(kept->wrap_ups.front().next_focus_note, typed_on);
}

// The wrap-up's Save leaves the notes in the form; the person goes on typing there while the
// held file makes the store wait. The refusal never puts the saved notes back over that: the
// field keeps everything typed, the notice says the save was refused, and once the file is free
// the window's ✕ stores what the field shows.
TEST_P(DraftsInTheWindow, ARefusedWrapUpSaveNeverPutsTheSavedNotesBackOverTypingSince) {
  const Language lang = GetParam();
  const DraftWords w = draft_words(lang);
  const std::string typed_on = w.notes + (lang.persian() ? " و یادداشت انتشار" : " and the release notes");
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    ui::Point focus;
    auto holder = save_wrapup_while_held(p, home_, w.notes, focus);
    ASSERT_TRUE(holder.has_value());
    // Within the store's wait: the person types on after the saved notes.
    press_at(p, focus);
    p.key("End");
    p.type(typed_on.substr(w.notes.size()));
    ASSERT_TRUE(wait_notice(p, kCouldNotSaveNotice.pick(lang.persian()))) << notice_text(p);
    EXPECT_EQ(field_text(p, focus), typed_on) << "the refusal put the saved notes back";

    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->wrap_ups.size(), 1u);
  EXPECT_EQ(kept->wrap_ups.front().next_focus_note, typed_on);
}

INSTANTIATE_TEST_SUITE_P(Languages, DraftsInTheWindow, ::testing::Values(kEnglish, kPersian), language_name);

// A draft its form's Save would refuse. What the editor checks reads alike in both languages, so
// one of them (English) shows it.
class DraftsToMendInTheWindow : public InEachLanguage {};

// A task's title saved while the file is held is refused and comes back into its editor, where
// the person empties it and puts it away. With the file free, the window's ✕ does not store the
// blank title: the window stays, saying what to mend and in which task, until the person closes
// without it; the task keeps the title the store held.
TEST_P(DraftsToMendInTheWindow, ACloseNeverStoresATitleItsSaveWouldRefuse) {
  const Language lang = GetParam();
  const DraftWords w = draft_words(lang);
  std::optional<StarterTask> task;
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("quick-capture-field", 60s)) << p.stderr_text();
    task = starter_task(p, home_);
    ASSERT_TRUE(task);

    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    save_title(p, task->id, w.older_title);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.wait_for("task-modal-card")) << "the refused draft did not come back";
    EXPECT_EQ(field_text(p, "modal-title-field"), w.older_title);
    p.key("ctrl+a");
    p.key("BackSpace");
    // The editor's veil covers the title bar: the person puts the editor away before ✕.
    p.click("modal-cancel-task");
    ASSERT_TRUE(p.wait_gone("task-modal-card"));
    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());

    p.click("win-btn-close");
    ASSERT_TRUE(p.wait_for("close-without-drafts")) << "the close did not stay for the blank title";
    EXPECT_EQ(p.text("notice-text"), to_mend_at_close(lang, kDraftNeedsTitle, task->title));
    EXPECT_EQ(stored_title(home_, task->id), task->title);
    p.click("close-without-drafts");
    EXPECT_EQ(p.wait_exit(20s), 0) << p.stderr_text();
  }
  EXPECT_EQ(stored_title(home_, task->id), task->title);
}

INSTANTIATE_TEST_SUITE_P(Languages, DraftsToMendInTheWindow, ::testing::Values(kEnglish), language_name);

// ---- An account's own save pulled back ----

class DraftsOfAnAccount : public InEachLanguage {
 protected:
  static constexpr const char* kTask = "0190b000-0000-7000-8000-0000000000c1";

  void SetUp() override {
    InEachLanguage::SetUp();
    if (IsSkipped()) return;
    const std::string title = GetParam().persian() ? "تماس با بانک" : "Call the bank";
    sync_.put_record(account_.user_id(), "planner_items", kTask,
                     FakeSyncService::task_payload(kTask, title, today_text()));
  }

  FakeService service_;
  FakeSyncService sync_{service_};
  PhoneAccount account_{service_, sync_};
};

// Signed in with the service out of reach, a task's title is saved as T1 (stored, its push
// waiting), then, with the file held, as T2 (refused, back in its editor), which the person puts
// away. With the service back, Sync pushes T1 and pulls its echo (at the version this computer
// already has: nothing changes); the same copy is then written again at a newer version (as
// another computer that re-saves it unchanged leaves it), and a second Sync pulls it: it differs
// from what T2 was typed over only in its version. The task's editor opened again says T2 was
// refused, not that the task was saved since, and the window's ✕ stores T2 and the program ends.
TEST_P(DraftsOfAnAccount, ThisComputersOwnSavePulledBackIsNoSaveSince) {
  const Language lang = GetParam();
  const DraftWords w = draft_words(lang);
  const std::string could_not_save(kCouldNotSaveNotice.pick(lang.persian()));
  {
    Program p(home_, main_stage(service_.base_url()));
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("quick-capture-field", 60s)) << p.stderr_text();
    sign_in_with_phone(p, lang);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for(std::string("edit-") + kTask, 60s));

    sync_.set_reachable(false);
    save_title(p, kTask, w.older_title);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return stored_title(home_, kTask) == w.older_title; }));
    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    save_title(p, kTask, w.newer_title);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.wait_for("task-modal-card")) << "the refused draft did not come back";
    EXPECT_EQ(p.text("modal-save-message"), could_not_save);
    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    p.click("modal-cancel-task");
    ASSERT_TRUE(p.wait_gone("task-modal-card"));

    const int64_t version = stored_item(home_, kTask)->version;
    sync_.set_reachable(true);
    p.click("sb-sync-btn");
    const auto sent = [&] { return sync_.record(account_.user_id(), "planner_items", kTask); };
    ASSERT_TRUE(
        eventually([&] { return sent() && sent()->payload.value("title", "") == w.older_title; }, 60s))
        << "the save was not pushed";
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
    sync_.put_record(account_.user_id(), "planner_items", kTask, sent()->payload);
    p.click("sb-sync-btn");
    ASSERT_TRUE(eventually([&] { return stored_item(home_, kTask)->version != version; }, 60s))
        << "the copy was not pulled";
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));

    p.click(std::string("edit-") + kTask);
    ASSERT_TRUE(p.wait_for("task-modal-card"));
    EXPECT_EQ(field_text(p, "modal-title-field"), w.newer_title);
    EXPECT_EQ(p.text("modal-save-message"), could_not_save);
    p.click("modal-cancel-task");
    ASSERT_TRUE(p.wait_gone("task-modal-card"));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  EXPECT_EQ(stored_title(home_, kTask), w.newer_title);
}

INSTANTIATE_TEST_SUITE_P(Languages, DraftsOfAnAccount, ::testing::Values(kEnglish, kPersian), language_name);

// ---- A sign-in into another account ----

constexpr std::string_view kOtherEmail = "other@example.com";
constexpr std::string_view kOtherPassword = "pw-123456";

struct WrapUpWords {
  std::string guest_focus;
  std::string account_wins, account_blockers, account_focus;
};

WrapUpWords wrapup_words(const Language& lang) {
  if (lang.persian())
    return {"یادداشت مهمان برای هفته", "نسخه آزمایشی منتشر شد", "کمبود وقت", "تمرکز حساب روی انتشار"};
  return {"Guest notes for the week", "Shipped the beta", "Too little time", "Account focus on the launch"};
}

class DraftsAcrossASignIn : public InEachLanguage {
 protected:
  static constexpr int32_t kGuestMood = 2;
  static constexpr int32_t kAccountMood = 5;

  // The account's own wrap-up of this week, as another device of it wrote it.
  void SetUp() override {
    InEachLanguage::SetUp();
    if (IsSkipped()) return;
    const auto prefs = read_store(home_);
    ASSERT_TRUE(prefs);
    const std::string today = today_text();
    const auto days = build_week_days(today, prefs->prefs.week_start_day, prefs->prefs.calendar_system,
                                      prefs->prefs.locale, prefs->prefs.numeral_system, today);
    ASSERT_FALSE(days.empty());
    const WrapUpWords w = wrapup_words(GetParam());
    WrapUp review;
    review.id = weekly_wrap_up_id(days.front().date);
    review.period_start_date = days.front().date;
    review.period_end_date = days.back().date;
    review.wins_note = w.account_wins;
    review.blockers_note = w.account_blockers;
    review.next_focus_note = w.account_focus;
    review.mood_score = kAccountMood;
    review.reviewed_at = 1765000000000;
    account_ = sync_.add_account(std::string(kOtherEmail), std::string(kOtherPassword)).user_id;
    wrapup_id_ = review.id;
    sync_.put_record(account_, std::string(kWrapUpsEntity), review.id, wrap_up_to_value(review));
  }

  FakeService service_;
  FakeSyncService sync_{service_};
  std::string account_, wrapup_id_;
};

// As a guest, the wrap-up saved with a note and a mood while the file is held is refused (the
// form keeps them). With the file free, an e-mail sign-in into another account that has its own
// wrap-up of the week: the wrap-up view shows the account's note and mood (Save keeps them as
// they are), the guest's note is in the backup written before the sign-in, and none of it
// reaches the service or the store.
TEST_P(DraftsAcrossASignIn, TheGuestsWrapUpDraftStaysOutOfTheAccount) {
  const Language lang = GetParam();
  const WrapUpWords w = wrapup_words(lang);
  const std::string saved =
      lang.persian() ? "جمع‌بندی هفته ذخیره شد ✓" : "Weekly wrap-up saved ✓";
  {
    Program p(home_, main_stage(service_.base_url()));
    ASSERT_TRUE(p.running());
    p.click("nav-WrapUp");
    ASSERT_TRUE(p.wait_for("wu-save-btn"));
    p.click("mood-" + std::to_string(kGuestMood));
    const auto focus = wrapup_focus_field(p);
    ASSERT_TRUE(focus);
    type_at(p, *focus, w.guest_focus);
    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    p.click("wu-save-btn");
    ASSERT_TRUE(eventually([&] { return !notice_text(p).empty(); })) << "no refusal came";
    EXPECT_NE(notice_text(p), saved);
    EXPECT_EQ(field_text(p, *focus), w.guest_focus) << "the refused notes left the form";
    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());

    sign_in_with_email(p, kOtherEmail, kOtherPassword);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));
    ASSERT_TRUE(eventually([&] {
      const auto kept = read_store(home_);
      return kept && std::any_of(kept->wrap_ups.begin(), kept->wrap_ups.end(),
                                 [&](const WrapUp& r) { return r.id == wrapup_id_; });
    })) << "the account's wrap-up never arrived";

    p.click("nav-WrapUp");
    ASSERT_TRUE(p.wait_for("wu-save-btn"));
    const auto shown = wrapup_focus_field(p);
    ASSERT_TRUE(shown);
    EXPECT_EQ(field_text(p, *shown), w.account_focus);
    // Save stores what the form shows: the account's wrap-up stays as it was.
    p.click("wu-save-btn");
    EXPECT_TRUE(wait_notice(p, saved)) << notice_text(p);
    EXPECT_TRUE(eventually(
        [&] {
          const auto record = sync_.record(account_, std::string(kWrapUpsEntity), wrapup_id_);
          return record && record->version >= 2;
        },
        60s))
        << "the save never reached the service";
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }

  // The account's wrap-up, on the service and in the store, holds the account's notes and mood.
  const auto record = sync_.record(account_, std::string(kWrapUpsEntity), wrapup_id_);
  ASSERT_TRUE(record);
  const auto member = [&](const char* name) {
    return record->payload.contains(name) ? record->payload[name] : Json();
  };
  EXPECT_EQ(member("nextFocusNote"), w.account_focus);
  EXPECT_EQ(member("winsNote"), w.account_wins);
  EXPECT_EQ(member("moodScore"), kAccountMood);
  for (const auto& request : service_.requests_to("POST", "/v1/sync/push"))
    EXPECT_FALSE(request.body.contains(w.guest_focus)) << request.body;
  for (const auto& [key, payload] : sync_.live_records(account_))
    EXPECT_FALSE(payload.dump().contains(w.guest_focus)) << key.first << " " << key.second;
  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  for (const WrapUp& r : kept->wrap_ups) EXPECT_NE(r.next_focus_note, w.guest_focus) << r.id;
  const auto mine = std::find_if(kept->wrap_ups.begin(), kept->wrap_ups.end(),
                                 [&](const WrapUp& r) { return r.id == wrapup_id_; });
  ASSERT_NE(mine, kept->wrap_ups.end());
  EXPECT_EQ(mine->next_focus_note, w.account_focus);
  EXPECT_EQ(mine->mood_score, kAccountMood);

  // The guest's notes and mood went into the backup written before the sign-in.
  const auto backup = home_.data_dir / ("velto-backup-" + today_text() + "-before-sign-in.json");
  ASSERT_TRUE(std::filesystem::exists(backup));
  const auto text = parse_json_text(file_bytes(backup));
  ASSERT_TRUE(text);
  const JsonValue& drafts = (*text)["unsavedDrafts"];
  ASSERT_TRUE(drafts.is_array()) << "the backup keeps no drafts";
  const auto guest = std::find_if(drafts.begin(), drafts.end(), [&](const JsonValue& d) {
    return d.value("form", "") == "wrapUp" && d.value("record", "") == mine->period_start_date;
  });
  ASSERT_NE(guest, drafts.end()) << drafts.dump();
  EXPECT_EQ((*guest)["fields"].value("nextFocus", ""), w.guest_focus);
  EXPECT_EQ((*guest)["fields"].value("mood", ""), std::to_string(kGuestMood));
}

INSTANTIATE_TEST_SUITE_P(Languages, DraftsAcrossASignIn, ::testing::Values(kEnglish, kPersian),
                         language_name);

}  // namespace
}  // namespace velto::test::e2e
