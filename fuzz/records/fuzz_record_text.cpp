// Feeds arbitrary bytes to the record readers of the plan records. Whatever reads must
// write and read back equal, in both layouts, and must read the same from a parsed value.
//
// The first byte picks the record the rest is read as (every input still goes through the
// generic value parser). Reading each input as all eleven records made most of the work the
// ten failed reads of records the text is not, each one a thrown exception, which costs dearly
// under the sanitizers; one record per input lets the fuzzer steer the choice and runs several
// times as many inputs a second.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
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

using Exercise = void (*)(std::string_view, const ReadResult<JsonValue>&);

constexpr Exercise kRecords[] = {
    exercise<PlannerItem>,    exercise<ItemSubtask>,
    exercise<DailyTimeBlock>, exercise<std::vector<DailyTimeBlock>>,
    exercise<Goal>,           exercise<GoalStep>,
    exercise<Board>,          exercise<BoardColumn>,
    exercise<BusyDay>,        exercise<WrapUp>,
    exercise<AppPreferences>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Exercise record = kRecords[data[0] % std::size(kRecords)];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto parsed = parse_json_text(input);
  if (parsed) {
    const std::string compact = json_compact_text(*parsed);
    auto reparsed = parse_json_text(compact);
    check(reparsed.has_value() && *reparsed == *parsed);
    auto pretty = parse_json_text(json_pretty_text(*parsed));
    check(pretty.has_value() && *pretty == *parsed);
  }
  record(input, parsed);
  return 0;
}
