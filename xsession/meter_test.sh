#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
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
    expect_window_pixels "$expected" "$WORK/window-$graph-$unit_bps.png" "zindrel-frame's frame"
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
  local shot="$WORK/traffic-$graph.png" n
  settled_snapshot "$METER_WINDOW" "$shot" || fail "the stopped meter's window kept changing"
  n=$(wc -l <"$log")
  kill -CONT "$METER_PID"
  stop_meter TERM
  expect_clean_exit
  expect_logged_frame "$shot" "$log" "$n" "$graph" "after $n ticks of traffic"
}

# expect_logged_frame SHOT LOG N GRAPH WHEN: SHOT is zindrel-frame's frame
# of the first N samples in LOG or of the first N - 1 (the meter logs a
# sample before that sample's frame goes out).
expect_logged_frame() {
  local shot=$1 log=$2 n=$3 graph=$4 when=$5
  head -n "$n" "$log" | "$FRAME_TOOL" "$SKIN_DIR" "$WORK/last.bmp" --graph "$graph" ||
    fail "zindrel-frame failed"
  head -n $((n - 1)) "$log" | "$FRAME_TOOL" "$SKIN_DIR" "$WORK/before.bmp" --graph "$graph" ||
    fail "zindrel-frame failed"
  same_pixels "$shot" "$WORK/last.bmp" || same_pixels "$shot" "$WORK/before.bmp" ||
    fail "$when the window differs from zindrel-frame's frame in" \
      "$(differing_pixels "$shot" "$WORK/last.bmp") pixels ($shot, $WORK/last.bmp, $log)"
}

# Frames put straight into the window leave Qt's backing store behind: when
# a menu closed over the window uncovers it, the window must show the frame
# of the last samples, not the store's older copy. The menu opens just after
# a tick and the window is read before the next one (5 s later): what it
# shows then comes from the expose alone. A round that a tick overtakes
# proves nothing and is tried again.
case_expose_after_direct_frames() {
  local steps=() in=0 out=0 i
  prepare_meter_dir
  settings Left=100 Top=100 Alpha=255 Interval=5000 SkinDirectory=default GraphType=0 UnitBps=1
  for i in $(seq 60); do
    in=$((in + (i * 7919 % 1000 + 200) * 15000))
    out=$((out + (i * 104729 % 700 + 100) * 10000))
    steps+=("$in,$out")
  done
  write_script "if eth0 02:00:00:00:00:01 100000000 1500" "steps eth0 ${steps[*]}"
  local log="$WORK/samples"
  ZINDREL_SAMPLE_LOG="$log" start_meter
  # Three frames in, the last ones went straight to the window.
  enough() { [ "$(wc -l <"$log")" -ge 3 ]; }
  wait_until 20 enough || fail "the meter logged only $(wc -l <"$log") samples"
  read -r x y _ _ < <(geometry "$METER_WINDOW")
  local n round k shots closed
  for round in 1 2 3 4 5; do
    n=$(wc -l <"$log")
    ticked() { [ "$(wc -l <"$log")" -gt "$n" ]; }
    wait_until 8 ticked || fail "no tick within 8 s"
    n=$(wc -l <"$log")
    open_menu $((x + 2)) $((y + 2)) || fail "no menu appeared after a right click"
    xdotool key Escape
    wait_until 5 menu_closed || fail "Esc did not close the menu"
    closed=$(now_us)
    # Read while no later sample is logged (the meter logs a sample before
    # drawing it); the frames to compare with are made afterwards.
    shots=0
    for k in $(seq 10); do
      snapshot "$METER_WINDOW" "$WORK/exposed-$k.png" || break
      [ "$(wc -l <"$log")" -eq "$n" ] || break
      shots=$k
    done
    head -n "$n" "$log" | "$FRAME_TOOL" "$SKIN_DIR" "$WORK/last.bmp" --graph 0 &&
      head -n $((n - 1)) "$log" | "$FRAME_TOOL" "$SKIN_DIR" "$WORK/before.bmp" --graph 0 ||
      fail "zindrel-frame failed"
    for k in $(seq "$shots"); do
      same_pixels "$WORK/exposed-$k.png" "$WORK/last.bmp" && return 0
      same_pixels "$WORK/exposed-$k.png" "$WORK/before.bmp" && return 0
    done
    # Ten reads over a second or more with no tick: the expose alone was wrong.
    if [ "$shots" -eq 10 ] && [ $(($(now_us) - closed)) -ge 1000000 ]; then
      fail "uncovered, the window differs from zindrel-frame's frame in" \
        "$(differing_pixels "$WORK/exposed-10.png" "$WORK/last.bmp") pixels" \
        "($WORK/exposed-10.png, $WORK/last.bmp, $log)"
    fi
    note "a tick came before the window was read (round $round)"
  done
  fail "ticks overtook every round: nothing was checked"
}

