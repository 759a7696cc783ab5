#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The history against the kernel, for minutes: three veths in a network
# namespace of their own carry random traffic (downloads at full and at
# limited rates, short connections, uploads, UDP) while the meter
# (offscreen) and the recorder are started, stopped with SIGTERM or killed
# with SIGKILL, hand the history over to each other, watch an interface
# chosen by hand or follow the default route, which moves; the applications
# are recorded or not, flushes come every 1 to 5 s, a link is deleted and
# made again, and tcpdump captures on the watched link now and then.
#
# Disruptions come between bursts of traffic, once the links are quiet and
# a flush period has passed (so that even SIGKILL loses nothing): at the end
# every interface's history must equal, to the byte, what the kernel
# counted on it over the soak (the lives of a re-created link added up),
# and nowhere be larger. Prints the figures; exit 0 when they hold, 1 when
# they do not, 77 when something it needs is missing.
#
# A check for people, not a CI step (it runs minutes). Needs root, ip
# (iproute2), python3, curl, sqlite3, tcpdump and flock (util-linux).
# Usage: soak.sh [BUILD_DIR] [SECONDS]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd) || exit 77
seconds=${2:-300}
bin=$build/bin

[ "$(id -u)" -eq 0 ] || { echo "soak: needs root for network namespaces" >&2; exit 77; }
for tool in ip python3 curl sqlite3 tcpdump flock; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is missing" >&2; exit 77; }
done
for program in Zindrel zindrel-record; do
  [ -x "$bin/$program" ] || { echo "soak: no $bin/$program: build first" >&2; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-soak.XXXXXX")
ns=zindrel-soak-$$
peer=zindrel-soakp-$$
server="" meter="" recorder="" capture=""

# shellcheck disable=SC2317  # run by the trap
cleanup() {
  local status=$? pid
  [ "$status" -ne 0 ] && echo "soak: logs in $work" >&2
  for pid in $capture $meter $recorder $server; do kill -KILL "$pid" 2>/dev/null; done
  wait 2>/dev/null
  ip netns del "$ns" 2>/dev/null
  ip netns del "$peer" 2>/dev/null
}
trap cleanup EXIT

note() { echo "soak $(date +%T): $*"; }
in_ns() { ip netns exec "$ns" "$@"; }

# The links: vN in the meter's namespace, pN in the peer's, 10.4N.0.0/24,
# fixed hardware addresses so that a re-created vN is the same interface
# to the history.
ip netns add "$ns" && ip netns add "$peer" || { echo "soak: cannot make namespaces" >&2; exit 1; }
for side in "$ns" "$peer"; do
  ip netns exec "$side" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 \
    net.ipv6.conf.default.disable_ipv6=1
  ip -n "$side" link set lo up
done
# Neighbours are fixed on both sides: no ARP of the kernel's own comes
# while no writer runs (it would be the kernel's and no history's).
make_link() {
  local i=$1
  ip -n "$ns" link add "v$i" address "02:00:00:00:40:0$i" type veth peer name "p$i" \
    address "02:00:00:00:41:0$i" netns "$peer" &&
    ip -n "$ns" addr add "10.4$i.0.1/24" dev "v$i" && ip -n "$ns" link set "v$i" up &&
    ip -n "$peer" addr add "10.4$i.0.2/24" dev "p$i" && ip -n "$peer" link set "p$i" up &&
    ip -n "$ns" neigh replace "10.4$i.0.2" lladdr "02:00:00:00:41:0$i" dev "v$i" nud permanent &&
    ip -n "$peer" neigh replace "10.4$i.0.1" lladdr "02:00:00:00:40:0$i" dev "p$i" nud permanent
}
for i in 1 2 3; do make_link "$i" || { echo "soak: cannot make link v$i" >&2; exit 1; }; done
ip -n "$ns" route add default via 10.41.0.2 dev v1

head -c 25000000 /dev/urandom >"$work/big"
head -c 3000000 /dev/urandom >"$work/mid"
head -c 4000000 /dev/urandom >"$work/up"
# One server on every peer address; uploads are read whole and answered.
cat >"$work/server.py" <<'PY'
import http.server, os, socketserver, sys
os.chdir(sys.argv[1])
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_POST(self):
        left = int(self.headers.get("Content-Length", 0))
        while left > 0:
            chunk = self.rfile.read(min(left, 65536))
            if not chunk: break
            left -= len(chunk)
        self.send_response(204)
        self.end_headers()
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
Server(("0.0.0.0", 8000), Handler).serve_forever()
PY
ip netns exec "$peer" python3 "$work/server.py" "$work" &
server=$!

meter_dir=$work/meter
mkdir -p "$meter_dir"
cp "$bin/Zindrel" "$bin/zindrel-record" "$bin/zindrel-totals" "$meter_dir/"
ln -s "$bin/skin" "$meter_dir/skin"
ln -s "$bin/images" "$meter_dir/images"
ln -s "$bin/libifmeter.so.1" "$meter_dir/libifmeter.so.1"
settings=$meter_dir/Zindrel.ini
db=$meter_dir/Zindrel-history.sqlite3
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime LANGUAGE=en
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The kernel's counters of vN: "rx tx".
counters() { in_ns cat "/sys/class/net/v$1/statistics/rx_bytes" "/sys/class/net/v$1/statistics/tx_bytes" | tr '\n' ' '; }
# gone: what deleted lives of vN carried; gap: what the kernel counted on
# vN while no writer ran (nothing, with the links quiet), which no history
# holds.
declare -A gone_rx gone_tx gap_rx gap_tx
for i in 1 2 3; do gone_rx[$i]=0 gone_tx[$i]=0 gap_rx[$i]=0 gap_tx[$i]=0; done

flush_ms=1000
watched=v1
# writer_settings: a new flush period and watched interface (by hand, or
# the default route's) for the next writer.
writer_settings() {
  flush_ms=$((1000 + RANDOM % 4001))
  local pick=$((RANDOM % 4))
  if [ "$pick" -eq 0 ]; then
    printf '[Main]\nInterval=%d\nAdapter=0\n' $((250 + RANDOM % 750)) >"$settings"
    watched=route
  else
    printf '[Main]\nInterval=%d\nAdapterName=v%d\n' $((250 + RANDOM % 750)) "$pick" >"$settings"
    watched=v$pick
  fi
}

# held: some process holds the history's writer's lock.
held() { [ -e "$db.lock" ] && ! flock -n "$db.lock" true 2>/dev/null; }
wait_for() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}

