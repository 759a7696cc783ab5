# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2317,SC2034  # waits called through wait_until; variables for the caller
# Sourced by the whole-program tests: a private X session (Xvfb, openbox,
# trayer) and the meter running from a scratch copy of its folder, plus the
# small waits and window queries the tests share. Every wait is bounded and
# everything started here is stopped on exit, also when a check fails.
#
# Needs from the caller: ZINDREL (the built program; skin/ and images/ sit
# beside it), FAKE_LIB (the scripted libifmeter.so.1) and FRAME_TOOL.

SKIP=77
export LC_ALL=C.UTF-8

# Skipped, not passed, where the session cannot be built at all.
require_tools() {
  local missing=() tool
  for tool in Xvfb openbox trayer xdotool xwininfo xprop import compare; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIP: the X session tools are not installed: ${missing[*]}" \
      "(Debian: xvfb openbox trayer xdotool x11-utils imagemagick)"
    exit "$SKIP"
  fi
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

note() {
  echo "-- $*"
}

# now_us: microseconds since the epoch.
now_us() {
  local now=${EPOCHREALTIME:-$(date +%s.%6N)}
  echo "${now/[.,]/}"
}

# wait_until SECONDS COMMAND...: polls COMMAND every 0.1 s for SECONDS (a
# fraction counts: 2.5); false on timeout. Counted in microseconds: whole
# seconds of $SECONDS would give up to a second less than asked.
wait_until() {
  local limit=$1 whole frac
  shift
  whole=${limit%%.*}
  frac=${limit#"$whole"}
  frac=${frac#.}000000
  local end=$(($(now_us) + 10#${whole:-0} * 1000000 + 10#${frac:0:6}))
  while ! "$@"; do
    [ "$(now_us)" -ge "$end" ] && return 1
    sleep 0.1
  done
  return 0
}

WORK=""
XVFB_PID=""
OPENBOX_PID=""
TRAYER_PID=""
METER_PID=""
KEEP_WORK=0
METER_PREFIX=()  # a command the meter runs under (unshare, setpriv)
METER_ARGS=()    # the meter's command line
HELPER_PID=""    # another program a case runs beside the meter
WATCHDOG_PID=""
NETNS=""         # a network namespace a case made, removed at the end

stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null
  local i
  for i in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

cleanup() {
  local status=$?
  [ -n "$WATCHDOG_PID" ] && kill "$WATCHDOG_PID" 2>/dev/null
  stop_pid "$HELPER_PID"
  stop_pid "$METER_PID"
  stop_pid "$TRAYER_PID"
  stop_pid "$OPENBOX_PID"
  stop_pid "$XVFB_PID"
  [ -n "$NETNS" ] && ip netns del "$NETNS" 2>/dev/null
  if [ -n "$WORK" ]; then
    if [ "$status" -ne 0 ] && [ "$status" -ne "$SKIP" ]; then
      echo "Kept for a look: $WORK (logs, screenshots, the meter's folder)" >&2
    elif [ "$KEEP_WORK" -eq 0 ]; then
      rm -rf "$WORK"
    fi
  fi
  exit "$status"
}

# start_watchdog: a last bound on the whole case (CASE_DEADLINE seconds, 60
# unless set), so nothing it started outlives a hang: the deadline, like a
# signal, fails the case, and the caller's EXIT trap stops what it started.
# The caller's cleanup kills WATCHDOG_PID.
start_watchdog() {
  trap 'echo "FAIL: stopped (signal or the ${CASE_DEADLINE:-60} s deadline)" >&2; exit 1' INT TERM HUP
  (
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep "${CASE_DEADLINE:-60}" &
    nap=$!
    wait "$nap" && kill -TERM $$
  ) >/dev/null 2>&1 &
  WATCHDOG_PID=$!
}

start_session() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-xsession.XXXXXX")
  trap cleanup EXIT
  start_watchdog

  # Xvfb picks a free display itself and names it once it accepts clients.
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset \
    9>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  display_known() { grep -q '^[0-9]\+$' "$WORK/display" 2>/dev/null; }
  wait_until 30 display_known || fail "Xvfb did not start: $(tail -3 "$WORK/xvfb.log")"
  DISPLAY=":$(head -1 "$WORK/display")"
  export DISPLAY
  note "X session on $DISPLAY"

  # Nothing of the caller's desktop leaks in: no session bus (so the tray
  # icon takes the XEmbed road to trayer), no Wayland, a private home.
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY SESSION_MANAGER QT_QPA_PLATFORMTHEME
  export QT_QPA_PLATFORM=xcb
  export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/home/.config"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"

  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  OPENBOX_PID=$!
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_until 30 wm_ready || fail "openbox did not start: $(tail -3 "$WORK/openbox.log")"

  # NO_TRAY=1: a desktop without a notification area until start_tray.
  [ "${NO_TRAY:-0}" = 1 ] || start_tray
}

start_tray() {
  # A trayer that ends before its panel shows is a failure, never retried:
  # an icon of ours that made it crash (minimize_needs_tray starts the tray
  # under a running meter) must not pass unseen. One that runs on without
  # a panel is trayer's own start-up going wrong, with no meter involved in
  # every other case (start_session starts the tray before the meter): that
  # one gets a second trayer in its place. (30 bare starts of openbox and
  # trayer under a load of 10 on two cores showed the panel within 2.1 s;
  # the hang came once in parallel suite runs, at start_session, before
  # any meter ran, and trayer wrote nothing.)
  local try status
  for try in 1 2; do
    trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
      >>"$WORK/trayer.log" 2>&1 &
    TRAYER_PID=$!
    panel_or_ended() { tray_panel >/dev/null || ! kill -0 "$TRAYER_PID" 2>/dev/null; }
    wait_until $((try == 1 ? 8 : 15)) panel_or_ended
    tray_panel >/dev/null && return 0
    if ! kill -0 "$TRAYER_PID" 2>/dev/null; then
      status=0
      wait "$TRAYER_PID" || status=$?
      fail "trayer ended with status $status before its panel showed: $(tail -3 "$WORK/trayer.log")"
    fi
    kill "$TRAYER_PID" 2>/dev/null
    wait "$TRAYER_PID" 2>/dev/null
    note "trayer showed no panel (try $try)"
  done
  fail "trayer did not start: $(tail -3 "$WORK/trayer.log")"
}

# The window trayer docks icons into.
tray_panel() {
  local id
  for id in $(xdotool search --class '^trayer$' 2>/dev/null); do
    if xwininfo -id "$id" 2>/dev/null | grep -q '"panel"' &&
      xwininfo -id "$id" | grep -q 'IsViewable'; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# A scratch copy of the program's folder: the executable is copied (it finds
# its folder through /proc/self/exe, which resolves links), the rest linked,
# and the statistics library is the scripted fake.
prepare_meter_dir() {
  local bin
  bin=$(dirname "$ZINDREL")
  [ -f "$bin/skin/default/skin.ini" ] && [ -d "$bin/images" ] ||
    fail "no skin/default or images/ beside $ZINDREL: build the default targets first"
  METER_DIR="$WORK/meter"
  mkdir -p "$METER_DIR"
  cp "$ZINDREL" "$METER_DIR/Zindrel"
  ln -s "$bin/skin" "$METER_DIR/skin"
  ln -s "$bin/images" "$METER_DIR/images"
  ln -s "$FAKE_LIB" "$METER_DIR/libifmeter.so.1"
  SETTINGS="$METER_DIR/Zindrel.ini"
  SCRIPT="$WORK/ifmeter.script"
}

# write_script LINE...: the fake's interfaces and counters, replaced whole
# (the fake re-reads a file that changed, so a rename is atomic for it).
write_script() {
  printf '%s\n' "$@" >"$SCRIPT.new"
  mv "$SCRIPT.new" "$SCRIPT"
}

# launch_meter: starts the meter without waiting for anything.
launch_meter() {
  [ -n "$METER_DIR" ] || prepare_meter_dir
  # The cases read the meter's Japanese texts (METER_LANGUAGE picks another).
  (cd "$METER_DIR" && IFMETER_FAKE_SCRIPT="$SCRIPT" LD_LIBRARY_PATH="$(dirname "$FAKE_LIB")" \
    LANGUAGE="${METER_LANGUAGE:-ja}" \
    exec ${METER_PREFIX[@]+"${METER_PREFIX[@]}"} ./Zindrel ${METER_ARGS[@]+"${METER_ARGS[@]}"} \
    >>"$WORK/meter.log" 2>&1) &
  METER_PID=$!
}

start_meter() {
  launch_meter
  # Start-up errors show a modal box before the window does.
  up_or_error() { main_window >/dev/null || error_box >/dev/null; }
  wait_until 20 up_or_error ||
    fail "the meter's window did not appear; its log: $(tail -5 "$WORK/meter.log")"
  sleep 0.3
  local box
  if box=$(error_box); then
    snapshot "$box" "$WORK/error-box.png"
    fail "the meter showed an error box at start (see $WORK/error-box.png)"
  fi
  METER_WINDOW=$(main_window)
  note "meter window $METER_WINDOW (pid $METER_PID)"
}

# is_dialog ID: a dialog window (message boxes, the options dialog).
is_dialog() {
  xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_DIALOG'
}

# meter_dialog [TITLE_PATTERN]: a dialog of the meter on screen whose title
# matches (any title: a message box, the options dialog, the About dialog).
meter_dialog() {
  local id
  for id in $(xdotool search --onlyvisible --name "${1:-.}" 2>/dev/null); do
    [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$METER_PID" ] && is_dialog "$id" &&
      { echo "$id"; return 0; }
  done
  return 1
}

# A message box of the meter titled like its window.
error_box() {
  meter_dialog '^Zindrel$'
}

# stop_meter SIGNAL: sends it and waits for the end; the exit status is
# left in METER_STATUS.
stop_meter() {
  local signal=${1:-TERM}
  kill "-$signal" "$METER_PID" 2>/dev/null || fail "the meter was no longer running"
  meter_gone() { ! kill -0 "$METER_PID" 2>/dev/null; }
  wait_until 15 meter_gone || fail "the meter did not end within 15 s of SIG$signal"
  METER_STATUS=0
  wait "$METER_PID" || METER_STATUS=$?
  METER_PID=""
}

# The meter's own top-level window: mapped, managed (menus and the tray
# icon's window are override-redirect), no dialog (an error box has the same
# title) and titled Zindrel.
main_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Zindrel$' 2>/dev/null); do
    if [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$METER_PID" ] &&
      xwininfo -id "$id" | grep -q 'Override Redirect State: no' && ! is_dialog "$id"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# Override-redirect windows of the meter that are on screen (menus, the
# docked tray icon).
popup_windows() {
  local id
  for id in $(xdotool search --onlyvisible --class '^Zindrel$' 2>/dev/null); do
    xwininfo -id "$id" | grep -q 'Override Redirect State: yes' && echo "$id"
  done
  return 0
}

# The meter's menus on screen: its override-redirect windows that are
# children of the root (the docked tray icon, override-redirect too, lives
# inside trayer's panel).
menu_windows() {
  local id info
  for id in $(xdotool search --onlyvisible --class '^Zindrel$' 2>/dev/null); do
    info=$(xwininfo -children -stats -id "$id" 2>/dev/null) || continue
    grep -q 'Override Redirect State: yes' <<<"$info" &&
      grep -q 'Parent window id: .*(the root window)' <<<"$info" && echo "$id"
  done
  return 0
}

# open_menu X Y | open_menu WINDOW: a right click at a screen point, or inside
# a window (the tray icon); true once a menu of the meter is mapped, and its
# id is then in MENU_WINDOW. Menus reuse their window, so a menu counts as
# new when it was not mapped before the click.
open_menu() {
  local before
  # A menu closed by the key that chose its item may still be mapped for a
  # moment; the same menu opened again would then not count as new.
  wait_until 5 menu_closed || true
  before=$(menu_windows | sort)
  if [ "$#" -eq 2 ]; then
    xdotool mousemove --sync "$1" "$2" click 3
  else
    xdotool mousemove --sync --window "$1" 5 5 click 3
  fi
  new_menu() { comm -13 <(echo "$before") <(menu_windows | sort) | head -1 | grep .; }
  wait_until 5 new_menu >/dev/null || return 1
  MENU_WINDOW=$(new_menu)
}

# menu_key X Y KEY | menu_key WINDOW KEY: open_menu, then the item's letter
# once the menu is mapped (a key pressed before that goes to no menu).
menu_key() {
  local key=${*: -1}
  local at=("${@:1:$#-1}")
  open_menu "${at[@]}" || fail "no menu opened after a right click at ${at[*]}"
  xdotool key "$key"
}

# menu_closed: no menu of the meter is on screen.
menu_closed() {
  [ -z "$(menu_windows)" ]
}

# geometry ID: "X Y WIDTH HEIGHT" of the window's client area on screen.
geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { print x, y, w, h }'
}

# ini_value FILE KEY: the value of KEY in section Main.
ini_value() {
  awk -F= -v key="$2" '
    /^\[/ { in_main = (tolower($0) ~ /^\[main\]/) }
    in_main && tolower($1) == tolower(key) { sub(/\r$/, "", $2); print $2; exit }' "$1"
}

# skin_size SKIN_DIR: "WIDTH HEIGHT" from the skin's [Window] section.
skin_size() {
  awk -F= '
    /^\[/ { in_window = (tolower($0) ~ /^\[window\]/) }
    in_window && tolower($1) == "width" { w = $2 + 0 }
    in_window && tolower($1) == "height" { h = $2 + 0 }
    END { print w, h }' "$1/skin.ini"
}

# snapshot ID FILE: the window's pixels as a PNG.
snapshot() {
  import -window "$1" "png:$2" 2>>"$WORK/import.log"
}

# settled_snapshot ID FILE: the window's pixels once two snapshots in a row
# agree, for a window whose program was stopped: what it had sent before
# has then reached the screen.
settled_snapshot() {
  local id=$1 shot=$2
  snapshot "$id" "$shot.last" || return 1
  settled() {
    snapshot "$id" "$shot" || return 1
    same_pixels "$shot" "$shot.last" && return 0
    cp "$shot" "$shot.last"
    return 1
  }
  wait_until 5 settled
}

# same_pixels A B: true when no pixel differs.
same_pixels() {
  compare -metric AE "$1" "$2" null: >/dev/null 2>&1
}

differing_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

# expect_window_pixels EXPECTED SHOT WHAT: within 5 s the meter's window
# shows EXPECTED pixel for pixel (its last snapshot is kept in SHOT).
expect_window_pixels() {
  local expected=$1 shot=$2 what=$3
  matches() { snapshot "$METER_WINDOW" "$shot" && same_pixels "$shot" "$expected"; }
  wait_until 5 matches ||
    fail "the window differs from $what in $(differing_pixels "$shot" "$expected") pixels ($shot, $expected)"
}

# drag FROM_X FROM_Y TO_X TO_Y BUTTON: press, move in steps, release; the
# pauses let the window manager take over the move before the pointer runs.
drag() {
  local x0=$1 y0=$2 x1=$3 y1=$4 button=${5:-1}
  xdotool mousemove "$x0" "$y0" sleep 0.2 mousedown "$button" sleep 0.4
  local i
  for i in 1 2 3 4 5; do
    xdotool mousemove $((x0 + (x1 - x0) * i / 5)) $((y0 + (y1 - y0) * i / 5)) sleep 0.1
  done
  xdotool sleep 0.3 mouseup "$button"
}
