#!/usr/bin/env bash
# Prints the build steps that took longest in a build folder (from Ninja's log of the last
# build of each output), then the total and how much of it went to compiling and linking.
#   scripts/slowest-compiles.sh [build folder] [how many]     defaults: build 25
# The times are wall seconds per step: on a loaded machine compare ratios, not seconds.
set -euo pipefail
dir="${1:-build}"
count="${2:-25}"
log="$dir/.ninja_log"
[ -f "$log" ] || { echo "no Ninja log in $dir: build there first" >&2; exit 1; }

# Ninja appends a line per run of a step; the last line of an output is its latest build.
awk -F'\t' '!/^#/ { last[$4] = ($2 - $1) / 1000 }
  END { for (out in last) printf "%8.1f  %s\n", last[out], out }' "$log" | sort -rn >"${TMPDIR:-/tmp}/velto-steps.$$"
trap 'rm -f "${TMPDIR:-/tmp}/velto-steps.$$"' EXIT
head -n "$count" "${TMPDIR:-/tmp}/velto-steps.$$"
awk '{ t += $1; if ($2 ~ /\.o$/) c += $1; else if ($2 ~ /\.(gch|pch)$/) p += $1; else l += $1 }
  END { printf "total %.0f s: compiling %.0f, precompiled headers %.0f, linking and other %.0f (%d steps)\n", t, c, p, l, NR }' \
  "${TMPDIR:-/tmp}/velto-steps.$$"
