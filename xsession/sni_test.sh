#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck disable=SC2317  # cleanup and the waits are called through traps and wait_until
# The tray icon in a tray that speaks StatusNotifierItem: waybar's tray
# (the watcher and a host) under a headless sway, on a D-Bus session of the
# test's own. The item exports the meter's menu (com.canonical.dbusmenu):
# its layout holds the items with their checks, an item's "clicked" event
# runs its command, and the item's Activate (a left click) still shows and
# hides the meter. Usage:
#   sni_test.sh ZINDREL FAKE_LIB
# Exit 0 passed, 1 failed, 77 skipped (sway, waybar, dbus or Qt's Wayland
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
for tool in sway waybar dbus-daemon busctl python3; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] ||
  skip "not installed: ${missing[*]} (Debian: sway waybar dbus systemd python3)"
compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null ||
  skip "Qt's Wayland platform plugin is not installed (Debian: qt6-wayland)"

# Root runs everything as nobody (sway will not run as root); anyone else
# as themself.
RUN_AS=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || skip "setpriv is not installed (Debian: util-linux)"
  RUN_AS=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  OWNER=nobody
else
  OWNER=$(id -un)
fi

WORK=""
BUS_PID=""
SWAY_PID=""
METER_PID=""

cleanup() {
  local status=$?
  [ -n "$WATCHDOG_PID" ] && kill "$WATCHDOG_PID" 2>/dev/null
  stop_pid "$METER_PID"
  stop_pid "$SWAY_PID"
  stop_pid "$BUS_PID"
  if [ -n "$WORK" ]; then
    if [ "$status" -ne 0 ] && [ "$status" -ne "$SKIP" ]; then
      echo "Kept for a look: $WORK (logs)" >&2
    else
      rm -rf "$WORK"
    fi
  fi
  exit "$status"
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-sni.XXXXXX")
trap cleanup EXIT
start_watchdog

chmod 755 "$WORK"
BIN=$(dirname "$ZINDREL")
METER_DIR="$WORK/meter"
RUNTIME="$WORK/runtime"
mkdir -p "$METER_DIR" "$WORK/home" "$RUNTIME"
cp "$ZINDREL" "$METER_DIR/Zindrel"
cp -L "$FAKE_LIB" "$METER_DIR/libifmeter.so.1"
cp -rL "$BIN/skin" "$BIN/images" "$METER_DIR/" || fail "no skin/ or images/ beside $ZINDREL"
SCRIPT="$WORK/ifmeter.script"
printf '%s\n' "if eth0 02:00:00:00:00:01 100000000 1500" "steps eth0 5000,7000" >"$SCRIPT"
printf '[Main]\nLeft=300\nTop=200\nStayOnTop=0\n' >"$METER_DIR/Zindrel.ini"
cat >"$WORK/waybar.json" <<'EOF'
{ "layer": "top", "position": "top", "height": 24, "modules-right": ["tray"],
  "tray": { "icon-size": 16, "spacing": 4 } }
EOF
cat >"$WORK/config" <<EOF
output HEADLESS-1 resolution 800x600 position 0 0
exec waybar -c $WORK/waybar.json
EOF
chmod -R a+rX "$METER_DIR" "$SCRIPT" "$WORK/waybar.json" "$WORK/config"
chown -R "$OWNER" "$METER_DIR" "$WORK/home" "$RUNTIME"
chmod 700 "$RUNTIME"

as_user() {
  ${RUN_AS[@]+"${RUN_AS[@]}"} env -i PATH=/usr/bin:/bin HOME="$WORK/home" \
    XDG_RUNTIME_DIR="$RUNTIME" DBUS_SESSION_BUS_ADDRESS="unix:path=$RUNTIME/bus" "$@"
}

note "a D-Bus session bus of the test's own, as $OWNER"
as_user dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork --nopidfile \
  --address="unix:path=$RUNTIME/bus" >"$WORK/bus.log" 2>&1 &
BUS_PID=$!
bus_up() { [ -S "$RUNTIME/bus" ] || ! kill -0 "$BUS_PID" 2>/dev/null; }
wait_until 10 bus_up
[ -S "$RUNTIME/bus" ] || skip "dbus-daemon cannot run here: $(tail -3 "$WORK/bus.log")"

note "sway (headless) with waybar's tray"
(cd "$WORK/home" && exec ${RUN_AS[@]+"${RUN_AS[@]}"} env -i PATH=/usr/bin:/bin \
  HOME="$WORK/home" XDG_RUNTIME_DIR="$RUNTIME" DBUS_SESSION_BUS_ADDRESS="unix:path=$RUNTIME/bus" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$WORK/config" >"$WORK/sway.log" 2>&1) &
SWAY_PID=$!

bus() { as_user busctl --user --json=short "$@" 2>>"$WORK/busctl.log"; }
# A watcher with a host: waybar's tray is up.
host_up() {
  bus get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered | grep -q '"data":true'
}
wait_until 30 host_up ||
  skip "waybar's tray did not come up: $(tail -3 "$WORK/sway.log")"
WAYLAND_NAME=$(basename "$(compgen -G "$RUNTIME/wayland-*" | grep -v lock | head -1)")

note "the meter, natively on Wayland"
(cd "$METER_DIR" && exec ${RUN_AS[@]+"${RUN_AS[@]}"} env -i PATH=/usr/bin:/bin \
  HOME="$WORK/home" XDG_RUNTIME_DIR="$RUNTIME" DBUS_SESSION_BUS_ADDRESS="unix:path=$RUNTIME/bus" \
  WAYLAND_DISPLAY="$WAYLAND_NAME" QT_QPA_PLATFORM=wayland LANGUAGE=ja LC_ALL=C.UTF-8 \
  IFMETER_FAKE_SCRIPT="$SCRIPT" ./Zindrel >"$WORK/meter.log" 2>&1) &
METER_PID=$!

# The item the watcher lists ("SERVICE/PATH" or "SERVICE" alone), and the
# menu it exports. Asked afresh each time: the meter makes its tray icon
# again when stay-on-top changes, and the new one is another item.
ITEM="" SERVICE="" ITEM_PATH="" MENU=""
find_item() {
  kill -0 "$METER_PID" 2>/dev/null || return 1
  ITEM=$(bus get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    python3 -c 'import json, sys; d = json.load(sys.stdin)["data"]; print(d[-1] if d else "")')
  [ -n "$ITEM" ] || return 1
  SERVICE=${ITEM%%/*}
  ITEM_PATH=/${ITEM#*/}
  [ "$ITEM_PATH" = "/$ITEM" ] && ITEM_PATH=/StatusNotifierItem
  MENU=$(bus get-property "$SERVICE" "$ITEM_PATH" org.kde.StatusNotifierItem Menu |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["data"])') || return 1
  [ -n "$MENU" ]
}
wait_until 20 find_item || fail "the meter's item was not registered: $(tail -5 "$WORK/meter.log")"
note "item $SERVICE $ITEM_PATH, menu $MENU"
[ "$MENU" != "/NO_DBUSMENU" ] || fail "the item exports no menu: '$MENU'"

# item LABEL FIELD: the layout's item whose label (mnemonic marks dropped)
# starts with LABEL: its id, or its "toggle-state", "enabled", "visible".
item() {
  find_item || return 1
  bus call "$SERVICE" "$MENU" com.canonical.dbusmenu GetLayout iias 0 10 0 >"$WORK/layout.json" ||
    return 1
  python3 - "$WORK/layout.json" "$1" "$2" <<'PY'
import json, sys
reply = json.load(open(sys.argv[1]))["data"]
def walk(node):
    ident, props, children = node
    yield ident, {k: v["data"] for k, v in props.items()}
    for child in children:
        yield from walk(child["data"])
for ident, props in walk(reply[1]):
    label = props.get("label", "").replace("_", "")
    if label.startswith(sys.argv[2]):
        field = sys.argv[3]
        value = ident if field == "id" else props.get(field, {"enabled": True, "visible": True,
                                                            "toggle-state": -1}.get(field))
        print(str(value).lower())
        sys.exit(0)
sys.exit(1)
PY
}
expect_item() {
  local got
  got=$(item "$1" "$2") || fail "no item '$1' in the exported menu: $(cat "$WORK/layout.json")"
  [ "$got" = "$3" ] || fail "'$1' $2 is '$got', expected '$3'"
}
click() {
  local id
  id=$(item "$1" id) || fail "no item '$1' to click"
  find_item || fail "the meter's item went away"
  bus call "$SERVICE" "$MENU" com.canonical.dbusmenu Event isvu "$id" clicked i 0 0 >/dev/null ||
    fail "the event of '$1' was refused"
}

# The items and their checks as the menu has them.
expect_item "常に手前に表示(A)" toggle-state 0
expect_item "位置を固定する(F)" toggle-state 0
expect_item "100 %(1)" toggle-state 1
expect_item "最小化(N)" enabled true
expect_item "終了(X)" enabled true

# A click runs the command, and the check follows it.
click "常に手前に表示(A)"
on_top() { [ "$(item "常に手前に表示(A)" toggle-state)" = 1 ]; }
wait_until 5 on_top || fail "stay on top did not take: $(cat "$WORK/layout.json")"
click "200 %(2)"
zoomed() { [ "$(item "200 %(2)" toggle-state)" = 1 ] && [ "$(item "100 %(1)" toggle-state)" = 0 ]; }
wait_until 5 zoomed || fail "zoom 200 % did not take: $(cat "$WORK/layout.json")"

# The item's Activate (a left click in the tray) hides the meter and shows
# it again, as before; the menu's show and minimise items follow.
find_item && bus call "$SERVICE" "$ITEM_PATH" org.kde.StatusNotifierItem Activate ii 0 0 \
  >/dev/null || fail "Activate was refused"
hidden() { [ "$(item "最小化(N)" visible)" = false ] && [ "$(item "表示(R)" visible)" = true ]; }
wait_until 5 hidden || fail "Activate did not minimise: $(cat "$WORK/layout.json")"
find_item && bus call "$SERVICE" "$ITEM_PATH" org.kde.StatusNotifierItem Activate ii 0 0 \
  >/dev/null || fail "the second Activate was refused"
shown() { [ "$(item "最小化(N)" visible)" = true ] && [ "$(item "表示(R)" visible)" = false ]; }
wait_until 5 shown || fail "a second Activate did not show it again: $(cat "$WORK/layout.json")"

# 終了 from the exported menu ends the meter, which saves what was chosen.
click "終了(X)"
ended() { ! kill -0 "$METER_PID" 2>/dev/null; }
wait_until 10 ended || fail "終了 did not end the meter"
METER_PID=""
grep -q '^StayOnTop=1' "$METER_DIR/Zindrel.ini" && grep -q '^Zoom=2' "$METER_DIR/Zindrel.ini" ||
  fail "the settings saved: $(cat "$METER_DIR/Zindrel.ini")"
exit 0
