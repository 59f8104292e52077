#include "storage/backup.hpp"

#include <string_view>

#include "records/json_record.hpp"

namespace velto {

std::string snapshot_to_backup_text(const LocalSnapshot& s) {
  JsonTextWriter w(JsonLayout::Pretty);
  w.begin_object();
  auto member = [&](std::string_view key, const auto& value) {
    w.key(key);
    write_json(w, value);
  };
  member("items", s.items);
  member("subtasks", s.subtasks);
  member("goals", s.goals);
  member("goalSteps", s.goal_steps);
  member("boards", s.boards);
  member("boardColumns", s.board_columns);
  member("busyDays", s.busy_days);
  member("dailyBlocks", s.daily_blocks);
  member("wrapUps", s.wrap_ups);
  member("syncCursor", s.sync_cursor);
  member("pendingOutbox", s.pending_outbox);
  member("deviceId", s.device_id);
  member("prefs", s.prefs);
  w.end_object();
  return w.take();
}

Result<std::string> export_snapshot_json(const LocalStore& store) {
  auto snapshot = load_snapshot(store);
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return snapshot_to_backup_text(*snapshot);
}

}  // namespace velto