case_frame_after_traffic_bars() {
  case_frame_after_traffic 0
}

case_frame_after_traffic_flame() {
  case_frame_after_traffic 1
}

# Zoomed, every skin pixel is a block of whole screen pixels: the window
# equals zindrel-frame's frame scaled by nearest neighbour, at Zoom 2 and 3,
# and at Zoom 1 under Qt's own scaling (QT_SCALE_FACTOR=2), never blurred.
case_zoom_pixels() {
  local zoom scale factor
  prepare_meter_dir
  local frame="$WORK/frame.bmp"
  for _ in $(seq 20); do echo "0 0 0 0 0 0"; done |
    "$FRAME_TOOL" "$SKIN_DIR" "$frame" --graph 0 || fail "zindrel-frame failed"
  read -r fw fh < <(identify -format '%w %h\n' "$frame")
  for row in "2 1" "3 1" "1 2"; do
    read -r zoom scale <<<"$row"
    factor=$((zoom * scale))
    note "Zoom=$zoom QT_SCALE_FACTOR=$scale"
    settings Left=40 Top=60 Alpha=255 Interval=100 SkinDirectory=default GraphType=0 UnitBps=1 \
      "Zoom=$zoom"
    write_script "${IDLE_LINK[@]}"
    local expected="$WORK/expected-$factor.png"
    convert "$frame" -sample "$((factor * 100))%" "png:$expected" || fail "convert failed"
    QT_SCALE_FACTOR=$scale start_meter
    read -r _ _ w h < <(geometry "$METER_WINDOW")
    [ "$w $h" = "$((fw * factor)) $((fh * factor))" ] ||
      fail "the window is $w x $h, not the frame's $fw x $fh times $factor"
    expect_window_pixels "$expected" "$WORK/window-$zoom-$scale.png" "the frame scaled by $factor"
    stop_meter TERM
    expect_clean_exit
  done
}

# At Zoom 2 the window is twice the skin's size, a drag moves it by exactly
# the pointer's way, and the saved position is the desktop's.
case_zoom_drag() {
  prepare_meter_dir
  settings Left=200 Top=150 Alpha=255 Interval=500 Zoom=2
  write_script "${IDLE_LINK[@]}"
  start_meter
  read -r x y w h < <(geometry "$METER_WINDOW")
  read -r sw sh < <(awk -F= '/^Width=/ { w = $2 } /^Height=/ { h = $2 } END { print w + 0, h + 0 }' \
    "$SKIN_DIR/skin.ini")
  expect_geometry "200 150 $((sw * 2)) $((sh * 2))" "at zoom 2"
  drag $((x + w / 2)) $((y + h / 2)) $((x + w / 2 + 130)) $((y + h / 2 + 90)) 1
  expect_geometry "330 240 $w $h" "after a drag by (+130, +90)"
  stop_meter TERM
  expect_clean_exit
  expect_ini Left 330
  expect_ini Top 240
  expect_ini Zoom 2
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
  local before click_x=$((x + w / 2)) click_y=$((y + h / 2)) icon
  # The docked icon is one of the override-redirect windows counted below.
  icon=$(wait_for_tray_icon) || fail "no tray icon docked"
  before=$(popup_windows | sort)

  # A middle click, then a right click: once the right click's menu is up,
  # the middle click (handled before it) has shown whatever it would.
  xdotool mousemove --sync "$click_x" "$click_y" click 2
  open_menu "$click_x" "$click_y" || fail "no menu appeared after a right click"
  [ "$(comm -13 <(echo "$before") <(popup_windows | sort) | wc -l)" -eq 1 ] ||
    fail "a middle click opened a window: $(comm -13 <(echo "$before") <(popup_windows | sort))"
  local menu=$MENU_WINDOW mx my
  read -r mx my _ _ < <(geometry "$menu")
  [ $((mx - click_x)) -ge -4 ] && [ $((mx - click_x)) -le 4 ] &&
    [ $((my - click_y)) -ge -4 ] && [ $((my - click_y)) -le 4 ] ||
    fail "the menu opened at ($mx, $my), not at the pointer ($click_x, $click_y)"

  xdotool key Escape
  wait_until 5 menu_closed || fail "Esc did not close the menu"
  [ "$(geometry "$METER_WINDOW")" = "$x $y $w $h" ] ||
    fail "a middle click or the menu moved the window"

  # The same menu from the tray icon.
  open_menu "$icon" || fail "no menu appeared after a right click on the tray icon"
  xdotool key Escape
  wait_until 5 menu_closed || fail "Esc did not close the tray icon's menu"
}

