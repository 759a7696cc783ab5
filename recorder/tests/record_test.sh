#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The recorder as a process: a normal user, no display, a veth in network
# namespaces of its own. Its history equals the kernel's counters from its
# first dump on; SIGTERM, SIGINT and SIGHUP end it after a last flush; beside
# a writer it says so and ends with status 0; with --wait it takes over from
# a recorder or a meter that ends, and a meter takes over from it. The links
# are kept silent (no IPv6, fixed neighbours), so every byte is the test's.
# Usage: record_test.sh ZINDREL_DIR
set -uo pipefail
BIN=$(cd "${1:?the folder of Zindrel and zindrel-record}" && pwd) || exit 1

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
command -v ip >/dev/null || skip "ip is not installed (Debian: iproute2)"
command -v setpriv >/dev/null || skip "setpriv is not installed (Debian: util-linux)"
command -v flock >/dev/null || skip "flock is not installed (Debian: util-linux)"
PY=$(command -v python3) || skip "python3 is not installed"

NS_A=zrec-a-$$
NS_B=zrec-b-$$
WORK=$(mktemp -d /tmp/zindrel-record-XXXXXX)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  ip netns del "$NS_A" 2>/dev/null
  ip netns del "$NS_B" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

ip netns add "$NS_A" && ip netns add "$NS_B" || fail "cannot make network namespaces"
for ns in "$NS_A" "$NS_B"; do
  ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 \
    net.ipv6.conf.default.disable_ipv6=1 || fail "cannot turn IPv6 off in $ns"
  ip -n "$ns" link set lo up
