#include "api/sync/schedule_send.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "api/sync/sync_run.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/owed_schedule.hpp"

namespace velto {
namespace {

bool holds_any(const ProfileChanges& changes) {
  return changes.display_name || changes.locale || changes.use_case || changes.theme_style ||
         changes.daily_blocks;
}

bool is_success(uint16_t status) { return status >= 200 && status <= 299; }

// A refused session is the one answer a run does not take silently: its one refresh may mend it.
constexpr uint16_t kSessionRefused = 401;

}  // namespace

std::unique_lock<std::mutex> take_schedule_turn() {
  static std::mutex turns;
  return std::unique_lock(turns);
}

ApiResult<ProfileUpdateSent> send_profile_with_owed_schedule(const ApiClient& api, const LocalStore& store,
                                                             std::string_view access_token,
                                                             std::string_view device_id,
                                                             const SessionGuard& guard, ScheduleSend send,
                                                             ProfileChanges changes) {
  // Each block at the version the service confirms for it (0 for one it has not taken yet):
  // its push may have been acknowledged since it was saved.
  // Read only while the run's session holds: a plan that replaced this one is not this
  // account's to hear of.
  auto owed = guard.write(store, [&]() -> Result<std::optional<OwedSchedule>> {
    auto read = read_owed_schedule(store);
    if (!read) return read;
    if (!*read) {
      if (send != ScheduleSend::AfterPull) return read;
      if (auto noted = schedule_sent_after_pull(store); !noted)
        return std::unexpected(std::move(noted.error()));
      return read;
    }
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
    return ProfileUpdateSent{};
  }
  auto answer = send_profile_update(api, access_token, device_id, changes);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto profile = profile_update_answer(*answer);
  if (answer->status == kSessionRefused) return std::unexpected(std::move(profile.error()));
  if (!is_success(answer->status)) return ProfileUpdateSent{ProfileUpdateSent::Answer::Refused, std::nullopt};
  // Taken, whatever the body says: the service has the blocks. A mark that stays (the store
  // held, the session changed) only sends them once more.
  if (*owed) (void)guard.write(store, [&] { return clear_schedule_owed(store, (*owed)->mark, send); });
  ProfileUpdateSent sent{ProfileUpdateSent::Answer::Taken, std::nullopt};
  if (profile) sent.profile = std::move(*profile);
  return sent;
}

namespace {

// What this device holds of a block, as the account's schedule is weighed against it.
enum class BlockHold : uint8_t {
  None,    // nothing: the schedule says whether it stands and as what
  Record,  // a live record the full sync pulled: only a copy of a higher version replaces it
  Kept,    // a deletion pulled, a change queued here, or any trace of it after a pull that
           // stopped short: the schedule leaves it as it is
};

Result<BlockHold> hold_of(const LocalStore& store, const std::string& id, bool live,
                          const PulledBlockRecords& pulled) {
  auto queued = has_queued_op(store, entity_type::kDailyBlocks, id);
  if (!queued) return std::unexpected(std::move(queued.error()));
  if (*queued) return BlockHold::Kept;
  if (pulled.complete) {
    if (!pulled.ids.contains(id)) return BlockHold::None;
    return live ? BlockHold::Record : BlockHold::Kept;
  }
  // Its record may lie past where the pull stopped: what an earlier run left of it stands.
  if (live || pulled.ids.contains(id)) return BlockHold::Kept;
  auto confirmed = find_sync_version(store, entity_type::kDailyBlocks, id);
  if (!confirmed) return std::unexpected(std::move(confirmed.error()));
  return confirmed->has_value() ? BlockHold::Kept : BlockHold::None;
}

}  // namespace

Status take_account_schedule(const LocalStore& store, const SessionGuard& guard,
                             std::vector<DailyTimeBlock> blocks, const PulledBlockRecords& pulled) {
  if (blocks.empty()) return {};
  return guard.write(store, [&]() -> Status {
    // A change of the blocks made here since the send (a Daily Hours save while the schedule
    // was on its way) is newer than what the account answered: it stays, and the schedule it
    // owes goes with the next run.
    auto owed = schedule_owed_mark(store);
    if (!owed) return std::unexpected(std::move(owed.error()));
    if (*owed) return {};
    auto stored = load_daily_blocks(store);
    if (!stored) return std::unexpected(std::move(stored.error()));
    const auto hold = [&](const std::string& id) {
      const bool live =
          std::any_of(stored->begin(), stored->end(), [&](const DailyTimeBlock& b) { return b.id == id; });
      return hold_of(store, id, live, pulled);
    };
    std::set<std::string, std::less<>> listed;
    for (DailyTimeBlock& block : blocks) {
      listed.insert(block.id);
      auto held = hold(block.id);
      if (!held) return std::unexpected(std::move(held.error()));
      if (*held == BlockHold::Kept) continue;
      auto confirmed = get_sync_version(store, entity_type::kDailyBlocks, block.id);
      if (!confirmed) return std::unexpected(std::move(confirmed.error()));
      if (*held == BlockHold::Record && block.version <= *confirmed) continue;
      block.version = std::max(block.version, *confirmed);
      if (auto saved = save_daily_block(store, block.id, block, block.version, false); !saved) return saved;
    }
    // A block the schedule does not list goes, unless this device holds something of it.
    for (const DailyTimeBlock& old : *stored) {
      if (listed.contains(old.id)) continue;
      auto held = hold(old.id);
      if (!held) return std::unexpected(std::move(held.error()));
      if (*held != BlockHold::None) continue;
      if (auto removed = delete_entity(store, entity_type::kDailyBlocks, old.id, deletion_marker(old.id),
                                       false, std::nullopt);
          !removed) {
        return removed;
      }
    }
    return Status{};
  });
}

}  // namespace velto
