#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck disable=SC2317  # cleanup and the waits are called through traps and wait_until
# The README's sway/i3 snippet in a real bar: i3 and i3bar under Xvfb, or
# sway and swaybar headless. The bar is hidden and docked again three
# times; each time the bar stops the feed, continues it, and the feed and
# the shell the bar ran it in live on and keep writing. Usage:
#   statusbar_test.sh i3|sway README ZINDREL
# Exit 0 passed, 1 failed, 77 skipped (the window manager or its tools
# missing, or it cannot run here).
set -uo pipefail

MODE=${1:?i3 or sway}
README=${2:?the README}
ZINDREL=${3:?the Zindrel program}
BIN=$(cd "$(dirname "$ZINDREL")" && pwd) || exit 1

# shellcheck source-path=SCRIPTDIR source=session.sh disable=SC2317
source "$(dirname "$0")/session.sh"

skip() {
  echo "SKIP: $*"
  exit "$SKIP"
}

case "$MODE" in
  i3) tools=(Xvfb i3 i3-msg i3bar python3) hint="xvfb i3-wm python3" ;;
  sway) tools=(sway swaymsg swaybar python3) hint="sway python3" ;;
  *) fail "unknown mode '$MODE'" ;;
esac
missing=()
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] || skip "not installed: ${missing[*]} (Debian: $hint)"
[ -x "$BIN/zindrel-bar" ] || fail "no zindrel-bar beside $ZINDREL"

WORK=""
WM_PID=""
XVFB_PID=""

