# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2317,SC2034  # waits called through wait_until; variables for the caller
# Sourced by meter_test.sh. The window's pixels: exactly the frames the core
# composes for the same samples, after traffic, after an expose, and zoomed.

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
# At QT_SCALE_FACTOR=1.5 each skin pixel is 2 x 2 device pixels (strokes of
# one width), the window sized for that and the rest the frame's edge.
case_zoom_fractional() {
  prepare_meter_dir
  local frame="$WORK/frame.bmp" expected="$WORK/expected-fractional.png"
  for _ in $(seq 20); do echo "0 0 0 0 0 0"; done |
    "$FRAME_TOOL" "$SKIN_DIR" "$frame" --graph 0 || fail "zindrel-frame failed"
  read -r fw fh < <(identify -format '%w %h\n' "$frame")
  settings Left=40 Top=60 Alpha=255 Interval=100 SkinDirectory=default GraphType=0 UnitBps=1 Zoom=1
  write_script "${IDLE_LINK[@]}"
  QT_SCALE_FACTOR=1.5 start_meter
  read -r _ _ w h < <(geometry "$METER_WINDOW")
  # The window's own pixels: the skin's at 2 device pixels, rounded up.
  local lw=$(((fw * 4 + 2) / 3)) lh=$(((fh * 4 + 2) / 3))
  local dw=$(((lw * 3 + 1) / 2)) dh=$(((lh * 3 + 1) / 2))
  [ $((w - dw)) -ge -1 ] && [ $((w - dw)) -le 1 ] && [ $((h - dh)) -ge -1 ] &&
    [ $((h - dh)) -le 1 ] && [ "$w" -ge $((fw * 2)) ] && [ "$h" -ge $((fh * 2)) ] ||
    fail "the window is $w x $h at 1.5, expected about $dw x $dh for a $fw x $fh frame"
  convert "$frame" -sample 200% -define distort:viewport="${w}x${h}+0+0" -virtual-pixel Edge \
    -filter point -distort SRT 0 +repage "png:$expected" || fail "convert failed"
  expect_window_pixels "$expected" "$WORK/window-fractional.png" "the frame at 2 x 2 device pixels"
  stop_meter TERM
  expect_clean_exit
}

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

# The wakes of the meter's thread named name ("" when there is none).
thread_wakes() {
  local task
  for task in /proc/"$METER_PID"/task/*; do
    [ "$(cat "$task/comm" 2>/dev/null)" = "$1" ] || continue
    awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status"
    return 0
  done
}

# On X11 at zoom 1 the meter's own thread ticks and puts the frames, and Qt's
# event loop sleeps through the ticks; zoomed, the ticks are Qt's, and the
# thread sleeps.
# ZINDREL_TICK_THREAD=0 keeps every tick on Qt's road from the start.
case_tick_thread() {
  prepare_meter_dir
  settings Left=100 Top=100 Alpha=255 Interval=100 SkinDirectory=default GraphType=0 UnitBps=1
  write_script "if eth0 02:00:00:00:00:01 100000000 1500" "rate eth0 1250000 125000"
  local log="$WORK/samples" main start
  ZINDREL_SAMPLE_LOG="$log" start_meter
  main=$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$METER_PID/status")
  start=$(thread_wakes zindrel-tick)
  [ -n "$start" ] || fail "no tick thread in the meter"
  woke() { [ "$(thread_wakes zindrel-tick)" -ge $((start + 30)) ]; }
  wait_until 20 woke || fail "the tick thread woke only $(($(thread_wakes zindrel-tick) - start)) times"
  local mainNow
  mainNow=$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$METER_PID/status")
  note "30 ticks on the thread; the GUI thread woke $((mainNow - main)) times meanwhile"
  [ $((mainNow - main)) -lt 15 ] || fail "the GUI thread woke $((mainNow - main)) times over 30 ticks"
  stop_meter TERM
  expect_clean_exit

  note "Zoom=2"
  settings Left=100 Top=100 Alpha=255 Interval=100 SkinDirectory=default GraphType=0 UnitBps=1 Zoom=2
  : >"$log"
  ZINDREL_SAMPLE_LOG="$log" start_meter
  start=$(thread_wakes zindrel-tick)
  logged() { [ "$(wc -l <"$log")" -ge 20 ]; }
  wait_until 20 logged || fail "the zoomed meter logged only $(wc -l <"$log") samples"
  [ "$(thread_wakes zindrel-tick)" -le $((start + 2)) ] ||
    fail "the tick thread woke $(($(thread_wakes zindrel-tick) - start)) times at zoom 2"
  stop_meter TERM
  expect_clean_exit

  note "ZINDREL_TICK_THREAD=0"
  ZINDREL_TICK_THREAD=0 start_meter
  [ -z "$(thread_wakes zindrel-tick)" ] || fail "a tick thread with ZINDREL_TICK_THREAD=0"
}
