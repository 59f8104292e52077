#pragma once
// The typed text of refused changes: never dropped, never merged into other text, never given
// to another record. A line belongs to the form it was typed in and to the record that form
// was shown for (a step to its goal, a card to its column, a column to its board): after a
// refusal it waits, with the lines of other refused changes in the order those were made, and
// comes back only into its own form shown for its own record, with every field of the form
// empty, at one of these moments:
// - the refusal itself, when the form still stands as its submit left it (nobody typed since);
// - a submit of the form emptied it (or found it empty);
// - the form was opened for the line's record.
// Never while the person edits the field: emptying it by hand brings nothing in.
//
// A line whose change made records (a new goal, a new board and its columns) takes with it the
// lines typed under those records: they wait for it, and when it is submitted again they
// belong to the records made then. A line whose record is gone is quoted in the notice instead.
// A close of the window stores the lines still waiting as their forms would
// (`submit_waiting_texts`).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// The fields of one form and the text each held when it was submitted.
using TypedTexts = std::vector<std::pair<Entity<TextInput>, std::string>>;

// The forms whose submit stores typed text as a new record.
enum class TypedForm : uint8_t {
  QuickCapture,  // the week's capture line; of no record
  Goal,          // a new goal's title and description; of no record
  GoalStep,      // a step of the goal whose step form is open
  Board,         // a new board's name; of no record
  BoardColumn,   // a column of the selected board
  BoardCard,     // a card of the column whose card form is open
  DailyBlock,    // onboarding's new block title; of no record
};

// What one submit of a form took.
struct FormLine {
  TypedForm form = TypedForm::QuickCapture;
  // The record the form was shown for (a goal, a board, a column); empty for a form of none.
  std::string record;
  // The records the change makes that forms are shown for: a goal; a board, then its columns.
  std::vector<std::string> made;
  // Every field of the form with what it held, empty ones too.
  TypedTexts texts;
};

struct RefusedLines {
  struct Line {
    uint64_t change = 0;  // the refused change, numbered as made
    FormLine typed;
    // A close submitted it and it was refused again: the next close is the person's choice
    // and goes without it.
    bool refused_at_close = false;
  };
  // Oldest first.
  std::vector<Line> waiting;
  // Lines that came back into their form and were not submitted since (one a form).
  std::vector<Line> returned;
  // Changes that submitted a line again and have not been stored yet.
  std::vector<uint64_t> resubmitted;
  // The records a line submitted by the close is taken from (see submit_waiting_texts).
  std::vector<std::string> resubmitting;
  // Fields of the forms: those the person changed since the program last emptied or filled
  // them, and how many of the program's own emptyings are still to be told.
  std::vector<EntityId> touched;
  std::vector<EntityId> clears_to_come;
  std::vector<EntityId> watched;
  std::vector<Subscription> watches;
};

// The fields of `form`, in the order a line keeps them.
std::vector<Entity<TextInput>> form_fields(const VeltoApp& app, TypedForm form);

// The record `form` is shown for now: empty for a form of none; none when it is not open.
std::optional<std::string> form_shown_for(const VeltoApp& app, TypedForm form);

// What `form`'s fields hold now, for `record`.
FormLine read_form(const VeltoApp& app, TypedForm form, std::string record);

// A change `change` took `line`. Submitted by the person (`from_fields`), the fields are
// emptied and the next line waiting for the form comes back into them. A line that came back
// and is submitted again takes the lines typed under the records its first change made.
void form_submitted(VeltoApp& app, AppContext& cx, uint64_t change, const FormLine& line, bool from_fields);

// The store took change `change`: the could-not-save notice goes once every line came back and
// was stored.
void typed_change_stored(VeltoApp& app, uint64_t change);

// Keeps the typed text of refused change `change` to give back (see above); `by_close`: a
// close submitted it.
void give_back_line(VeltoApp& app, uint64_t change, FormLine line, bool by_close);

// After a refusal, the lines given back come back at once into the forms that stand as their
// last submit (or a line coming back) left them, shown for their records.
void offer_lines_after_refusal(VeltoApp& app, AppContext& cx);

// `form` was opened, or submitted empty: the oldest line waiting for its record comes back
// when every field is empty.
void offer_lines(VeltoApp& app, AppContext& cx, TypedForm form);

// Lines whose record is gone (and is made by no line waiting) are quoted in the notice and
// wait no more.
void quote_lines_of_gone_records(VeltoApp& app);

// Stores every typed text that was submitted and still waits (the lines of refused changes) as
// its form would, in the order made: for a close of the window. A line already refused at a
// close stays (the next close is the person's choice), and so does one that came back into its
// form: it shows there. False when a line could not be (its record is gone): the notice quotes
// it.
bool submit_waiting_texts(VeltoApp& app, AppContext& cx);

// Whether lines of refused changes wait for their forms.
bool lines_waiting(const VeltoApp& app);

// The could-not-save notice, saying that typed lines wait when they do.
std::string could_not_save_notice(const VeltoApp& app);

}  // namespace velto::ui
