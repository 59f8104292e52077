// Feeds arbitrary bytes to the stored-record reader of every record the plan stores. Whatever
// its quick pass accepts must be exactly what the exact reader reads (and text it calls ASCII
// must be), and the reader as a whole must give the exact reader's record or its very error
// (message and position).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  exercise<PlannerItem>(input);
  exercise<ItemSubtask>(input);
  exercise<Goal>(input);
  exercise<GoalStep>(input);
  exercise<Board>(input);
  exercise<BoardColumn>(input);
  exercise<BusyDay>(input);
  exercise<DailyTimeBlock>(input);
  exercise<WrapUp>(input);
  return 0;
}
