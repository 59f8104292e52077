/*
 * Turns a loaded snapshot, and optionally the drafts a window could not store, into pretty-printed
 * backup text using one JsonTextWriter, and gives the drafts alone the same layout. The plan lists
 * come first through for_each_plan_list, each under its backup_key, then the other snapshot
 * members, with the drafts array last. export_snapshot_json loads the snapshot and then formats
 * it.
 */
#include "storage/backup.hpp"

#include <string_view>

#include "records/json_record.hpp"
#include "storage/plan_lists.hpp"

namespace velto {

namespace {

// The "unsavedDrafts" array: one object a draft (see snapshot_to_backup_text).
void write_unsaved_drafts(JsonTextWriter& w, const std::vector<UnsavedDraft>& drafts) {
  // Form, record and fields are always written; each optional part is written only when it is set,
  // so a draft's object never holds a null member.
  w.begin_array();
  for (const UnsavedDraft& draft : drafts) {
    w.begin_object();
    w.key("form");
    w.string(draft.form);
    w.key("record");
    w.string(draft.record);
    w.key("fields");
    w.begin_object();
    // Fields are written in vector order, and a name that appears twice in the vector is written
    // twice.
    for (const auto& [name, text] : draft.fields) {
      w.key(name);
      w.string(text);
    }
    w.end_object();
    if (draft.steps) {
      w.key("steps");
      w.begin_array();
      for (const UnsavedStep& step : *draft.steps) {
        w.begin_object();
        w.key("title");
        w.string(step.title);
        w.key("done");
        w.boolean(step.done);
        w.end_object();
      }
      w.end_array();
    }
    if (draft.blocks) {
      w.key("blocks");
      write_json(w, *draft.blocks);
    }
    if (draft.removed_blocks) {
      w.key("removedBlocks");
      w.begin_array();
      for (const std::string& title : *draft.removed_blocks) w.string(title);
      w.end_array();
    }
    if (draft.under_draft) {
      w.key("underDraft");
      w.integer(static_cast<int64_t>(*draft.under_draft));
    }
    w.end_object();
  }
  w.end_array();
}

}  // namespace

// Delegates with no drafts, so both overloads give the same text for the same snapshot.
std::string snapshot_to_backup_text(const LocalSnapshot& s) { return snapshot_to_backup_text(s, {}); }

std::string snapshot_to_backup_text(const LocalSnapshot& s, const std::vector<UnsavedDraft>& drafts) {
  JsonTextWriter w(JsonLayout::Pretty);
  w.begin_object();
  auto member = [&](std::string_view key, const auto& value) {
    w.key(key);
    write_json(w, value);
  };
  // Each plan-list descriptor pairs a key with a pointer to the snapshot member it writes; the
  // second argument is unused here.
  for_each_plan_list([&](const auto& list, auto) { member(list.backup_key, s.*list.member); });
  member("syncCursor", s.sync_cursor);
  member("pendingOutbox", s.pending_outbox);
  member("deviceId", s.device_id);
  member("prefs", s.prefs);
  if (!drafts.empty()) {
    w.key("unsavedDrafts");
    write_unsaved_drafts(w, drafts);
  }
  w.end_object();
  return w.take();
}

std::string unsaved_drafts_text(const std::vector<UnsavedDraft>& drafts) {
  JsonTextWriter w(JsonLayout::Pretty);
  w.begin_object();
  w.key("unsavedDrafts");
  write_unsaved_drafts(w, drafts);
  w.end_object();
  return w.take();
}

Result<std::string> export_snapshot_json(const LocalStore& store) {
  auto snapshot = load_snapshot(store);
  // A failed load passes its error on, and no text is made.
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return snapshot_to_backup_text(*snapshot);
}

}  // namespace velto
