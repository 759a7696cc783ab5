#!/usr/bin/env bash
# The meter as a user meets it, in a private X session, against the scripted
# statistics library. Usage:
#   meter_test.sh CASE ZINDREL FAKE_LIB FRAME_TOOL
# CASE is one of the functions named case_* below. Exit 0 passed, 1 failed,
# 77 skipped (the X session tools are missing).
set -uo pipefail

CASE=${1:?case}
ZINDREL=${2:?the Zindrel program}
FAKE_LIB=${3:?the fake libifmeter.so.1}
FRAME_TOOL=${4:?zindrel-frame}
METER_DIR=""

# shellcheck source-path=SCRIPTDIR source=session.sh disable=SC2317
source "$(dirname "$0")/session.sh"

SKIN_DIR="$(dirname "$ZINDREL")/skin/default"

# One interface of 100 Mbit/s whose counters never move: every sample is 0.
IDLE_LINK=("if eth0 02:00:00:00:00:01 100000000 1500" "steps eth0 5000,7000")

# settings KEY=VALUE...: a fresh settings file, section Main.
settings() {
  printf '[Main]\n' >"$SETTINGS"
  printf '%s\n' "$@" >>"$SETTINGS"
}

expect_ini() {
  local key=$1 want=$2 got
  got=$(ini_value "$SETTINGS" "$key")
  [ "$got" = "$want" ] || fail "$key in the saved settings is '$got', expected '$want'"
}

expect_geometry() {
  local want=$1 what=$2 got
  same() { [ "$(geometry "$METER_WINDOW")" = "$want" ]; }
  wait_until 3 same || fail "$what: window at '$(geometry "$METER_WINDOW")' (x y w h), expected '$want'"
}

expect_clean_exit() {
  [ "$METER_STATUS" -eq 0 ] || fail "the meter exited with status $METER_STATUS; log: $(tail -5 "$WORK/meter.log")"
}

