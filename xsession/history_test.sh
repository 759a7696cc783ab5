#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The traffic history of the real program in a private X session, against
# the scripted statistics library. Usage:
#   history_test.sh CASE ZINDREL FAKE_LIB FRAME_TOOL
# Exit 0 passed, 1 failed, 77 skipped (the X session tools are missing).
set -uo pipefail

CASE=${1:?case}
ZINDREL=${2:?the Zindrel program}
FAKE_LIB=${3:?the fake libifmeter.so.1}
FRAME_TOOL=${4:?zindrel-frame}
METER_DIR=""
METER_ARGS=()

# shellcheck source-path=SCRIPTDIR source=session.sh disable=SC2317
source "$(dirname "$0")/session.sh"

# Local days are UTC days here, so the database's own UTC hours add up to them.
export TZ=UTC
BUSY_LINK=("if eth0 02:00:00:00:00:01 100000000 1500" "rate eth0 100000 10000")
# The scripted eth0 by its whole key: the meter also records the real
# interfaces of its namespace (from the kernel's dump), and the machine may
# have an eth0 of its own.
FAKE_ETH0="i.name = 'eth0' AND i.address = '02:00:00:00:00:01'"
DB_NAME=Zindrel-history.sqlite3

settings() {
  printf '[Main]\n' >"$SETTINGS"
  printf '%s\n' "$@" >>"$SETTINGS"
}

# sql DB QUERY: one result row, fields joined by blanks; "error: ..." when
# the database does not open or answer.
sql() {
  python3 - "$1" "$2" <<'PY'
import sqlite3, sys
try:
    db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True)
    row = db.execute(sys.argv[2]).fetchone()
    print(" ".join("" if v is None else str(v) for v in (row or ())))
except Exception as e:
    print("error: %s" % e)
PY
}

# The meter started like start_meter does, without failing on a box.
launch_meter() {
  [ -n "$METER_DIR" ] || prepare_meter_dir
  (cd "$METER_DIR" && IFMETER_FAKE_SCRIPT="$SCRIPT" LD_LIBRARY_PATH="$(dirname "$FAKE_LIB")" \
    LANGUAGE="${METER_LANGUAGE:-ja}" exec "$@" ./Zindrel "${METER_ARGS[@]}" >>"$WORK/meter.log" 2>&1) &
  METER_PID=$!
}

# expect_told_then_running WHAT TEXT: the meter's window comes up with no
# box in the way, a line on stderr holds TEXT (naming the database), and
# the meter runs on.
expect_told_then_running() {
  local what=$1 text=$2
  wait_until 20 main_window >/dev/null || fail "$what: no meter window; log: $(tail -3 "$WORK/meter.log")"
  told() { grep -qF -- "$text" "$WORK/meter.log"; }
  wait_until 10 told || fail "$what: nothing on stderr says \"$text\": $(tail -3 "$WORK/meter.log")"
  sleep 1
  kill -0 "$METER_PID" 2>/dev/null || fail "$what: the meter ended"
  if error_box >/dev/null; then
    snapshot "$(error_box)" "$WORK/box-$what.png"
    fail "$what: a box waits for the user (see $WORK/box-$what.png)"
  fi
  [ "$(grep -cF -- "$DB_NAME" "$WORK/meter.log")" -eq "$3" ] ||
    fail "$what: not told once: $(grep -F -- "$DB_NAME" "$WORK/meter.log")"
  METER_WINDOW=$(main_window)
}

