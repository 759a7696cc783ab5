#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the X session and package tests under load, to find races that a
# quiet machine hides: ROUNDS runs beside `stress-ng --cpu 2`, then one with
# everything pinned to one CPU. Prints one line of pass counts a run.
# A check for people, not a CI step. Usage: load-runs.sh [BUILD_DIR] [ROUNDS]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-5}
command -v stress-ng >/dev/null || { echo "stress-ng is missing (Debian: stress-ng)" >&2; exit 2; }
logs=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-load.XXXXXX")

summary() {
  local log=$1
  echo "$(grep -E 'tests passed' "$log")$(grep -E '\((Failed|Timeout)\)' "$log" | awk '{ printf " %s", $3 }')"
}

for i in $(seq "$rounds"); do
  stress-ng --cpu 2 --timeout 3600 >/dev/null 2>&1 &
  load=$!
  ctest --test-dir "$build" -L 'xsession|package' -j2 --output-on-failure >"$logs/loaded-$i.log" 2>&1
  kill "$load" 2>/dev/null
  wait "$load" 2>/dev/null
  echo "loaded run $i: $(summary "$logs/loaded-$i.log")"
done
taskset -c 0 ctest --test-dir "$build" -L 'xsession|package' -j2 --output-on-failure \
  >"$logs/one-cpu.log" 2>&1
echo "one CPU (taskset -c 0): $(summary "$logs/one-cpu.log")"
echo "logs: $logs"