# Start-up: the settings' position, the skin's size (for each shipped skin),
# no taskbar entry, and the tray icon docked in the tray.
case_startup() {
  prepare_meter_dir
  write_script "${IDLE_LINK[@]}"
  local skin_ini skin
  for skin_ini in "$(dirname "$ZINDREL")"/skin/*/skin.ini; do
    skin=$(basename "$(dirname "$skin_ini")")
    note "skin $skin"
    settings Left=60 Top=50 Alpha=255 "SkinDirectory=$skin"
    start_meter
    read -r skin_w skin_h < <(skin_size "$(dirname "$skin_ini")")
    [ "${skin_w:-0}" -gt 0 ] && [ "${skin_h:-0}" -gt 0 ] || fail "cannot read the size of skin $skin"
    expect_geometry "60 50 $skin_w $skin_h" "at start with skin $skin"

    xprop -id "$METER_WINDOW" _NET_WM_STATE | grep -q '_NET_WM_STATE_SKIP_TASKBAR' ||
      fail "no _NET_WM_STATE_SKIP_TASKBAR: $(xprop -id "$METER_WINDOW" _NET_WM_STATE)"

    wait_for_tray_icon >/dev/null ||
      fail "no tray icon in trayer's panel: $(xwininfo -tree -id "$(tray_panel)")"
    stop_meter TERM
    expect_clean_exit
  done
}

# First run without a settings file, ended by each of the signals a session
# end brings: the window opens at (0, 0) and the signal writes the file whole,
# with the defaults (interface 0 of 100 Mbit/s gives full scales of 12500000).
case_first_run_signals() {
  prepare_meter_dir
  write_script "${IDLE_LINK[@]}"
  for signal in TERM HUP INT; do
    note "SIG$signal"
    rm -f "$SETTINGS"
    start_meter
    read -r _ _ w h < <(geometry "$METER_WINDOW")
    expect_geometry "0 0 $w $h" "at first start"
    stop_meter "$signal"
    expect_clean_exit
    [ -f "$SETTINGS" ] || fail "SIG$signal wrote no settings file"
    local row
    for row in Top=0 Left=0 Interval=1000 Alpha=200 FixPosition=0 StayOnTop=0 GraphType=0 \
      SkinDirectory=default Adapter=0 MaxTransfer_Total=12500000 MaxTransfer_In=12500000 \
      MaxTransfer_Out=12500000 UnitBps=1; do
      expect_ini "${row%%=*}" "${row#*=}"
    done
  done
}

# The window shows exactly the frame the core composes for the same samples.
# Idle counters make every sample 0, however many ticks have passed.
case_frame_pixels() {
  local graph unit_bps tool_args
  prepare_meter_dir
  for row in "0 1" "1 0"; do
    read -r graph unit_bps <<<"$row"
    tool_args=()
    [ "$unit_bps" = 0 ] && tool_args+=(--bytes)
    tool_args+=(--graph "$graph")
    note "GraphType=$graph UnitBps=$unit_bps"

    settings Left=100 Top=100 Alpha=255 Interval=100 SkinDirectory=default \
      "GraphType=$graph" "UnitBps=$unit_bps"
    write_script "${IDLE_LINK[@]}"
    local expected="$WORK/expected-$graph-$unit_bps.bmp"
    for _ in $(seq 20); do echo "0 0 0 0 0 0"; done |
      "$FRAME_TOOL" "$SKIN_DIR" "$expected" "${tool_args[@]}" ||
      fail "zindrel-frame failed"

    start_meter
    local shot="$WORK/window-$graph-$unit_bps.png"
    matches() { snapshot "$METER_WINDOW" "$shot" && same_pixels "$shot" "$expected"; }
    wait_until 5 matches ||
      fail "the window differs from zindrel-frame's frame in $(differing_pixels "$shot" "$expected") pixels ($shot, $expected)"
    stop_meter TERM
    expect_clean_exit
  done
}

# Damage-only drawing never leaves a stale pixel: after hundreds of ticks of
# traffic that changes at every tick (digits, unit badges and both graph
# styles' columns), the window shows exactly the frame zindrel-frame composes
# from the same samples, which the meter writes to ZINDREL_SAMPLE_LOG. The
# meter is frozen (SIGSTOP) while the traffic still changes; it writes a
# sample before that sample's frame goes out, so the window shows the frame
# of every sample written or of all but the last.
case_frame_after_traffic() {
  local graph=$1 ticks=250 steps=() in=0 out=0 i
  prepare_meter_dir
  settings Left=100 Top=100 Alpha=255 Interval=100 SkinDirectory=default "GraphType=$graph" UnitBps=1
  # Irregular rises of up to 1.5 MB in and 0.7 MB out an update: rates from
  # nothing to beyond 100 Mbit/s, so the unit badges change too.
  for i in $(seq $((ticks + 150))); do
    in=$((in + (i * 7919 % 1000) * 1500))
    out=$((out + (i * 104729 % 700) * 1000))
    steps+=("$in,$out")
  done
  write_script "if eth0 02:00:00:00:00:01 100000000 1500" "steps eth0 ${steps[*]}"
  local log="$WORK/samples-$graph"
  ZINDREL_SAMPLE_LOG="$log" start_meter
  enough() { [ "$(wc -l <"$log")" -ge "$ticks" ]; }
  wait_until 45 enough || fail "the meter logged only $(wc -l <"$log") samples"
  kill -STOP "$METER_PID"
  sleep 0.5
  local shot="$WORK/traffic-$graph.png" n
  snapshot "$METER_WINDOW" "$shot"
  n=$(wc -l <"$log")
  kill -CONT "$METER_PID"
  stop_meter TERM
  expect_clean_exit
  head -n "$n" "$log" | "$FRAME_TOOL" "$SKIN_DIR" "$WORK/last.bmp" --graph "$graph" ||
    fail "zindrel-frame failed"
  head -n $((n - 1)) "$log" | "$FRAME_TOOL" "$SKIN_DIR" "$WORK/before.bmp" --graph "$graph" ||
    fail "zindrel-frame failed"
  same_pixels "$shot" "$WORK/last.bmp" || same_pixels "$shot" "$WORK/before.bmp" ||
    fail "after $n ticks of traffic the window differs from zindrel-frame's frame in" \
      "$(differing_pixels "$shot" "$WORK/last.bmp") pixels ($shot, $WORK/last.bmp, $log)"
}

case_frame_after_traffic_bars() {
  case_frame_after_traffic 0
}

case_frame_after_traffic_flame() {
  case_frame_after_traffic 1
}

# A left drag moves the window with the pointer; SIGTERM then saves the new
# position (and keeps the other settings as they were read).
case_drag_and_save() {
  prepare_meter_dir
  settings Left=200 Top=150 Alpha=255 Interval=500 FixPosition=0 GraphType=1
  write_script "${IDLE_LINK[@]}"
  start_meter
  read -r x y w h < <(geometry "$METER_WINDOW")
  expect_geometry "200 150 $w $h" "before the drag"

  drag $((x + w / 2)) $((y + h / 2)) $((x + w / 2 + 130)) $((y + h / 2 + 90)) 1
  expect_geometry "330 240 $w $h" "after a drag by (+130, +90)"

  stop_meter TERM
  expect_clean_exit
  expect_ini Left 330
  expect_ini Top 240
  expect_ini Interval 500
  expect_ini GraphType 1
  expect_ini FixPosition 0
}

# With the position fixed, neither a left nor a middle drag moves anything,
# and the saved position is the one read.
case_fixed_position() {
  prepare_meter_dir
  settings Left=200 Top=150 Alpha=255 FixPosition=1
  write_script "${IDLE_LINK[@]}"
  start_meter
  read -r x y w h < <(geometry "$METER_WINDOW")
  for button in 1 2; do
    drag $((x + w / 2)) $((y + h / 2)) $((x + w / 2 + 130)) $((y + h / 2 + 90)) "$button"
    sleep 0.5
    [ "$(geometry "$METER_WINDOW")" = "200 150 $w $h" ] ||
      fail "button $button moved a fixed window to $(geometry "$METER_WINDOW")"
  done

  stop_meter TERM
  expect_clean_exit
  expect_ini Left 200
  expect_ini Top 150
  expect_ini FixPosition 1
}

# A right click opens the menu at the pointer; Esc closes it; a middle click
# opens nothing and does not move the window.
case_popup_menu() {
  prepare_meter_dir
  settings Left=200 Top=150 Alpha=255
  write_script "${IDLE_LINK[@]}"
  start_meter
  read -r x y w h < <(geometry "$METER_WINDOW")
  local before click_x=$((x + w / 2)) click_y=$((y + h / 2))
  sleep 0.3
  before=$(popup_windows | sort)

  xdotool mousemove "$click_x" "$click_y" sleep 0.2 click 2
  sleep 0.5
  [ "$(popup_windows | sort)" = "$before" ] || fail "a middle click opened a window"
  [ "$(geometry "$METER_WINDOW")" = "$x $y $w $h" ] || fail "a middle click moved the window"

  xdotool click 3
  new_menu() { comm -13 <(echo "$before") <(popup_windows | sort) | head -1 | grep .; }
  wait_until 5 new_menu >/dev/null || fail "no menu appeared after a right click"
  local menu mx my
  menu=$(new_menu)
  read -r mx my _ _ < <(geometry "$menu")
  [ $((mx - click_x)) -ge -4 ] && [ $((mx - click_x)) -le 4 ] &&
    [ $((my - click_y)) -ge -4 ] && [ $((my - click_y)) -le 4 ] ||
    fail "the menu opened at ($mx, $my), not at the pointer ($click_x, $click_y)"

  xdotool key Escape
  menu_closed() { [ "$(popup_windows | sort)" = "$before" ]; }
  wait_until 5 menu_closed || fail "Esc did not close the menu"
  [ "$(geometry "$METER_WINDOW")" = "$x $y $w $h" ] || fail "the menu moved the window"

  # The same menu from the tray icon.
  local icon
  icon=$(wait_for_tray_icon) || fail "no tray icon docked"
  xdotool mousemove --window "$icon" 5 5 sleep 0.2 click 3
  wait_until 5 new_menu >/dev/null || fail "no menu appeared after a right click on the tray icon"
  xdotool key Escape
  wait_until 5 menu_closed || fail "Esc did not close the tray icon's menu"
}

# The tray icon's window inside trayer's panel.
wait_for_tray_icon() {
  icon_window() {
    xwininfo -tree -id "$(tray_panel)" 2>/dev/null | awk '/"Zindrel"/ { print $1; exit }' | grep .
  }
  wait_until 10 icon_window >/dev/null || return 1
  icon_window
}

# Minimise from the window's menu (n), show again from the tray icon's menu
# (r): the window comes back where it was, still kept off the taskbar.
case_minimize_restore() {
  prepare_meter_dir
  settings Left=200 Top=150 Alpha=255
  write_script "${IDLE_LINK[@]}"
  start_meter
  local at icon
  at=$(geometry "$METER_WINDOW")
  read -r x y w h <<<"$at"
  icon=$(wait_for_tray_icon) || fail "no tray icon docked"

  xdotool mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.2 click 3 sleep 0.5 key n
  hidden() { ! main_window >/dev/null; }
  wait_until 5 hidden || fail "the window is still shown after 最小化(&N)"
  sleep 0.5
  xwininfo -tree -id "$(tray_panel)" | grep -q '"Zindrel"' || fail "the tray icon went away with the window"

  xdotool mousemove --window "$icon" 5 5 sleep 0.2 click 3 sleep 0.5 key r
  wait_until 5 main_window >/dev/null || fail "the window did not come back after 表示(&R)"
  METER_WINDOW=$(main_window)
  expect_geometry "$at" "after minimising and showing again"
  xprop -id "$METER_WINDOW" _NET_WM_STATE | grep -q '_NET_WM_STATE_SKIP_TASKBAR' ||
    fail "back from the tray without _NET_WM_STATE_SKIP_TASKBAR"

  # Minimised again, 終了(&X) from the tray icon's menu ends the program and
  # writes the settings (Interval was not in the file before).
  xdotool mousemove --window "$icon" 5 5 sleep 0.2 click 3 sleep 0.5 key n
  wait_until 5 hidden || fail "the window is still shown after the second 最小化(&N)"
  xdotool mousemove --window "$icon" 5 5 sleep 0.2 click 3 sleep 0.5 key x
  exited() { ! kill -0 "$METER_PID" 2>/dev/null; }
  wait_until 10 exited || fail "終了(&X) while minimised did not end the meter"
  METER_STATUS=0
  wait "$METER_PID" || METER_STATUS=$?
  METER_PID=""
  expect_clean_exit
  expect_ini Interval 1000
  expect_ini Left "${at%% *}"
}

# The options dialog driven by the keyboard alone: menu, o, the interval
# slider to its end (10 s), Alt+A. The running timer follows at once, and the
# settings saved at SIGTERM hold the new interval.
case_options_interval() {
  prepare_meter_dir
  # Full scale well above the traffic so graphs and digits move on every tick.
  settings Left=200 Top=150 Alpha=255 Interval=100 FixPosition=0 \
    MaxTransfer_Total=400000 MaxTransfer_In=400000 MaxTransfer_Out=400000
  write_script "if eth0 02:00:00:00:00:01 100000000 1500" "rate eth0 150000 60000"
  start_meter
  read -r x y w h < <(geometry "$METER_WINDOW")

  # At 100 ms the frame changes within a second: the graphs scroll.
  sleep 0.5
  snapshot "$METER_WINDOW" "$WORK/fast-1.png"
  sleep 1
  snapshot "$METER_WINDOW" "$WORK/fast-2.png"
  same_pixels "$WORK/fast-1.png" "$WORK/fast-2.png" &&
    fail "at 100 ms with traffic the meter did not change in a second"

  xdotool mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.2 click 3 sleep 0.5 key o
  dialog_open() { xdotool search --onlyvisible --name '^Zindrel - オプション$' 2>/dev/null | head -1 | grep .; }
  wait_until 10 dialog_open >/dev/null || fail "no dialog \"Zindrel - オプション\" after the menu and o"
  local dialog
  dialog=$(dialog_open)
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  # Focus starts on the page tabs; Tab, Tab reaches the interval slider.
  xdotool sleep 0.3 key --clearmodifiers Tab sleep 0.1 key --clearmodifiers Tab sleep 0.1 \
    key --clearmodifiers End sleep 0.3 key --clearmodifiers alt+a
  dialog_closed() { ! dialog_open >/dev/null; }
  wait_until 10 dialog_closed || fail "Alt+A did not close the dialog"

  # A 10 s timer restarted by the dialog: no tick for the next seconds.
  sleep 0.5
  snapshot "$METER_WINDOW" "$WORK/slow-1.png"
  sleep 2
  snapshot "$METER_WINDOW" "$WORK/slow-2.png"
  same_pixels "$WORK/slow-1.png" "$WORK/slow-2.png" ||
    fail "the meter still changed within 2 s after choosing a 10 s interval ($(differing_pixels "$WORK/slow-1.png" "$WORK/slow-2.png") pixels)"

  stop_meter TERM
  expect_clean_exit
  expect_ini Interval 10000
  expect_ini Left 200
  expect_ini Top 150
}

# Toggling stay-on-top re-creates the native window and the tray icon. On
# from the window's menu (a), saved at SIGTERM; a second run starts on top
# and turns it off from the re-created tray icon's menu. Each time the window
# keeps its place and size and stays off the taskbar, and an icon is docked.
case_stay_on_top() {
  prepare_meter_dir
  settings Left=200 Top=150 Alpha=255 StayOnTop=0
  write_script "${IDLE_LINK[@]}"
  # Where openbox does not list the state, the stacking is not checked.
  local above_known=0
  xprop -root _NET_SUPPORTED | grep -q '_NET_WM_STATE_ABOVE' && above_known=1

  start_meter
  local at
  at=$(geometry "$METER_WINDOW")
  read -r x y w h <<<"$at"
  one_tray_icon >/dev/null || fail "at start the tray holds not one icon"
  expect_on_top 0 "at start with StayOnTop=0"

  xdotool mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.2 click 3 sleep 0.5 key a
  expect_on_top 1 "after 常に手前に表示(&A) from the window's menu"
  expect_geometry "$at" "after turning stay-on-top on"
  one_tray_icon >/dev/null ||
    fail "after turning stay-on-top on the tray holds not one icon: $(xwininfo -tree -id "$(tray_panel)")"
  stop_meter TERM
  expect_clean_exit
  expect_ini StayOnTop 1
  expect_ini Left 200
  expect_ini Top 150

  note "second run, stay-on-top from the settings"
  start_meter
  expect_on_top 1 "at start with StayOnTop=1"
  expect_geometry "$at" "at start with StayOnTop=1"
  local icon
  icon=$(one_tray_icon) || fail "at start with StayOnTop=1 the tray holds not one icon"
  xdotool mousemove --window "$icon" 5 5 sleep 0.2 click 3 sleep 0.5 key a
  expect_on_top 0 "after 常に手前に表示(&A) from the tray icon's menu"
  expect_geometry "$at" "after turning stay-on-top off"
  # The icon docked now is the live one: its menu opens.
  icon=$(one_tray_icon) ||
    fail "after turning stay-on-top off the tray holds not one icon: $(xwininfo -tree -id "$(tray_panel)")"
  local before
  before=$(popup_windows | sort)
  xdotool mousemove --window "$icon" 5 5 sleep 0.2 click 3
  menu_open() { comm -13 <(echo "$before") <(popup_windows | sort) | grep -q .; }
  wait_until 5 menu_open || fail "the tray icon docked after the toggle opens no menu"
  xdotool key Escape
  menu_closed() { [ "$(popup_windows | sort)" = "$before" ]; }
  wait_until 5 menu_closed || fail "Esc did not close the tray icon's menu"
  stop_meter TERM
  expect_clean_exit
  expect_ini StayOnTop 0
  expect_ini Left 200
  expect_ini Top 150
}

# expect_on_top 0|1 WHAT: waits for exactly one meter window, found afresh
# (its id changes with the flag), kept off the taskbar and, where openbox
# reports it, above the others or not; METER_WINDOW is then that window.
expect_on_top() {
  local want=$1 what=$2
  settled() {
    local ids state
    ids=$(meter_windows)
    [ "$(wc -w <<<"$ids")" -eq 1 ] || return 1
    state=$(xprop -id "$ids" _NET_WM_STATE 2>/dev/null) || return 1
    grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$state" || return 1
    if [ "$above_known" -eq 1 ]; then
      if [ "$want" -eq 1 ]; then
        grep -q '_NET_WM_STATE_ABOVE' <<<"$state" || return 1
      else
        grep -q '_NET_WM_STATE_ABOVE' <<<"$state" && return 1
      fi
    fi
    METER_WINDOW=$ids
  }
  if ! wait_until 5 settled; then
    local id
    for id in $(meter_windows); do note "window $id: $(xprop -id "$id" _NET_WM_STATE)"; done
    fail "$what: expected one meter window with stay-on-top $want, kept off the taskbar"
  fi
  local box
  if box=$(error_box); then
    snapshot "$box" "$WORK/error-box.png"
    fail "$what: the meter showed an error box (see $WORK/error-box.png)"
  fi
}

# one_tray_icon: waits until trayer's panel holds exactly one icon of the
# meter (a toggle must not leave the old one behind) and names it.
one_tray_icon() {
  tray_icons() { xwininfo -tree -id "$(tray_panel)" 2>/dev/null | awk '/"Zindrel"/ { print $1 }'; }
  just_one() { [ "$(tray_icons | wc -l)" -eq 1 ]; }
  wait_until 10 just_one || return 1
  tray_icons
}

# Every mapped, managed meter window titled Zindrel (not only the first).
meter_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Zindrel$' 2>/dev/null); do
    [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$METER_PID" ] &&
      xwininfo -id "$id" | grep -q 'Override Redirect State: no' && ! is_dialog "$id" && echo "$id"
  done
  return 0
}

require_tools
[ -x "$ZINDREL" ] || fail "no program at $ZINDREL"
declare -F "case_$CASE" >/dev/null || fail "no such case: $CASE"
start_session
"case_$CASE"
echo "PASS: $CASE"
