#!/usr/bin/env bash
# Configures a build folder with the options of one of the project's builds:
#   scripts/configure.sh release <folder> [cmake options...]   the program and the tests
#   scripts/configure.sh asan <folder> [cmake options...]      the tests under the sanitizers
#   scripts/configure.sh fuzz <folder> [cmake options...]      the fuzz targets
# `make run` and `make test` both configure build/ as "release", with the same options, so
# neither makes the other recompile: `make run` builds the program and what it links, `make test`
# adds the tests. Options given after the folder come last and win.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="$1"
dir="$2"
shift 2

# No benchmarks (`make bench` turns them on for itself) and no debug information (a fifth less compile
# time; -DVELTO_DEBUG_LEVEL=1 brings back files and lines in a stack trace).
common=(-G Ninja -DVELTO_BUILD_BENCH=OFF -DVELTO_DEBUG_LEVEL=0)
case "$kind" in
  # The tests' own files at -O1 (about half the compile time of -O2); the program and the
  # libraries they test keep -O2.
  release) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_TEST_CODE_OPT=1) ;;
  # clang 16 (installed for the fuzz targets too): at -O0 with the sanitizers it compiles the
  # project in half the CPU time GCC 12 takes, and its AddressSanitizer and UBSan are the
  # reference ones.
  asan) options=(-DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=Debug
                 -DVELTO_SANITIZE=ON) ;;
  fuzz) options=(-DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_FUZZ=ON) ;;
  *) echo "usage: $0 release|asan|fuzz <build folder> [cmake options...]" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" "${common[@]}" "${options[@]}" "$@"
