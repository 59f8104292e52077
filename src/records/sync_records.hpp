#pragma once
// The service's answers to a synchronisation: one page of pulled changes, the result of one
// pushed batch, and the account's daily schedule. They are only read, never written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/daily_time_block.hpp"
#include "records/enums.hpp"
#include "records/json_record.hpp"

namespace velto {

// One change of one record on the service.
struct SyncChangeItem {
  std::string entity_type;
  std::string entity_id;
  int64_t version = 0;
  int64_t server_seq = 0;
  std::optional<int64_t> deleted_at;  // present (even 0): the change deletes the record
  JsonValue payload;                  // any JSON value, null included, held as read
  std::optional<std::string> origin_device_id;
  int64_t updated_at = 0;

  bool is_deletion() const { return deleted_at.has_value(); }
  bool operator==(const SyncChangeItem&) const = default;
};

struct SyncPullResponse {
  std::vector<SyncChangeItem> changes;
  std::string next_cursor;  // decimal integer text; see parse_sync_cursor
  bool has_more = false;

  bool operator==(const SyncPullResponse&) const = default;
};

struct SyncAcceptedOp {
  std::string op_id;
  std::string entity_id;
  int64_t new_version = 0;
  int64_t server_seq = 0;

  bool operator==(const SyncAcceptedOp&) const = default;
};

struct SyncConflictOp {
  std::string op_id;
  std::string entity_type;
  std::string entity_id;
  int64_t server_version = 0;
  JsonValue server_payload;

  bool operator==(const SyncConflictOp&) const = default;
};

struct SyncPushResponse {
  std::vector<SyncAcceptedOp> accepted;
  std::vector<SyncConflictOp> conflicts;
  std::string server_cursor;

  bool operator==(const SyncPushResponse&) const = default;
};

struct ScheduleResponse {
  std::optional<UseCase> use_case;
  ThemeStyle theme_style = ThemeStyle::Playful;
  bool onboarding_completed = false;
  std::vector<DailyTimeBlock> daily_blocks;

  bool operator==(const ScheduleResponse&) const = default;
};

template <>
struct RecordTraits<SyncChangeItem> {
  static constexpr std::string_view name = "SyncChangeItem";
  // All eight elements: deletedAt and originDeviceId stand there as null for none.
  static constexpr std::size_t array_min = 8;
  static constexpr auto fields = std::make_tuple(
      required_field("entityType", &SyncChangeItem::entity_type),
      required_field("entityId", &SyncChangeItem::entity_id),
      required_field("version", &SyncChangeItem::version),
      required_field("serverSeq", &SyncChangeItem::server_seq),
      needed_optional_field("deletedAt", &SyncChangeItem::deleted_at),
      required_field("payload", &SyncChangeItem::payload),
      needed_optional_field("originDeviceId", &SyncChangeItem::origin_device_id),
      required_field("updatedAt", &SyncChangeItem::updated_at));
};

template <>
struct RecordTraits<SyncPullResponse> {
  static constexpr std::string_view name = "SyncPullResponse";
  static constexpr std::size_t array_min = 0;
  static constexpr auto fields = std::make_tuple(
      default_field("changes", &SyncPullResponse::changes),
      default_field("nextCursor", &SyncPullResponse::next_cursor),
      default_field("hasMore", &SyncPullResponse::has_more));
};

template <>
struct RecordTraits<SyncAcceptedOp> {
  static constexpr std::string_view name = "SyncAcceptedOp";
  static constexpr std::size_t array_min = 4;
  static constexpr auto fields = std::make_tuple(
      required_field("opId", &SyncAcceptedOp::op_id),
      required_field("entityId", &SyncAcceptedOp::entity_id),
      required_field("newVersion", &SyncAcceptedOp::new_version),
      required_field("serverSeq", &SyncAcceptedOp::server_seq));
};

template <>
struct RecordTraits<SyncConflictOp> {
  static constexpr std::string_view name = "SyncConflictOp";
  static constexpr std::size_t array_min = 5;
  static constexpr auto fields = std::make_tuple(
      required_field("opId", &SyncConflictOp::op_id),
      required_field("entityType", &SyncConflictOp::entity_type),
      required_field("entityId", &SyncConflictOp::entity_id),
      required_field("serverVersion", &SyncConflictOp::server_version),
      required_field("serverPayload", &SyncConflictOp::server_payload));
};

template <>
struct RecordTraits<SyncPushResponse> {
  static constexpr std::string_view name = "SyncPushResponse";
  static constexpr std::size_t array_min = 0;
  static constexpr auto fields = std::make_tuple(
      default_field("accepted", &SyncPushResponse::accepted),
      default_field("conflicts", &SyncPushResponse::conflicts),
      default_field("serverCursor", &SyncPushResponse::server_cursor));
};

template <>
struct RecordTraits<ScheduleResponse> {
  static constexpr std::string_view name = "ScheduleResponse";
  static constexpr std::size_t array_min = 0;
  static constexpr auto fields = std::make_tuple(
      optional_field("useCase", &ScheduleResponse::use_case),
      default_field("themeStyle", &ScheduleResponse::theme_style),
      default_field("onboardingCompleted", &ScheduleResponse::onboarding_completed),
      default_field("dailyBlocks", &ScheduleResponse::daily_blocks));
};

// Whole answers from a parsed value.
ReadResult<SyncPullResponse> sync_pull_response_from_value(const JsonValue& value);
ReadResult<SyncPushResponse> sync_push_response_from_value(const JsonValue& value);
ReadResult<ScheduleResponse> schedule_response_from_value(const JsonValue& value);

// Whole answers from the text of an answer body: repeated record keys fail (see
// read_answer_text in account_records.hpp).
ReadResult<SyncPullResponse> sync_pull_response_from_text(std::string_view body);
ReadResult<SyncPushResponse> sync_push_response_from_text(std::string_view body);
ReadResult<ScheduleResponse> schedule_response_from_text(std::string_view body);

// List readers from a parsed JSON array; the first element that fails fails the list.
ReadResult<std::vector<SyncChangeItem>> sync_change_item_from_value(const JsonValue& value);
ReadResult<std::vector<SyncAcceptedOp>> sync_accepted_op_from_value(const JsonValue& value);
ReadResult<std::vector<SyncConflictOp>> sync_conflict_op_from_value(const JsonValue& value);

// The cursor text of a pull answer as a number: an optional "+" or "-" followed by ASCII
// digits only, within the signed 64-bit range. Empty text, a lone sign, any other character
// or an out-of-range value give none (the caller keeps its old cursor).
std::optional<int64_t> parse_sync_cursor(std::string_view text);

}  // namespace velto
