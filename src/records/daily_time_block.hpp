#pragma once
// DailyTimeBlock: one recurring daily time block (entity type "daily_blocks").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/enums.hpp"
#include "records/json_record.hpp"

namespace velto {

inline constexpr std::string_view kDailyBlocksEntity = "daily_blocks";

struct DailyTimeBlock {
  std::string id;
  std::string title;
  BlockKind kind = BlockKind::FixedWork;
  bool is_fixed = false;
  std::vector<uint8_t> weekdays;  // ISO weekdays, 1 = Monday .. 7 = Sunday, as stored
  int32_t start_minute = 0;
  int32_t end_minute = 0;
  std::optional<std::string> goal_id;
  std::string color_token = "mint";
  bool is_enabled = true;
  int64_t sort_order = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  int64_t version = 1;

  bool operator==(const DailyTimeBlock&) const = default;
};

template <>
struct RecordTraits<DailyTimeBlock> {
  static constexpr std::string_view name = "DailyTimeBlock";
  static constexpr std::size_t array_min = 7;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &DailyTimeBlock::id), required_field("title", &DailyTimeBlock::title),
      required_field("kind", &DailyTimeBlock::kind), required_field("isFixed", &DailyTimeBlock::is_fixed),
      required_field("weekdays", &DailyTimeBlock::weekdays),
      required_field("startMinute", &DailyTimeBlock::start_minute),
      required_field("endMinute", &DailyTimeBlock::end_minute),
      optional_field("goalId", &DailyTimeBlock::goal_id),
      default_field("colorToken", &DailyTimeBlock::color_token),
      default_field("isEnabled", &DailyTimeBlock::is_enabled),
      default_field("sortOrder", &DailyTimeBlock::sort_order),
      default_field("createdAt", &DailyTimeBlock::created_at),
      default_field("updatedAt", &DailyTimeBlock::updated_at),
      default_field("version", &DailyTimeBlock::version));
};

// The JSON object of a block: all 14 members in declaration order, none as null.
JsonValue daily_block_to_value(const DailyTimeBlock& block);
// A JSON array of block objects in list order (request bodies).
JsonValue daily_blocks_to_value(const std::vector<DailyTimeBlock>& blocks);
// One block from record text (object or array form).
ReadResult<DailyTimeBlock> daily_block_from_text(std::string_view text);
// A list of blocks from record bytes: a JSON array whose elements are blocks; the first
// element that fails fails the list.
ReadResult<std::vector<DailyTimeBlock>> daily_blocks_from_text(std::string_view bytes);
// A list of blocks from a parsed value (a JSON array of blocks).
ReadResult<std::vector<DailyTimeBlock>> daily_block_from_value(const JsonValue& value);
// The key table of the three readers: the member position (0 for id .. 13 for version),
// or none for a key to skip.
std::optional<std::size_t> daily_block_field_visitor(std::string_view key);

// Rules of the block forms.
// Fixed work and fixed school are fixed commitments; the other kinds are flexible time.
bool block_kind_is_fixed(BlockKind kind);
// The colour token of a kind: mango for fixed work and school, mint study, violet goal,
// rose focus, sun routine.
std::string_view block_kind_color_token(BlockKind kind);
// A block's weekdays as every block keeps them: ascending, each once. A list in another order
// (the Persian week starts on Saturday) would read back from the service sorted, and a copy that
// differs in order alone would count as changed.
std::vector<uint8_t> ascending_weekdays(std::vector<uint8_t> weekdays);

// A block made by a block form: a new id, isFixed and colour by kind, enabled, no goal,
// sortOrder = its position in the list, createdAt = updatedAt = now (the clock's, unless given),
// version 1; its weekdays ascending.
DailyTimeBlock new_daily_block(BlockKind kind, std::string title, std::vector<uint8_t> weekdays,
                               int32_t start_minute, int32_t end_minute, int64_t sort_order);
DailyTimeBlock new_daily_block(BlockKind kind, std::string title, std::vector<uint8_t> weekdays,
                               int32_t start_minute, int32_t end_minute, int64_t sort_order, int64_t now);

// The text readers are compiled once, in daily_time_block.cpp, rather than in every file that reads.
extern template ReadResult<DailyTimeBlock> read_from_text<DailyTimeBlock>(std::string_view);

}  // namespace velto