start_meter() {
  (cd "$meter_dir" && ZINDREL_HISTORY_FLUSH_MS=$flush_ms exec ip netns exec "$ns" ./Zindrel \
    >>"$work/meter.log" 2>&1) &
  meter=$!
}
start_recorder() {
  (cd "$meter_dir" && ZINDREL_HISTORY_FLUSH_MS=$flush_ms exec ip netns exec "$ns" \
    ./zindrel-record --record --wait --config "$settings" >>"$work/recorder.log" 2>&1) &
  recorder=$!
}
# stop PID SIGNAL
stop() {
  [ -n "$1" ] || return 0
  kill "-$2" "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# A writer up and past its first look at the links.
start_writer() {
  writer_settings
  if [ $((RANDOM % 2)) -eq 0 ]; then
    start_meter
    what=meter
  else
    start_recorder
    what=recorder
  fi
  wait_for 150 held || {
    echo "soak: the $what took no lock; see $work" >&2
    ps -o pid,stat,args --ppid $$ >&2
    exit 1
  }
  sleep $((flush_ms / 1000 + 1))
  note "$what writes (flush ${flush_ms} ms, watching $watched)"
}

# What the kernel counted on vN over the soak, and what its history holds:
# "rx tx" each.
expected() {
  local rx tx
  read -r rx tx < <(counters "$1")
  echo "$((gone_rx[$1] + rx - start_rx[$1] - gap_rx[$1])) $((gone_tx[$1] + tx - start_tx[$1] - gap_tx[$1]))"
}
history() {
  sqlite3 -cmd '.timeout 5000' -separator ' ' "file:$db?mode=ro" "SELECT CAST(TOTAL(received) \
    AS INTEGER), CAST(TOTAL(sent) AS INTEGER) FROM traffic_by_hour WHERE interface = 'v$1'" 2>/dev/null
}
# Links quiet: waits until a flush has put every byte in the history (a
# flush period and a tick at most). A history past the kernel ends the soak.
settle() {
  local deadline=$((SECONDS + flush_ms / 1000 + 10)) i want_rx want_tx got_rx got_tx same
  while :; do
    same=1
    for i in 1 2 3; do
      read -r want_rx want_tx < <(expected "$i")
      read -r got_rx got_tx < <(history "$i")
      if [ "${got_rx:-0}" -gt "$want_rx" ] || [ "${got_tx:-0}" -gt "$want_tx" ]; then
        echo "soak: v$i holds $got_rx $got_tx, more than the kernel's $want_rx $want_tx" >&2
        exit 1
      fi
      [ "${got_rx:-0}" -eq "$want_rx" ] && [ "${got_tx:-0}" -eq "$want_tx" ] || same=0
    done
    [ "$same" -eq 1 ] && return 0
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}

burst() {
  local jobs=() i
  for i in 1 2 3; do
    [ $((RANDOM % 3)) -eq 0 ] && continue
    case $((RANDOM % 5)) in
      0) in_ns curl -s -o /dev/null "http://10.4$i.0.2:8000/big" & ;;
      1) in_ns curl -s -o /dev/null --limit-rate $((2 + RANDOM % 4))M "http://10.4$i.0.2:8000/big" & ;;
      2) in_ns bash -c "for n in \$(seq $((5 + RANDOM % 20))); do curl -s -o /dev/null http://10.4$i.0.2:8000/mid; done" & ;;
      3) in_ns curl -s -o /dev/null --data-binary "@$work/up" "http://10.4$i.0.2:8000/up" & ;;
      4) in_ns python3 -c "
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for n in range($((1000 + RANDOM % 3000))): s.sendto(b'x' * 1000, ('10.4$i.0.2', 9))" & ;;
    esac
    jobs+=($!)
  done
  [ ${#jobs[@]} -gt 0 ] && wait "${jobs[@]}"
}

wait_for 100 in_ns curl -s -o /dev/null http://10.41.0.2:8000/mid || {
  echo "soak: the server does not answer" >&2
  exit 1
}
# The probe's bytes moved before any writer: the soak counts from here.
declare -A start_rx start_tx stopped_rx stopped_tx
for i in 1 2 3; do read -r "start_rx[$i]" "start_tx[$i]" < <(counters "$i"); done