# The tray icon's window inside trayer's panel.
wait_for_tray_icon() {
  icon_window() {
    xwininfo -tree -id "$(tray_panel)" 2>/dev/null | awk '/"Zindrel"/ { print $1; exit }' | grep .
  }
  wait_until 20 icon_window >/dev/null || return 1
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

  menu_key $((x + w / 2)) $((y + h / 2)) n
  hidden() { ! main_window >/dev/null; }
  wait_until 5 hidden || fail "the window is still shown after 最小化(&N)"
  # The icon would have gone in the same hide: nothing to wait for.
  xwininfo -tree -id "$(tray_panel)" | grep -q '"Zindrel"' || fail "the tray icon went away with the window"

  menu_key "$icon" r
  wait_until 5 main_window >/dev/null || fail "the window did not come back after 表示(&R)"
  METER_WINDOW=$(main_window)
  expect_geometry "$at" "after minimising and showing again"
  xprop -id "$METER_WINDOW" _NET_WM_STATE | grep -q '_NET_WM_STATE_SKIP_TASKBAR' ||
    fail "back from the tray without _NET_WM_STATE_SKIP_TASKBAR"

  # Minimised again, 終了(&X) from the tray icon's menu ends the program and
  # writes the settings (Interval was not in the file before).
  menu_key "$icon" n
  wait_until 5 hidden || fail "the window is still shown after the second 最小化(&N)"
  menu_key "$icon" x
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
  local log="$WORK/samples"
  ZINDREL_SAMPLE_LOG="$log" start_meter
  read -r x y w h < <(geometry "$METER_WINDOW")

  # At 100 ms the frame changes within a second: the graphs scroll.
  snapshot "$METER_WINDOW" "$WORK/fast-1.png"
  changed() {
    snapshot "$METER_WINDOW" "$WORK/fast-2.png" && ! same_pixels "$WORK/fast-1.png" "$WORK/fast-2.png"
  }
  wait_until 1 changed || fail "at 100 ms with traffic the meter did not change in a second"

  menu_key $((x + w / 2)) $((y + h / 2)) o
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

  # A 10 s timer restarted by the dialog: no tick for the next seconds. The
  # new interval is set before the dialog's window goes, so every tick
  # logged by now came before it.
  local ticks
  ticks=$(wc -l <"$log")
  ticked() { [ "$(wc -l <"$log")" -gt "$ticks" ]; }
  wait_until 2.5 ticked && fail "the meter still ticked within 2.5 s after choosing a 10 s interval"

  stop_meter TERM
  expect_clean_exit
  expect_ini Interval 10000
  expect_ini Left 200
  expect_ini Top 150
}

