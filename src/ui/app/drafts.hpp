#pragma once
// Drafts: the typed text of changes the store refused, of every form that saves typed text
// (quick capture, goal, step, board, column, card, onboarding's block, the task editor, the
// weekly wrap-up). A draft is never dropped, never merged into other text, never given to
// another record and never written over newer work.
//
// Every draft knows its form, the record the form was shown for (a step's goal, a card's
// column, a column's board, the editor's item, the wrap-up's week), that record as it stood
// when the form was filled (the editor's item, the week's review), the plan it was typed in,
// and every field it held (times and kind included). The drafts are one list in the model,
// oldest change first; each is either waiting or back in its form, whose fields then show it.
//
// What each event does to a draft is decided here, and only here:
//
//   event                              | waiting                        | back in its form
//   -----------------------------------+--------------------------------+------------------------------
//   its change is refused              | joins the list; comes back at  | (it left the list at its
//                                      | once when its form stands as   |  submit)
//                                      | the submit left it / no editor |
//                                      | is open / the form holds its   |
//                                      | week                           |
//   its record was saved since it was  | equal to what is stored:       | same
//   typed (checked when it comes back, | dropped; different: comes back |
//   and at a close)                    | with the saved-since notice    |
//   its form is submitted              | -                              | leaves the list (the new
//                                      |                                | change carries it)
//   its form is opened for its record, | comes back when the form's     | stays
//   or submitted empty                 | fields are empty               |
//   its form moves to another record,  | -                              | waits again, with what the
//   or is closed (editor Cancel)       |                                | form holds
//   the person empties its field       | -                              | dropped: the person's choice
//   its record is deleted              | quoted in the notice, dropped  | same
//   a sign-in replaces the plan        | goes into that sign-in's       | same; its form is emptied
//                                      | backup with the old plan       |
//   a close (the window's or a signal) | stored as its form would; one  | stored from what the form
//                                      | whose record was saved since   | holds; one whose record was
//                                      | stays, and the window with it  | saved since stays there
//   "Close without them"               | dropped, and the window closes | same
//
// A line comes back into its form only when every field of it is empty, never while the person
// edits it (typing, erasing by hand: the program tells its own fills and emptyings apart). A
// draft whose change made records (a new goal, a new board and its columns) takes with it the
// drafts typed under those records: they wait for it and, when it is stored again, belong to
// the records made then. A draft of another plan is never shown, offered or stored. The
// notices about drafts (lines wait, a task's draft waits, drafts kept at a close) are worked out
// from the list each time it changes.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/backup.hpp"
#include "ui/app/app_state.hpp"

