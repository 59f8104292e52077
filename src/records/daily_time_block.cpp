/*
 * Converts DailyTimeBlock between records and JSON and builds new blocks following the block-form
 * rules. Each converter is a single call into the field-table codec of json_record.hpp.
 * new_daily_block derives is_fixed and color_token from the kind and sorts the weekdays, so a
 * block built here keeps those members in line with its kind. The six-argument form reads the
 * clock and passes that time to the seven-argument form, which stamps the id, created_at and
 * updated_at from it.
 */
#include "records/daily_time_block.hpp"

#include <algorithm>

#include "core/clock.hpp"
#include "core/uuid.hpp"

namespace velto {

// Explicit instantiation that pairs with the extern template declaration in the header, so every
// file that includes it uses this one copy of the text reader.
template ReadResult<DailyTimeBlock> read_from_text<DailyTimeBlock>(std::string_view);

JsonValue daily_block_to_value(const DailyTimeBlock& block) { return write_value(block); }

JsonValue daily_blocks_to_value(const std::vector<DailyTimeBlock>& blocks) { return write_value(blocks); }

ReadResult<DailyTimeBlock> daily_block_from_text(std::string_view text) {
  return read_from_text<DailyTimeBlock>(text);
}

// Reads through read_from_bytes rather than read_from_text, so one string that is not valid UTF-8
// fails the whole list.
ReadResult<std::vector<DailyTimeBlock>> daily_blocks_from_text(std::string_view bytes) {
  return read_from_bytes<std::vector<DailyTimeBlock>>(bytes);
}

// Reads a JSON array of blocks, not a single block; errors carry no position because the value is
// already parsed.
ReadResult<std::vector<DailyTimeBlock>> daily_block_from_value(const JsonValue& value) {
  return read_from_value<std::vector<DailyTimeBlock>>(value);
}

// Looks the key up in the RecordTraits field table: "startMinute" gives 5 and "goalId" gives 7.
// Keys are compared exactly, so "startminute" gives none.
std::optional<std::size_t> daily_block_field_visitor(std::string_view key) {
  return record_field_index<DailyTimeBlock>(key);
}

bool block_kind_is_fixed(BlockKind kind) {
  return kind == BlockKind::FixedWork || kind == BlockKind::FixedSchool;
}

std::string_view block_kind_color_token(BlockKind kind) {
  switch (kind) {
    case BlockKind::FixedWork:
    case BlockKind::FixedSchool:
      return "mango";
    case BlockKind::Study:
      return "mint";
    case BlockKind::Goal:
      return "violet";
    case BlockKind::Focus:
      return "rose";
    case BlockKind::Routine:
      return "sun";
  }
  // Reached only for a value outside the six named kinds, such as one made by a cast; it falls
  // back to the struct's default token.
  return "mint";
}

// Sorts first so that std::unique, which drops only adjacent repeats, removes every duplicate: {6,
// 1, 3, 1} becomes {1, 3, 6}. Values are not range-checked, so 0 or 9 stay in.
std::vector<uint8_t> ascending_weekdays(std::vector<uint8_t> weekdays) {
  std::sort(weekdays.begin(), weekdays.end());
  weekdays.erase(std::unique(weekdays.begin(), weekdays.end()), weekdays.end());
  return weekdays;
}

DailyTimeBlock new_daily_block(BlockKind kind, std::string title, std::vector<uint8_t> weekdays,
                               int32_t start_minute, int32_t end_minute, int64_t sort_order) {
  return new_daily_block(kind, std::move(title), std::move(weekdays), start_minute, end_minute, sort_order,
                         now_unix_ms());
}

DailyTimeBlock new_daily_block(BlockKind kind, std::string title, std::vector<uint8_t> weekdays,
                               int32_t start_minute, int32_t end_minute, int64_t sort_order, int64_t now) {
  DailyTimeBlock b;
  // The id is a UUIDv7 made at the same now that fills created_at and updated_at, so the time in
  // the id and the timestamps agree.
  b.id = new_uuid_v7_at(now);
  b.title = std::move(title);
  b.kind = kind;
  b.is_fixed = block_kind_is_fixed(kind);
  b.weekdays = ascending_weekdays(std::move(weekdays));
  b.start_minute = start_minute;
  b.end_minute = end_minute;
  b.goal_id.reset();
  b.color_token = std::string(block_kind_color_token(kind));
  b.is_enabled = true;
  b.sort_order = sort_order;
  b.created_at = now;
  b.updated_at = now;
  b.version = 1;
  return b;
}

}  // namespace velto