# The real statistics library in a network namespace of its own: two links,
# traffic on the second only, the default route on the first. The window
# shows an idle frame; moving the default route to the busy link moves the
# readings there without a restart, and moving it back makes them idle again.
case_route_follow() {
  if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! command -v python3 >/dev/null; then
    echo "SKIP: needs root, ip (iproute2) and python3 for network namespaces"
    exit "$SKIP"
  fi
  # Globals: the exit trap runs after this function has returned.
  ROUTE_NS="zindrel-meter-$$" ROUTE_PEER="zindrel-peer-$$" ROUTE_TRAFFIC=""
  local ns=$ROUTE_NS peer=$ROUTE_PEER
  route_cleanup() {
    [ -n "${ROUTE_TRAFFIC:-}" ] && kill "$ROUTE_TRAFFIC" 2>/dev/null
    ip netns del "$ROUTE_NS" 2>/dev/null
    ip netns del "$ROUTE_PEER" 2>/dev/null
  }
  trap 'status=$?; route_cleanup; (exit $status); cleanup' EXIT
  ip netns add "$ns" && ip netns add "$peer" || fail "cannot make network namespaces"
  # No IPv6 on either side: an idle link then carries nothing of its own (the
  # peer's router solicitations would otherwise arrive as incoming traffic).
  local side
  for side in "$ns" "$peer"; do
    ip netns exec "$side" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
  done
  local i
  for i in 1 2; do
    ip -n "$ns" link add "v$i" type veth peer name "p$i" netns "$peer" &&
      ip -n "$ns" addr add "10.$i.0.1/24" dev "v$i" && ip -n "$ns" link set "v$i" up &&
      ip -n "$peer" link set "p$i" up || fail "cannot set up link v$i"
  done
  ip -n "$ns" route add default via 10.1.0.2 dev v1 || fail "cannot add the default route"
  # Traffic on v2 only: a 1000-byte frame every 50 ms.
  ip netns exec "$ns" python3 -c '
import socket, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind(("v2", 0))
frame = b"\xff" * 6 + b"\x02\0\0\0\0\x01" + b"\x88\xb5" + b"\x5a" * 986
while True:
    s.send(frame)
    time.sleep(0.05)
' &
  ROUTE_TRAFFIC=$!

  prepare_meter_dir
  ln -sf "$(dirname "$ZINDREL")/libifmeter.so.1" "$METER_DIR/libifmeter.so.1"
  settings Left=100 Top=100 Alpha=255 Interval=100 SkinDirectory=default GraphType=0 UnitBps=1 \
    MaxTransfer_Total=1000 MaxTransfer_In=1000 MaxTransfer_Out=1000
  local idle="$WORK/idle.bmp" shot="$WORK/window.png"
  for _ in $(seq 60); do echo "0 0 0 0 0 0"; done | "$FRAME_TOOL" "$SKIN_DIR" "$idle" ||
    fail "zindrel-frame failed"

  (cd "$METER_DIR" && exec ip netns exec "$ns" ./Zindrel >>"$WORK/meter.log" 2>&1) &
  METER_PID=$!
  wait_until 20 main_window >/dev/null ||
    fail "the meter's window did not appear; its log: $(tail -5 "$WORK/meter.log")"
  METER_WINDOW=$(main_window)
  idle_frame() { snapshot "$METER_WINDOW" "$shot" && same_pixels "$shot" "$idle"; }
  busy_frame() { snapshot "$METER_WINDOW" "$shot" && ! same_pixels "$shot" "$idle"; }
  wait_until 8 idle_frame || fail "the idle link does not read idle ($(differing_pixels "$shot" "$idle") pixels differ)"

  note "default route to the busy link"
  ip -n "$ns" route replace default via 10.2.0.2 dev v2 || fail "cannot move the default route"
  wait_until 3 busy_frame || fail "the readings did not move to the busy link"
  cp "$shot" "$WORK/busy.png"
  sleep 1
  busy_frame || fail "the busy link's readings did not last"

  note "default route back to the idle link"
  ip -n "$ns" route replace default via 10.1.0.2 dev v1 || fail "cannot move the default route back"
  # The graphs need their width in ticks (36 x 100 ms) to scroll the traffic out.
  wait_until 10 idle_frame || fail "the readings did not move back to the idle link"
  stop_meter TERM
  expect_clean_exit
  expect_ini Adapter 0
  expect_ini AdapterName ""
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

  menu_key $((x + w / 2)) $((y + h / 2)) a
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
  menu_key "$icon" a
  expect_on_top 0 "after 常に手前に表示(&A) from the tray icon's menu"
  expect_geometry "$at" "after turning stay-on-top off"
  # The icon docked now is the live one: its menu opens.
  icon=$(one_tray_icon) ||
    fail "after turning stay-on-top off the tray holds not one icon: $(xwininfo -tree -id "$(tray_panel)")"
  open_menu "$icon" || fail "the tray icon docked after the toggle opens no menu"
  xdotool key Escape
  wait_until 5 menu_closed || fail "Esc did not close the tray icon's menu"
  stop_meter TERM
  expect_clean_exit
  expect_ini StayOnTop 0
  expect_ini Left 200
  expect_ini Top 150
}

# end_within_a_second SIGNAL WHAT: the meter, whatever it shows, ends within
# a second of the signal, with status 0.
end_within_a_second() {
  local signal=$1 what=$2 start elapsed
  start=$(date +%s%N)
  kill "-$signal" "$METER_PID" 2>/dev/null || fail "$what: the meter was no longer running"
  meter_gone() { ! kill -0 "$METER_PID" 2>/dev/null; }
  wait_until 5 meter_gone || fail "$what: the meter still runs 5 s after SIG$signal"
  elapsed=$((($(date +%s%N) - start) / 1000000))
  METER_STATUS=0
  wait "$METER_PID" || METER_STATUS=$?
  METER_PID=""
  note "$what: ended ${elapsed} ms after SIG$signal"
  [ "$elapsed" -le 1000 ] || fail "$what: the meter took ${elapsed} ms to end after SIG$signal"
  expect_clean_exit
}

