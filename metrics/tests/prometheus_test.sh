#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prometheus's own programs, started here, against Zindrel's figures:
#   textfile: the example service's command writes zindrel.prom into a
#             folder that node_exporter's textfile collector reads; its
#             /metrics carries Zindrel's series, and promtool lints the file;
#   scrape:   a real Prometheus scrapes the endpoint every second; its
#             query API gives for zindrel_history_bytes_total the bytes
#             that "zindrel --totals --json" reports, before and after more
#             traffic, and the endpoint's text passes promtool (classic)
#             and the strict OpenMetrics parser (when asked for OpenMetrics).
# Runs in a network namespace of its own where it can (as root), so that
# its ports are its own. Usage:
#   prometheus_test.sh CASE BIN_DIR TEST_BIN_DIR SOURCE_DIR
# Exit 0 passed, 1 failed, 77 skipped (Prometheus's packages missing).
set -uo pipefail

CASE=${1:?case}
BIN=${2:?the folder of the programs}
TBIN=${3:?the folder of the test programs}
SRC=${4:?the source tree}
SKIP=77
PYTHON=/usr/bin/python3

for tool in prometheus prometheus-node-exporter promtool curl; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: $tool is missing (Debian: prometheus prometheus-node-exporter curl)"; exit "$SKIP"; }
done
"$PYTHON" -c 'import prometheus_client' 2>/dev/null ||
  { echo "SKIP: python3-prometheus-client is missing"; exit "$SKIP"; }

if [ -z "${ZINDREL_METRICS_NETNS:-}" ] && unshare --net true 2>/dev/null; then
  exec env ZINDREL_METRICS_NETNS=1 unshare --net -- bash "$0" "$@"
