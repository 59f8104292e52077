#pragma once
// Each form that stores typed text (and the Daily Hours dialog), as the one small set of
// operations the drafts need of it (drafts.hpp): read what it holds, fill it with a draft, empty
// it, say whether the person emptied it, say how it stands to take a draft back (never over what
// the person typed there since that draft's Save), check a draft as its own Save does, say what
// the store holds against what a draft was typed over (what the person sees of the record, never
// its bookkeeping), give up to a later draft of the record what that one carries, write a draft
// into a backup, and store a draft as its Save does. A form is one struct of static functions in
// draft_forms.cpp; the table takes the address of each, so a form without one of them does not
// compile.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/backup.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/draft_policy.hpp"
#include "ui/app/drafts.hpp"

namespace velto::ui {

// When a form is asked whether it stands ready to take a draft back.
enum class FormAsked : uint8_t {
  Opened,   // it was just opened for a record, or submitted: nobody is typing in it
  Now,      // at any other moment (a refusal): only as the draft's own Save left it
  AtClose,  // by a close: the same, and only where it leaves the close's notice in sight
};

struct FormOps {
  // The fields the person types into that the form's submit empties and a draft comes back
  // into only when all are empty (line forms; none for the editor and the wrap-up).
  std::vector<Entity<TextInput>> (*fields)(const VeltoApp&);
  // The record the form is shown for now: empty for a form of none; none when it is not open.
  std::optional<std::string> (*shown_for)(const VeltoApp&);
  // `shown`, the draft the form shows, as the form holds it now (what was typed over it since).
  Draft (*read)(const VeltoApp&, const Draft& shown);
  // Shows `draft` in the form (`saved_since`: its record was saved since it was typed).
  void (*fill)(VeltoApp&, const Draft& draft, bool saved_since);
  // Gives the form up: its fields emptied, the editor closed, the wrap-up loaded from the store.
  void (*empty)(VeltoApp&);
  // Whether the person emptied the form showing `shown` (a line form's every field; a Daily Hours
  // dialog undone to what is stored): nothing of the draft is left to keep.
  bool (*emptied)(const VeltoApp&, const Draft& shown);
  // How the form stands to take `draft` back now (whether another draft stands in it is not
  // its concern: the drafts know that).
  FormStands (*ready_for)(const VeltoApp&, const Draft& draft, FormAsked asked);
  // Why the form's Save would refuse `draft` as it stands; none when it would take it.
  std::optional<TextPair> (*check)(const VeltoApp&, const Draft&);
  // What the store holds of `draft`'s record, against what it was typed over.
  StoreAnswer (*against_store)(const VeltoApp&, const Draft&);
  // `draft`, standing at `place`, gives up what `later` (drafts of its record the person left
  // since: later Saves of its form still pending, later drafts kept) carries of its record: one
  // per form that edits the record whole, each block for the Daily Hours. True when nothing of it
  // is left. A line form's drafts are of no record they share.
  bool (*give_up_to)(Draft& draft, DraftPlace place, const std::vector<const Draft*>& later);
  // Its fields as a backup keeps them.
  void (*to_backup)(const Draft&, UnsavedDraft&);
  // Stores `draft` as the form's Save does (not from the form's fields).
  void (*submit)(VeltoApp&, AppContext&, Draft);
  // The form's Save leaves what it stored standing in the form (the wrap-up), rather than
  // emptying it (a line form) or closing it (the editor).
  bool save_leaves_text;
  // The form takes a draft beside one it shows and holds them as one (the Daily Hours dialog).
  bool takes_several;
};

const FormOps& form_ops(TypedForm form);

// Whether the form's fields are the line fields the person types a line into (every form but
// the editor, the wrap-up and the Daily Hours dialog).
bool is_line_form(TypedForm form);

// Whether the person sees the same of two copies of a task (every field and its steps' titles,
// done marks and order) or of a week's review (its notes and mood): what differs only in its
// bookkeeping (ids, owner, times, version) is the same to them.
bool seen_alike(const std::optional<StoredTask>& a, const std::optional<StoredTask>& b);
bool seen_alike(const std::optional<WrapUp>& a, const std::optional<WrapUp>& b);

// The task as the store holds it (none when it holds no such item), and the task as the store
// held it for a new editor of `item_id`, with the pending saves that show in it.
std::optional<StoredTask> stored_task(const VeltoApp& app, std::string_view item_id);
DraftBase<StoredTask> task_base(const VeltoApp& app, std::string_view item_id);
// The week's review as the store holds it, and as a base for a form filled now.
std::optional<WrapUp> stored_review(const VeltoApp& app, const std::string& week_start);
DraftBase<WrapUp> review_base(const VeltoApp& app, const std::string& week_start);

// Why the task editor's Save would refuse its draft (a blank title, a date that is no real day).
std::optional<TextPair> editor_check(const EditorTexts& typed);

}  // namespace velto::ui
