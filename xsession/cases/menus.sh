# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2317,SC2034  # waits called through wait_until; variables for the caller
# Sourced by meter_test.sh. The window's menu: opening and closing it, the
# options dialog, and stay-on-top.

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