# Killed with SIGKILL at random moments, twenty times: the database always
# opens, never holds more than the counters moved, and at most one flush
# period (1 s here) plus a tick less than the meter saw.
case_sigkill() {
  prepare_meter_dir
  settings Left=100 Top=100 Interval=100
  write_script "${BUSY_LINK[@]}"
  export ZINDREL_HISTORY_FLUSH_MS=1000
  local db="$METER_DIR/$DB_NAME" total=0 run launched appeared killed got now_total
  for run in $(seq 20); do
    launched=$(date +%s%N)
    launch_meter
    wait_until 20 main_window >/dev/null || fail "run $run: no window; log: $(tail -3 "$WORK/meter.log")"
    appeared=$(date +%s%N)
    sleep "$((1 + RANDOM % 3)).$((RANDOM % 10))"
    killed=$(date +%s%N)
    kill -KILL "$METER_PID"
    wait "$METER_PID" 2>/dev/null
    METER_PID=""
    [ "$(sql "$db" 'PRAGMA quick_check')" = ok ] || fail "run $run: the database is damaged: $(sql "$db" 'PRAGMA quick_check')"
    got=$(sql "$db" "SELECT TOTAL(t.received) FROM traffic AS t JOIN interfaces AS i ON i.id = t.interface_id WHERE $FAKE_ETH0")
    case $got in error*) fail "run $run: $got" ;; esac
    now_total=${got%.*}
    local delta=$((now_total - total))
    # At most what moved since launch (100000 B/s); at least what the meter
    # saw less the last second of flushes and a tick (and half a second for
    # the first sample after the window showed).
    local most=$(((killed - launched) / 10000)) least=$(((killed - appeared) / 10000 - 160000))
    note "run $run: +$delta bytes (between $least and $most)"
    [ "$delta" -le "$most" ] || fail "run $run: the history grew by $delta bytes, more than the $most that moved"
    [ "$delta" -ge "$least" ] || fail "run $run: the history grew by $delta bytes, less than $least"
    total=$now_total
  done
  unset ZINDREL_HISTORY_FLUSH_MS
}

# A garbage database is kept under a new name and a new history starts; a
# database another program holds locked, and a read-only folder, give one
# message each (on stderr and in the tray, no box) and the meter runs on.
case_failures() {
  prepare_meter_dir
  settings Left=100 Top=100 Interval=200
  write_script "${BUSY_LINK[@]}"
  local db="$METER_DIR/$DB_NAME"

  note "garbage"
  head -c 5000 /dev/urandom >"$WORK/garbage"
  cp "$WORK/garbage" "$db"
  launch_meter
  expect_told_then_running garbage "$DB_NAME.damaged-" 1
  local kept
  kept=$(ls "$db".damaged-* 2>/dev/null | head -1)
  [ -n "$kept" ] || fail "the damaged file was not kept: $(ls "$METER_DIR")"
  cmp -s "$kept" "$WORK/garbage" || fail "the kept file differs from the damaged one"
  stop_meter TERM
  [ "$METER_STATUS" -eq 0 ] || fail "the meter exited with $METER_STATUS after the garbage"
  [ "$(sql "$db" 'PRAGMA quick_check')" = ok ] || fail "the new database does not open"
  local got
  got=$(sql "$db" "SELECT COUNT(*) FROM traffic_by_hour WHERE interface = 'eth0'")
  [ "${got:-0}" -ge 1 ] || fail "the new database holds no traffic: $got"

  note "locked by another program"
  rm -f "$db" "$db"-wal "$db"-shm
  python3 - "$db" >"$WORK/locker.log" 2>&1 <<'PY' &
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA journal_mode=DELETE")
db.execute("CREATE TABLE t(x)")
db.execute("BEGIN EXCLUSIVE")
db.execute("INSERT INTO t VALUES(1)")
print("locked", flush=True)
time.sleep(40)
PY
  local locker=$!
  locked() { grep -q locked "$WORK/locker.log"; }
  wait_until 10 locked || fail "the locking helper did not start: $(cat "$WORK/locker.log")"
  launch_meter
  expect_told_then_running locked "ほかのプログラムが使用中です" 2
  ls "$db".damaged-* 2>/dev/null | grep -qv "$kept" && fail "a locked database was taken for damaged"
  stop_meter TERM
  [ "$METER_STATUS" -eq 0 ] || fail "the meter exited with $METER_STATUS with the database locked"
  kill "$locker" 2>/dev/null
  wait "$locker" 2>/dev/null

  note "read-only folder"
  if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
    note "skipped: a read-only folder for root needs a mount namespace (root, unshare)"
    return 0
  fi
  rm -f "$db" "$db"-wal "$db"-shm "$db"-journal "$db".damaged-*
  local dir="$METER_DIR"
  # The settings file named there, so that its folder is the read-only one
  # (left to itself the meter would settle in the user's folder).
  METER_ARGS=(--config "$dir/Zindrel.ini")
  launch_meter unshare -m sh -c \
    'mount --make-rprivate / && mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"' "$dir"
  expect_told_then_running read-only "$dir/$DB_NAME" 3
  kill -KILL "$METER_PID"
  wait "$METER_PID" 2>/dev/null
  METER_PID=""
  [ -e "$db" ] && fail "a database was made in a read-only folder"
  return 0
}

