/*
 * Forks the program with the requested CPU affinity and environment, then waits on a pipe for the
 * one line it writes at its first frame. The child learns the pipe's write end through
 * VELTO_FIRST_FRAME_FD. The parent reads until a newline, the deadline or end of file, kills the
 * child, and parses a CLOCK_MONOTONIC nanosecond time and a resident size in KiB.
 */
#include "main/startup/startup_runs.hpp"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <vector>

namespace velto::bench {
namespace {

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Takes a list such as "0,2-3" (cores 0, 2 and 3); an empty list leaves the affinity unchanged.
bool pin(const std::string& cores) {
  if (cores.empty()) return true;
  cpu_set_t set;
  CPU_ZERO(&set);
  std::stringstream in(cores);
  std::string part;
  while (std::getline(in, part, ',')) {
    const auto dash = part.find('-');
    const int lo = std::atoi(part.substr(0, dash).c_str());
    const int hi = dash == std::string::npos ? lo : std::atoi(part.substr(dash + 1).c_str());
    for (int c = lo; c <= hi; ++c) CPU_SET(c, &set);
  }
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

}  // namespace

std::optional<FirstFrame> run_to_first_frame(const std::string& program,
                                             const std::map<std::string, std::string>& env,
                                             const std::string& cores, double timeout_s) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  // Read before fork, so the process's start-up counts toward the frame time.
  const long long start = monotonic_ns();
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(fds[0]);
    // Runs only in the child, so the measured program is pinned and the benchmark is not.
    if (!pin(cores)) _exit(127);
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    setenv("VELTO_FIRST_FRAME_FD", std::to_string(fds[1]).c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string line;
  const long long deadline = start + static_cast<long long>(timeout_s * 1e9);
  for (;;) {
    // A remainder under one millisecond counts as timed out.
    const long long left_ms = (deadline - monotonic_ns()) / 1'000'000;
    if (left_ms <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left_ms));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[128];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
    // Anything read after the first newline is left for the parse to ignore.
    if (line.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  // Killed even after a report, since only the first frame is measured.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  long long frame_ns = 0;
  long resident_kib = 0;
  std::istringstream in(line);
  if (!(in >> frame_ns >> resident_kib)) return std::nullopt;
  // Example: a frame at start plus 412,500,000 ns and 81920 KiB give 412.5 ms and 80 MB.
  return FirstFrame{static_cast<double>(frame_ns - start) / 1e6, static_cast<double>(resident_kib) / 1024.0};
}

}  // namespace velto::bench