start_writer
end=$((SECONDS + seconds))
rounds=0
while [ "$SECONDS" -lt "$end" ]; do
  rounds=$((rounds + 1))
  if [ $((RANDOM % 4)) -eq 0 ] && [ -z "$capture" ]; then
    capture_on=$watched
    [ "$capture_on" = route ] && capture_on=$(in_ns ip route show default | awk '{ print $5 }')
    in_ns tcpdump -q -i "$capture_on" -w /dev/null 2>/dev/null &
    capture=$!
  fi
  burst
  if [ -n "$capture" ] && [ $((RANDOM % 2)) -eq 0 ]; then
    stop "$capture" TERM
    capture=""
  fi
  case $((RANDOM % 6)) in
    0)
      # The default route moves (a writer that follows it follows).
      i=$((1 + RANDOM % 3))
      in_ns ip route replace default via "10.4$i.0.2" dev "v$i"
      note "default route to v$i"
      ;;
    1 | 2)
      settle
      sig=TERM
      [ $((RANDOM % 2)) -eq 0 ] && sig=KILL
      if [ $((RANDOM % 3)) -eq 0 ] && [ -n "$meter" ] && [ -z "$recorder" ]; then
        # A recorder waits beside the meter and takes over when it ends;
        # the next burst starts as soon as it says it records, so that its
        # first ticks carry traffic.
        told=$(grep -c "Recording the traffic history" "$work/recorder.log" 2>/dev/null)
        waits=$(grep -c "takes over when that one ends" "$work/recorder.log" 2>/dev/null)
        waiting() { [ "$(grep -c "takes over when that one ends" "$work/recorder.log")" -gt "${waits:-0}" ]; }
        start_recorder
        wait_for 150 waiting || {
          echo "soak: the recorder does not wait" >&2
          exit 1
        }
        stop "$meter" "$sig"
        meter=""
        taken() { [ "$(grep -c "Recording the traffic history" "$work/recorder.log")" -gt "${told:-0}" ]; }
        wait_for 150 taken || { echo "soak: the recorder did not take over" >&2; exit 1; }
        note "meter ended ($sig), the waiting recorder writes"
      else
        stop "$meter" "$sig"
        stop "$recorder" "$sig"
        meter="" recorder=""
        note "writer ended ($sig)"
        for i in 1 2 3; do read -r "stopped_rx[$i]" "stopped_tx[$i]" < <(counters "$i"); done
        # The records of applications, on or off for the next writer.
        sqlite3 -cmd '.timeout 5000' "$db" "INSERT INTO preferences(name, value) \
          VALUES('record_apps', $((RANDOM % 2))) ON CONFLICT(name) DO UPDATE SET value = excluded.value" \
          >/dev/null
        for i in 1 2 3; do
          read -r rx tx < <(counters "$i")
          gap_rx[$i]=$((gap_rx[$i] + rx - stopped_rx[$i])) gap_tx[$i]=$((gap_tx[$i] + tx - stopped_tx[$i]))
        done
        start_writer
      fi
      ;;
    3)
      # v3 deleted and made again, with its history's key.
      settle
      read -r rx tx < <(counters 3)
      gone_rx[3]=$((gone_rx[3] + rx - start_rx[3])) gone_tx[3]=$((gone_tx[3] + tx - start_tx[3]))
      [ "$(in_ns ip route show default | awk '{ print $5 }')" = v3 ] &&
        in_ns ip route replace default via 10.41.0.2 dev v1
      ip -n "$ns" link del v3
      make_link 3 || { echo "soak: cannot make v3 again" >&2; exit 1; }
      # The writer's next dump takes the new link's counters as its start
      # (no dump can be seen from here: a flush period and a second).
      sleep $((flush_ms / 1000 + 2))
      read -r 'start_rx[3]' 'start_tx[3]' < <(counters 3)
      note "v3 deleted and made again"
      ;;
    *) ;;
  esac
done
[ -n "$capture" ] && stop "$capture" TERM
settle
status=0
stop "$meter" TERM
stop "$recorder" TERM
meter="" recorder=""
# kernel: what it counted while a writer ran; between: while none did.
printf '%-6s %14s %14s %8s %14s %14s %8s\n' link kernel_rx history_rx between kernel_tx \
  history_tx between
for i in 1 2 3; do
  read -r want_rx want_tx < <(expected "$i")
  read -r got_rx got_tx < <(history "$i")
  printf '%-6s %14d %14d %8d %14d %14d %8d\n' "v$i" "$want_rx" "$got_rx" "${gap_rx[$i]}" \
    "$want_tx" "$got_tx" "${gap_tx[$i]}"
  if [ "$got_rx" -gt "$want_rx" ] || [ "$got_tx" -gt "$want_tx" ]; then
    echo "soak: v$i holds more than the kernel counted" >&2
    status=1
  elif [ "$got_rx" -ne "$want_rx" ] || [ "$got_tx" -ne "$want_tx" ]; then
    echo "soak: v$i holds less than the kernel counted" >&2
    status=1
  fi
done
note "$rounds rounds in ${seconds} s; logs in $work"
[ "$status" -eq 0 ] && rm -rf "$work"
exit "$status"