# A termination signal ends the meter within a second whatever is open: the
# error box of a skin that failed at start-up, the options dialog, the About
# dialog. Each time the settings are saved, the ones read kept as they were.
case_signals_with_dialogs() {
  prepare_meter_dir
  write_script "${IDLE_LINK[@]}"

  note "start-up error box"
  settings Left=120 Top=90 Alpha=255 SkinDirectory=no-such-skin
  launch_meter
  wait_until 20 meter_dialog >/dev/null ||
    fail "no error box for a missing skin; log: $(tail -5 "$WORK/meter.log")"
  end_within_a_second TERM "with the start-up error box open"
  expect_ini SkinDirectory no-such-skin
  expect_ini Left 120
  expect_ini Interval 1000

  local key dialog signal
  for row in "o TERM options" "v HUP About" "o INT options"; do
    read -r key signal dialog <<<"$row"
    note "$dialog dialog, SIG$signal"
    settings Left=200 Top=150 Alpha=255
    start_meter
    read -r x y w h < <(geometry "$METER_WINDOW")
    menu_key $((x + w / 2)) $((y + h / 2)) "$key"
    wait_until 10 meter_dialog >/dev/null || fail "the $dialog dialog did not open"
    end_within_a_second "$signal" "with the $dialog dialog open"
    expect_ini Left 200
    expect_ini Interval 1000
  done
}