fi
[ -z "${ZINDREL_METRICS_NETNS:-}" ] || ip link set lo up

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-metrics.XXXXXX")
PIDS=()
cleanup() {
  local status=$? pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  if [ "$status" -ne 0 ] && [ "$status" -ne "$SKIP" ]; then
    echo "Kept for a look: $WORK" >&2
  else
    rm -rf "$WORK"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
note() { echo "-- $*"; }

# wait_until SECONDS COMMAND...: polls the command until it succeeds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

free_port() {
  "$PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

export LC_ALL=C.UTF-8 LANGUAGE=
mkdir -p "$WORK/home"
CONFIG=$WORK/home/Zindrel.ini
HISTORY=$WORK/home/Zindrel-history.sqlite3
printf '[Main]\n' >"$CONFIG"

fill() { "$TBIN/zindrel-history-fill" "$HISTORY" "$@" || fail "the history could not be written"; }

# json_bytes INTERFACE KEY: this month's received or sent bytes in --json.
json_bytes() {
  "$BIN/zindrel-totals" --totals --json --config "$CONFIG" |
    "$PYTHON" -c 'import json, sys
for i in json.load(sys.stdin)["interfaces"]:
    if i["interface"] == sys.argv[1]: print(i["this_month"][sys.argv[2]])' "$1" "$2"
}

lint() {
  local out
  out=$(promtool check metrics <"$1" 2>&1) || fail "promtool refuses $2: $out"
  [ -z "$out" ] || fail "promtool warns of $2: $out"
}

case_textfile() {
  fill eth0 1234 56
  fill 'wl"an0' 789 10
  local collector=$WORK/collector
  mkdir "$collector"
  # The example service's own command, with this test's folders and user.
  local line
  line=$(sed -n 's/^ExecStart=//p' "$SRC/packaging/examples/zindrel-textfile@.service")
  line=${line//\/usr\/lib\/zindrel\//$BIN/}
  line=${line//\/var\/lib\/prometheus\/node-exporter/$collector}
  line=${line//%i/$(id -un)}
  local -a command
  read -ra command <<<"$line"
  note "the service: ${command[*]} --config $CONFIG"
  "${command[@]}" --config "$CONFIG" || fail "the service's command failed"
  [ "$(ls -A "$collector")" = zindrel.prom ] || fail "the folder holds: $(ls -A "$collector")"
  lint "$collector/zindrel.prom" zindrel.prom

  local port
  port=$(free_port)
  prometheus-node-exporter --web.listen-address="127.0.0.1:$port" --collector.disable-defaults \
    --collector.textfile --collector.textfile.directory="$collector" >"$WORK/node.log" 2>&1 &
  PIDS+=($!)
  scraped() { curl -sf "http://127.0.0.1:$port/metrics" >"$WORK/node.txt"; }
  wait_until 30 scraped || fail "node_exporter does not answer: $(tail -3 "$WORK/node.log")"
  for series in 'zindrel_history_bytes_total{direction="received",interface="eth0"} 1234' \
    'zindrel_period_bytes{direction="sent",interface="wl\"an0",period="today"} 10' \
    'node_textfile_scrape_error 0'; do
    grep -qxF "$series" "$WORK/node.txt" || fail "node_exporter lacks $series: $(grep zindrel "$WORK/node.txt")"
  done
  grep -qxF '# TYPE zindrel_history_bytes_total counter' "$WORK/node.txt" ||
    fail "the counter is not typed: $(grep 'zindrel_history' "$WORK/node.txt")"

  # A second run replaces the file whole.
  fill eth0 1000 0
  "${command[@]}" --config "$CONFIG" || fail "the service's command failed again"
  updated() {
    curl -sf "http://127.0.0.1:$port/metrics" |
      grep -qxF 'zindrel_history_bytes_total{direction="received",interface="eth0"} 2234'
  }
  wait_until 30 updated || fail "node_exporter did not take up the new file"
  [ "$(ls -A "$collector")" = zindrel.prom ] || fail "a temporary file was left: $(ls -A "$collector")"
  note "node_exporter carries the series"

  # Failures leave the file as it was and say why: no such folder, no
  # history there, a bad option.
  local before status
  before=$(md5sum <"$collector/zindrel.prom")
  for bad in "$WORK/nowhere|73" "--config $WORK/none.ini $collector|1" "--bogus $collector|2"; do
    status=0
    read -ra args <<<"${bad%|*}"
    "$BIN/zindrel-textfile" "${args[@]}" 2>"$WORK/textfile.err" || status=$?
    [ "$status" = "${bad#*|}" ] || fail "zindrel-textfile ${bad%|*}: status $status: $(cat "$WORK/textfile.err")"
    [ -s "$WORK/textfile.err" ] || fail "zindrel-textfile ${bad%|*} said nothing"
  done
  [ "$(md5sum <"$collector/zindrel.prom")" = "$before" ] || fail "a failure changed zindrel.prom"
  [ "$(ls -A "$collector")" = zindrel.prom ] || fail "a failure left: $(ls -A "$collector")"
}

# start_prometheus PORT: a Prometheus of its own scraping 127.0.0.1:PORT
# every second; WEB is the port of its own API.
WEB=""
start_prometheus() {
  WEB=$(free_port)
  cat >"$WORK/prometheus.yml" <<YML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: zindrel
    static_configs:
      - targets: ["127.0.0.1:$1"]
YML
  prometheus --config.file="$WORK/prometheus.yml" --storage.tsdb.path="$WORK/data" \
    --web.listen-address="127.0.0.1:$WEB" >"$WORK/prometheus.log" 2>&1 &
  PIDS+=($!)
}

# query_bytes INTERFACE DIRECTION: what Prometheus holds now.
query_bytes() {
  curl -sf "http://127.0.0.1:$WEB/api/v1/query" \
    --data-urlencode "query=zindrel_history_bytes_total{interface=\"$1\",direction=\"$2\"}" |
    "$PYTHON" -c 'import json, sys
r = json.load(sys.stdin)["data"]["result"]
print(r[0]["value"][1] if r else "")' 2>/dev/null
}

# agrees INTERFACE: Prometheus holds what --json reports, both ways.
agrees() {
  local r s
  r=$(query_bytes "$1" received)
  s=$(query_bytes "$1" sent)
  [ -n "$r" ] && [ "$r" = "$(json_bytes "$1" received)" ] && [ "$s" = "$(json_bytes "$1" sent)" ]
}

case_scrape() {
  fill eth0 5000000 400000
  "$TBIN/zindrel-metrics-serve" "$HISTORY" 127.0.0.1:0 >"$WORK/serve.out" 2>"$WORK/serve.err" &
  PIDS+=($!)
  listening() { grep -q '^port ' "$WORK/serve.out"; }
  wait_until 20 listening || fail "the endpoint does not listen: $(cat "$WORK/serve.err")"
  local port
  port=$(sed -n 's/^port //p' "$WORK/serve.out")
  curl -sf "http://127.0.0.1:$port/metrics" >"$WORK/classic.txt" || fail "no answer from the endpoint"
  lint "$WORK/classic.txt" "the endpoint's text"
  curl -sf -H 'Accept: application/openmetrics-text; version=1.0.0' \
    "http://127.0.0.1:$port/metrics" >"$WORK/om.txt" || fail "no OpenMetrics from the endpoint"
  "$PYTHON" -c 'import sys
from prometheus_client.openmetrics.parser import text_string_to_metric_families as parse
list(parse(open(sys.argv[1]).read()))' "$WORK/om.txt" || fail "the OpenMetrics text does not parse"

  start_prometheus "$port"
  wait_until 60 agrees eth0 ||
    fail "Prometheus holds $(query_bytes eth0 received)/$(query_bytes eth0 sent), --json $(json_bytes eth0 received)/$(json_bytes eth0 sent); $(tail -3 "$WORK/prometheus.log")"
  note "Prometheus: $(query_bytes eth0 received) received, $(query_bytes eth0 sent) sent, as --json"
  fill eth0 250000 1
  wait_until 60 agrees eth0 ||
    fail "Prometheus did not follow: $(query_bytes eth0 received) against $(json_bytes eth0 received)"
  [ "$(query_bytes eth0 received)" = 5250000 ] || fail "Prometheus holds $(query_bytes eth0 received)"
  # Scraped as OpenMetrics: Prometheus knows the counter's type and unit.
  curl -sf "http://127.0.0.1:$WEB/api/v1/targets/metadata?metric=zindrel_history_bytes" >"$WORK/meta.json"
  grep -q '"type":"counter"' "$WORK/meta.json" && grep -q '"unit":"bytes"' "$WORK/meta.json" ||
    fail "Prometheus's metadata: $(cat "$WORK/meta.json")"
  note "Prometheus follows the history"
}

# The recorder itself, --metrics on a port of the system's choosing, in
# this namespace with traffic over a veth to a peer namespace: Prometheus
# follows what the history holds of the link, as --json reports it.
case_record() {
  [ -n "${ZINDREL_METRICS_NETNS:-}" ] || { echo "SKIP: needs a network namespace (root)"; exit "$SKIP"; }
  unshare --net sleep 600 &
  local peer=$!
  PIDS+=("$peer")
  wait_until 10 test -e "/proc/$peer/ns/net" || fail "no peer namespace"
  local inpeer=(nsenter --net="/proc/$peer/ns/net")
  ip link add zrec type veth peer name zpeer &&
    ip link set zpeer netns "$peer" &&
    ip addr add 10.231.0.1/24 dev zrec && ip link set zrec up &&
    "${inpeer[@]}" ip addr add 10.231.0.2/24 dev zpeer &&
    "${inpeer[@]}" ip link set zpeer up && "${inpeer[@]}" ip link set lo up ||
    fail "the veth could not be set up"
  head -c 3000000 /dev/urandom >"$WORK/payload"
  (cd "$WORK" && exec "${inpeer[@]}" "$PYTHON" -m http.server --bind 10.231.0.2 8080 \
    >"$WORK/http.log" 2>&1) &
  PIDS+=($!)
  serving() { curl -sf -o /dev/null http://10.231.0.2:8080/payload; }
  wait_until 20 serving || fail "the peer's server does not answer"

  ZINDREL_HISTORY_FLUSH_MS=1000 "$BIN/zindrel-record" --record --config "$CONFIG" \
    --metrics 127.0.0.1:0 >"$WORK/record.out" 2>"$WORK/record.err" &
  PIDS+=($!)
  announced() { grep -q 'http://127.0.0.1:[0-9]*/metrics' "$WORK/record.err"; }
  wait_until 20 announced || fail "the recorder serves no metrics: $(cat "$WORK/record.err")"
  local port
  port=$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/metrics.*|\1|p' "$WORK/record.err")
  start_prometheus "$port"
  local i
  for i in 1 2 3; do curl -sf -o /dev/null http://10.231.0.2:8080/payload || fail "download $i"; done
  recorded() { [ -n "$(json_bytes zrec received 2>/dev/null)" ] && [ "$(json_bytes zrec received)" -gt 9000000 ]; }
  wait_until 30 recorded || fail "the history holds $(json_bytes zrec received) of zrec"
  wait_until 60 agrees zrec ||
    fail "Prometheus holds $(query_bytes zrec received)/$(query_bytes zrec sent), --json $(json_bytes zrec received)/$(json_bytes zrec sent)"
  note "Prometheus: zrec $(query_bytes zrec received) received, $(query_bytes zrec sent) sent, as --json"

  # A second recorder asking for the same port says so and ends.
  local status=0
  "$BIN/zindrel-record" --record --config "$WORK/other.ini" --metrics "127.0.0.1:$port" \
    >/dev/null 2>"$WORK/second.err" || status=$?
  [ "$status" = 1 ] && [ "$(grep -c "^zindrel: " "$WORK/second.err")" = 1 ] &&
    grep -q "127.0.0.1:$port" "$WORK/second.err" ||
    fail "a port in use: status $status, $(cat "$WORK/second.err")"
}

case "$CASE" in
  textfile) case_textfile ;;
  scrape) case_scrape ;;
  record) case_record ;;
  *) fail "unknown case $CASE" ;;
esac
echo "PASS: $CASE"
