#!/usr/bin/env bash
# Runs every built fuzz target for FUZZ_SECONDS seconds, seeded from fuzz/corpus/<target>/,
# FUZZ_JOBS targets at a time (default 1); each target's report is shown in list order.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-fuzz}"
seconds="${FUZZ_SECONDS:-10}"
parallel="${FUZZ_JOBS:-1}"
list="$build/fuzz_targets.txt"
[ -f "$list" ] || { echo "no fuzz targets built in $build"; exit 0; }

bins=()
while IFS= read -r bin; do
  [ -n "$bin" ] && bins+=("$bin")
done <"$list"
[ ${#bins[@]} -gt 0 ] || { echo "no fuzz targets built in $build"; exit 0; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs one target in $work/<index>/; its exit status lands in $work/<index>/status.
run_one() {
  local index="$1" bin="$2" name dir seeds=()
  name="$(basename "$bin")"
  dir="$work/$index"
  mkdir -p "$dir/corpus"
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  local status=0
  # Each target carries its own sanitizer defaults (the picture target runs without the leak
  # checker, which crashes beside libvips's threads); the test run's ASAN_OPTIONS would override them.
  env -u ASAN_OPTIONS "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 \
    -artifact_prefix="$dir/" "$dir/corpus" "${seeds[@]}" >"$dir/log" 2>&1 || status=$?
  echo "$status" >"$dir/status"
}

status=0
i=0
while [ $i -lt ${#bins[@]} ]; do
  pids=()
  first=$i
  while [ $i -lt ${#bins[@]} ] && [ ${#pids[@]} -lt "$parallel" ]; do
    echo "-- $(basename "${bins[$i]}") (${seconds}s)"
    run_one "$i" "${bins[$i]}" &
    pids+=($!)
    i=$((i + 1))
  done
  wait "${pids[@]}" || true
  for ((k = first; k < i; k++)); do
    if [ "$(cat "$work/$k/status" 2>/dev/null || echo 1)" != 0 ]; then
      echo "fuzz target $(basename "${bins[$k]}") failed:"; tail -n 60 "$work/$k/log"; status=1
    fi
  done
done
exit $status
