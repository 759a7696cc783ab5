#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window of the applications using the network, in the real program in
# a private X session, against the scripted statistics library: opened from
# the menu, measuring while shown, and nothing at all once closed. Usage:
#   apps_test.sh CASE ZINDREL FAKE_LIB
# Exit 0 passed, 1 failed, 77 skipped (the X session tools or strace are
# missing, or strace cannot trace here).
# The checks handed to wait_until are called through it.
# shellcheck disable=SC2317
set -uo pipefail

CASE=${1:?case}
ZINDREL=${2:?the Zindrel program}
FAKE_LIB=${3:?the fake libifmeter.so.1}
METER_DIR=""

# shellcheck source-path=SCRIPTDIR source=session.sh disable=SC2317
source "$(dirname "$0")/session.sh"

apps_window() {
  xdotool search --onlyvisible --name '^Zindrel - 通信中のアプリ$' 2>/dev/null | head -1 | grep .
}

# seconds_now: the time as strace -ttt writes it.
seconds_now() {
  local now=${EPOCHREALTIME:-$(date +%s.%6N)}
  echo "${now/,/.}"
}

# measuring_calls FROM TO: the trace's lines in (FROM, TO) that measure: a
# dump of the links, the sockets' diagnostics, or a look into /proc.
measuring_calls() {
  awk -v from="$1" -v to="$2" '$2 + 0 > from + 0 && $2 + 0 < to + 0' "$WORK/trace" |
    grep -E 'RTM_GETLINK|SOCK_DIAG|NETLINK_SOCK_DIAG|"/proc/[0-9]' || true
}

# Opened from the menu (its letter is shared with the first item: pressed
# twice, then Return), shown and measuring each second; closed, no dump,
# no socket diagnostics and no /proc for as long as it stays closed.
case_window() {
  command -v strace >/dev/null || { echo "SKIP: strace is not installed (Debian: strace)"; exit "$SKIP"; }
  prepare_meter_dir
  printf '[Main]\nLeft=100\nTop=100\nInterval=250\n' >"$SETTINGS"
  write_script "if eth0 02:00:00:00:00:01 100000000 1500" "rate eth0 100000 10000"
  # The history's own dump of the links comes once an hour here.
  export ZINDREL_HISTORY_FLUSH_MS=3600000
  METER_PREFIX=(strace -f -qq -ttt -e "trace=sendto,sendmsg,openat,open" -o "$WORK/trace")
  launch_meter
  # METER_PID is strace's: the meter's window is found by its title.
  local tracer=$METER_PID
  traced_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Zindrel$' 2>/dev/null); do
      xwininfo -id "$id" | grep -q 'Override Redirect State: no' && ! is_dialog "$id" &&
        { echo "$id"; return 0; }
    done
    return 1
  }
  if ! wait_until 20 traced_window >/dev/null; then
    if grep -q 'PTRACE_TRACEME\|Operation not permitted' "$WORK/meter.log" "$WORK/trace" 2>/dev/null; then
      echo "SKIP: strace cannot trace here"
      exit "$SKIP"
    fi
    fail "the meter's window did not appear; its log: $(tail -5 "$WORK/meter.log")"
  fi
  METER_WINDOW=$(traced_window)
  METER_PID=$(xdotool getwindowpid "$METER_WINDOW")
  local started
  started=$(seconds_now)
  read -r x y w h < <(geometry "$METER_WINDOW")
  open_menu $((x + w / 2)) $((y + h / 2)) || fail "no menu after a right click"
  # The window's first sample may come before it maps: "before" ends here.
  local win opened
  opened=$(seconds_now)
  xdotool key p
  wait_until 10 apps_window >/dev/null || fail "no window \"Zindrel - 通信中のアプリ\" after the menu"
  win=$(apps_window)
  note "window $win mapped"
  # Shown: the watch reads the links once a second.
  dumped() { [ "$(measuring_calls "$opened" "$(seconds_now)" | grep -c RTM_GETLINK)" -ge 2 ]; }
  wait_until 10 dumped || fail "no dump of the links while the window was shown: $(tail -5 "$WORK/trace")"

  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool key --clearmodifiers alt+c
  closed() { ! apps_window >/dev/null; }
  wait_until 10 closed || fail "the window did not close on Alt+C"
  local gone quiet_from quiet_to
  gone=$(seconds_now)
  # A second already begun may finish; from then on, nothing.
  quiet_from=$(awk -v t="$gone" 'BEGIN { printf "%.6f", t + 0.5 }')
  # Three of the watch's seconds and a dozen of the meter's ticks.
  sleep 3.5
  quiet_to=$(seconds_now)
  local calls
  calls=$(measuring_calls "$quiet_from" "$quiet_to")
  [ -z "$calls" ] || fail "measuring went on after the window closed: $(head -5 <<<"$calls")"
  # Before: the history's first flush dumps the links once; nothing else.
  measuring_calls "$started" "$opened" | grep -v RTM_GETLINK | grep -q . &&
    fail "measuring before the window opened: $(measuring_calls "$started" "$opened" | head -3)"
  kill -0 "$METER_PID" 2>/dev/null || fail "the meter ended"
  stop_meter TERM
  tracer_gone() { ! kill -0 "$tracer" 2>/dev/null; }
  wait_until 10 tracer_gone || fail "strace did not end with the meter"
  wait "$tracer" 2>/dev/null
  unset ZINDREL_HISTORY_FLUSH_MS
}

require_tools
[ -x "$ZINDREL" ] || fail "no program at $ZINDREL"
declare -F "case_$CASE" >/dev/null || fail "no such case: $CASE"
start_session
"case_$CASE"
echo "PASS: apps $CASE"
