#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The time from exec to the meter's first frame on screen with a large
# traffic history (10 million rows by default, about 300 MB) beside its
# settings, against the same start with an empty one. The history is opened,
# checked and brought up to date by its own thread, so the first frame should
# not wait for it. Each start runs in an X server of its own (Xvfb); the
# clock is bench/zindrel_first_frame (the first DAMAGE report into the
# window). Prints figures; enforces nothing.
#
#   bash bench/firstframe_history.sh [BUILD_DIR]
#   ROWS=10000000 STARTS=5 (the defaults); BASELINE=OTHER_BUILD_DIR also
#   times the meter built there (an earlier version, say) on the same files.
#
# Needs Xvfb and python3 (scripts/deps.sh bench) and the default targets of
# BUILD_DIR (zindrel_first_frame needs libxcb-damage0-dev at configure time).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd) || exit 1
: "${ROWS:=10000000}" "${STARTS:=5}"
FIRST_FRAME="$build/bench/zindrel_first_frame"
for f in "$build/bin/Zindrel" "$build/bin/zindrel-record" "$FIRST_FRAME"; do
  [ -x "$f" ] || { echo "Missing $f: build the default targets of $build first." >&2; exit 1; }
done
for tool in Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: bash scripts/deps.sh bench" >&2; exit 1; }
done
export LC_ALL=C.UTF-8 LANGUAGE=
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
export QT_QPA_PLATFORM=xcb
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-firstframe.XXXXXX")
XVFB_PID=""
cleanup() {
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# An empty history in this version's form, made by the recorder itself
# (ended as soon as it records), then filled with ROWS quarter hours.
make_history() {
  local settings=$1 rows=$2
  printf '[Main]\n' >"$settings"
  "$build/bin/zindrel-record" --record --config "$settings" 2>"$WORK/record.err" &
  local pid=$!
  until grep -q "Recording" "$WORK/record.err" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { cat "$WORK/record.err" >&2; exit 1; }
    sleep 0.05
  done
  kill -TERM "$pid"
  wait "$pid"
  [ "$rows" -gt 0 ] || return 0
  python3 - "${settings%.ini}-history.sqlite3" "$rows" <<'EOF'
import sqlite3, sys
path, rows = sys.argv[1], int(sys.argv[2])
interfaces = 50
per = rows // interfaces
db = sqlite3.connect(path)
db.execute("PRAGMA journal_mode=WAL")
for i in range(interfaces):
    db.execute("INSERT INTO interfaces(name, address, first_seen_utc, physical) VALUES(?, '', 0, ?)",
               (f"bench{i}", 1 if i < 2 else 0))
ids = [r[0] for r in db.execute("SELECT id FROM interfaces ORDER BY id")]
# The last `per` quarter hours up to now, for every interface.
import time
last = int(time.time()) // 900
for n, id_ in enumerate(ids):
    db.executemany("INSERT INTO traffic(interface_id, slot, received, sent) VALUES(?, ?, ?, ?)",
                   ((id_, last - k, 1000 + k % 977, 100 + k % 89) for k in range(per)))
    db.commit()
db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
db.close()
EOF
}

# frames DIR SETTINGS: STARTS first frames of DIR's meter, one X server each.
frames() {
  local dir=$1 settings=$2 i times=()
  for ((i = 0; i < STARTS; i++)); do
    rm -f "$WORK/display"
    Xvfb -displayfd 9 -screen 0 800x600x24 -nolisten tcp 9>"$WORK/display" >>"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    until grep -q '^[0-9]\+$' "$WORK/display" 2>/dev/null; do sleep 0.02; done
    times+=("$(DISPLAY=":$(head -1 "$WORK/display")" "$FIRST_FRAME" Zindrel "$dir/Zindrel" \
      --config "$settings" 2>>"$WORK/frame.log" | awk '{ print $2 }')")
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
    if (NR == 0 || t[1] == "") { print "no frame"; exit }
    printf "%7.0f ms (min %.0f, max %.0f, %d starts)\n", t[int((NR + 1) / 2)], t[1], t[NR], NR }'
}

echo "Making a history of $ROWS rows ..." >&2
make_history "$WORK/large.ini" "$ROWS"
make_history "$WORK/empty.ini" 0
size=$(du -m "$WORK/large-history.sqlite3" | awk '{ print $1 }')
# The file as a warm start finds it: in the page cache.
cat "$WORK/large-history.sqlite3" >/dev/null

echo "Time from exec to the first frame (median of $STARTS)"
printf '  %-34s %s\n' "empty history" "$(frames "$build/bin" "$WORK/empty.ini")"
printf '  %-34s %s\n' "$ROWS rows ($size MB)" "$(frames "$build/bin" "$WORK/large.ini")"
if [ -n "${BASELINE:-}" ]; then
  base=$(cd "$BASELINE/bin" && pwd) || exit 1
  printf '  %-34s %s\n' "baseline, empty history" "$(frames "$base" "$WORK/empty.ini")"
  printf '  %-34s %s\n' "baseline, $ROWS rows" "$(frames "$base" "$WORK/large.ini")"
fi
