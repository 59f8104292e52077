#!/usr/bin/env bash
# Runs every built fuzz target for FUZZ_SECONDS seconds, seeded from fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-fuzz}"
seconds="${FUZZ_SECONDS:-10}"
list="$build/fuzz_targets.txt"
[ -f "$list" ] || { echo "no fuzz targets built in $build"; exit 0; }
status=0
while IFS= read -r bin; do
  [ -n "$bin" ] || continue
  name="$(basename "$bin")"
  work="$(mktemp -d)"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  echo "-- $name (${seconds}s)"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 \
        -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1; then
    echo "fuzz target $name failed:"; tail -n 60 "$work/log"; status=1
  fi
  rm -rf "$work"
done <"$list"
exit $status