# A save that cannot be written (the meter's folder and the home read-only,
# even for root, in a mount namespace of the meter's own): SIGTERM still ends
# the meter within a second, with no box, saying on stderr why nothing was
# saved; the settings file is as it was.
case_failed_save_at_signal() {
  prepare_meter_dir
  write_script "${IDLE_LINK[@]}"
  settings Left=200 Top=150 Alpha=255
  local before
  before=$(cat "$SETTINGS")
  unshare -m true 2>/dev/null || { echo "SKIP: no mount namespaces here"; exit "$SKIP"; }
  METER_PREFIX=(unshare -m bash -c 'for d in "$@"; do mount --bind "$d" "$d" &&
    mount -o remount,bind,ro "$d" || exit 1; done; exec ./Zindrel' bind "$METER_DIR" "$HOME")
  start_meter
  METER_PREFIX=()
  xdotool mousemove 5 5  # anywhere, so nothing waits for the pointer
  end_within_a_second TERM "with a save that fails"
  # The folder beside the program cannot be written, so the settings belong
  # in the user's folder, which cannot be made either.
  grep -q "settings not saved: .*Zindrel.ini に書き込めません" "$WORK/meter.log" ||
    fail "nothing on stderr says why the settings were not saved: $(tail -3 "$WORK/meter.log")"
  [ "$(cat "$SETTINGS")" = "$before" ] || fail "the settings file changed"
  [ ! -e "$XDG_CONFIG_HOME/zindrel" ] || fail "something was written to $XDG_CONFIG_HOME/zindrel"
}

# Started with SIGHUP ignored (as nohup starts it), the meter survives a
# SIGHUP; SIGTERM still saves and ends it.
case_nohup() {
  prepare_meter_dir
  write_script "${IDLE_LINK[@]}"
  settings Left=200 Top=150 Alpha=255
  METER_PREFIX=(bash -c 'trap "" HUP; exec "$@"' nohup-like)
  start_meter
  METER_PREFIX=()
  kill -HUP "$METER_PID"
  sleep 1
  kill -0 "$METER_PID" 2>/dev/null || fail "a SIGHUP ignored at start ended the meter"
  main_window >/dev/null || fail "the window went away after SIGHUP"
  rm -f "$SETTINGS"
  end_within_a_second TERM "after an ignored SIGHUP"
  expect_ini Left 200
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

# Without a notification area 最小化(&N) does nothing. A tray that comes
# later docks the icon once (the same embedded window from then on) and
# 最小化(&N) minimises at once; a tray that goes away gives the hidden meter
# back, and one that comes again takes the icon again.
case_minimize_needs_tray() {
  prepare_meter_dir
  settings Left=200 Top=150 Alpha=255 Interval=1000
  write_script "${IDLE_LINK[@]}"
  local log="$WORK/samples"
  ZINDREL_SAMPLE_LOG="$log" start_meter
  read -r x y w h < <(geometry "$METER_WINDOW")
  # Esc right after n: once the menu has closed, n has been handled too.
  menu_key $((x + w / 2)) $((y + h / 2)) n
  xdotool key Escape
  wait_until 5 menu_closed || fail "the menu did not close after n and Esc"
  main_window >/dev/null || fail "最小化(&N) hid the meter with no tray to bring it back"

  note "a tray appears"
  start_tray
  local icon
  icon=$(wait_for_tray_icon) || fail "no tray icon docked once the tray started"
  menu_key $((x + w / 2)) $((y + h / 2)) n
  hidden() { ! main_window >/dev/null; }
  wait_until 2 hidden || fail "最小化(&N) did nothing with a tray running"
  # Four ticks of a second outlast any poll for the tray: the icon is still
  # the one docked first, and the only one.
  local ticks
  ticks=$(wc -l <"$log")
  four_ticks() { [ "$(wc -l <"$log")" -ge $((ticks + 4)) ]; }
  wait_until 10 four_ticks || fail "the meter stopped ticking"
  [ "$(one_tray_icon)" = "$icon" ] ||
    fail "the icon was docked again: $icon, now $(xwininfo -tree -id "$(tray_panel)" | grep Zindrel)"

  note "the tray goes away"
  stop_pid "$TRAYER_PID"
  TRAYER_PID=""
  wait_until 10 main_window >/dev/null || fail "the hidden meter did not come back when the tray went away"
  METER_WINDOW=$(main_window)
  expect_geometry "$x $y $w $h" "back when the tray went away"

  note "the tray comes again"
  start_tray
  icon=$(wait_for_tray_icon) || fail "no tray icon docked in the tray started again"
  menu_key "$icon" n
  wait_until 2 hidden || fail "最小化(&N) from the icon did nothing in the tray started again"
  stop_meter TERM
  expect_clean_exit
}

# A read-only program folder (a read-only bind mount in a mount namespace of
# the meter's own, which stops root too): the settings go to the user's
# config folder, made at the first save; a Zindrel.ini beside the program
# seeds the first run and is never written. --config overrides both. A
# config folder that cannot be made is the usual error box at exit.
case_settings_location() {
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: a read-only bind mount needs root"; exit "$SKIP"; }
  prepare_meter_dir
  # shellcheck disable=SC2016  # expanded by the inner shell
  unshare -m bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && ! touch "$1/probe"' \
    probe "$METER_DIR" 2>/dev/null ||
    { echo "SKIP: no read-only bind mount in a mount namespace here"; exit "$SKIP"; }
  write_script "${IDLE_LINK[@]}"
  # shellcheck disable=SC2016  # expanded by the inner shell
  METER_PREFIX=(unshare -m bash -c
    'mount --bind "$PWD" "$PWD" && mount -o remount,bind,ro "$PWD" && cd "$PWD" && exec "$@"'
    read-only)
  local user="$XDG_CONFIG_HOME/zindrel/Zindrel.ini"

  note "read-only folder, no file there"
  rm -f "$SETTINGS"
  start_meter
  expect_geometry "0 0 $(geometry "$METER_WINDOW" | cut -d' ' -f3-)" "first run"
  stop_meter TERM
  expect_clean_exit
  [ -f "$user" ] || fail "no settings in the user's folder: $(ls -la "$XDG_CONFIG_HOME")"
  [ "$(stat -c %a "$(dirname "$user")")" = 700 ] || fail "the made folder is not the user's alone"
  [ ! -e "$SETTINGS" ] || fail "settings appeared beside the program"

  note "read-only folder with a shipped Zindrel.ini"
  rm -rf "$XDG_CONFIG_HOME/zindrel"
  printf '[Main]\nLeft=60\nTop=50\nAlpha=255\nGraphType=1\n' >"$SETTINGS"
  local shipped
  shipped=$(md5sum <"$SETTINGS")
  start_meter
  read -r _ _ w h < <(geometry "$METER_WINDOW")
  expect_geometry "60 50 $w $h" "seeded from the shipped file"
  stop_meter TERM
  expect_clean_exit
  SETTINGS_SHIPPED=$SETTINGS
  SETTINGS=$user
  expect_ini Left 60
  expect_ini GraphType 1
  [ "$(md5sum <"$SETTINGS_SHIPPED")" = "$shipped" ] || fail "the shipped file was written"
  # From now on the user's own file counts.
  sed -i 's/^Left=.*/Left=90/' "$user"
  start_meter
  expect_geometry "90 50 $w $h" "second run from the user's file"
  stop_meter TERM
  expect_clean_exit

  note "XDG_CONFIG_HOME unset"
  (
    unset XDG_CONFIG_HOME
    start_meter
    stop_meter TERM
    expect_clean_exit
    [ -f "$HOME/.config/zindrel/Zindrel.ini" ] || fail "no settings in ~/.config/zindrel"
  ) || exit 1

  note "--config"
  METER_ARGS=(--config "$WORK/chosen.ini")
  start_meter
  stop_meter TERM
  expect_clean_exit
  METER_ARGS=()
  SETTINGS="$WORK/chosen.ini"
  expect_ini Left 0

  note "a config folder that cannot be made"
  printf 'not a folder' >"$WORK/blocker"
  (
    export XDG_CONFIG_HOME="$WORK/blocker"
    start_meter
    read -r x y w h < <(geometry "$METER_WINDOW")
    menu_key $((x + w / 2)) $((y + h / 2)) x
    wait_until 10 error_box >/dev/null || fail "no error box when the settings could not be saved"
    local box
    box=$(error_box)
    snapshot "$box" "$WORK/save-error.png"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key --window "$box" Return
    exited() { ! kill -0 "$METER_PID" 2>/dev/null; }
    wait_until 10 exited || fail "the meter did not end after the error box"
    METER_STATUS=0
    wait "$METER_PID" || METER_STATUS=$?
    METER_PID=""
    expect_clean_exit
  ) || exit 1
  [ "$(cat "$WORK/blocker")" = "not a folder" ] || fail "the file in the way was changed"
  [ "$(md5sum <"$SETTINGS_SHIPPED")" = "$shipped" ] || fail "the shipped file was written"
}

# Settings made on Windows may spell the skin folder in any case.
case_skin_directory_case() {
  prepare_meter_dir
  settings Left=60 Top=50 Alpha=255 SkinDirectory=DEFAULT
  write_script "${IDLE_LINK[@]}"
  start_meter
  read -r skin_w skin_h < <(skin_size "$SKIN_DIR")
  expect_geometry "60 50 $skin_w $skin_h" "with SkinDirectory=DEFAULT"
  stop_meter TERM
  expect_clean_exit
  expect_ini SkinDirectory DEFAULT
}

# 「ログイン時に起動(&L)」 writes the autostart entry; its Exec starts this
# program with the same settings file; choosing it again removes the entry.
case_autostart() {
  prepare_meter_dir
  printf '[Main]\nLeft=120\nTop=90\nAlpha=255\n' >"$WORK/login.ini"
  write_script "${IDLE_LINK[@]}"
  METER_ARGS=(--config "$WORK/login.ini")
  start_meter
  METER_ARGS=()
  # A settings file named by --config has an entry of its own beside the
  # usual one, which stays untouched.
  local entry="" at
  at=$(geometry "$METER_WINDOW")
  read -r x y w h <<<"$at"
  menu_key $((x + w / 2)) $((y + h / 2)) l
  own_entry() {
    local found
    found=$(find "$XDG_CONFIG_HOME/autostart" -name 'org.example.Zindrel-*.desktop' 2>/dev/null)
    [ -n "$found" ] && entry=$found
  }
  wait_until 5 own_entry || fail "no autostart entry after ログイン時に起動(&L)"
  [ ! -e "$XDG_CONFIG_HOME/autostart/org.example.Zindrel.desktop" ] ||
    fail "the usual meter's entry was written for --config"
  local exec_line
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [ "$exec_line" = "$METER_DIR/Zindrel --config $WORK/login.ini" ] ||
    fail "the entry starts '$exec_line'"
  stop_meter TERM
  expect_clean_exit

  note "the entry's command"
  local -a command
  read -ra command <<<"$exec_line"
  (IFMETER_FAKE_SCRIPT="$SCRIPT" LD_LIBRARY_PATH="$(dirname "$FAKE_LIB")" \
    exec "${command[@]}" >>"$WORK/meter.log" 2>&1) &
  METER_PID=$!
  wait_until 20 main_window >/dev/null || fail "the entry's command started no meter"
  METER_WINDOW=$(main_window)
  expect_geometry "$at" "started by the entry"
  menu_key $((x + w / 2)) $((y + h / 2)) l
  gone() { [ ! -e "$entry" ]; }
  wait_until 5 gone || fail "choosing ログイン時に起動(&L) again left the entry"
  stop_meter TERM
  expect_clean_exit
}

# screen_size: "WIDTH HEIGHT" of the root window.
screen_size() {
  xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }'
}

# whole_on_screen ID: every pixel of the window lies on the screen.
whole_on_screen() {
  local x y w h sw sh
  read -r x y w h < <(geometry "$1")
  read -r sw sh < <(screen_size)
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ]
}

