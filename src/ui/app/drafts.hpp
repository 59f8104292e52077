#pragma once
// Drafts: the typed text of changes the store refused, of every form that saves typed text
// (quick capture, goal, step, board, column, card, onboarding's block, the task editor, the
// weekly wrap-up), and the changes of the Daily Hours dialog. A draft is never dropped unseen,
// never merged into other text, never given to another record or plan, never written over newer
// work and never stored as its form's own Save would refuse it.
//
// Every draft knows its form, the record the form was shown for (a step's goal, a card's
// column, a column's board, the editor's item, the wrap-up's week), what the store held of that
// record when it was typed (its base, see `DraftBase`: never a change still pending, which may
// yet be refused), the plan it was typed in, and every field it held (times, kind, steps and
// toggles included). The drafts are one list in the model, in the order they were typed; each
// waits, is set aside, or stands back in its form, whose fields then show it.
//
// What each event does to a draft is decided by one function over values (draft_policy.hpp,
// where the table is); this file works out those values from the state (what the store holds,
// what each form shows) and carries out what it decides through each form's operations
// (draft_forms.hpp). Whether a draft's record was saved since it was typed is looked at every
// time the store answers (a save, a pull), not only when the draft comes back.
//
// A line comes back into its form only when every field of it is empty, never while the person
// edits it (typing, erasing by hand: the program tells its own fills and emptyings apart). A
// draft whose change made records (a new goal, a new board and its columns) takes with it the
// drafts typed under those records: they wait for it and, when it is stored again, belong to
// the records made then. The notices about drafts are worked out from the list each time it
// changes (drafts_notice.hpp), and a refused save is always told.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/backup.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/draft_policy.hpp"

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
  DailyHours,    // the Daily Hours dialog; of the daily blocks as a whole (no record)
};
inline constexpr std::size_t kTypedFormCount = 10;

// What a Daily Hours Save took: what the person did to the blocks in the dialog (judged against
// the list it opened with), each block that touches as the list held it before (a block it adds
// is not there), the use case chosen (none once a later save of the person's carries it), and
// the dialog's other choices (the new block's weekdays, kind and colour, the preview day; its
// lists empty).
struct HoursDraft {
  DailyBlockChange change;
  std::vector<DailyTimeBlock> before;
  std::optional<UseCase> use_case;
  DailyHoursDraft choices;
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
  // The task editor's working copy (its typed texts, its toggles and steps, and its base).
  std::optional<ItemEditor> editor;
  // The wrap-up's notes and mood (and its base).
  std::optional<WrapUpDraft> wrapup;
  // The Daily Hours change.
  std::optional<HoursDraft> hours;
  uint64_t plan = 0;  // the plan it was typed in (`VeltoApp::plan`)
};

struct Drafts {
  struct Kept {
    uint64_t change = 0;  // the refused change, numbered as made
    Draft draft;
    DraftPlace place = DraftPlace::Waiting;
    // Its record was saved since it was typed: it comes back with a notice that says so.
    bool saved_since = false;
    // Its change was a close's store of it again: its refusal finds it as the close left it.
    bool again = false;
  };
  // In the order typed.
  std::vector<Kept> list;
  // While a close stores drafts one by one: the records the draft being stored again was
  // typed under, and the drafts after it.
  std::vector<std::string> resubmitting;
  std::vector<Draft> submitting;
  // Fields of the line forms: those the person changed since the program last emptied or
  // filled them, and how many of the program's own emptyings are still to be told.
  std::vector<EntityId> touched;
  std::vector<EntityId> clears_to_come;
  std::vector<EntityId> watched;
  std::vector<Subscription> watches;
  // A refusal is still to be told in the notice (until the notice is dismissed or replaced).
  bool tell_refusal = false;
  // Plans a registration handed to the new account, with the plan that took each over: the
  // drafts of such a plan (a save refused after the hand-over too) are that plan's.
  std::vector<std::pair<uint64_t, uint64_t>> handed_over;
};

// What line form `form`'s fields hold now, for `record`.
Draft read_form(const VeltoApp& app, TypedForm form, std::string record);
// `kept`'s draft as its form holds it now (what was typed over it since); a waiting draft as it
// is.
Draft as_form_holds(const VeltoApp& app, const Drafts::Kept& kept);
// Whether the person changed any of `fields` (line form fields) since the program last emptied
// or filled it.
bool person_typed_in(const VeltoApp& app, const std::vector<Entity<TextInput>>& fields);

// ---- Events ----

// A change took `draft`. Submitted by the person (`from_fields`), a line form's fields
// are emptied and the next draft waiting for the form comes back into them; the draft that
// stood in the form leaves the list (the change carries it). A draft submitted again takes the
// drafts typed under the records its first change made.
void form_submitted(VeltoApp& app, AppContext& cx, const Draft& draft, bool from_fields);

// The store refused change `change`, which carried `draft` (`again`: a close stored a kept draft
// again): it joins the list (or is quoted, or dropped) as the policy says. True when the notice
// already told of it.
bool draft_refused(VeltoApp& app, AppContext& cx, uint64_t change, Draft draft, bool again);

