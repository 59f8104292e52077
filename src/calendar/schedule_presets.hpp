#pragma once
// The built-in block sets offered for each use case, in English and Persian, and the
// constructor of a new block from preset values.

#include <cstdint>
#include <string>
#include <vector>

#include "records/daily_time_block.hpp"
#include "records/enums.hpp"

namespace velto {

// The preset blocks of a use case, titles and weekday lists in English (english true) or
// Persian: each with a new id, sortOrder = its position, and createdAt = updatedAt = the
// current time (read once for the whole set).
std::vector<DailyTimeBlock> preset_time_blocks(UseCase use_case, bool english);

// Gives each block of `blocks` that is an untouched preset block (made by preset_time_blocks in
// either language, perhaps put into the other language since: its title and weekdays those of
// one preset row in either language, its kind, hours and colour those of the row, version 1,
// never updated) the title and the weekday list preset_time_blocks gives its row in English
// (english true) or Persian. Every other block, and the rest of each block (id, order, times),
// stays. Returns how many blocks changed.
std::size_t localize_preset_blocks(std::vector<DailyTimeBlock>& blocks, bool english);

// A new enabled block without a goal: a new version-7 id, version 1, createdAt = updatedAt =
// `now_ms`, the other members as given.
DailyTimeBlock new_time_block_from_template(int64_t now_ms, std::string title, BlockKind kind,
                                            bool is_fixed, std::vector<uint8_t> weekdays,
                                            int32_t start_minute, int32_t end_minute,
                                            std::string color_token, int64_t sort_order);

}  // namespace velto
