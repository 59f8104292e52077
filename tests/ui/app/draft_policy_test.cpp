// What each event does to a draft, cell by cell: event x where the draft stands x what the
// store answered for its record, with what its form can do.

#include "ui/app/draft_policy.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace velto::test {
namespace {

using ui::CloseHold;
using ui::CloseWaits;
using ui::DraftCell;
using ui::DraftDecision;
using ui::DraftEvent;
using ui::DraftFate;
using ui::DraftPlace;
using ui::FormStands;
using ui::StoreAnswer;

constexpr std::array kPlaces = {DraftPlace::Waiting, DraftPlace::SetAside, DraftPlace::InForm};
constexpr std::array kAnswers = {StoreAnswer::Unchanged, StoreAnswer::SavedSince, StoreAnswer::SameAsStored,
                                 StoreAnswer::Pending,   StoreAnswer::Gone,       StoreAnswer::PlanGone};

// A decision written short: what happens to the draft, then marks.
//   keep  stays where it is         wait   waits (out of its form)    aside  set aside
//   back  comes back into its form  drop   dropped without a word     quote  quoted (record gone)
//   stand stands in its form as the form holds it (nothing put back over what was typed there)
//   plan  quoted (plan replaced)    submit stored as its Save would   backup into the sign-in's backup
// Marks: "-" its form is emptied; "~" known to be of a record saved since; "!s" "!m" "!q" "!p"
// a close stays for it (saved since, to mend, quoted, pending).
DraftDecision decision(std::string_view token, DraftPlace place) {
  DraftDecision d{.fate = DraftFate::Keep, .place = place};
  const auto word = token.substr(0, token.find_first_of("-~!"));
  if (word == "wait") d.place = DraftPlace::Waiting;
  if (word == "aside") d.place = DraftPlace::SetAside;
  if (word == "back") {
    d.place = DraftPlace::InForm;
    d.fill = true;
  }
  if (word == "stand") d.place = DraftPlace::InForm;
  if (word == "drop") d.fate = DraftFate::Drop;
  if (word == "quote") d.fate = DraftFate::QuoteGone;
  if (word == "plan") d.fate = DraftFate::QuotePlan;
  if (word == "submit") d.fate = DraftFate::Submit;
  if (word == "backup") d.fate = DraftFate::Backup;
  // A draft that joins the list has no place yet: a quoted or dropped one keeps the default.
  d.empty_form = token.find('-') != std::string_view::npos;
  d.saved_since = token.find('~') != std::string_view::npos;
  if (token.ends_with("!s")) d.hold = CloseHold::SavedSince;
  if (token.ends_with("!m")) d.hold = CloseHold::Mend;
  if (token.ends_with("!q")) d.hold = CloseHold::Quoted;
  if (token.ends_with("!p")) d.hold = CloseHold::Pending;
  return d;
}

// One event with its form's facts: a row per place (waiting, set aside, in its form), a column
// per store answer (unchanged, saved since, same as stored, pending, gone, plan gone).
struct Grid {
  const char* name;
  DraftEvent event;
  FormStands form;
  bool emptied;  // the form showing it was emptied by the person (rows in its form only)
  bool passes_check;
  std::array<std::array<const char*, 6>, 3> cells;
  CloseWaits close = CloseWaits::No;  // a close of the window waits meanwhile
  bool save_leaves_text = false;      // its form's Save leaves the text in it (the wrap-up)
  bool again = false;                 // refused again after a close stored it again
};

constexpr FormStands kBusy = FormStands::NotReady;
constexpr FormStands kReady = FormStands::Ready;

// A refused draft joins the list: it has no place yet, so every row reads the same.
#define SAME_ROWS(...)                              \
  {                                                 \
    {                                               \
      {__VA_ARGS__}, {__VA_ARGS__}, { __VA_ARGS__ } \
    }                                               \
  }

const Grid kGrids[] = {
    {"refused, form busy", DraftEvent::Refused, kBusy, false, true,
     SAME_ROWS("wait", "wait~", "drop", "wait", "quote", "plan")},
    {"refused, form ready", DraftEvent::Refused, kReady, false, true,
     SAME_ROWS("back", "back~", "drop", "wait", "quote", "plan")},
    {"refused, typed in its form since its Save", DraftEvent::Refused, FormStands::TypedSince, false, true,
     SAME_ROWS("stand", "stand~", "drop", "wait", "quote", "plan")},
    {"refused again after a close stored it, form busy", DraftEvent::Refused, kBusy, false, true,
     SAME_ROWS("aside", "aside~", "drop", "aside", "quote", "plan"), CloseWaits::No, false, true},
    {"refused again after a close stored it, form ready", DraftEvent::Refused, kReady, false, true,
     SAME_ROWS("back", "back~", "drop", "aside", "quote", "plan"), CloseWaits::No, false, true},
    {"refused again after a close stored it, typed in its form since", DraftEvent::Refused,
     FormStands::TypedSince, false, true, SAME_ROWS("stand", "stand~", "drop", "aside", "quote", "plan"),
     CloseWaits::No, false, true},
    {"store answered",
     DraftEvent::StoreAnswered,
     kBusy,
     false,
     true,
     {{{"keep", "keep~", "drop", "keep", "quote", "keep"},
       {"keep", "keep~", "drop", "keep", "quote", "keep"},
       {"keep", "keep~", "drop", "keep", "quote-", "keep"}}}},
    {"store answered while the person's close waits",
     DraftEvent::StoreAnswered,
     kBusy,
     false,
     true,
     {{{"keep", "keep~", "drop", "keep", "quote!q", "keep"},
       {"keep", "keep~", "drop", "keep", "quote!q", "keep"},
       {"keep", "keep~", "drop", "keep", "quote-!q", "keep"}}},
     CloseWaits::ForPerson},
    {"store answered while a signal's close waits",
     DraftEvent::StoreAnswered,
     kBusy,
     false,
     true,
     {{{"keep", "keep~", "drop", "keep", "keep", "keep"},
       {"keep", "keep~", "drop", "keep", "keep", "keep"},
       {"keep", "keep~", "drop", "keep", "keep", "keep"}}},
     CloseWaits::ForSignal},
    {"submitted",
     DraftEvent::Submitted,
     kBusy,
     false,
     true,
     {{{"keep", "keep", "keep", "keep", "keep", "keep"},
       {"keep", "keep", "keep", "keep", "keep", "keep"},
       {"drop", "drop", "drop", "drop", "drop", "drop"}}}},
    {"offered, form ready",
     DraftEvent::Offered,
     kReady,
     false,
     true,
     {{{"back", "back~", "drop", "keep", "quote", "keep"},
       {"back", "back~", "drop", "keep", "quote", "keep"},
       {"keep", "keep", "keep", "keep", "keep", "keep"}}}},
    {"offered, form busy",
     DraftEvent::Offered,
     kBusy,
     false,
     true,
     {{{"keep", "keep", "keep", "keep", "keep", "keep"},
       {"keep", "keep", "keep", "keep", "keep", "keep"},
       {"keep", "keep", "keep", "keep", "keep", "keep"}}}},
    {"offered, emptied by hand",
     DraftEvent::Offered,
     kReady,
     true,
     true,
     {{{"back", "back~", "drop", "keep", "quote", "keep"},
       {"back", "back~", "drop", "keep", "quote", "keep"},
       {"drop", "drop", "drop", "drop", "drop", "drop"}}}},
    {"form moved",
     DraftEvent::FormMoved,
     kBusy,
     false,
     true,
     {{{"keep", "keep", "keep", "keep", "keep", "keep"},
       {"keep", "keep", "keep", "keep", "keep", "keep"},
       {"wait-", "wait-", "wait-", "wait-", "wait-", "wait-"}}}},
    {"form moved, emptied by hand",
     DraftEvent::FormMoved,
     kBusy,
     true,
     true,
     {{{"keep", "keep", "keep", "keep", "keep", "keep"},
       {"keep", "keep", "keep", "keep", "keep", "keep"},
       {"drop", "drop", "drop", "drop", "drop", "drop"}}}},
    {"form closed",
     DraftEvent::FormClosed,
     kBusy,
     false,
     true,
     {{{"keep", "keep", "keep", "keep", "keep", "keep"},
       {"keep", "keep", "keep", "keep", "keep", "keep"},
       {"aside", "aside", "aside", "aside", "aside", "aside"}}}},
    {"plan replaced",
     DraftEvent::PlanReplaced,
     kBusy,
     false,
     true,
     {{{"backup", "backup", "backup", "backup", "backup", "backup"},
       {"backup", "backup", "backup", "backup", "backup", "backup"},
       {"backup-", "backup-", "backup-", "backup-", "backup-", "backup-"}}}},
    {"plan handed over",
     DraftEvent::PlanKept,
     kBusy,
     false,
     true,
     {{{"keep", "keep", "keep", "keep", "keep", "keep"},
       {"keep", "keep", "keep", "keep", "keep", "keep"},
       {"keep", "keep", "keep", "keep", "keep", "keep"}}}},
    {"close",
     DraftEvent::Close,
     kBusy,
     false,
     true,
     {{{"submit", "keep~!s", "drop", "keep!p", "quote!q", "keep"},
       {"submit", "keep~!s", "drop", "keep!p", "quote!q", "keep"},
       {"submit-", "keep~!s", "drop", "keep!p", "quote-!q", "keep"}}}},
    {"close, its Save leaves the text in its form",
     DraftEvent::Close,
     kBusy,
     false,
     true,
     {{{"submit", "keep~!s", "drop", "keep!p", "quote!q", "keep"},
       {"submit", "keep~!s", "drop", "keep!p", "quote!q", "keep"},
       {"submit", "keep~!s", "drop", "keep!p", "quote-!q", "keep"}}},
     CloseWaits::No,
     true},
    {"close by a signal, its Save leaves the text in its form",
     DraftEvent::SignalClose,
     kReady,
     false,
     true,
     {{{"submit", "keep~!s", "drop", "keep!p", "keep", "keep"},
       {"submit", "keep~!s", "drop", "keep!p", "keep", "keep"},
       {"submit", "keep~!s", "drop", "keep!p", "keep", "keep"}}},
     CloseWaits::No,
     true},
    {"close, Save would refuse, form busy",
     DraftEvent::Close,
     kBusy,
     false,
     false,
     {{{"keep!m", "keep~!s", "drop", "keep!p", "quote!q", "keep"},
       {"keep!m", "keep~!s", "drop", "keep!p", "quote!q", "keep"},
       {"keep!m", "keep~!s", "drop", "keep!p", "quote-!q", "keep"}}}},
    {"close, Save would refuse, form ready",
     DraftEvent::Close,
     kReady,
     false,
     false,
     {{{"back!m", "keep~!s", "drop", "keep!p", "quote!q", "keep"},
       {"back!m", "keep~!s", "drop", "keep!p", "quote!q", "keep"},
       {"keep!m", "keep~!s", "drop", "keep!p", "quote-!q", "keep"}}}},
    {"close, emptied by hand",
     DraftEvent::Close,
     kBusy,
     true,
     true,
     {{{"submit", "keep~!s", "drop", "keep!p", "quote!q", "keep"},
       {"submit", "keep~!s", "drop", "keep!p", "quote!q", "keep"},
       {"drop", "drop", "drop", "drop", "drop", "drop"}}}},
    {"close by a signal",
     DraftEvent::SignalClose,
     kReady,
     false,
     true,
     {{{"submit", "keep~!s", "drop", "keep!p", "keep", "keep"},
       {"submit", "keep~!s", "drop", "keep!p", "keep", "keep"},
       {"submit-", "keep~!s", "drop", "keep!p", "keep", "keep"}}}},
    {"close by a signal, Save would refuse",
     DraftEvent::SignalClose,
     kReady,
     false,
     false,
     {{{"keep!m", "keep~!s", "drop", "keep!p", "keep", "keep"},
       {"keep!m", "keep~!s", "drop", "keep!p", "keep", "keep"},
       {"keep!m", "keep~!s", "drop", "keep!p", "keep", "keep"}}}},
    {"close without them",
     DraftEvent::CloseWithoutThem,
     kBusy,
     false,
     true,
     {{{"drop", "drop", "drop", "drop", "drop", "drop"},
       {"drop", "drop", "drop", "drop", "drop", "drop"},
       {"drop-", "drop-", "drop-", "drop-", "drop-", "drop-"}}}},
};

#undef SAME_ROWS

TEST(DraftPolicy, EveryCellOfEveryEvent) {
  for (const Grid& grid : kGrids) {
    for (std::size_t p = 0; p < kPlaces.size(); ++p) {
      for (std::size_t s = 0; s < kAnswers.size(); ++s) {
        const DraftCell cell{.event = grid.event,
                             .place = kPlaces[p],
                             .store = kAnswers[s],
                             .form = grid.form,
                             .emptied = grid.emptied && kPlaces[p] == DraftPlace::InForm,
                             .passes_check = grid.passes_check,
                             .close = grid.close,
                             .save_leaves_text = grid.save_leaves_text,
                             .again = grid.again};
        const char* token = grid.cells[p][s];
        DraftDecision expected = decision(token, kPlaces[p]);
        // A draft that joins the list, or leaves it, stands nowhere in particular.
        const DraftDecision got = ui::decide_draft(cell);
        if (got.fate != DraftFate::Keep) expected.place = got.place;
        EXPECT_EQ(got, expected) << grid.name << " / place " << p << " / answer " << s << ": " << token;
      }
    }
  }
}

// A draft of a record whose later Save is still pending, or whose later draft is kept, is
// dropped whatever event meets it, wherever it stands and whatever the store holds: the newer
// text carries everything, and the form (which shows the newer, if anything) is left as it is.
TEST(DraftPolicy, ADraftWithANewerOneOfItsRecordIsDroppedAtEveryEvent) {
  constexpr std::array kEvents = {
      DraftEvent::Refused,   DraftEvent::StoreAnswered, DraftEvent::Submitted,       DraftEvent::Offered,
      DraftEvent::FormMoved, DraftEvent::FormClosed,    DraftEvent::PlanReplaced,    DraftEvent::PlanKept,
      DraftEvent::Close,     DraftEvent::SignalClose,   DraftEvent::CloseWithoutThem};
  for (const DraftEvent event : kEvents) {
    for (const DraftPlace place : kPlaces) {
      for (const StoreAnswer store : kAnswers) {
        for (const FormStands form : {kBusy, kReady, FormStands::TypedSince}) {
          const DraftCell cell{
              .event = event, .place = place, .store = store, .form = form, .superseded = true};
          const DraftDecision got = ui::decide_draft(cell);
          EXPECT_EQ(got.fate, DraftFate::Drop) << static_cast<int>(event);
          EXPECT_FALSE(got.empty_form) << static_cast<int>(event);
          EXPECT_FALSE(got.fill) << static_cast<int>(event);
        }
      }
    }
  }
}

// Only one draft comes back into a form at a time (the oldest offered); another form takes its
// own at the same time.
TEST(DraftPolicy, OneDraftComesBackIntoEachForm) {
  const DraftCell waiting{.event = DraftEvent::Offered, .place = DraftPlace::Waiting, .form = kReady};
  const ui::DraftFacts drafts[] = {{waiting, 0}, {waiting, 0}, {waiting, 1}};
  const auto decisions = ui::decide_drafts(drafts);
  ASSERT_EQ(decisions.size(), 3u);
  EXPECT_TRUE(decisions[0].fill);
  EXPECT_FALSE(decisions[1].fill);
  EXPECT_EQ(decisions[1].place, DraftPlace::Waiting);
  EXPECT_TRUE(decisions[2].fill);

  // A form that holds several as one (the Daily Hours dialog) takes each.
  const ui::DraftFacts several[] = {{waiting, 2, true}, {waiting, 2, true}};
  for (const DraftDecision& d : ui::decide_drafts(several)) EXPECT_TRUE(d.fill);
}

}  // namespace
}  // namespace velto::test
