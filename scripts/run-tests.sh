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
set -euo pipefail
cd "$(dirname "$0")/.."

what="${1:-all}"
jobs="$(nproc)"
root="$(pwd)"

# Window tests need a display; without one, run everything under a virtual X server.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  fi
}

common=(-G Ninja -DVELTO_BUILD_BENCH=OFF -DVELTO_DEBUG_LEVEL=0)
release=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_TEST_CODE_OPT=1)
asan=(-DCMAKE_BUILD_TYPE=Debug -DVELTO_SANITIZE=ON)

build_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" "${common[@]}" "$@" || return
  cmake --build "$dir" -j "$jobs"
}

test_suite() {
  with_display ctest --test-dir "$1" --output-on-failure -j "$2"
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if [ "$what" = release ]; then
  echo "== tests (RelWithDebInfo)"
  build_suite build "${release[@]}"
  test_suite build "$jobs"
  exit 0
fi
if [ "$what" = asan ]; then
  echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
  build_suite build-asan "${asan[@]}"
  test_suite build-asan "$jobs"
  exit 0
fi

echo "== build (RelWithDebInfo)"
build_suite build "${release[@]}"

# The normal build's tests run alongside the sanitizer build, one at a time so the compiler
# keeps the cores; their output goes to a log that is shown in full once both are done.
release_log="build/release-tests.log"
test_suite build 1 >"$release_log" 2>&1 &
release_pid=$!
trap 'kill "$release_pid" 2>/dev/null || true' EXIT

echo "== build under AddressSanitizer + UndefinedBehaviorSanitizer (tests (RelWithDebInfo) running alongside)"
build_status=0
build_suite build-asan "${asan[@]}" || build_status=$?

release_status=0
wait "$release_pid" || release_status=$?
trap - EXIT
echo "== tests (RelWithDebInfo)"
cat "$release_log"
if [ "$release_status" -ne 0 ]; then
  echo "tests (RelWithDebInfo) failed" >&2
  exit "$release_status"
fi
if [ "$build_status" -ne 0 ]; then
  echo "build under AddressSanitizer + UndefinedBehaviorSanitizer failed" >&2
  exit "$build_status"
fi

# The fuzz targets compile while the sanitizer tests run (those spend much of their time
# waiting for windows and timers); the build's output is shown once both are done. A ten-second
# smoke run needs no optimised targets: -O0 compiles in about half the CPU time of -O1.
mkdir -p build-fuzz
fuzz_log="build-fuzz/build.log"
(cmake -S . -B build-fuzz "${common[@]}" -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_FUZZ=ON -DVELTO_FUZZ_OPT=0 && cmake --build build-fuzz -j "$jobs") >"$fuzz_log" 2>&1 &
fuzz_pid=$!
trap 'kill "$fuzz_pid" 2>/dev/null || true' EXIT

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer (fuzz targets compiling alongside)"
asan_status=0
test_suite build-asan "$jobs" || asan_status=$?

fuzz_build_status=0
wait "$fuzz_pid" || fuzz_build_status=$?
trap - EXIT
if [ "$asan_status" -ne 0 ]; then
  echo "tests under AddressSanitizer + UndefinedBehaviorSanitizer failed" >&2
  exit "$asan_status"
fi

echo "== fuzz smoke run"
cat "$fuzz_log"
if [ "$fuzz_build_status" -ne 0 ]; then
  echo "fuzz build failed" >&2
  exit "$fuzz_build_status"
fi
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" FUZZ_JOBS="$jobs" bash scripts/fuzz.sh build-fuzz
