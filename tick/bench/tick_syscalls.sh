#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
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
# The ticking thread may only manage memory (a call strace split in two
# reads "<... brk resumed>"). The history's worker may still be on its way to
# sleep after its last flush: a futex wait of another thread is no work of
# the tick's.
ticker=$(awk '/"ticks-begin"/ { print $1; exit }' "$log")
memory='(brk|mmap|munmap|madvise|mremap)'
calls=$(grep -Ev "^[0-9]+ +($memory\(|<\.\.\. $memory resumed>)" <<<"$between" |
  awk -v t="$ticker" '!($1 != t && ($2 ~ /^futex\(/ || $0 ~ /<\.\.\. futex resumed>/))' | grep -v '^$')
if [ -n "$calls" ]; then
  echo "FAIL: system calls during the ticks:"
  head -20 <<<"$calls"
  exit 1
fi
grep -q '"ticks-end"' "$log" || { echo "FAIL: no end marker in the trace"; exit 1; }
echo "PASS: 20000 ticks, $(grep -c . <<<"$between") memory calls, no other system call"
