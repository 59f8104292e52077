// Feeds arbitrary bytes to the stored-record reader of every record the plan stores. Whatever
// its quick pass accepts must be exactly what the exact reader reads (and text it calls ASCII
// must be), and the reader as a whole must give the exact reader's record or its very error
// (message and position).
//
// The first byte picks the record the rest is read as: reading every input as all nine records
// spent most of the time on the failed reads (a thrown exception each, dear under the
// sanitizers); one record per input runs several times as many inputs a second.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "core/utf8.hpp"
#include "records/plan_records.hpp"
#include "records/stored_record_reader.hpp"

namespace {

using namespace velto;

void check(bool ok) {
  if (!ok) std::abort();
}

template <class R>
void exercise(std::string_view input) {
  auto exact = read_from_text<R>(input);
  R quick{};
  bool ascii = false;
  if (read_plain_stored_record(input, quick, &ascii)) {
    check(exact.has_value() && *exact == quick);
    if (ascii) check(is_valid_utf8(input));
  }
  auto stored = read_stored_record<R>(input);
  check(stored.has_value() == exact.has_value());
  if (exact) {
    check(*stored == *exact);
  } else {
    check(stored.error() == exact.error());
  }
}

using Exercise = void (*)(std::string_view);

constexpr Exercise kRecords[] = {exercise<PlannerItem>, exercise<ItemSubtask>,    exercise<Goal>,
                                 exercise<GoalStep>,    exercise<Board>,          exercise<BoardColumn>,
                                 exercise<BusyDay>,     exercise<DailyTimeBlock>, exercise<WrapUp>};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  kRecords[data[0] % std::size(kRecords)](
      std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}
