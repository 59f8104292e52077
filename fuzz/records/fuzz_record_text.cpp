// Feeds arbitrary bytes to the record readers of the plan records. Whatever reads must
// write and read back equal, in both layouts, and must read the same from a parsed value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "records/plan_records.hpp"

namespace {

using namespace velto;

void check(bool ok) {
  if (!ok) std::abort();
}

template <class R>
void round_trip(const R& rec) {
  const std::string compact = write_compact_text(rec);
  check(json_compact_text(write_value(rec)) == compact);
  auto again = read_from_text<R>(compact);
  check(again.has_value() && *again == rec);
  auto pretty = read_from_text<R>(write_pretty_text(rec));
  check(pretty.has_value() && *pretty == rec);
}

template <class R>
void exercise(std::string_view input, const ReadResult<JsonValue>& parsed) {
  auto from_text = read_from_text<R>(input);
  auto from_bytes = read_from_bytes<R>(input);
  if (from_bytes) check(from_text.has_value() && *from_text == *from_bytes);
  if (!from_text) {
    check(!from_text.error().message.empty() && from_text.error().position.has_value());
    return;
  }
  round_trip(*from_text);
  if (parsed) {
    auto from_value = read_from_value<R>(*parsed);
    check(from_value.has_value() && *from_value == *from_text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto parsed = parse_json_text(input);
  if (parsed) {
    const std::string compact = json_compact_text(*parsed);
    auto reparsed = parse_json_text(compact);
    check(reparsed.has_value() && *reparsed == *parsed);
    auto pretty = parse_json_text(json_pretty_text(*parsed));
    check(pretty.has_value() && *pretty == *parsed);
  }
  exercise<PlannerItem>(input, parsed);
  exercise<ItemSubtask>(input, parsed);
  exercise<DailyTimeBlock>(input, parsed);
  exercise<std::vector<DailyTimeBlock>>(input, parsed);
  exercise<Goal>(input, parsed);
  exercise<GoalStep>(input, parsed);
  exercise<Board>(input, parsed);
  exercise<BoardColumn>(input, parsed);
  exercise<BusyDay>(input, parsed);
  exercise<WrapUp>(input, parsed);
  exercise<AppPreferences>(input, parsed);
  return 0;
}
