// Throughput of the quick-capture parser on a mixed Persian and English corpus of capture
// lines (the week view parses the field on every render). Goal: at least 200,000 lines per
// second on one core; the "items_per_second" counter is lines per second.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "calendar/quick_parser.hpp"

namespace {

std::vector<std::string> corpus() {
  return {
      "tomorrow 2h design !",
      "call mom!",
      "جلسه ۲ ساعت و ۳۰ دقیقه فردا",
      "1h 30min read",
      "2 hr 5 m standup notes",
      "1.5h review pull requests",
      "review 30",
      "flight to Istanbul friday",
      "پرواز به مشهد پس\u200cفردا مهم",
      "daily routine call with team",
      "خرید نان و شیر",
      "ورزش هر روز ۴۵ دقیقه",
      "next friday dentist appointment",
      "کلاس زبان پنج\u200cشنبه ۹۰ دقیقه",
      "write weekly report urgent",
      "مطالعه فصل سوم کتاب ۱ ساعت امروز",
      "pay electricity bill",
      "جلسه با تیم طراحی سه\u200cشنبه #مهم",
      "meditate 20 min every morning habit",
      "تماس با مادر یک\u200cشنبه",
      "day after tomorrow travel plans 3 hours",
      "refactor the sync loop",
      "رویداد فرهنگی شنبه ۲ ساعت",
      "gym tmr 45m !",
  };
}

void BM_ParseQuickInput(benchmark::State& state) {
  const std::vector<std::string> lines = corpus();
  // Warm the one-time pattern builds outside the timed loop.
  for (const auto& line : lines) benchmark::DoNotOptimize(velto::parse_quick_input(line, "2026-03-10", 45));
  for (auto _ : state) {
    for (const auto& line : lines) {
      benchmark::DoNotOptimize(velto::parse_quick_input(line, "2026-03-10", 45));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_ParseQuickInput);

// One long pasted line (4 KB) that no pattern matches early.
void BM_ParseLongLine(benchmark::State& state) {
  std::string line;
  while (line.size() < 4096) line += "plan the quarterly roadmap و بررسی اهداف ";
  for (auto _ : state) {
    benchmark::DoNotOptimize(velto::parse_quick_input(line, "2026-03-10", 45));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ParseLongLine);

}  // namespace

BENCHMARK_MAIN();
