#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck disable=SC2317  # cleanup and the waits are called through traps and wait_until
# The meter under a headless Wayland compositor (sway), run by an
# unprivileged user, against the scripted statistics library: natively, and
# through the compositor's XWayland where it has one. Each way the meter
# starts and paints every pixel of the window it is given (beyond the skin,
# the frame's edge drawn out); natively it says once that the saved position
# cannot be applied. Usage:
#   wayland_test.sh ZINDREL FAKE_LIB
# Exit 0 passed, 1 failed, 77 skipped (sway, its tools or Qt's Wayland
# plugin missing, or sway cannot run here).
set -uo pipefail

ZINDREL=${1:?the Zindrel program}
FAKE_LIB=${2:?the fake libifmeter.so.1}

# shellcheck source-path=SCRIPTDIR source=session.sh disable=SC2317
source "$(dirname "$0")/session.sh"

skip() {
  echo "SKIP: $*"
  exit "$SKIP"
}

missing=()
for tool in sway swaymsg grim convert python3; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] ||
  skip "not installed: ${missing[*]} (Debian: sway grim xwayland imagemagick python3)"
compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null ||
  skip "Qt's Wayland platform plugin is not installed (Debian: qt6-wayland)"

# Root runs the compositor and the meter as nobody; anyone else as themself.
RUN_AS=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || skip "setpriv is not installed (Debian: util-linux)"
  RUN_AS=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  OWNER=nobody
else
  OWNER=$(id -un)
fi

WORK=""
SWAY_PID=""
METER_PID=""

cleanup() {
  local status=$?
  [ -n "$WATCHDOG_PID" ] && kill "$WATCHDOG_PID" 2>/dev/null
  stop_pid "$METER_PID"
  # Its XWayland and background go with it.
  stop_pid "$SWAY_PID"
  if [ -n "$WORK" ]; then
    if [ "$status" -ne 0 ] && [ "$status" -ne "$SKIP" ]; then
      echo "Kept for a look: $WORK (logs, screenshots)" >&2
    else
      rm -rf "$WORK"
    fi
  fi
  exit "$status"
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-wayland.XXXXXX")
trap cleanup EXIT
start_watchdog

# Everything the user runs or reads is a copy it may read; what it writes
# (home, runtime folder, the meter's settings) is its own.
chmod 755 "$WORK"
BIN=$(dirname "$ZINDREL")
METER_DIR="$WORK/meter"
mkdir -p "$METER_DIR" "$WORK/home" "$WORK/runtime"
cp "$ZINDREL" "$METER_DIR/Zindrel"
cp -L "$FAKE_LIB" "$METER_DIR/libifmeter.so.1"
cp -rL "$BIN/skin" "$BIN/images" "$METER_DIR/" || fail "no skin/ or images/ beside $ZINDREL"
SCRIPT="$WORK/ifmeter.script"
printf '%s\n' "if eth0 02:00:00:00:00:01 100000000 1500" "steps eth0 5000,7000" >"$SCRIPT"
chmod -R a+rX "$METER_DIR" "$SCRIPT"
chown -R "$OWNER" "$METER_DIR" "$WORK/home" "$WORK/runtime"
chmod 700 "$WORK/runtime"
read -r SKIN_W SKIN_H < <(skin_size "$METER_DIR/skin/default")

# sway tells its sockets by running this once it is up.
cat >"$WORK/announce.sh" <<EOF
#!/bin/sh
printf '%s\n%s\n' "\$WAYLAND_DISPLAY" "\${DISPLAY:-}" >"$WORK/runtime/env.new" &&
  mv "$WORK/runtime/env.new" "$WORK/runtime/env"
EOF
chmod 755 "$WORK/announce.sh"
# A background of its own colour: a pixel of it inside the meter's window is
# one the meter left unpainted.
BACKGROUND="12 34 56"
cat >"$WORK/config" <<EOF
xwayland enable
output HEADLESS-1 resolution 800x600 position 0 0 bg #0c2238 solid_color
default_border none
default_floating_border none
exec $WORK/announce.sh
EOF
chmod 644 "$WORK/config"

note "sway (headless) as $OWNER"
(cd "$WORK/home" && exec ${RUN_AS[@]+"${RUN_AS[@]}"} env -i PATH=/usr/bin:/bin HOME="$WORK/home" \
  XDG_RUNTIME_DIR="$WORK/runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman sway -c "$WORK/config" >"$WORK/sway.log" 2>&1) &
SWAY_PID=$!
announced() { [ -s "$WORK/runtime/env" ] || ! kill -0 "$SWAY_PID" 2>/dev/null; }
wait_until 20 announced
[ -s "$WORK/runtime/env" ] || skip "sway cannot run here: $(tail -3 "$WORK/sway.log")"
{
  read -r WAYLAND_NAME
  read -r X_DISPLAY
} <"$WORK/runtime/env"
SWAYSOCK=$(compgen -G "$WORK/runtime/sway-ipc.*.sock" | head -1)
[ -n "$SWAYSOCK" ] || fail "sway runs but has no IPC socket: $(tail -3 "$WORK/sway.log")"
export SWAYSOCK
note "sway on $WAYLAND_NAME, XWayland display '${X_DISPLAY}'"

# meter_rect PID: "X Y WIDTH HEIGHT" of the content of PID's visible window
# in the layout (the output's pixels), or nothing.
meter_rect() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
pid = int(sys.argv[1])
def walk(node):
    if node.get("pid") == pid and node.get("visible"):
        r, w = node["rect"], node["window_rect"]
        print(r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])
        return True
    return any(walk(n) for n in node.get("nodes", []) + node.get("floating_nodes", []))
walk(json.load(sys.stdin))' "$1"
}