namespace velto::ui {

// The fields of one form and the text each held when it was submitted.
using TypedTexts = std::vector<std::pair<Entity<TextInput>, std::string>>;

// The forms whose submit stores typed text.
enum class TypedForm : uint8_t {
  QuickCapture,  // the week's capture line; of no record
  Goal,          // a new goal's title and description; of no record
  GoalStep,      // a step of the goal whose step form is open
  Board,         // a new board's name; of no record
  BoardColumn,   // a column of the selected board
  BoardCard,     // a card of the column whose card form is open
  DailyBlock,    // onboarding's new block: its title, start and end, and its kind; of no record
  TaskEditor,    // the task editor of an item
  WrapUp,        // the weekly wrap-up of a week
};

// What one submit of a form took.
struct Draft {
  TypedForm form = TypedForm::QuickCapture;
  // The record the form was shown for (a goal, a board, a column, the editor's item, the
  // wrap-up's first day); empty for a form of none.
  std::string record;
  // The records the change makes that forms are shown for: a goal; a board, then its columns.
  std::vector<std::string> made;
  // Every field of a line form with what it held, empty ones too (onboarding's block: its
  // title, start and end).
  TypedTexts texts;
  BlockKind block_kind = BlockKind::Study;  // onboarding's block
  // The task editor's working copy (its typed texts, and its item as it stood when opened).
  std::optional<ItemEditor> editor;
  // The wrap-up's notes and mood (and the week's review as it stood when the form was filled).
  std::optional<WrapUpDraft> wrapup;
  uint64_t plan = 0;  // the plan it was typed in (`VeltoApp::plan`)
};

enum class DraftPlace : uint8_t {
  Waiting,  // in no form: kept until its form is shown for its record, or a close stores it
  InForm,   // its form shows it (the fields, the open editor, the wrap-up's form)
};

struct Drafts {
  struct Kept {
    uint64_t change = 0;  // the refused change, numbered as made
    Draft draft;
    DraftPlace place = DraftPlace::Waiting;
    // Its record was saved since it was typed: it comes back with a notice that says so.
    bool saved_since = false;
    // The person closed the form that showed it (an editor's Cancel): it waits for its form to
    // be opened for its record, and does not open by itself.
    bool set_aside = false;
  };
  // Oldest first.
  std::vector<Kept> list;
  // The records a draft submitted by the close is taken from (see submit_drafts_for_close).
  std::vector<std::string> resubmitting;
  // Fields of the line forms: those the person changed since the program last emptied or
  // filled them, and how many of the program's own emptyings are still to be told.
  std::vector<EntityId> touched;
  std::vector<EntityId> clears_to_come;
  std::vector<EntityId> watched;
  std::vector<Subscription> watches;
};

// The fields of line form `form` that its submit empties and a draft comes back into only when
// all are empty (onboarding's block: its title; its times stay as they are).
std::vector<Entity<TextInput>> form_fields(const VeltoApp& app, TypedForm form);

// The record line form `form` is shown for now: empty for a form of none; none when it is not
// open.
std::optional<std::string> form_shown_for(const VeltoApp& app, TypedForm form);

// What line form `form`'s fields hold now, for `record`.
Draft read_form(const VeltoApp& app, TypedForm form, std::string record);

// ---- Events ----

// A change took `draft`. Submitted by the person (`from_fields`), a line form's fields
// are emptied and the next draft waiting for the form comes back into them; the draft that
// stood in the form leaves the list (the change carries it). A draft submitted again takes the
// drafts typed under the records its first change made.
void form_submitted(VeltoApp& app, AppContext& cx, const Draft& draft, bool from_fields);

// The store refused change `change`, which carried `draft`: it joins the list and, where its
// form stands ready, comes back at once. True when the notice already told of it (a draft of a
// replaced plan is quoted there, never kept).
bool draft_refused(VeltoApp& app, AppContext& cx, uint64_t change, Draft draft);

// After a refusal, the drafts waiting come back at once into the line forms that stand as their
// last submit (or a draft coming back) left them, shown for their records.
void offer_lines_after_refusal(VeltoApp& app, AppContext& cx);

// Line form `form` was opened, or submitted empty: the oldest draft waiting for its record
// comes back when every field is empty.
void offer_lines(VeltoApp& app, AppContext& cx, TypedForm form);

// The editor of `item_id` is being opened: the draft of that item waiting, if any, taken out of
// the list's waiting ones (see open_item_editor); none when none waits or it was dropped as
// equal to what is stored.
std::optional<ItemEditor> editor_draft_for(VeltoApp& app, std::string_view item_id);
// The open editor closed without a save (Cancel): the draft it showed waits again, as typed.
void editor_cancelled(VeltoApp& app, const ItemEditor& editor);
// The open editor's item was deleted from it: the draft it showed goes with the item.
void editor_deleted(VeltoApp& app, const ItemEditor& editor);
// After the open editor closed: the oldest refused editor draft waiting (not set aside by the
// person) opens. Nothing happens while an editor is open or none waits.
void editor_closed(VeltoApp& app, AppContext& cx);

// The wrap-up form is to show week `week_start`: the draft it holds for another week waits
// again with what the form holds; the one of this week (if any) comes back. True when a draft
// now stands in the form.
bool wrapup_form_shows(VeltoApp& app, const std::string& week_start);

// The plan lists changed (a store answer, a reload): drafts whose record is gone are quoted in
// the notice and dropped.
void quote_lines_of_gone_records(VeltoApp& app);

// The drafts of the plan in force, oldest first: the list's, and those the saves still pending
// carry with their change numbers (a sign-in's backup keeps those the lane refused).
std::vector<Draft> drafts_of_plan(const VeltoApp& app);
std::vector<std::pair<uint64_t, Draft>> drafts_of_pending_saves(const VeltoApp& app);
// A sign-in replaced the plan: the drafts of the old plan (in its backup) leave the list, and
// the forms that showed them are emptied.
void plan_replaced(VeltoApp& app, AppContext& cx);

// Stores every draft of the plan in force as its form would, in the order made, those back in
// their form from what the form holds: for a close of the window. Returns how many saves it
// queued. A draft whose record is gone is quoted in the notice; false then. A draft whose record
// was saved since it was typed is never stored over that save: one that says what is stored is
// dropped, any other stays where it is, counted in the notice; false then too.
bool submit_drafts_for_close(VeltoApp& app, AppContext& cx, std::size_t* queued = nullptr);

// "Close without them": the drafts of the plan in force are dropped.
void drop_drafts(VeltoApp& app);

// ---- Reading the list ----

// Drafts of the plan in force that the store still has to take (waiting or back in a form).
std::size_t drafts_kept(const VeltoApp& app);
// Whether drafts of line forms wait for their forms.
bool lines_waiting(const VeltoApp& app);

// Shows the notice of a refusal (or of a close kept open) and keeps it worked out from the list.
void show_drafts_notice(VeltoApp& app, NoticeKind kind);
// Works the drafts' notice out again from the list: its text follows what waits, and it goes
// once nothing does.
void refresh_drafts_notice(VeltoApp& app);

// `drafts` as a backup keeps them: each with its form, record and every typed value.
std::vector<UnsavedDraft> drafts_for_backup(const std::vector<Draft>& drafts);

}  // namespace velto::ui
