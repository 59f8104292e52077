/*
 * Thin readers for the sync answers: each wrapper passes a parsed value or an answer body to the
 * generic readers, which follow the field tables of the RecordTraits specialisations.
 * parse_sync_cursor turns cursor text into a signed 64-bit number and gives none for anything it
 * cannot hold, rather than clamping it.
 */
#include "records/sync_records.hpp"

#include <charconv>

#include "records/account_records.hpp"

namespace velto {

ReadResult<SyncPullResponse> sync_pull_response_from_value(const JsonValue& value) {
  return read_from_value<SyncPullResponse>(value);
}
ReadResult<SyncPushResponse> sync_push_response_from_value(const JsonValue& value) {
  return read_from_value<SyncPushResponse>(value);
}
ReadResult<ScheduleResponse> schedule_response_from_value(const JsonValue& value) {
  return read_from_value<ScheduleResponse>(value);
}

ReadResult<SyncPullResponse> sync_pull_response_from_text(std::string_view body) {
  return read_answer_text<SyncPullResponse>(body);
}
ReadResult<SyncPushResponse> sync_push_response_from_text(std::string_view body) {
  return read_answer_text<SyncPushResponse>(body);
}
ReadResult<ScheduleResponse> schedule_response_from_text(std::string_view body) {
  return read_answer_text<ScheduleResponse>(body);
}

ReadResult<std::vector<SyncChangeItem>> sync_change_item_from_value(const JsonValue& value) {
  return read_from_value<std::vector<SyncChangeItem>>(value);
}
ReadResult<std::vector<SyncAcceptedOp>> sync_accepted_op_from_value(const JsonValue& value) {
  return read_from_value<std::vector<SyncAcceptedOp>>(value);
}
ReadResult<std::vector<SyncConflictOp>> sync_conflict_op_from_value(const JsonValue& value) {
  return read_from_value<std::vector<SyncConflictOp>>(value);
}

std::optional<int64_t> parse_sync_cursor(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // This check runs after the sign is dropped, so both "" and a lone "+" or "-" give none.
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    // A second sign also fails here: "--5" leaves "-5", and '-' is not a digit.
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Parse the magnitude as unsigned so that the most negative value reads too.
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // Text too long for uint64_t, such as "99999999999999999999", comes back from from_chars as an
  // error and gives none.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(INT64_MAX);
  if (negative) {
    // Example: "-9223372036854775808" reads as a magnitude of 2^63, one past INT64_MAX. Only
    // INT64_MIN can hold it, and that value cannot come from negating an int64_t, so it is
    // returned directly.
    if (magnitude > kMaxPositive + 1) return std::nullopt;
    if (magnitude == kMaxPositive + 1) return INT64_MIN;
    // Here the magnitude is at most INT64_MAX, so both the cast and the negation stay in range.
    return -static_cast<int64_t>(magnitude);
  }
  if (magnitude > kMaxPositive) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

}  // namespace velto
