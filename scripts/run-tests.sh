#!/usr/bin/env bash
# Builds and runs every test: a normal build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of each fuzz target.
#   scripts/run-tests.sh            all three
#   scripts/run-tests.sh release    only the normal build
#   scripts/run-tests.sh asan       only the sanitizer build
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

run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  with_display ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if [ "$what" = all ] || [ "$what" = release ]; then
  echo "== tests (RelWithDebInfo)"
  run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi

if [ "$what" = all ] || [ "$what" = asan ]; then
  echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTO_SANITIZE=ON
fi

if [ "$what" = all ]; then
  echo "== fuzz smoke run"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_FUZZ=ON
  cmake --build build-fuzz -j "$jobs"
  FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh build-fuzz
fi