# The history window: 30 bars from the database's days, and the CSV it
# exports holds exactly the database's daily totals.
case_window() {
  prepare_meter_dir
  settings Left=100 Top=100 Interval=500
  write_script "if eth0 02:00:00:00:00:01 100000000 1500" "steps eth0 5000,7000"
  # A first run makes the database; then 35 days of traffic go in through
  # the documented tables, one amount a day at noon.
  launch_meter
  wait_until 20 main_window >/dev/null || fail "no window at the first start"
  stop_meter TERM
  local db="$METER_DIR/$DB_NAME"
  python3 - "$db" <<'PY' || fail "could not fill the database"
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT OR IGNORE INTO interfaces(name, address, first_seen_utc) "
           "VALUES('eth0', '02:00:00:00:00:01', 0)")
iid = db.execute("SELECT id FROM interfaces WHERE name = 'eth0' "
                 "AND address = '02:00:00:00:00:01'").fetchone()[0]
today = int(time.time()) // 86400 * 86400
for back in range(35):
    slot = (today - back * 86400 + 12 * 3600) // 900
    amount = (35 - back) * 1000000
    db.execute("INSERT INTO traffic(interface_id, slot, received, sent) VALUES(?, ?, ?, ?) "
               "ON CONFLICT(interface_id, slot) DO UPDATE SET received = received + excluded.received, "
               "sent = sent + excluded.sent", (iid, slot, amount, amount // 10))
db.commit()
PY
  launch_meter
  wait_until 20 main_window >/dev/null || fail "no window at the second start"
  METER_WINDOW=$(main_window)
  read -r x y w h < <(geometry "$METER_WINDOW")
  menu_key $((x + w / 2)) $((y + h / 2)) h
  history_open() { xdotool search --onlyvisible --name '^Zindrel - 通信量の履歴$' 2>/dev/null | head -1 | grep .; }
  wait_until 10 history_open >/dev/null || fail "no window \"Zindrel - 通信量の履歴\" after the menu and h"
  local win
  win=$(history_open)
  # The most runs of the received colour on one row: the daily bars, once
  # the window has painted them.
  local bars
  thirty_bars() {
    snapshot "$win" "$WORK/history.png" || return 1
    bars=$(convert "$WORK/history.png" txt:- | awk -F'[,: ]+' '
      NR > 1 {
        x = $1; y = $2; hit = ($0 ~ /#1F77D0/)
        if (y != row) { if (runs > best) best = runs; row = y; runs = 0; prev = 0 }
        if (hit && !prev) runs++
        prev = hit
      }
      END { if (runs > best) best = runs; print best + 0 }')
    [ "$bars" -eq 30 ]
  }
  wait_until 5 thirty_bars || fail "the history window shows $bars daily bars, expected 30 (see $WORK/history.png)"

  # Export: Alt+E, the file name, Return.
  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool key --clearmodifiers alt+e
  dialog() { xdotool search --onlyvisible --name '^CSV に書き出す$' 2>/dev/null | head -1 | grep .; }
  wait_until 10 dialog >/dev/null || fail "no save dialog after Alt+E"
  # Typed keys go where the focus is: into the dialog once it is active.
  xdotool windowactivate --sync "$(dialog)" 2>/dev/null
  xdotool key --clearmodifiers ctrl+a type --delay 20 "$WORK/export.csv"
  xdotool key --clearmodifiers Return
  wait_until 10 test -s "$WORK/export.csv" || fail "no CSV file written"
  python3 - "$db" "$WORK/export.csv" <<'PY' || fail "the CSV differs from the database"
import csv, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
days = dict((d, (r, s)) for d, r, s in db.execute(
    "SELECT strftime('%Y-%m-%d', t.slot * 900, 'unixepoch'), SUM(t.received), SUM(t.sent) "
    "FROM traffic AS t JOIN interfaces AS i ON i.id = t.interface_id "
    "WHERE i.name = 'eth0' AND i.address = '02:00:00:00:00:01' GROUP BY 1"))
rows = list(csv.reader(open(sys.argv[2], newline="")))
assert rows[0] == ["date", "interface", "received_bytes", "sent_bytes"], rows[0]
assert len(rows) == 31, len(rows)
for date, name, received, sent in rows[1:]:
    assert name == "eth0", name
    want = days.get(date, (0, 0))
    assert (int(received), int(sent)) == want, (date, received, sent, want)
print("csv matches the database")
PY
  stop_meter TERM
  [ "$METER_STATUS" -eq 0 ] || fail "the meter exited with $METER_STATUS"
}

# eth0_today: "RECEIVED SENT" that the database holds for the scripted eth0
# today (a UTC day here); "error: ..." while it cannot be read.
eth0_today() {
  sql "$METER_DIR/$DB_NAME" "SELECT CAST(TOTAL(t.received) AS INTEGER), CAST(TOTAL(t.sent) AS INTEGER)
    FROM traffic AS t JOIN interfaces AS i ON i.id = t.interface_id
    WHERE $FAKE_ETH0 AND t.slot * 900 >= CAST(strftime('%s', 'now', 'start of day') AS INTEGER)"
}

# received_past BYTES: the database holds more than BYTES received on eth0
# today.
received_past() {
  local got
  got=$(eth0_today)
  case $got in error* | "") return 1 ;; esac
  [ "${got%% *}" -gt "$1" ]
}

# The status bar feed and the totals beside a running meter that writes
# its history every 300 ms: they read what it stored while it goes on
# writing, and leave its settings and its folder as they were.
case_feed() {
  prepare_meter_dir
  local bin program
  bin=$(dirname "$ZINDREL")
  # Beside the meter, where `zindrel --bar`, `--totals` and `--allowance` look.
  for program in zindrel-bar zindrel-totals; do
    [ -x "$bin/$program" ] || fail "no $program beside $ZINDREL: build the default targets first"
    cp "$bin/$program" "$METER_DIR/$program"
  done
  settings Left=100 Top=100 Interval=100 Adapter=1 AdapterName=eth0
  write_script "${BUSY_LINK[@]}"
  export ZINDREL_HISTORY_FLUSH_MS=300
  launch_meter
  wait_until 20 main_window >/dev/null || fail "no meter window; log: $(tail -3 "$WORK/meter.log")"
  wait_until 20 received_past 0 || fail "the meter wrote no eth0 traffic: $(eth0_today)"

  local listing="$WORK/listing" before first grown
  cp "$SETTINGS" "$WORK/settings.before"
  ls -A "$METER_DIR" >"$listing.before"
  before=$(eth0_today)

  note "the feed"
  mkfifo "$WORK/feed.fifo"
  (cd "$METER_DIR" && IFMETER_FAKE_SCRIPT="$SCRIPT" LD_LIBRARY_PATH="$(dirname "$FAKE_LIB")" \
    LANGUAGE=ja exec ./Zindrel --bar waybar --config "$SETTINGS" >"$WORK/feed.fifo" \
    2>"$WORK/feed.err") &
  HELPER_PID=$!
  local feed line i
  exec {feed}<"$WORK/feed.fifo"
  : >"$WORK/feed.lines"
  read_line() {
    read -r -t 20 -u "$feed" line ||
      fail "no waybar line from the feed; stderr: $(head -3 "$WORK/feed.err")"
    printf '%s\n' "$line" >>"$WORK/feed.lines"
  }
  read_line
  # The feed read the history for its first line: what it shows was stored
  # between then and now.
  first=$(eth0_today)
  read_line
  # The meter writes on while the feed runs, and the feed reads on.
  wait_until 20 received_past "${first%% *}" ||
    fail "the meter's history stopped growing beside the feed: $(eth0_today)"
  grown=$(eth0_today)
  note "eth0 today in the database: $before before the feed, $first at its first line, then $grown"
  for i in 1 2 3; do read_line; done
  ls -A "$METER_DIR" >"$listing.during"
  python3 - "$WORK/feed.lines" "$before" "$first" <<'PY' || fail "the feed's lines (in $WORK/feed.lines)"
import json, sys

def size(count):
    # Decimal units and three figures, rounded half up: 312 kB, 21.4 kB.
    if count < 1000:
        return "%d B" % count
    scale = 1000
    for unit in ("kB", "MB", "GB", "TB"):
        for places in (2, 1, 0):
            n = (count * 10**places + scale // 2) // scale
            if n < 1000 or (places == 0 and unit == "TB"):
                return "%d.%0*d %s" % (n // 10**places, places, n % 10**places, unit) \
                    if places else "%d %s" % (n, unit)
        scale *= 1000

# Every text a total stored between the two reads of the database can give.
low = [int(v) for v in sys.argv[2].split()]
high = [int(v) for v in sys.argv[3].split()]
received, sent = ({size(v) for v in range(low[k], high[k] + 1)} for k in (0, 1))
for number, line in enumerate(open(sys.argv[1], encoding="utf-8"), 1):
    update = json.loads(line)
    missing = {"text", "tooltip", "class", "percentage"} - update.keys()
    assert not missing, "line %d lacks %s: %s" % (number, sorted(missing), line)
    tip = update["tooltip"].split("\n")
    assert tip[0].startswith("eth0 ↓ "), "line %d: %s" % (number, tip[0])
    for row, label in ((1, "今日"), (2, "今月")):
        words = tip[row].split(" ") if len(tip) > row else []
        assert len(words) == 7 and words[0] == label and words[1] == "↓" and words[4] == "↑", tip
        assert " ".join(words[2:4]) in received and " ".join(words[5:7]) in sent, \
            "line %d shows %s; the database held %s to %s" % (number, tip[row], low, high)
print("every line parses and shows %s" % tip[1])
PY

  note "a closed pipe"
  exec {feed}<&-
  feed_gone() { ! kill -0 "$HELPER_PID" 2>/dev/null; }
  wait_until 10 feed_gone || fail "the feed ran on after its reader went away"
  local status=0
  wait "$HELPER_PID" || status=$?
  HELPER_PID=""
  [ "$status" -eq 0 ] || fail "the feed ended with status $status after a closed pipe"
  [ -s "$WORK/feed.err" ] && fail "the feed wrote on stderr: $(head -3 "$WORK/feed.err")"

  note "the totals"
  before=$(eth0_today)
  status=0
  (cd "$METER_DIR" && LANGUAGE=ja exec ./Zindrel --totals --json --config "$SETTINGS") \
    >"$WORK/totals.json" 2>"$WORK/totals.err" || status=$?
  [ "$status" -eq 0 ] || fail "--totals --json ended with status $status: $(head -3 "$WORK/totals.err")"
  [ -s "$WORK/totals.err" ] && fail "--totals wrote on stderr: $(head -3 "$WORK/totals.err")"
  python3 - "$WORK/totals.json" "$before" "$(eth0_today)" <<'PY' || fail "the totals (in $WORK/totals.json)"
import datetime, json, sys
low = [int(v) for v in sys.argv[2].split()]
high = [int(v) for v in sys.argv[3].split()]
report = json.load(open(sys.argv[1]))
shown = [i for i in report["interfaces"] if i["interface"] == "eth0"]
assert len(shown) == 1, report["interfaces"]
today = shown[0]["today"]
assert today["date"] == datetime.date.today().isoformat(), today
assert low[0] <= today["received"] <= high[0] and low[1] <= today["sent"] <= high[1], \
    "--totals shows %s; the database held %s to %s" % (today, low, high)
print("the totals show eth0 today as the database held it: %s" % today)
PY

  note "the allowance, set beside the writing meter"
  status=0
  (cd "$METER_DIR" && LANGUAGE=ja exec ./Zindrel --allowance eth0 --limit 1GB --reset-day 1 \
    --config "$SETTINGS") >"$WORK/allowance.out" 2>"$WORK/allowance.err" || status=$?
  [ "$status" -eq 0 ] || fail "--allowance ended with status $status: $(head -3 "$WORK/allowance.err")"
  [ -s "$WORK/allowance.err" ] && fail "--allowance wrote on stderr: $(head -3 "$WORK/allowance.err")"
  [ "$(wc -l <"$WORK/allowance.out")" -eq 1 ] || fail "--allowance said: $(cat "$WORK/allowance.out")"
  local set
  set=$(sql "$METER_DIR/$DB_NAME" "SELECT COUNT(*) FROM allowances AS a JOIN interfaces AS i \
    ON i.id = a.interface_id WHERE i.name = 'eth0' AND a.limit_bytes = 1000000000 AND a.reset_day = 1")
  [ "$set" = 1 ] || fail "the allowance is not in the history: $set"

  ls -A "$METER_DIR" >"$listing.after"
  local when
  for when in during after; do
    diff "$listing.before" "$listing.$when" >/dev/null ||
      fail "the meter's folder changed ($when the feed): $(diff "$listing.before" "$listing.$when" | grep '^[<>]')"
  done
  cmp -s "$WORK/settings.before" "$SETTINGS" || fail "the settings file changed beside the feed"
  stop_meter TERM
  [ "$METER_STATUS" -eq 0 ] || fail "the meter exited with $METER_STATUS; log: $(tail -3 "$WORK/meter.log")"
  unset ZINDREL_HISTORY_FLUSH_MS
}

# Stopped, 50 MB sent, started again, the meter in a network namespace of
# its own: a veth's rows hold what the kernel counted on it from the first
# start to the last end, to the byte. After the boot id changed, what moved
# in between is not counted, what moves after is.
case_between_runs() {
  if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null; then
    echo "SKIP: a network namespace needs root and ip"
    exit "$SKIP"
  fi
  NETNS="zindrel-between-$$"
  ip netns add "$NETNS" || fail "cannot make a network namespace"
  in_ns() { ip netns exec "$NETNS" "$@"; }
  # No traffic of the kernel's own (IPv6 router solicitations, MLD).
  in_ns sh -c 'for f in /proc/sys/net/ipv6/conf/default/disable_ipv6 \
      /proc/sys/net/ipv6/conf/all/disable_ipv6; do [ ! -e $f ] || echo 1 >$f || exit 1; done &&
    ip link add zba mtu 60000 type veth peer name zbb mtu 60000 &&
    ip link set zba up && ip link set zbb up' || fail "cannot set up the veth pair"
  counter() { in_ns cat "/sys/class/net/$1/statistics/$2"; }
  # send BYTES: frames of 50000 bytes out of zba, to nobody in particular.
  send() {
    in_ns python3 - "$1" <<'PY'
import socket, sys
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind(("zba", 0))
frame = bytes([2, 0, 0, 0, 0, 9]) + s.getsockname()[4][:6] + bytes([0x88, 0xb5])
for _ in range(int(sys.argv[1]) // 50000):
    s.send(frame + bytes(50000 - len(frame)))
PY
  }
  # A veth drops what it is given until its carrier is taken in.
  carried() { send 50000 && [ "$(counter zba tx_bytes)" -gt 0 ]; }
  wait_until 10 carried || fail "zba never carried a frame"

  prepare_meter_dir
  settings Left=100 Top=100 Interval=200
  write_script "${BUSY_LINK[@]}"
  export ZINDREL_HISTORY_FLUSH_MS=300
  local db="$METER_DIR/$DB_NAME" sent0 received0 expected
  stored_of() { sql "$db" "SELECT COALESCE(SUM(t.$2), 0) FROM traffic AS t JOIN interfaces AS i ON i.id = t.interface_id WHERE i.name = '$1'"; }
  expect_stored() { [ "$(stored_of zba sent)" = "$1" ]; }
  sent0=$(counter zba tx_bytes)
  received0=$(counter zbb rx_bytes)

  note "first run"
  launch_meter ip netns exec "$NETNS"
  wait_until 20 main_window >/dev/null || fail "no window; log: $(tail -3 "$WORK/meter.log")"
  send 1000000 || fail "cannot send"
  expected=$(($(counter zba tx_bytes) - sent0))
  wait_until 10 expect_stored "$expected" || fail "the first run stored $(stored_of zba sent), not $expected"
  stop_meter TERM

  note "50 MB while no meter runs, then a second run"
  send 50000000 || fail "cannot send"
  launch_meter ip netns exec "$NETNS"
  wait_until 20 main_window >/dev/null || fail "no window; log: $(tail -3 "$WORK/meter.log")"
  expected=$(($(counter zba tx_bytes) - sent0))
  wait_until 10 expect_stored "$expected" ||
    fail "the second start stored $(stored_of zba sent) sent on zba, not the kernel's $expected"
  stop_meter TERM
  [ "$METER_STATUS" -eq 0 ] || fail "the meter exited with $METER_STATUS"
  [ "$(stored_of zba sent)" = "$(($(counter zba tx_bytes) - sent0))" ] || fail "zba: $(stored_of zba sent) sent stored"
  [ "$(stored_of zbb received)" = "$(($(counter zbb rx_bytes) - received0))" ] ||
    fail "zbb: $(stored_of zbb received) received stored, the kernel counted $(($(counter zbb rx_bytes) - received0))"

  note "another boot id"
  printf '%s\n' 0f9e8d7c-6b5a-4948-8372-615243342516 >"$WORK/boot_id"
  send 10000000 || fail "cannot send"
  local before unseen
  before=$(stored_of zba sent)
  unseen=$(counter zba tx_bytes)
  ZINDREL_BOOT_ID_FILE="$WORK/boot_id" launch_meter ip netns exec "$NETNS"
  wait_until 20 main_window >/dev/null || fail "no window; log: $(tail -3 "$WORK/meter.log")"
  send 1000000 || fail "cannot send"
  expected=$((before + $(counter zba tx_bytes) - unseen))
  wait_until 10 expect_stored "$expected" ||
    fail "after another boot id $(stored_of zba sent) stored, not $expected (the 10 MB between are not the history's)"
  stop_meter TERM
  unset ZINDREL_HISTORY_FLUSH_MS
}

require_tools
command -v python3 >/dev/null || { echo "SKIP: python3 is needed to read the database"; exit "$SKIP"; }
[ -x "$ZINDREL" ] || fail "no program at $ZINDREL"
declare -F "case_$CASE" >/dev/null || fail "no such case: $CASE"
start_session
"case_$CASE"
echo "PASS: history $CASE"
