#pragma once
// What each event does to a draft: the typed text of a change the store refused (drafts.hpp).
// A function of values only (the event, where the draft stands, what the store answered for its
// record, what its form can do now), so that every cell of the table is tested without a window;
// drafts.cpp works the values out from the state and carries out what comes back.
//
//   event \ where it stands   | waiting (or set aside)              | back in its form
//   --------------------------+-------------------------------------+----------------------------------
//   its change is refused     | kept; back in its form at once where the form stands ready;
//                             | where the person typed there since its Save, it stands in its
//                             | form as the form holds it (nothing is put back over that);
//                             | said to be saved since where its record was; dropped where it
//                             | says what is stored; quoted where its record or plan is gone.
//                             | Stored again by a close and refused again, it stays as it stood:
//                             | a form not ready for it (the task's editor, a dialog a close does
//                             | not open over the window) keeps it aside until opened for it
//   the store answered        | unchanged: as it was; saved since: | the same; its form says so now
//   (a save, a pull)          | marked so; says what is stored:    |
//                             | dropped; record gone: quoted (a    | (and gives it up)
//                             | close waiting stays for the quote; |
//                             | a signal's keeps it for the file)  |
//   its form is submitted     | -                                   | leaves the list: the change
//                             |                                     | carries it
//   its form is offered it    | back when the form is shown for its | stays; emptied by the person:
//   (opened, submitted empty) | record with every field empty       | dropped
//   its form moves on         | -                                   | waits again with what the form
//                             |                                     | holds; emptied by the person:
//                             |                                     | dropped
//   its form is closed        | -                                   | set aside with what it holds
//   a sign-in replaces the    | into that sign-in's backup          | the same; its form emptied
//   plan                      |                                     |
//   a registration keeps it   | kept                                | kept
//   a close (the window's)    | stored as its form's Save would;    | the same, from what the form
//                             | kept, with the window, where its    | holds, the form left as its Save
//                             | record was saved since or its Save  | leaves it (the wrap-up keeps the
//                             | would refuse it (back in its form   | text, the others are emptied);
//                             | to be mended); quoted where its     | emptied by the person: dropped
//                             | record is gone                      |
//   a close by a signal       | stored as its Save would; the rest  | the same
//                             | kept for the file written at exit   |
//   "Close without them"      | dropped                             | dropped
//
// A draft whose record has a save or deletion made since it was typed still pending is judged
// once the store answered it: it waits meanwhile (a close comes back to it then). Only the
// oldest draft a form is offered comes back into it; the others wait their turn.
//
// The editor and the wrap-up hold one draft of a record, the newest the person left there: a
// draft with a later Save of its record still pending, or a later draft of it kept, is dropped at
// whatever event meets it (the newer carries everything; its form, which shows the newer, is
// left as it is), so nothing older comes back, is held at a close or is stored over the newer.
// A Daily Hours draft gives up so each block a later change of the person's names, and is
// dropped once none is left (draft_forms.hpp); its dialog takes each refused change beside the
// one it shows.

#include <cstdint>
#include <span>
#include <vector>

namespace velto::ui {

enum class DraftEvent : uint8_t {
  Refused,          // its change was refused: it joins the drafts
  StoreAnswered,    // the store answered for its record (a save stored or refused, a pull)
  Submitted,        // its form was submitted while showing it
  Offered,          // its form was opened for its record, or submitted empty
  FormMoved,        // its form was moved to another record
  FormClosed,       // its form was closed by the person (the editor's Cancel)
  PlanReplaced,     // a sign-in replaced its plan
  PlanKept,         // a registration handed its plan to the new account
  Close,            // the window's close
  SignalClose,      // a close by an end signal
  CloseWithoutThem  // "Close without them"
};

enum class DraftPlace : uint8_t {
  Waiting,   // in no form: back once its form is shown for its record
  SetAside,  // closed in its form by the person: back when its form is opened for its record
  InForm,    // its form shows it
};

// What the store holds of a draft's record, against what the draft was typed over.
enum class StoreAnswer : uint8_t {
  Unchanged,     // as when it was typed
  SavedSince,    // saved since, and the draft says something else
  SameAsStored,  // the draft says what the store holds now
  Pending,       // a save or deletion of its record, made since it was typed, is still pending
  Gone,          // deleted (by this window, or a pull)
  PlanGone,      // its plan was replaced by a sign-in
};

// How a draft's form stands to take it back now.
enum class FormStands : uint8_t {
  NotReady,    // shown for another record or none, holding other text, or another draft is in it
  Ready,       // shown for its record with nothing typed there since its Save (a line form: empty)
  TypedSince,  // shown for its record, holding what the person typed there since its Save (the
               // editor, the wrap-up, whose Save leaves the text in them): that is the draft now
};

// Whether a close of the window waits for work while the event happens, and who asked for it.
enum class CloseWaits : uint8_t { No, ForPerson, ForSignal };

struct DraftCell {
  DraftEvent event = DraftEvent::StoreAnswered;
  DraftPlace place = DraftPlace::Waiting;
  StoreAnswer store = StoreAnswer::Unchanged;
  // How its form stands to take it now (each form says, see draft_forms.hpp).
  FormStands form = FormStands::NotReady;
  // Its form's fields were emptied by the person (a line form back showing it).
  bool emptied = false;
  // Its form's own Save would take it as it stands.
  bool passes_check = true;
  CloseWaits close = CloseWaits::No;
  // Its form's Save leaves what it stored standing in the form (the wrap-up); the other forms'
  // Saves empty them (a line form) or close them (the editor).
  bool save_leaves_text = false;
  // A later Save of its record by its form is still pending, or a later draft of it is kept: the
  // newer text of the record (the editor and the wrap-up only).
  bool superseded = false;
  // Its refused change was a close's store of it again (the event is its refusal).
  bool again = false;
};

enum class DraftFate : uint8_t {
  Keep,
  Drop,       // without a word
  QuoteGone,  // quoted in the notice (its record is gone), then dropped
  QuotePlan,  // quoted in the notice (its plan was replaced), then dropped
  Submit,     // stored as its form's Save would; the change carries it
  Backup,     // into the backup of the sign-in that replaces its plan
};

// Why a close stays for a draft.
enum class CloseHold : uint8_t {
  None,
  SavedSince,  // its record was saved since it was typed: the person chooses
  Mend,        // its form's Save would refuse it as it stands
  Quoted,      // its record is gone: the notice quotes it
  Pending,     // its record's deletion is still pending: the close comes back to it
};

struct DraftDecision {
  DraftFate fate = DraftFate::Keep;
  DraftPlace place = DraftPlace::Waiting;  // where a kept draft stands after the event
  bool fill = false;                       // its form is filled with it (it comes back)
  bool empty_form = false;                 // the form that showed it is emptied
  bool saved_since = false;                // it is (now) known to be of a record saved since
  CloseHold hold = CloseHold::None;
  bool operator==(const DraftDecision&) const = default;
};

DraftDecision decide_draft(const DraftCell& cell);

// One draft of the list the event concerns, oldest first, with the form it belongs to (only one
// draft comes back into a form at a time).
struct DraftFacts {
  DraftCell cell;
  uint8_t form = 0;
  // Its form holds several drafts as one (the Daily Hours dialog takes each refused change beside
  // the ones it holds).
  bool form_takes_several = false;
};

// The decision for each of `drafts`, in order: each as decide_draft says, except that once one
// comes back into a form, those after it for the same form keep their place (unless the form
// takes several).
std::vector<DraftDecision> decide_drafts(std::span<const DraftFacts> drafts);

}  // namespace velto::ui
