#!/usr/bin/env bash
# Runs the tick probe under strace and fails when any system call other than
# memory management happens between its two markers: a tick touches no file.
set -uo pipefail
probe=${1:?the tick probe}
command -v strace >/dev/null || { echo "SKIP: strace is not installed (Debian: strace)"; exit 77; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The leak checker of a sanitizer build cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if ! strace -f -qq -o "$log" "$probe" >/dev/null; then
  if grep -q 'PTRACE_TRACEME\|Operation not permitted' "$log" 2>/dev/null; then
    echo "SKIP: strace cannot trace here"
    exit 77
  fi
  echo "FAIL: the probe failed"; tail -5 "$log"; exit 1
fi
between=$(awk '/"ticks-begin"/ { on = 1; next } /"ticks-end"/ { on = 0 } on' "$log")
calls=$(grep -Ev '^[0-9]+ +(brk|mmap|munmap|madvise|mremap)\(' <<<"$between" | grep -v '^$')
if [ -n "$calls" ]; then
  echo "FAIL: system calls during the ticks:"
  head -20 <<<"$calls"
  exit 1
fi
grep -q '"ticks-end"' "$log" || { echo "FAIL: no end marker in the trace"; exit 1; }
echo "PASS: 20000 ticks, $(grep -c . <<<"$between") memory calls, no other system call"
