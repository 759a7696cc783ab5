# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2317,SC2034  # waits called through wait_until; variables for the caller
# Sourced by meter_test.sh. One meter per settings file, and what a second
# start does.

# second_start ARG...: the program started again beside the running meter,
# with the same environment (changed by the command in SECOND_ENV, if any);
# its exit status in SECOND_STATUS and what it wrote on stderr in SECOND_ERR.
SECOND_ENV=()
second_start() {
  SECOND_STATUS=0
  (cd "$METER_DIR" && IFMETER_FAKE_SCRIPT="$SCRIPT" LD_LIBRARY_PATH="$(dirname "$FAKE_LIB")" \
    exec "${SECOND_ENV[@]}" timeout 20 ./Zindrel "$@" >"$WORK/second.out" 2>"$WORK/second.err") ||
    SECOND_STATUS=$?
  SECOND_ERR=$(cat "$WORK/second.err")
}

expect_shown_by_second_start() {
  local what=$1
  second_start
  [ "$SECOND_STATUS" -eq 0 ] || fail "$what: the second start exited $SECOND_STATUS: $SECOND_ERR"
  [ "$(wc -l <"$WORK/second.err")" -eq 1 ] && grep -q 'already running' "$WORK/second.err" ||
    fail "$what: the second start did not say one line about the running meter: '$SECOND_ERR'"
  [ "$(meter_windows | wc -w)" -eq 1 ] || fail "$what: not one meter window"
}

# stacked_above A B: window A is above window B (managed windows, bottom to
# top in _NET_CLIENT_LIST_STACKING; docks such as the tray stay above both).
stacked_above() {
  local stack a b i=0 at_a=-1 at_b=-1 id
  a=$(printf '%d' "$1")
  b=$(printf '%d' "$2")
  stack=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
  for id in $stack; do
    [ "$(printf '%d' "$id")" = "$a" ] && at_a=$i
    [ "$(printf '%d' "$id")" = "$b" ] && at_b=$i
    i=$((i + 1))
  done
  [ "$at_a" -ge 0 ] && [ "$at_b" -ge 0 ] && [ "$at_a" -gt "$at_b" ]
}

# One meter per settings file: a second start shows and raises the first
# (also from the tray, also without XDG_RUNTIME_DIR) and ends with 0; a meter of another settings file is
# another meter; after kill -9 a new start runs.
case_single_instance() {
  prepare_meter_dir
  settings Left=200 Top=150 Alpha=255
  write_script "${IDLE_LINK[@]}"
  start_meter
  local first_pid=$METER_PID first_window=$METER_WINDOW at
  at=$(geometry "$METER_WINDOW")

  # A meter of its own settings file, on top of the first.
  printf '[Main]\nLeft=200\nTop=150\nAlpha=255\n' >"$WORK/other.ini"
  METER_ARGS=(--config "$WORK/other.ini")
  start_meter
  local other_pid=$METER_PID other_window=$METER_WINDOW
  METER_ARGS=()
  wait_until 5 stacked_above "$other_window" "$first_window" ||
    fail "the other meter did not start on top"
  METER_PID=$first_pid
  METER_WINDOW=$first_window

  expect_shown_by_second_start "over another window"
  wait_until 5 stacked_above "$first_window" "$other_window" ||
    fail "the second start did not raise the first meter"

  # From su, ssh or cron: no runtime folder named; the lock beside the
  # settings file still keeps the second meter out.
  SECOND_ENV=(env -u XDG_RUNTIME_DIR)
  expect_shown_by_second_start "without XDG_RUNTIME_DIR"
  SECOND_ENV=()

  note "from the tray"
  menu_key $((${at%% *} + 5)) $(($(cut -d' ' -f2 <<<"$at") + 5)) n
  hidden() { ! main_window >/dev/null; }
  wait_until 5 hidden || fail "the window is still shown after 最小化(&N)"
  expect_shown_by_second_start "while minimised"
  wait_until 5 main_window >/dev/null || fail "the second start did not show the minimised meter"
  METER_WINDOW=$(main_window)
  expect_geometry "$at" "shown again by a second start"

  note "after kill -9"
  kill -KILL "$first_pid"
  wait "$first_pid" 2>/dev/null
  METER_PID=""
  start_meter
  expect_geometry "$at" "a new start after kill -9"
  stop_meter TERM
  expect_clean_exit
  METER_PID=$other_pid
  stop_meter TERM
  expect_clean_exit
}