# A saved place on a monitor that is gone: the meter starts whole on the
# screen, at the skin's size, in the corner nearest that place.
case_offscreen_start() {
  prepare_meter_dir
  settings Left=5000 Top=3000 Alpha=255
  write_script "${IDLE_LINK[@]}"
  start_meter
  read -r skin_w skin_h < <(skin_size "$SKIN_DIR")
  read -r screen_w screen_h < <(screen_size)
  on_screen() { whole_on_screen "$METER_WINDOW"; }
  wait_until 5 on_screen || fail "the window starts at '$(geometry "$METER_WINDOW")', not whole on the screen"
  read -r x y w h < <(geometry "$METER_WINDOW")
  [ "$w $h" = "$skin_w $skin_h" ] || fail "the window is $w x $h, not the skin's $skin_w x $skin_h"
  [ $((x + w)) -ge $((screen_w - 40)) ] && [ $((y + h)) -ge $((screen_h - 40)) ] ||
    fail "the window came back at ($x, $y), not in the bottom-right corner"
  stop_meter TERM
  expect_clean_exit
}

# 400 % picked from the menu near the screen's bottom-right corner: the
# grown window moves in and shows whole.
case_zoom_near_edge() {
  prepare_meter_dir
  read -r skin_w skin_h < <(skin_size "$SKIN_DIR")
  read -r screen_w screen_h < <(screen_size)
  settings "Left=$((screen_w - skin_w - 40))" "Top=$((screen_h - skin_h - 40))" Alpha=255
  write_script "${IDLE_LINK[@]}"
  start_meter
  read -r x y w h < <(geometry "$METER_WINDOW")
  menu_key $((x + w / 2)) $((y + h / 2)) z
  # The zoom submenu takes keys once it is mapped beside the menu.
  submenu_open() { [ "$(menu_windows | wc -l)" -ge 2 ]; }
  wait_until 5 submenu_open || fail "拡大(&Z) opened no submenu"
  xdotool key 4
  zoomed_on_screen() {
    read -r _ _ w h < <(geometry "$METER_WINDOW")
    [ "$w $h" = "$((skin_w * 4)) $((skin_h * 4))" ] && whole_on_screen "$METER_WINDOW"
  }
  wait_until 5 zoomed_on_screen ||
    fail "at 400 % the window is at '$(geometry "$METER_WINDOW")', not whole on the $screen_w x $screen_h screen"
  stop_meter TERM
  expect_clean_exit
  expect_ini Zoom 4
}

