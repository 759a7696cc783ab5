#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck disable=SC2317  # waits called through wait_until
# The meter as a user meets it, in a private X session, against the scripted
# statistics library. Usage:
#   meter_test.sh CASE ZINDREL FAKE_LIB FRAME_TOOL
# CASE is one of the functions named case_* in cases/, one file a theme.
# Exit 0 passed, 1 failed, 77 skipped (the X session tools are missing).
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

# The tray icon's window inside trayer's panel.
wait_for_tray_icon() {
  icon_window() {
    xwininfo -tree -id "$(tray_panel)" 2>/dev/null | awk '/"Zindrel"/ { print $1; exit }' | grep .
  }
  wait_until 20 icon_window >/dev/null || return 1
  icon_window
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

# The cases, by theme; the helpers above are shared by more than one file.
# shellcheck source-path=SCRIPTDIR source=cases/placement.sh
source "$(dirname "$0")/cases/placement.sh"
# shellcheck source-path=SCRIPTDIR source=cases/frames.sh
source "$(dirname "$0")/cases/frames.sh"
# shellcheck source-path=SCRIPTDIR source=cases/menus.sh
source "$(dirname "$0")/cases/menus.sh"
# shellcheck source-path=SCRIPTDIR source=cases/tray.sh
source "$(dirname "$0")/cases/tray.sh"
# shellcheck source-path=SCRIPTDIR source=cases/endings.sh
source "$(dirname "$0")/cases/endings.sh"
# shellcheck source-path=SCRIPTDIR source=cases/instances.sh
source "$(dirname "$0")/cases/instances.sh"
# shellcheck source-path=SCRIPTDIR source=cases/settings.sh
source "$(dirname "$0")/cases/settings.sh"
# shellcheck source-path=SCRIPTDIR source=cases/network.sh
source "$(dirname "$0")/cases/network.sh"

require_tools
[ -x "$ZINDREL" ] || fail "no program at $ZINDREL"
declare -F "case_$CASE" >/dev/null || fail "no such case: $CASE"
case "$CASE" in minimize_needs_tray | place_without_tray) NO_TRAY=1 ;; esac
start_session
"case_$CASE"
echo "PASS: $CASE"
