#!/usr/bin/env bash
# Builds and runs every test: a normal build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of each fuzz target.
#   scripts/run-tests.sh            all three
#   scripts/run-tests.sh release    only the normal build
#   scripts/run-tests.sh asan       only the sanitizer build
#
# For speed: the normal build compiles the tests' own files at -O1 (the code under test at the
# build type's -O2), each build builds only what it runs (no benchmarks; no app in the
# sanitizer and fuzz builds), objects carry no debug information (-g0: stack traces name functions; set
# VELTO_DEBUG_LEVEL=1 in a build folder for files and lines), and in the full run the normal
# build's tests run while the sanitizer build compiles and the fuzz targets compile while the
# sanitizer tests run; their output is shown once they finish and a failure still fails the run.
# The build options are scripts/configure.sh's; `make run` configures build/ the same way.
#
# The tests never touch the caller's desktop or folders: they and the fuzz smoke run run with
# HOME and the XDG folders in a temporary folder of the run and no session bus of the caller's,
# the tests on a virtual X server of their own, whatever DISPLAY says. (The builds keep the
# caller's HOME: ccache's cache there is the one the developer chose.) To show it on every run, DISPLAY names a stand-in for the
# caller's desktop while the script runs: an X server that logs every client, which must have seen
# none when the run ends.
#
# No signal meant for another process ends a phase: the run ignores SIGUSR1, which X servers
# started the usual way send to a process id that may since be another's, and starts its X
# servers so that they send none (scripts/background-jobs.sh). A phase that fails says so by name,
# and by its signal's name if a signal ended it.
#
# Stopping the run (SIGINT, SIGTERM or SIGHUP to it, or SIGTERM to make, which passes it on) stops
# everything it started, X servers, builds, ctest and the test programs, and removes its
# temporary folder; it then says "interrupted by SIGTERM" (or the signal it got) and ends with
# 128 + the signal's number. Each phase, also those in the foreground, runs in a process group of
# its own that the stop ends (scripts/background-jobs.sh). scripts/check-run-tests.sh checks all
# this first.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase's heading says how long the run has taken so far (minutes:seconds).
phase() { printf '== [%d:%02d] %s\n' $((SECONDS / 60)) $((SECONDS % 60)) "$1"; }

# First, in a second, what the rest counts on from scripts/background-jobs.sh.
phase "checks of the run's background jobs and X servers"
bash scripts/check-run-tests.sh

source scripts/background-jobs.sh

what="${1:-all}"
jobs="$(nproc)"
root="$(pwd)"

work="$(mktemp -d "${TMPDIR:-/tmp}/velto-tests.XXXXXX")"
home="$work/home"
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/state" "$home/runtime"
chmod 700 "$home/runtime"

