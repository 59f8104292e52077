#pragma once
// Runs a program to its first drawn frame and reads what it reported (see
// main/first_frame_probe.hpp): the time from just before the process was started to that
// frame, and the peak resident memory by then. Reusable for any program that watches its window.

#include <map>
#include <optional>
#include <string>

namespace velto::bench {

struct FirstFrame {
  double ms = 0;           // process start to the first drawn frame
  double resident_mb = 0;  // peak resident set size by that frame
};

// Starts `program` on the given CPU cores (taskset list, empty: any) with `env` added to the
// environment (an empty value removes the variable) and waits up to `timeout_s` for its report.
// None when it ended or timed out without one (the process is then killed).
std::optional<FirstFrame> run_to_first_frame(const std::string& program,
                                             const std::map<std::string, std::string>& env,
                                             const std::string& cores, double timeout_s = 30);

}  // namespace velto::bench