# The resolution drops while the meter runs near the screen's bottom-right
# corner (Xvfb takes a smaller mode through RandR): the window comes back
# whole onto the smaller screen, at the skin's size.
case_screen_shrink() {
  command -v xrandr >/dev/null 2>&1 || {
    echo "SKIP: xrandr is not installed (Debian: x11-xserver-utils)"
    exit "$SKIP"
  }
  prepare_meter_dir
  read -r skin_w skin_h < <(skin_size "$SKIN_DIR")
  read -r screen_w screen_h < <(screen_size)
  settings "Left=$((screen_w - skin_w - 20))" "Top=$((screen_h - skin_h - 20))" Alpha=255
  write_script "${IDLE_LINK[@]}"
  start_meter
  on_screen() { whole_on_screen "$METER_WINDOW"; }
  wait_until 5 on_screen || fail "the window starts at '$(geometry "$METER_WINDOW")', not whole on the screen"
  # A mode of 640x480 (its timings mean nothing to Xvfb), then the output
  # switched to it.
  xrandr --newmode zindrel-640x480 25.175 640 656 752 800 480 490 492 525 &&
    xrandr --addmode screen zindrel-640x480 &&
    xrandr --output screen --mode zindrel-640x480 ||
    fail "Xvfb took no 640x480 mode: $(xrandr 2>&1 | head -3)"
  shrunk() { [ "$(screen_size)" = "640 480" ]; }
  wait_until 5 shrunk || fail "the screen is $(screen_size), not 640 480"
  wait_until 5 on_screen ||
    fail "after the screen shrank to 640x480 the window is at '$(geometry "$METER_WINDOW")'"
  read -r x y w h < <(geometry "$METER_WINDOW")
  [ "$w $h" = "$skin_w $skin_h" ] || fail "the window is $w x $h, not the skin's $skin_w x $skin_h"
  stop_meter TERM
  expect_clean_exit
}

# A left click on the tray icon hides the meter (as 最小化 does) and a
# second one shows it again in its place.
case_tray_left_click() {
  prepare_meter_dir
  settings Left=200 Top=150 Alpha=255
  write_script "${IDLE_LINK[@]}"
  start_meter
  local at icon
  at=$(geometry "$METER_WINDOW")
  icon=$(wait_for_tray_icon) || fail "no tray icon docked"
  xdotool mousemove --sync --window "$icon" 5 5 click 1
  hidden() { ! main_window >/dev/null; }
  wait_until 5 hidden || fail "a left click on the tray icon did not hide the meter"
  menu_closed || fail "a left click on the tray icon opened a menu"
  xdotool mousemove --sync --window "$icon" 5 5 click 1
  wait_until 5 main_window >/dev/null || fail "a second left click did not show the meter"
  METER_WINDOW=$(main_window)
  expect_geometry "$at" "shown again by a left click"
  # The menu followed: 最小化(&N) is there again to hide it.
  read -r x y w h <<<"$at"
  menu_key $((x + w / 2)) $((y + h / 2)) n
  wait_until 5 hidden || fail "最小化(&N) did not hide the meter shown by the tray icon"
  stop_meter TERM
  expect_clean_exit
}

require_tools
[ -x "$ZINDREL" ] || fail "no program at $ZINDREL"
declare -F "case_$CASE" >/dev/null || fail "no such case: $CASE"
[ "$CASE" = minimize_needs_tray ] && NO_TRAY=1
start_session
"case_$CASE"
echo "PASS: $CASE"
