# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2317,SC2034  # waits called through wait_until; variables for the caller
# Sourced by meter_test.sh. Where the window is and goes: the start-up
# position, drags, a fixed position, a place off the screen, and zoom near the
# screen's edge.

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