decoy_pid=""
finish() {
  local status=$?
  trap '' INT TERM HUP  # a stop now would cut the clean-up short
  stop_jobs
  if [ -n "$decoy_pid" ]; then
    stop_x_server "$decoy_pid"
    if grep -q "connected" "$work/decoy.log"; then
      echo "a test connected to the caller's display (DISPLAY=$DISPLAY) instead of its own virtual one:" >&2
      grep "connected" "$work/decoy.log" >&2
      [ "$status" -ne 0 ] || status=1
    fi
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

# The stand-in desktop; -audit 4 logs each client's connection with its process id.
start_x_server "$work/decoy.log" -audit 4
decoy_pid="$x_pid"
export DISPLAY=":$x_display"

# Runs a command with the run's own HOME and XDG folders and without the caller's session bus
# or desktop: what it or a library it loads writes there (libvips' code generator puts its
# orcexec.* files in $HOME) stays inside the run's folder.
own_folders=(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
  XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime")
in_own_folders() {
  env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XAUTHORITY "${own_folders[@]}" "$@"
}

# Runs a command in its own folders (above) on a virtual X server of its own (GTK on X11 only,
# never a Wayland desktop), which is stopped when the command ends.
on_own_display() {
  local log status=0
  log="$(mktemp "$work/x-server.XXXXXX.log")"
  local -x "${own_folders[@]}"  # the X server too (it reads $HOME/.drirc)
  start_x_server "$log" -screen 0 1920x1080x24 || return
  in_own_folders env GDK_BACKEND=x11 DISPLAY=":$x_display" "$@" || status=$?
  stop_x_server "$x_pid"
  return "$status"
}

build_suite() {
  local kind="$1" dir="$2"
  bash scripts/configure.sh "$kind" "$dir" || return
  cmake --build "$dir" -j "$jobs"
}

test_suite() {
  on_own_display ctest --test-dir "$1" --output-on-failure -j "$2"
}

# The sanitizer build's tests draw without OpenGL: Mesa's software driver, which GTK loads for it
# on the virtual X server, keeps an allocation to the end and may be unloaded before the leak check
# runs, so no suppression can name it. Our own code paints the same either way.
sanitizer_suite() {
  GDK_DEBUG=gl-disable test_suite build-asan "$1"
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if [ "$what" = release ]; then
  phase "tests (RelWithDebInfo)"
  run_job "build (RelWithDebInfo)" build_suite release build
  run_job "tests (RelWithDebInfo)" test_suite build "$jobs"
  phase "done"
  exit 0
fi
if [ "$what" = asan ]; then
  phase "tests under AddressSanitizer + UndefinedBehaviorSanitizer"
  run_job "build under AddressSanitizer + UndefinedBehaviorSanitizer" build_suite asan build-asan
  run_job "tests under AddressSanitizer + UndefinedBehaviorSanitizer" sanitizer_suite "$jobs"
  phase "done"
  exit 0
fi

phase "build (RelWithDebInfo)"
run_job "build (RelWithDebInfo)" build_suite release build

# The normal build's tests run alongside the sanitizer build, one at a time so the compiler
# keeps the cores; their output goes to a log that is shown in full once both are done.
release_log="build/release-tests.log"
release_name="tests (RelWithDebInfo) (beside the sanitizer build)"
start_job "$release_name" test_suite build 1 >"$release_log" 2>&1
release_pid="$job_pid"

phase "build under AddressSanitizer + UndefinedBehaviorSanitizer (tests (RelWithDebInfo) running alongside)"
build_status=0
run_job "build under AddressSanitizer + UndefinedBehaviorSanitizer" build_suite asan build-asan || build_status=$?

release_status=0
wait_job "$release_pid" || release_status=$?
phase "tests (RelWithDebInfo)"
cat "$release_log"
if [ "$release_status" -ne 0 ]; then
  report_failure "$release_name" "$release_status"
  exit "$release_status"
fi
if [ "$build_status" -ne 0 ]; then
  report_failure "build under AddressSanitizer + UndefinedBehaviorSanitizer" "$build_status"
  exit "$build_status"
fi

# The fuzz targets compile while the sanitizer tests run (those spend much of their time
# waiting for windows and timers); the build's output is shown once both are done. A ten-second
# smoke run needs no optimised targets: -O0 compiles in about half the CPU time of -O1.
mkdir -p build-fuzz
fuzz_log="build-fuzz/build.log"
fuzz_build() { bash scripts/configure.sh fuzz build-fuzz -DVELTO_FUZZ_OPT=0 && cmake --build build-fuzz -j "$jobs"; }
fuzz_name="fuzz build (beside the sanitizer tests)"
start_job "$fuzz_name" fuzz_build >"$fuzz_log" 2>&1
fuzz_pid="$job_pid"

phase "tests under AddressSanitizer + UndefinedBehaviorSanitizer (fuzz targets compiling alongside)"
asan_status=0
run_job "tests under AddressSanitizer + UndefinedBehaviorSanitizer" sanitizer_suite "$jobs" || asan_status=$?

fuzz_build_status=0
wait_job "$fuzz_pid" || fuzz_build_status=$?
if [ "$asan_status" -ne 0 ]; then
  report_failure "tests under AddressSanitizer + UndefinedBehaviorSanitizer" "$asan_status"
  [ "$fuzz_build_status" -eq 0 ] || report_failure "$fuzz_name" "$fuzz_build_status"
  exit "$asan_status"
fi

phase "fuzz smoke run"
cat "$fuzz_log"
if [ "$fuzz_build_status" -ne 0 ]; then
  report_failure "$fuzz_name" "$fuzz_build_status"
  exit "$fuzz_build_status"
fi
# The fuzz targets run in the run's own folders too, like every test.
run_job "fuzz smoke run" in_own_folders env FUZZ_SECONDS="${FUZZ_SECONDS:-10}" FUZZ_JOBS="$jobs" bash scripts/fuzz.sh build-fuzz
phase "done"
