#include "ui/app/draft_policy.hpp"

#include <algorithm>

namespace velto::ui {

namespace {

DraftDecision kept_as(const DraftCell& cell) { return {.fate = DraftFate::Keep, .place = cell.place}; }

DraftDecision dropped(const DraftCell& cell, bool empty_form) {
  return {.fate = DraftFate::Drop, .place = cell.place, .empty_form = empty_form};
}

// Its record is gone: quoted, and the form that showed it gives it up.
DraftDecision quoted(const DraftCell& cell) {
  return {.fate = DraftFate::QuoteGone, .place = cell.place, .empty_form = cell.place == DraftPlace::InForm};
}

DraftDecision comes_back(bool saved_since) {
  return {.fate = DraftFate::Keep, .place = DraftPlace::InForm, .fill = true, .saved_since = saved_since};
}

DraftDecision refused(const DraftCell& cell) {
  // Refused again after a close stored it again, a draft its form cannot take now stays aside
  // until its form is opened for it: nothing comes back over the window by itself while the
  // close's notice is there.
  const DraftPlace out_of_form = cell.again ? DraftPlace::SetAside : DraftPlace::Waiting;
  switch (cell.store) {
    case StoreAnswer::PlanGone:
      return {.fate = DraftFate::QuotePlan};
    case StoreAnswer::Gone:
      return {.fate = DraftFate::QuoteGone};
    case StoreAnswer::SameAsStored:
      return {.fate = DraftFate::Drop};
    case StoreAnswer::Pending:
      return {.fate = DraftFate::Keep, .place = out_of_form};
    case StoreAnswer::Unchanged:
    case StoreAnswer::SavedSince:
      break;
  }
  const bool since = cell.store == StoreAnswer::SavedSince;
  switch (cell.form) {
    case FormStands::Ready:
      return comes_back(since);
    case FormStands::TypedSince:
      // Nothing is put back over what the person typed since its Save: the draft is what its
      // form holds now, and the next Save or a close stores that.
      return {.fate = DraftFate::Keep, .place = DraftPlace::InForm, .saved_since = since};
    case FormStands::NotReady:
      break;
  }
  return {.fate = DraftFate::Keep, .place = out_of_form, .saved_since = since};
}

DraftDecision store_answered(const DraftCell& cell) {
  switch (cell.store) {
    case StoreAnswer::SavedSince: {
      DraftDecision d = kept_as(cell);
      d.saved_since = true;
      return d;
    }
    case StoreAnswer::SameAsStored:
      // A form showing it shows what is stored: nothing is left to keep.
      return dropped(cell, false);
    case StoreAnswer::Gone: {
      // A close that waits stays for it as a close would: the person's shows the quote, a
      // signal's keeps it for the file written at the end.
      if (cell.close == CloseWaits::ForSignal) return kept_as(cell);
      DraftDecision d = quoted(cell);
      if (cell.close == CloseWaits::ForPerson) d.hold = CloseHold::Quoted;
      return d;
    }
    case StoreAnswer::Unchanged:
    case StoreAnswer::Pending:
    case StoreAnswer::PlanGone:
      break;
  }
  return kept_as(cell);
}

DraftDecision offered(const DraftCell& cell) {
  // One standing in the form, emptied by the person: theirs to drop.
  if (cell.place == DraftPlace::InForm) return cell.emptied ? dropped(cell, false) : kept_as(cell);
  if (cell.form != FormStands::Ready) return kept_as(cell);
  switch (cell.store) {
    case StoreAnswer::Unchanged:
      return comes_back(false);
    case StoreAnswer::SavedSince:
      return comes_back(true);
    case StoreAnswer::SameAsStored:
      return dropped(cell, false);
    case StoreAnswer::Gone:
      return quoted(cell);
    case StoreAnswer::Pending:
    case StoreAnswer::PlanGone:
      break;
  }
  return kept_as(cell);
}

DraftDecision closing(const DraftCell& cell) {
  const bool signal = cell.event == DraftEvent::SignalClose;
  const bool in_form = cell.place == DraftPlace::InForm;
  if (in_form && cell.emptied) return dropped(cell, false);
  DraftDecision kept = kept_as(cell);
  switch (cell.store) {
    case StoreAnswer::SameAsStored:
      return dropped(cell, false);
    case StoreAnswer::Gone:
      // The person's close stays to show the quote; under a signal it goes into the file.
      if (signal) return kept;
      kept = quoted(cell);
      kept.hold = CloseHold::Quoted;
      return kept;
    case StoreAnswer::Pending:
      // What is pending for its record is answered first; the close comes back to it then.
      kept.hold = CloseHold::Pending;
      return kept;
    case StoreAnswer::SavedSince:
      // Never stored over the newer save: the person chooses, or it goes into the file.
      kept.saved_since = true;
      kept.hold = CloseHold::SavedSince;
      return kept;
    case StoreAnswer::PlanGone:
      return kept;
    case StoreAnswer::Unchanged:
      break;
  }
  if (!cell.passes_check) {
    // Its Save would refuse it as it stands: back in its form, where it can, to be mended.
    kept.hold = CloseHold::Mend;
    if (!signal && !in_form && cell.form == FormStands::Ready) {
      kept.place = DraftPlace::InForm;
      kept.fill = true;
    }
    return kept;
  }
  // Stored as its Save stores it: the form is left as that Save leaves it, so a refusal finds
  // the draft where it stood.
  return {.fate = DraftFate::Submit, .place = cell.place, .empty_form = in_form && !cell.save_leaves_text};
}

}  // namespace

DraftDecision decide_draft(const DraftCell& cell) {
  const bool in_form = cell.place == DraftPlace::InForm;
  // The newer text of its record is in a later Save or draft: this one keeps nothing of its own
  // beside it, and the form (which shows the newer, if it shows the record) is left as it is.
  if (cell.superseded) return dropped(cell, false);
  switch (cell.event) {
    case DraftEvent::Refused:
      return refused(cell);
    case DraftEvent::StoreAnswered:
      return store_answered(cell);
    case DraftEvent::Submitted:
      // The new change carries it; the submit empties its form itself.
      return in_form ? dropped(cell, false) : kept_as(cell);
    case DraftEvent::Offered:
      return offered(cell);
    case DraftEvent::FormMoved:
      if (!in_form) return kept_as(cell);
      if (cell.emptied) return dropped(cell, false);
      return {.fate = DraftFate::Keep, .place = DraftPlace::Waiting, .empty_form = true};
    case DraftEvent::FormClosed:
      if (!in_form) return kept_as(cell);
      if (cell.emptied) return dropped(cell, false);
      return {.fate = DraftFate::Keep, .place = DraftPlace::SetAside};
    case DraftEvent::PlanReplaced:
      return {.fate = DraftFate::Backup, .place = cell.place, .empty_form = in_form};
    case DraftEvent::PlanKept:
      return kept_as(cell);
    case DraftEvent::Close:
    case DraftEvent::SignalClose:
      return closing(cell);
    case DraftEvent::CloseWithoutThem:
      return dropped(cell, in_form);
  }
  return kept_as(cell);
}

std::vector<DraftDecision> decide_drafts(std::span<const DraftFacts> drafts) {
  std::vector<DraftDecision> out;
  out.reserve(drafts.size());
  std::vector<uint8_t> filled;
  for (const DraftFacts& facts : drafts) {
    DraftDecision decision = decide_draft(facts.cell);
    if (decision.fill && !facts.form_takes_several) {
      if (std::find(filled.begin(), filled.end(), facts.form) != filled.end()) {
        // Another draft came back into this form first: this one keeps its place.
        decision.fill = false;
        decision.place = facts.cell.place;
      } else {
        filled.push_back(facts.form);
      }
    }
    out.push_back(decision);
  }
  return out;
}

}  // namespace velto::ui