done
ip -n "$NS_A" link add va type veth peer name vb netns "$NS_B" || fail "cannot make a veth"
ip -n "$NS_A" addr add 10.77.0.1/24 dev va
ip -n "$NS_B" addr add 10.77.0.2/24 dev vb
mac() { ip -n "$1" -o link show "$2" | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p'; }
ip -n "$NS_A" neigh replace 10.77.0.2 lladdr "$(mac "$NS_B" vb)" dev va nud permanent
ip -n "$NS_B" neigh replace 10.77.0.1 lladdr "$(mac "$NS_A" va)" dev vb nud permanent
ip -n "$NS_A" link set va up
ip -n "$NS_B" link set vb up

SETTINGS=$WORK/Zindrel.ini
printf '[Main]\nAdapterName=va\nInterval=200\n' >"$SETTINGS"
chown -R nobody "$WORK"
# nobody, in the first namespace, with no display at all; env and setpriv
# exec, so a job's PID is the program's.
AS_USER=(ip netns exec "$NS_A" setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$WORK" LANGUAGE= LC_ALL=C.UTF-8 LANG=C.UTF-8)
# A flush an hour away: what the history holds at the end came with the
# ending's own flush.
LATE=(ZINDREL_HISTORY_FLUSH_MS=3600000)

counters() {
  local d=/sys/class/net/va/statistics
  ip netns exec "$NS_A" cat "$d/rx_bytes" "$d/tx_bytes" | paste -sd' '
}
# Datagrams both ways: 1,000 bytes each, n of them, some bytes of ICMP besides.
traffic() {
  local n=$1 code='import socket,sys
s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)
for _ in range(int(sys.argv[2])): s.sendto(b"z"*1000,(sys.argv[1],9))'
  ip netns exec "$NS_B" "$PY" -c "$code" 10.77.0.1 "$n" || fail "cannot send to the first namespace"
  ip netns exec "$NS_A" "$PY" -c "$code" 10.77.0.2 "$((n / 2))" || fail "cannot send to the second"
}
# The history's totals of va: "received sent".
stored() {
  "${AS_USER[@]}" "$BIN/Zindrel" --totals --json --interface va --config "$SETTINGS" >"$WORK/totals.json" ||
    fail "zindrel --totals: status $? ($(cat "$WORK/totals.json"))"
  "$PY" -c 'import json,sys
e=[x for x in json.load(open(sys.argv[1]))["interfaces"] if x["interface"]=="va"][0]
print(e["this_month"]["received"]+e["last_month"]["received"], e["this_month"]["sent"]+e["last_month"]["sent"])' \
    "$WORK/totals.json" || fail "no va in $(cat "$WORK/totals.json")"
}
# Waits for a line in a program's stderr (the event; 20 s at most).
wait_line() {
  local file=$1 text=$2
  for ((i = 0; i < 400; i++)); do
    grep -qF "$text" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no '$text' in $file: $(cat "$file")"
}
start() {  # name, then the command line after the environment
  local name=$1
  shift
  "${AS_USER[@]}" "$@" 2>"$WORK/$name.err" &
  PIDS+=($!)
  eval "PID_$name=$!"
}
stop() {  # name signal: the program ends with status 0
  local pid
  eval "pid=\$PID_$1"
  kill -s "$2" "$pid"
  wait "$pid"
  local status=$?
  [ "$status" -eq 0 ] || fail "$1 ended by SIG$2 with status $status: $(cat "$WORK/$1.err")"
}
# The kernel's bytes since "from" added to the expected totals.
EXPECT_RX=0
EXPECT_TX=0
expect_since() {
  read -r rx0 tx0 <<<"$1"
  read -r rx1 tx1 <<<"$(counters)"
  EXPECT_RX=$((EXPECT_RX + rx1 - rx0))
  EXPECT_TX=$((EXPECT_TX + tx1 - tx0))
}
check() {
  local got
  got=$(stored)
  if [ "$got" != "$EXPECT_RX $EXPECT_TX" ]; then
    tail -n 5 "$WORK"/*.err >&2
    "$PY" -c 'import sqlite3,sys; d=sqlite3.connect(sys.argv[1]); print(list(d.execute("select i.id,i.name,i.address,sum(t.received),count(*) from interfaces i join traffic t on t.interface_id=i.id group by i.id")))' "$WORK/Zindrel-history.sqlite3" >&2
    fail "$1: the history holds '$got', the kernel counted '$EXPECT_RX $EXPECT_TX'"
  fi
  echo "ok: $1 ($got)"
}
RECORD=(env "${LATE[@]}" "$BIN/Zindrel" --record --config "$SETTINGS")
RECORDING="Recording the traffic history"

# A bad command line: one line, status 2, no history made.
"${AS_USER[@]}" "$BIN/Zindrel" --record --bogus --config "$SETTINGS" 2>"$WORK/bad.err"
status=$?
[ "$status" -eq 2 ] && [ "$(wc -l <"$WORK/bad.err")" -eq 1 ] && grep -q -- "'--bogus'" "$WORK/bad.err" ||
  fail "--record --bogus: status $status, '$(cat "$WORK/bad.err")'"
[ ! -e "$WORK/Zindrel-history.sqlite3" ] || fail "a bad command line made a history"

# Alone, ended by each of its signals, watching each kind of choice (the
# interface by name, the default route's, all physical interfaces): the
# kernel's bytes, every one.
ip -n "$NS_A" route add default via 10.77.0.2 dev va
for round in "TERM va" "INT " "HUP :physical"; do
  read -r signal choice <<<"$round"
  printf '[Main]\nAdapterName=%s\nInterval=200\n' "$choice" >"$SETTINGS"
  start rec "${RECORD[@]}"
  wait_line "$WORK/rec.err" "$RECORDING"
  from=$(counters)
  if [ "$signal" = TERM ]; then
    maps=$(cat "/proc/$PID_rec/maps")
    [ "$(basename "$(readlink "/proc/$PID_rec/exe")")" = zindrel-record ] || fail "not the recorder"
    grep -q libQt6Core <<<"$maps" || fail "the recorder's maps show no QtCore"
    if grep -E 'libQt6(Widgets|Gui)|libX11|libxcb|libwayland' <<<"$maps"; then
      fail "the recorder loaded a GUI library"
    fi
  fi
  traffic 3000
  expect_since "$from"
  stop rec "$signal"
  check "alone, SIG$signal, watching '${choice:-the default route}'"
done
printf '[Main]\nAdapterName=va\nInterval=200\n' >"$SETTINGS"

# Beside a recorder that records, a second one says so and ends with 0.
start rec "${RECORD[@]}"
wait_line "$WORK/rec.err" "$RECORDING"
from=$(counters)
"${AS_USER[@]}" "${RECORD[@]}" 2>"$WORK/second.err"
status=$?
[ "$status" -eq 0 ] || fail "second recorder: status $status"
[ "$(wc -l <"$WORK/second.err")" -eq 1 ] && grep -q "Another Zindrel" "$WORK/second.err" ||
  fail "second recorder told '$(cat "$WORK/second.err")'"

# Recorder, then a recorder that waited, then a meter that read meanwhile,
# then a recorder again: nothing twice, nothing lost. A hand-over on a
# silent link leaves the history where the last writer left it.
start waiting env "${LATE[@]}" "$BIN/Zindrel" --record --wait --config "$SETTINGS"
wait_line "$WORK/waiting.err" "takes over when that one ends"
traffic 2000
stop rec TERM
wait_line "$WORK/waiting.err" "$RECORDING"
expect_since "$from"
check "a recorder, up to its end"
from=$(counters)
traffic 2000

start meter env "${LATE[@]}" QT_QPA_PLATFORM=offscreen "$BIN/Zindrel" --config "$SETTINGS"
wait_line "$WORK/meter.err" "takes over when that one ends"
traffic 2000
stop waiting TERM
wait_line "$WORK/meter.err" "Took over recording"
expect_since "$from"
check "a recorder --wait, up to its end"
from=$(counters)
traffic 2000
# While the meter records, a recorder says so and ends with 0.
"${AS_USER[@]}" "${RECORD[@]}" 2>"$WORK/third.err" || fail "recorder beside the meter: status $?"
grep -q "Another Zindrel" "$WORK/third.err" || fail "beside the meter: '$(cat "$WORK/third.err")'"

start rec env "${LATE[@]}" "$BIN/Zindrel" --record --wait --config "$SETTINGS"
wait_line "$WORK/rec.err" "takes over when that one ends"
traffic 1000
stop meter TERM
wait_line "$WORK/rec.err" "$RECORDING"
expect_since "$from"
check "a meter that took over, up to its end"
from=$(counters)
traffic 1000
expect_since "$from"
stop rec TERM
check "a recorder --wait that took over from the meter"
exit 0
