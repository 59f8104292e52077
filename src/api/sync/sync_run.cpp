#include "api/sync/sync_run.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "api/client/auth_calls.hpp"
#include "api/sync/remote_change.hpp"
#include "api/sync/schedule_send.hpp"
#include "core/clock.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/owed_schedule.hpp"
#include "storage/session_file.hpp"

namespace velto {
namespace {

ApiError local_error(std::string_view code, std::string message) {
  return service_error(0, std::string(code), std::move(message));
}

const OutboxOp* find_sent(const std::vector<OutboxOp>& batch, std::string_view op_id) {
  for (const OutboxOp& op : batch) {
    if (op.op_id == op_id) return &op;
  }
  return nullptr;
}

// Writes what the service answered (a pulled page, a push's conflicts) with `write`, inside the
// caller's transaction. Where that may touch the daily blocks (`touches_blocks`) and changed what
// they hold (an echo of this device's own change does not), the schedule may be owed
// (owed_schedule.hpp).
Status write_answer(const LocalStore& store, bool touches_blocks, BlocksChangedBy by,
                    const std::function<Status()>& write) {
  if (!touches_blocks) return write();
  auto before = load_daily_blocks(store);
  if (!before) return std::unexpected(std::move(before.error()));
  if (auto written = write(); !written) return written;
  auto after = load_daily_blocks(store);
  if (!after) return std::unexpected(std::move(after.error()));
  if (daily_block_change(*before, *after).empty()) return {};
  return owe_schedule_after_answer(store, by);
}

template <class List>
bool names_blocks(const List& list) {
  return std::any_of(list.begin(), list.end(),
                     [](const auto& entry) { return entry.entity_type == entity_type::kDailyBlocks; });
}

// Pushes until the outbox is empty or a round removes nothing from it. Fails only when a
// request fails or the session changed.
ApiResult<void> push_outbox(const ApiClient& api, const LocalStore& store, std::string_view access_token,
                            std::string_view device_id, const SessionGuard& guard, SyncCounts& counts) {
  for (int round = 0; round < kSyncMaxPushRounds; ++round) {
    // Listing may mend stored payloads: a write like any other.
    auto listed = guard.write(store, [&] { return list_outbox(store, kSyncPushBatch); });
    if (!listed && is_session_changed(listed.error()))
      return std::unexpected(sync_store_failure(listed.error()));
    const std::vector<OutboxOp> batch = listed ? std::move(*listed) : std::vector<OutboxOp>{};
    if (batch.empty()) return {};

    auto answer = sync_push(api, access_token, device_id, batch);
    if (!answer) return std::unexpected(std::move(answer.error()));

    // The whole answer is written in one transaction (one commit per batch); each entry is
    // a step of its own inside it, so one that fails leaves the others standing.
    bool any_left = false;
    Status written = guard.write(store, [&] {
      return write_answer(store, names_blocks(batch), BlocksChangedBy::PushConflict, [&]() -> Status {
        for (const SyncAcceptedOp& entry : answer->accepted) {
          // Only an operation of this batch: the service cannot acknowledge what it was not sent.
          const OutboxOp* sent = find_sent(batch, entry.op_id);
          if (!sent) continue;
          ++counts.accepted;
          // Recorded for the record that was sent, whatever id the answer echoes.
          if (ack_outbox_op(store, sent->op_id, sent->entity_type, sent->entity_id, entry.new_version)) {
            any_left = true;
          }
        }
        for (const SyncConflictOp& entry : answer->conflicts) {
          const OutboxOp* sent = find_sent(batch, entry.op_id);
          if (!sent) continue;
          ++counts.conflicts;
          // The service's copy wins, for the record that was sent.
          SyncConflictOp own = entry;
          own.entity_type = sent->entity_type;
          own.entity_id = sent->entity_id;
          const std::optional<SyncChangeItem> change = change_from_conflict(own, now_unix_ms());
          if (!change) {
            // No copy to take: where the service never had the record, ours goes again as new
            // (a deletion too); where it holds a deletion, the record goes here. An operation
            // that stays as it was does not count as progress, so a service that keeps refusing
            // it ends the push rather than turning it round.
            auto left = settle_conflict_without_copy(store, sent->op_id, sent->entity_type, sent->entity_id,
                                                     entry.server_version);
            if (left && *left) any_left = true;
            continue;
          }
          Status resolved = store.transaction([&]() -> Status {
            if (auto d = delete_outbox_op(store, sent->op_id); !d) return d;
            return apply_remote_change(store, *change);
          });
          if (resolved) any_left = true;
        }
        return {};
      });
    });
    if (!written) {
      if (is_session_changed(written.error())) return std::unexpected(sync_store_failure(written.error()));
      return {};  // nothing of the answer was kept: the operations stay queued for the next run
    }
    if (!any_left) return {};  // nothing moved: sending the same batch again would loop
  }
  return {};
}

// The next cursor of a page and whether it moved.
std::pair<int64_t, bool> next_cursor(int64_t current, std::string_view text) {
  auto parsed = parse_sync_cursor(text);
  if (!parsed) return {current, false};
  return {*parsed, *parsed != current};
}

}  // namespace

ApiError sync_store_failure(const Error& error) {
  if (is_session_changed(error)) return local_error(kSyncSessionChangedCode, error.text());
  return local_error(kSyncStoreErrorCode, "Could not save synced changes: " + error.full_text());
}

JsonValue sync_push_body(std::string_view device_id, const std::vector<OutboxOp>& ops) {
  JsonValue body = JsonValue::object();
  body["deviceId"] = std::string(device_id);
  JsonValue list = JsonValue::array();
  for (const OutboxOp& op : ops) {
    JsonValue o = JsonValue::object();
    o["opId"] = op.op_id;
    o["entityType"] = op.entity_type;
    o["entityId"] = op.entity_id;
    o["operation"] = op.operation;
    o["baseVersion"] = op.base_version;
    o["payload"] = op.payload;
    list.push_back(std::move(o));
  }
  body["ops"] = std::move(list);
  return body;
}

ApiResult<SyncPushResponse> sync_push(const ApiClient& api, std::string_view access_token,
                                      std::string_view device_id, const std::vector<OutboxOp>& ops) {
  const JsonValue body = sync_push_body(device_id, ops);
  auto answer = send_api_request(api, "POST", "/v1/sync/push", request_headers(access_token, true), &body,
                                 Resend::Allowed);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return check_json_response<SyncPushResponse>(*answer, "Sync push failed", &sync_push_response_from_text);
}

ApiResult<SyncPullResponse> sync_pull(const ApiClient& api, std::string_view access_token, int64_t cursor,
                                      uint64_t limit) {
  const std::string path = "/v1/sync/pull?cursor=" + std::to_string(std::max<int64_t>(cursor, 0)) +
                           "&limit=" + std::to_string(std::clamp<uint64_t>(limit, 1, kSyncPullLimit));
  auto answer =
      send_api_request(api, "GET", path, request_headers(access_token, false), nullptr, Resend::Allowed);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return check_json_response<SyncPullResponse>(*answer, "Sync pull failed", &sync_pull_response_from_text);
}

ApiResult<ScheduleResponse> fetch_daily_schedule(const ApiClient& api, std::string_view access_token) {
  auto answer = send_api_request(api, "GET", "/v1/auth/me/schedule", request_headers(access_token, false));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return check_json_response<ScheduleResponse>(*answer, "Failed to load daily schedule",
                                               &schedule_response_from_text);
}

namespace {

// One cycle; `counts` holds what it did also when it fails.
ApiResult<void> sync_cycle(const ApiClient& api, const LocalStore& store, std::string_view access_token,
                           bool full, const SessionGuard& guard, SyncCounts& counts) {
  if (!guard.is_current())
    return std::unexpected(local_error(kSyncSessionChangedCode, std::string(kSessionChangedText)));
  auto device = guard.write(store, [&] { return get_or_create_device_id(store); });
  if (!device && is_session_changed(device.error()))
    return std::unexpected(sync_store_failure(device.error()));
  const std::string device_id = device ? std::move(*device) : std::string(kSyncFallbackDeviceId);

  if (auto pushed = push_outbox(api, store, access_token, device_id, guard, counts); !pushed) {
    return std::unexpected(std::move(pushed.error()));
  }

  // A full sync pulls from the start: every block record the account has, live or deleted, when
  // it reaches the end.
  PulledBlockRecords block_records;
  int64_t cursor = 0;
  if (!full) {
    auto stored = get_sync_cursor(store);
    cursor = stored ? *stored : 0;
  }
  for (int page = 1;; ++page) {
    auto answer = sync_pull(api, access_token, cursor, kSyncPullLimit);
    if (!answer) return std::unexpected(std::move(answer.error()));
    const auto [next, progress] = next_cursor(cursor, answer->next_cursor);
    // The page and its cursor land together or not at all: a cursor stored past changes
    // that were not applied would lose them for good.
    Status applied = guard.write(store, [&]() -> Status {
      Status written =
          write_answer(store, names_blocks(answer->changes), BlocksChangedBy::Pull, [&]() -> Status {
            for (const SyncChangeItem& change : answer->changes) {
              ++counts.pulled;
              if (auto a = apply_pulled_change(store, change); !a) return a;
              if (full && change.entity_type == entity_type::kDailyBlocks)
                block_records.ids.insert(change.entity_id);
            }
            return {};
          });
      if (!written) return written;
      return set_sync_cursor(store, next);
    });
    if (!applied) return std::unexpected(sync_store_failure(applied.error()));
    cursor = next;
    counts.cursor = cursor;
    block_records.complete = !answer->has_more;
    if (!answer->has_more || !progress || page >= kSyncMaxPullPages) break;
  }

  // The schedule this device owes the account goes out as the blocks stand now, after the
  // push and the pull (another device's blocks pulled in are part of it), before anything reads
  // the account's schedule. Refused, it stays owed for the next run, and the account's older
  // schedule is not read: the run is what its push and pull did. Only a lost connection (or a
  // refused session, for the refresh) fails the run here.
  const auto turn = take_schedule_turn();
  auto sent =
      send_profile_with_owed_schedule(api, store, access_token, device_id, guard, ScheduleSend::AfterPull);
  if (!sent) return std::unexpected(std::move(sent.error()));
  if (sent->answer == ProfileUpdateSent::Answer::Refused) return {};
  if (full) {
    // Best effort: the run has done its work whatever this step gives.
    auto account_schedule = fetch_daily_schedule(api, access_token);
    if (account_schedule)
      (void)take_account_schedule(store, guard, std::move(account_schedule->daily_blocks), block_records);
  }
  return {};
}

bool stored_anything(const SyncCounts& counts) {
  return counts.accepted > 0 || counts.conflicts > 0 || counts.pulled > 0;
}

}  // namespace

ApiResult<SyncCounts> run_sync_cycle(const ApiClient& api, const LocalStore& store,
                                     std::string_view access_token, bool full, const SessionGuard& guard) {
  SyncCounts counts;
  if (auto run = sync_cycle(api, store, access_token, full, guard, counts); !run)
    return std::unexpected(std::move(run.error()));
  return counts;
}

SyncResult sync_with_refresh(const ApiClient& api, const LocalStore& store,
                             const StoredCredentials& credentials, bool full, const SessionGuard& guard,
                             const SessionFileWriter& write_session) {
  SyncCounts first;
  auto first_run = sync_cycle(api, store, credentials.access_token, full, guard, first);
  if (first_run) return SyncOutcome{first, std::nullopt};
  if (first_run.error().status() != 401 || !guard.is_current()) {
    return std::unexpected(SyncFailure{std::move(first_run.error()), std::nullopt, stored_anything(first)});
  }

  auto refreshed = refresh_session(api, credentials.refresh_token);
  if (!refreshed) {
    return std::unexpected(SyncFailure{std::move(refreshed.error()), std::nullopt, stored_anything(first)});
  }
  StoredCredentials renewed = stored_credentials_from_auth(*refreshed);
  if (!renewed.session_id) renewed.session_id = credentials.session_id;

  const std::function<bool()> still_wanted = [&] { return guard.is_current(); };
  if (write_session) {
    (void)write_session(renewed, still_wanted);
  } else {
    (void)save_credentials_if(renewed, still_wanted);
  }

  SyncCounts second;
  auto second_run = sync_cycle(api, store, renewed.access_token, full, guard, second);
  if (second_run) return SyncOutcome{second, std::move(renewed)};
  // The refresh spent the old refresh token: the caller must keep the new one.
  return std::unexpected(SyncFailure{std::move(second_run.error()), std::move(renewed),
                                     stored_anything(first) || stored_anything(second)});
}

}  // namespace velto
