#pragma once
// Small measuring helpers the benchmarks share: elapsed wall time and the machine's load, which
// each bench prints beside its figures so a noisy run can be told from a slow program.

#include <chrono>
#include <fstream>

namespace velto::bench {

using Clock = std::chrono::steady_clock;

// Milliseconds of wall time since `from`.
inline double ms_since(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The one-minute load average; 0 where it cannot be read.
inline double load_average() {
  double one = 0;
  std::ifstream in("/proc/loadavg");
  in >> one;
  return one;
}

}  // namespace velto::bench
