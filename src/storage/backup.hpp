#pragma once
// The JSON backup: a freshly loaded snapshot written as one pretty-printed JSON object.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "storage/snapshot.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// The backup text of `snapshot`: the members items, subtasks, goals, goalSteps, boards,
// boardColumns, busyDays, dailyBlocks, wrapUps, syncCursor, pendingOutbox, deviceId and
// prefs in this order; two spaces per level; each record in its own JSON form; non-ASCII
// text as UTF-8; no line end after the final "}".
std::string snapshot_to_backup_text(const LocalSnapshot& snapshot);

// A checklist step of a task editor's draft.
struct UnsavedStep {
  std::string title;
  bool done = false;
};

// Typed text the window kept for a change the store had refused: the form it came from, the
// record that form was shown for, each field's name and text (toggles and numbers as text), a
// task editor's checklist as it stood, a Daily Hours change's blocks (those it adds or changes,
// whole, and the titles of those it removes), and, for a draft typed under a record another
// draft's change would make (a step of a goal whose creation was refused), that draft's place in
// the list.
struct UnsavedDraft {
  std::string form;
  std::string record;
  std::vector<std::pair<std::string, std::string>> fields;
  std::optional<std::vector<UnsavedStep>> steps;
  std::optional<std::vector<DailyTimeBlock>> blocks;
  std::optional<std::vector<std::string>> removed_blocks;
  std::optional<std::size_t> under_draft;
};

// The backup text with the member "unsavedDrafts" after "prefs": one object a draft, its
// "form", "record" and "fields" (an object of the field names and texts), then, where the draft
// has them, "steps" (an array of objects with "title" and "done"), "blocks" (each block in its
// own JSON form, as "dailyBlocks" holds it), "removedBlocks" (an array of titles) and
// "underDraft" (the index, from 0, of the draft it was typed under). Without drafts, the text of
// snapshot_to_backup_text.
std::string snapshot_to_backup_text(const LocalSnapshot& snapshot, const std::vector<UnsavedDraft>& drafts);

// The drafts alone, laid out as the backup lays them out: an object whose one member is
// "unsavedDrafts", the same array as the backup's (empty when there are none).
std::string unsaved_drafts_text(const std::vector<UnsavedDraft>& drafts);

// Loads the snapshot from `store` (creating the device id when none is stored) and gives
// its backup text. Writes no file.
Result<std::string> export_snapshot_json(const LocalStore& store);

}  // namespace velto
