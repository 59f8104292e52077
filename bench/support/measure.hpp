#pragma once
// Small measuring helpers the benchmarks share: elapsed wall time and the machine's load, which
// each bench prints beside its figures so a noisy run can be told from a slow program.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <vector>

namespace velto::bench {

using Clock = std::chrono::steady_clock;

// Milliseconds of wall time since `from`.
inline double ms_since(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The monotonic clock (CLOCK_MONOTONIC) in milliseconds: the clock other processes stamp the
// frames they report with.
inline double monotonic_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The median of `v` (the mean of the two middle values of an even count); 0 for none.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The one-minute load average; 0 where it cannot be read.
inline double load_average() {
  double one = 0;
  std::ifstream in("/proc/loadavg");
  in >> one;
  return one;
}

}  // namespace velto::bench