# painted_whole SHOT X Y W H: the area is at least the skin's size, holds no
# background pixel, and beyond the skin repeats the frame's edge.
painted_whole() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 "rgb:$WORK/area.rgb" 2>>"$WORK/convert.log" ||
    return 1
  python3 - "$WORK/area.rgb" "$4" "$5" "$SKIN_W" "$SKIN_H" "$BACKGROUND" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
w, h, sw, sh = (int(v) for v in sys.argv[2:6])
background = tuple(int(v) for v in sys.argv[6].split())
if w < sw or h < sh or len(data) != w * h * 3:
    sys.exit(f"the window is {w} x {h}, the skin {sw} x {sh}")
px = lambda x, y: tuple(data[(y * w + x) * 3:(y * w + x) * 3 + 3])
bad = [(x, y) for y in range(h) for x in range(w)
       if px(x, y) == background or
       ((x >= sw or y >= sh) and px(x, y) != px(min(x, sw - 1), min(y, sh - 1)))]
if bad:
    sys.exit(f"{len(bad)} pixels unpainted or not the frame's edge, first at {bad[0]}")
EOF
}

# run_meter NAME ENV...: starts the meter with ENV, waits until its window
# shows painted whole in a screenshot, and stops it.
run_meter() {
  local name=$1 rect=""
  shift
  printf '[Main]\nLeft=300\nTop=200\n' >"$METER_DIR/Zindrel.ini"
  chown "$OWNER" "$METER_DIR/Zindrel.ini"
  (cd "$METER_DIR" && exec ${RUN_AS[@]+"${RUN_AS[@]}"} env -i PATH=/usr/bin:/bin \
    HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" IFMETER_FAKE_SCRIPT="$SCRIPT" "$@" \
    ./Zindrel >"$WORK/$name.log" 2>&1) &
  METER_PID=$!
  shown() {
    kill -0 "$METER_PID" 2>/dev/null || return 0
    rect=$(meter_rect "$METER_PID")
    [ -n "$rect" ]
  }
  if ! wait_until 20 shown || [ -z "$rect" ]; then
    fail "$name: no meter window in sway's tree; its log: $(tail -5 "$WORK/$name.log")"
  fi
  note "$name: window at $rect (x y w h), skin $SKIN_W x $SKIN_H"
  # Painting follows the map: each try takes a fresh screenshot.
  local shot="$WORK/$name.png"
  whole() {
    # shellcheck disable=SC2086  # the rectangle's four numbers
    grim "$shot" 2>>"$WORK/grim.log" && painted_whole "$shot" $rect 2>"$WORK/$name.check"
  }
  wait_until 10 whole || fail "$name: $(cat "$WORK/$name.check") (see $shot)"
  stop_pid "$METER_PID"
  METER_PID=""
}

GRIM_ENV=(WAYLAND_DISPLAY="$WORK/runtime/$WAYLAND_NAME")
export "${GRIM_ENV[@]}"

run_meter wayland WAYLAND_DISPLAY="$WAYLAND_NAME" QT_QPA_PLATFORM=wayland
told=$(grep -c 'saved position cannot be applied' "$WORK/wayland.log")
[ "$told" -eq 1 ] || fail "wayland: the position note was told $told times: $(cat "$WORK/wayland.log")"

if [ -z "$X_DISPLAY" ] || ! command -v Xwayland >/dev/null; then
  note "no XWayland here: the meter through X11 is not checked"
  exit 0
fi
run_meter xwayland DISPLAY="$X_DISPLAY" QT_QPA_PLATFORM=xcb
! grep -q 'saved position' "$WORK/xwayland.log" ||
  fail "xwayland: the position note was told where the position applies"
exit 0