// Change `change` was answered (`stored` or refused): the bases typed over it move to what it
// stored, or stay.
void bases_answered(VeltoApp& app, uint64_t change, bool stored);

// The store answered (a save, a loaded plan, a pull): every kept draft is judged again against
// what the store now holds of its record (saved since, equal to it, or gone). While a close
// waits, a draft whose record went is kept for it: the person's close stays with its quote, a
// signal's writes it into the drafts file.
void drafts_store_answered(VeltoApp& app, AppContext& cx);

// After a refusal, the drafts waiting come back at once into the line forms that stand as their
// last submit (or a draft coming back) left them, shown for their records.
void offer_lines_after_refusal(VeltoApp& app, AppContext& cx);

// Line form `form` was opened, moved to another record, or submitted empty: a draft it showed
// for another record waits again; the oldest draft waiting for its record comes back when every
// field is empty.
void offer_lines(VeltoApp& app, AppContext& cx, TypedForm form);

// Form `form` (the editor, the Daily Hours dialog) is being opened for `record`: the draft of
// that record kept (waiting or set aside), if any, now stands in it. False when none is kept or
// it was dropped as equal to what is stored.
bool form_offered(VeltoApp& app, AppContext& cx, TypedForm form, std::string_view record);
// The editor of `item_id` is being opened: the editor with the draft of that item kept, if any
// (see form_offered).
std::optional<ItemEditor> editor_draft_for(VeltoApp& app, AppContext& cx, std::string_view item_id);
// Form `form`, open for `record`, is closed by the person without a save (the editor's Cancel or
// another editor replacing it; the Daily Hours dialog's ×, Cancel or backdrop): the draft it
// showed is set aside as it holds it, or dropped where the person emptied it. Called while the
// form still shows it.
void form_closed(VeltoApp& app, AppContext& cx, TypedForm form, std::string_view record);
// After the open editor closed: the oldest refused editor draft waiting (not set aside by the
// person) opens. Nothing happens while an editor is open or none waits.
void editor_closed(VeltoApp& app, AppContext& cx);

// The wrap-up form is to show week `week_start`: the draft it holds for another week waits
// again with what the form holds; the one of this week (if any) comes back. True when a draft
// now stands in the form.
bool wrapup_form_shows(VeltoApp& app, AppContext& cx, const std::string& week_start);

// The newest typed text of record `record` of form `form` (the editor, the wrap-up) when the
// save still waiting that carries it is not shown in the lists: made on top of a refused save, it
// is refused with it, yet it is the newest the person left and comes back as a draft. A form
// opened for the record shows it rather than the lists' older copy. None otherwise.
std::optional<Draft> waiting_draft_of(const VeltoApp& app, TypedForm form, std::string_view record);

// The list of kept drafts of `app`, made on first use.
Drafts& drafts_of(VeltoApp& app);

// The drafts of the plan in force, in the order typed, as their forms hold them.
std::vector<Draft> drafts_of_plan(const VeltoApp& app);
// Those the saves still pending carry, with their change numbers (a sign-in's backup keeps
// those the lane refuses).
std::vector<std::pair<uint64_t, Draft>> drafts_of_pending_saves(const VeltoApp& app);
// A sign-in replaced the plan (`kept`: handed it to a new account instead): the drafts of the
// old plan leave the list, in its backup, and the forms that showed them are emptied; or, for a
// plan handed over, they stay and belong to the plan in force.
void plan_replaced(VeltoApp& app, AppContext& cx, uint64_t old_plan, bool kept);

// What a close does with the drafts of the plan in force (see close_step).
struct CloseStep {
  std::size_t queued = 0;  // saves queued for drafts
  bool holds = false;      // a draft keeps the window open (saved since, to mend, quoted)
  bool pending = false;    // a draft waits for its record's pending deletion to be answered
};
// Stores every draft of the plan in force as its form's Save would, in the order typed, those
// back in their form from what the form holds: for a close of the window (`by_signal`: an end
// signal's). A draft the close cannot store stays (with the window, for the person's close) as
// the policy says.
CloseStep close_step(VeltoApp& app, AppContext& cx, bool by_signal);

// "Close without them": the drafts of the plan in force are dropped.
void drop_drafts(VeltoApp& app, AppContext& cx);

// ---- Reading the list ----

// Drafts of the plan in force that the store still has to take (waiting, set aside or back in a
// form).
std::size_t drafts_kept(const VeltoApp& app);
// Whether drafts of line forms wait for their forms.
bool lines_waiting(const VeltoApp& app);

// A save was refused: the notice says so, with what is kept (it is told until the notice is
// dismissed or replaced, whatever else the notice holds).
void tell_refusal(VeltoApp& app);
// Shows the notice of the drafts (or of a close kept open) and keeps it worked out from the list.
void show_drafts_notice(VeltoApp& app, NoticeKind kind);
// Works the drafts' notice out again from the list: its text follows what is kept, and it goes
// once nothing is left to tell.
void refresh_drafts_notice(VeltoApp& app);

// `drafts` as a backup keeps them: each with its form, record and every typed value, and the
// draft it was typed under where its record is one another draft makes.
std::vector<UnsavedDraft> drafts_for_backup(const std::vector<Draft>& drafts);

}  // namespace velto::ui