cleanup() {
  local status=$?
  [ -n "$WATCHDOG_PID" ] && kill "$WATCHDOG_PID" 2>/dev/null
  # The bar and its feed go with the window manager.
  stop_pid "$WM_PID"
  stop_pid "$XVFB_PID"
  if [ -n "$WORK" ]; then
    if [ "$status" -ne 0 ] && [ "$status" -ne "$SKIP" ]; then
      echo "Kept for a look: $WORK (logs)" >&2
    else
      rm -rf "$WORK"
    fi
  fi
  exit "$status"
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-statusbar.XXXXXX")
trap cleanup EXIT
start_watchdog

# The bar block as the README has it; the launcher on the PATH as the
# package puts it; settings of the test's own.
BAR=$(python3 - "$README" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
section = text.split("## Status bars", 1)[1].split("\n## ", 1)[0]
found = [b for b in re.findall(r"```[a-z]*\n(.*?)```", section, re.S) if "status_command" in b]
assert len(found) == 1, found
print(found[0], end="")
PY
) || fail "no sway/i3 snippet in the README"
# Copies the user may read: sway runs as nobody under root.
RUN_AS=()
if [ "$MODE" = sway ] && [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || skip "setpriv is not installed (Debian: util-linux)"
  RUN_AS=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
chmod 755 "$WORK"
mkdir -p "$WORK/bin" "$WORK/path" "$WORK/home/.config" "$WORK/runtime"
cp "$BIN/Zindrel" "$BIN/zindrel-bar" "$WORK/bin/"
cp -L "$BIN/libifmeter.so.1" "$WORK/bin/"
ln -s "$WORK/bin/Zindrel" "$WORK/path/zindrel"
chmod -R a+rX "$WORK/bin" "$WORK/path"
[ ${#RUN_AS[@]} -eq 0 ] || chown -R nobody "$WORK/home" "$WORK/runtime"
chmod 700 "$WORK/runtime"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY DISPLAY SWAYSOCK I3SOCK
ENV=(PATH="$WORK/path:/usr/bin:/bin" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
  XDG_RUNTIME_DIR="$WORK/runtime" LC_ALL=C.UTF-8)

if [ "$MODE" = i3 ]; then
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset \
    9>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  display_known() { grep -q '^[0-9]\+$' "$WORK/display" 2>/dev/null; }
  wait_until 30 display_known || fail "Xvfb did not start: $(tail -3 "$WORK/xvfb.log")"
  printf '# i3 config file (v4)\nipc-socket %s/i3.sock\n%s\n' "$WORK/runtime" "$BAR" \
    >"$WORK/config"
  env -i "${ENV[@]}" DISPLAY=":$(head -1 "$WORK/display")" i3 -c "$WORK/config" \
    >"$WORK/wm.log" 2>&1 &
  WM_PID=$!
  msg() { I3SOCK="$WORK/runtime/i3.sock" i3-msg "$@"; }
  BAR_PROGRAM=i3bar
else
  printf 'output HEADLESS-1 resolution 1024x768\n%s\n' "$BAR" >"$WORK/config"
  chmod 644 "$WORK/config"
  (cd "$WORK/home" && exec ${RUN_AS[@]+"${RUN_AS[@]}"} env -i "${ENV[@]}" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$WORK/config" >"$WORK/wm.log" 2>&1) &
  WM_PID=$!
  msg() { SWAYSOCK=$(compgen -G "$WORK/runtime/sway-ipc.*.sock" | head -1) swaymsg "$@"; }
  BAR_PROGRAM=swaybar
fi

# descendants PID: PID's children, theirs, and so on.
descendants() {
  local kid
  for kid in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$kid"
    descendants "$kid"
  done
}
state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }
written() { awk '/^wchar:/ { print $2 }' "/proc/$1/io" 2>/dev/null; }

# Both start their bar detached (a double fork): the bar is the one whose
# runtime folder is this test's.
bar_pid() {
  local pid
  for pid in $(ps -eo pid=,comm= | awk -v n="$BAR_PROGRAM" '$2 == n { print $1 }'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$WORK/runtime" &&
      { echo "$pid"; return; }
  done
}

BAR_PID="" FEED_PID="" COMMAND_PID=""
feed_up() {
  kill -0 "$WM_PID" 2>/dev/null || return 0
  BAR_PID=$(bar_pid)
  [ -n "$BAR_PID" ] || return 1
  COMMAND_PID=$(ps -o pid= --ppid "$BAR_PID" 2>/dev/null | head -1 | tr -d ' ')
  [ -n "$COMMAND_PID" ] || return 1
  local pid
  for pid in $COMMAND_PID $(descendants "$COMMAND_PID"); do
    [ "$(ps -o comm= -p "$pid")" = zindrel-bar ] && FEED_PID=$pid
  done
  [ -n "$FEED_PID" ] && [ "$(written "$FEED_PID")" -gt 0 ]
}
wait_until 30 feed_up || skip "$MODE cannot run here: $(tail -3 "$WORK/wm.log")"
kill -0 "$WM_PID" 2>/dev/null || skip "$MODE cannot run here: $(tail -3 "$WORK/wm.log")"
note "$BAR_PROGRAM $BAR_PID runs '$(ps -o args= -p "$COMMAND_PID")' ($COMMAND_PID), feed $FEED_PID"
CHAIN="$COMMAND_PID $(descendants "$COMMAND_PID" | tr '\n' ' ')"

alive() {
  local pid
  for pid in $BAR_PID $CHAIN; do
    kill -0 "$pid" 2>/dev/null || return 1
  done
}
stopped() { [ "$(state "$FEED_PID")" = T ]; }
running() { ! stopped && [ "$(written "$FEED_PID")" -gt "$1" ]; }

for round in 1 2 3; do
  msg bar mode hide >>"$WORK/msg.log" 2>&1 || fail "round $round: the bar cannot be hidden"
  stopped_or_gone() { stopped || ! alive; }
  wait_until 10 stopped_or_gone
  alive || fail "round $round: hidden, the feed's processes died: $(tail -3 "$WORK/wm.log")"
  stopped || fail "round $round: hidden, yet the feed was not stopped"
  before=$(written "$FEED_PID")
  msg bar mode dock >>"$WORK/msg.log" 2>&1 || fail "round $round: the bar cannot be docked"
  # Two intervals' worth of updates after the bar showed again.
  wait_until 10 running "$((before + 1))" || fail "round $round: docked, the feed writes nothing"
  alive || fail "round $round: the feed's processes died: $(tail -3 "$WORK/wm.log")"
  note "round $round: stopped while hidden, writing again once docked"
done
! grep -q "exited unexpectedly" "$WORK/wm.log" || fail "$(grep "exited unexpectedly" "$WORK/wm.log")"
exit 0
