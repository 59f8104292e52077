#include "api/sync/schedule_send.hpp"

#include <mutex>
#include <utility>

#include "api/sync/sync_run.hpp"
#include "storage/entity_rows.hpp"
#include "storage/owed_schedule.hpp"

namespace velto {
namespace {

bool holds_any(const ProfileChanges& changes) {
  return changes.display_name || changes.locale || changes.use_case || changes.theme_style ||
         changes.daily_blocks;
}

}  // namespace

std::unique_lock<std::mutex> take_schedule_turn() {
  static std::mutex turns;
  return std::unique_lock(turns);
}

ApiResult<std::optional<VeltoUser>> send_owed_schedule(const ApiClient& api, const LocalStore& store,
                                                       std::string_view access_token,
                                                       std::string_view device_id, const SessionGuard& guard,
                                                       ProfileChanges changes) {
  // Each block at the version the service confirms for it (0 for one it has not taken yet):
  // its push may have been acknowledged since it was saved.
  // Read only while the run's session holds: a plan that replaced this one is not this
  // account's to hear of.
  auto owed = guard.write(store, [&]() -> Result<std::optional<OwedSchedule>> {
    auto read = read_owed_schedule(store);
    if (!read || !*read) return read;
    for (DailyTimeBlock& block : (*read)->blocks) {
      auto version = get_sync_version(store, entity_type::kDailyBlocks, block.id);
      if (!version) return std::unexpected(std::move(version.error()));
      block.version = *version;
    }
    return read;
  });
  if (!owed) return std::unexpected(sync_store_failure(owed.error()));
  if (*owed) {
    changes.daily_blocks = std::move((*owed)->blocks);
  } else if (!holds_any(changes)) {
    return std::nullopt;
  }
  auto user = update_profile(api, access_token, device_id, changes);
  if (!user) return std::unexpected(std::move(user.error()));
  if (*owed) {
    // A mark that stays (the store held, the session changed) only sends the blocks once more.
    (void)guard.write(store, [&] { return clear_schedule_owed(store, (*owed)->mark); });
  }
  return std::optional(std::move(*user));
}

}  // namespace velto
