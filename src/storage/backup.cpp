#include "storage/backup.hpp"

#include <string_view>

#include "records/json_record.hpp"
#include "storage/plan_lists.hpp"

namespace velto {

std::string snapshot_to_backup_text(const LocalSnapshot& s) {
  JsonTextWriter w(JsonLayout::Pretty);
  w.begin_object();
  auto member = [&](std::string_view key, const auto& value) {
    w.key(key);
    write_json(w, value);
  };
  for_each_plan_list([&](const auto& list, auto) { member(list.backup_key, s.*list.member); });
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
