# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2317,SC2034  # waits called through wait_until; variables for the caller
# Sourced by meter_test.sh. The tray icon: minimising to it and back, a tray
# that comes late or goes, and its left click.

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

# A desktop without a notification area (stock GNOME): a meter that is not
# moved keeps its place when it ends, and so does one that was dragged.
case_place_without_tray() {
  prepare_meter_dir
  settings Left=200 Top=150 Alpha=255
  write_script "${IDLE_LINK[@]}"
  start_meter
  read -r _ _ w h < <(geometry "$METER_WINDOW")
  expect_geometry "200 150 $w $h" "at start without a tray"
  stop_meter TERM
  expect_clean_exit
  expect_ini Left 200
  expect_ini Top 150

  start_meter
  expect_geometry "200 150 $w $h" "at the second start without a tray"
  drag $((200 + w / 2)) $((150 + h / 2)) $((200 + w / 2 + 70)) $((150 + h / 2 + 40)) 1
  expect_geometry "270 190 $w $h" "after a drag by (+70, +40)"
  stop_meter TERM
  expect_clean_exit
  expect_ini Left 270
  expect_ini Top 190
}
