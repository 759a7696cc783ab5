#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The router's module as the feed meets it: its one export; a feed of an
# interface maps none of the router's libraries, a feed of the router maps
# them, from the build tree and installed; a module that is not there leaves
# the feed running, the router read as no data with the loader's reason.
# Usage: router_module_test.sh BUILD_DIR
set -uo pipefail
BUILD=$(cd "${1:?the build folder}" && pwd) || exit 1
BIN=$BUILD/bin
WORK=$(mktemp -d)
FEED_PID=""
trap '[ -z "$FEED_PID" ] || kill "$FEED_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
CONFIG=(--config "$WORK/Zindrel.ini")
ROUTER_LIBS='libzindrel-router|libnetsnmp|libcrypto|libssl|libminiupnpc'

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANGUAGE= LC_ALL=C.UTF-8 LANG=C.UTF-8)

exports=$(nm -D --defined-only "$BIN/libzindrel-router.so" | awk '$2 != "A" { print $3 }')
[ "$exports" = ZindrelRouter_MakeSource ] || fail "the module exports '$exports'"

# maps PROGRAM INTERFACE: the feed's maps once its first update is out (read
# from a pipe: the event, not a time).
maps() {
  mkfifo "$WORK/fifo"
  "${nodisplay[@]}" "$1" --bar plain --interval 100 --interface "$2" "${CONFIG[@]}" \
    >"$WORK/fifo" 2>"$WORK/err" &
  FEED_PID=$!
  exec 3<"$WORK/fifo"
  IFS= read -r -t 20 _ <&3 || fail "$1 --interface $2: no first update: $(cat "$WORK/err")"
  cat "/proc/$FEED_PID/maps"
  kill "$FEED_PID"
  wait "$FEED_PID"
  FEED_PID=""
  exec 3<&-
  rm -f "$WORK/fifo"
}

if grep -E "$ROUTER_LIBS" <<<"$(maps "$BIN/zindrel-bar" lo)"; then
  fail "a feed of lo mapped the router's libraries"
fi
router=$(maps "$BIN/zindrel-bar" :router)
for lib in "$BIN/libzindrel-router.so" libnetsnmp libminiupnpc; do
  grep -qF "$lib" <<<"$router" || fail "a feed of the router does not map $lib"
done

# Installed, the program finds the module in lib/ below it. Only the
# folders the feed needs: the rest of the build may not be there.
for dir in barfeed router ifmeter; do
  cmake -DCMAKE_INSTALL_PREFIX="$WORK/prefix" -P "$BUILD/$dir/cmake_install.cmake" \
    >"$WORK/install.log" 2>&1 || fail "install $dir: $(tail -5 "$WORK/install.log")"
done
INSTALLED=$WORK/prefix/lib/zindrel
grep -qF "$INSTALLED/lib/libzindrel-router.so" <<<"$(maps "$INSTALLED/zindrel-bar" :router)" ||
  fail "the installed feed of the router does not map its module"

# Without the module: an update all the same, the reason in the tooltip.
rm "$INSTALLED/lib/libzindrel-router.so"
out=$("${nodisplay[@]}" "$INSTALLED/zindrel-bar" --bar waybar --once --interval 100 \
  --interface :router "${CONFIG[@]}" 2>"$WORK/err")
status=$?
[ "$status" -eq 0 ] || fail "no module: status $status, stderr '$(cat "$WORK/err")'"
python3 -c '
import json, sys
update = json.loads(sys.argv[1])
tip = update["tooltip"]
assert "Cannot load the router module: libzindrel-router.so: " in tip, tip
assert "idle" in update["class"], update
' "$out" || fail "no module: '$out'"
echo "router module: all cases passed"
