#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The recorder's metrics endpoint under a bounded load from loopback, with
# figures: 100 clients scraping on kept connections for 10 s while slow,
# trickling, oversized and malformed requests come in beside them, three
# more rounds of scrapes alone (the memory after each), then more
# connections at once than the cap. Prints the scrapes' rate and
# latency, the recorder's memory over the run, a table of the bad requests
# (the answer each got, and when it was closed), and the recorder's ticks
# meanwhile (Interval=100, timed by strace on its main thread: each tick
# asks the kernel for the interface's counters). Figures only: nothing
# here passes or fails on a time. As root it runs in a network namespace
# of its own. Usage: bash bench/metrics_load.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
if [ -z "${ZINDREL_LOAD_NETNS:-}" ] && unshare --net true 2>/dev/null; then
  exec env ZINDREL_LOAD_NETNS=1 unshare --net -- bash "$0" "$BUILD"
fi
[ -z "${ZINDREL_LOAD_NETNS:-}" ] || ip link set lo up
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-metrics-load.XXXXXX")
SERVER_PID=""
STRACE_PID=""
trap '[ -z "$STRACE_PID" ] || kill "$STRACE_PID" 2>/dev/null
[ -z "$SERVER_PID" ] || kill "$SERVER_PID" 2>/dev/null; rm -rf "$WORK"' EXIT

printf '[Main]\nInterval=100\n' >"$WORK/Zindrel.ini"
HISTORY=$WORK/Zindrel-history.sqlite3
for name in eth0 wlan0 usb0; do "$BUILD/tests/zindrel-history-fill" "$HISTORY" "$name" 123456789 9876543; done
ZINDREL_HISTORY_FLUSH_MS=1000 "$BUILD/bin/zindrel-record" --record --config "$WORK/Zindrel.ini" \
  --metrics 127.0.0.1:0 >"$WORK/serve.out" 2>"$WORK/serve.err" &
SERVER_PID=$!
for _ in $(seq 200); do grep -q 'http://127.0.0.1:[0-9]*/metrics' "$WORK/serve.err" && break; sleep 0.05; done
PORT=$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/metrics.*|\1|p' "$WORK/serve.err")
[ -n "$PORT" ] || { echo "the recorder does not serve: $(cat "$WORK/serve.err")" >&2; exit 1; }
# The main thread only (no -f): the tick's own request for the counters.
strace -tt -e trace=sendto -e signal=none -s 0 -o "$WORK/ticks.trace" -p "$SERVER_PID" 2>/dev/null &
STRACE_PID=$!
sleep 1

/usr/bin/python3 - "$PORT" "$SERVER_PID" <<'PY'
import socket, sys, threading, time

port, pid = int(sys.argv[1]), int(sys.argv[2])
GET = b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"

def rss_kib():
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0

def connect():
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s

def read_answer(s, buf):
    """One answer off s (by its Content-Length): (status line, rest of buf)."""
    while b"\r\n\r\n" not in buf:
        data = s.recv(65536)
        if not data:
            return None, b""
        buf += data
    head, _, rest = buf.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.lower() == b"content-length":
            length = int(value)
    while len(rest) < length:
        data = s.recv(65536)
        if not data:
            return None, b""
        rest += data
    return head.split(b"\r\n")[0].decode(), rest[length:]

latencies, errors, lock = [], [0], threading.Lock()
stop = time.monotonic() + 10

def scraper():
    mine = []
    try:
        s, buf = connect(), b""
        while time.monotonic() < stop:
            t = time.monotonic()
            s.sendall(GET)
            status, buf = read_answer(s, buf)
            if status is None:
                s, buf = connect(), b""
                with lock:
                    errors[0] += 1
                continue
            mine.append(time.monotonic() - t)
        s.close()
    except OSError:
        with lock:
            errors[0] += 1
    with lock:
        latencies.extend(mine)

def bad(case, send, trickle=False):
    """What the server made of one bad request: its answer and when it closed."""
    t = time.monotonic()
    s = connect()
    s.settimeout(30)
    answer = "-"
    try:
        if trickle:
            for c in send:
                s.send(bytes([c]))
                time.sleep(1)
        else:
            s.sendall(send)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        if data:
            answer = data.split(b"\r\n")[0].decode(errors="replace")
    except (ConnectionResetError, BrokenPipeError):
        answer = answer if answer != "-" else "(reset)"
    except socket.timeout:
        answer = "(still open after 30 s)"
    results.append((case, answer, time.monotonic() - t))

results = []
bad_cases = [
    ("over 8 KiB of headers", b"GET /metrics HTTP/1.1\r\nHost: x\r\nX: " + b"a" * 9000 + b"\r\n\r\n", False),
    ("no end of the request", b"GET /metrics HTTP/1.1\r\nHost: x\r\n", False),
    ("a byte a second", b"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", True),
    ("nothing sent", b"", False),
    ("POST /metrics", b"POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", False),
    ("GET /", b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", False),
    ("not HTTP", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", False),
    ("HTTP/2.0", b"GET /metrics HTTP/2.0\r\nHost: x\r\n\r\n", False),
    ("no Host", b"GET /metrics HTTP/1.1\r\n\r\n", False),
]
rss = [rss_kib()]
threads = [threading.Thread(target=scraper) for _ in range(100)]
threads += [threading.Thread(target=bad, args=c) for c in bad_cases]
start = time.monotonic()
for t in threads:
    t.start()
while any(t.is_alive() for t in threads[:100]):
    rss.append(rss_kib())
    time.sleep(0.5)
elapsed = time.monotonic() - start
for t in threads:
    t.join()
rss.append(rss_kib())

first = sorted(latencies)
# Three more rounds of scrapes alone: whether the memory levels off.
rounds = [rss[-1]]
for _ in range(3):
    stop = time.monotonic() + 10
    more = [threading.Thread(target=scraper) for _ in range(100)]
    for t in more:
        t.start()
    for t in more:
        t.join()
    rounds.append(rss_kib())

# More at once than the cap: how many are answered 503.
held, busy = [], 0
for _ in range(200):
    held.append(connect())
time.sleep(0.5)
for s in held:
    s.settimeout(0.2)
    try:
        if s.recv(64).startswith(b"HTTP/1.1 503"):
            busy += 1
    except (socket.timeout, ConnectionResetError):
        pass
for s in held:
    s.close()
rss.append(rss_kib())

n = len(first)
pct = lambda p: first[min(n - 1, int(n * p))] * 1000 if n else 0
print("100 clients for %.1f s (the first round): %d scrapes (%.0f/s), latency p50 %.2f ms, p99 %.2f ms, max %.2f ms; "
      "%d connection errors" % (elapsed, n, n / elapsed, pct(0.5), pct(0.99), pct(1.0), errors[0]))
print("the recorder's RSS: %d KiB at the start; after each 10 s round: %s KiB; %d KiB at the end"
      % (rss[0], ", ".join(str(r) for r in rounds), rss[-1]))
print("200 connections at once: %d answered 503 and closed, the rest held" % busy)
print()
print("| bad request | answer | closed after |")
print("|---|---|---|")
for case, answer, seconds in results:
    print("| %s | %s | %.2f s |" % (case, answer, seconds))
PY
kill "$STRACE_PID" 2>/dev/null || true
wait "$STRACE_PID" 2>/dev/null || true
STRACE_PID=""
echo
/usr/bin/python3 - "$WORK/ticks.trace" <<'PY'
import sys
times = []
for line in open(sys.argv[1]):
    if "sendto(" in line:
        h, m, s = line.split()[0].split(":")
        times.append(int(h) * 3600 + int(m) * 60 + float(s))
gaps = sorted((b - a) * 1000 for a, b in zip(times, times[1:]))
if gaps:
    print("the recorder's ticks (Interval=100 ms) meanwhile: %d, gap median %.1f ms, p99 %.1f ms, "
          "max %.1f ms" % (len(gaps) + 1, gaps[len(gaps) // 2],
                           gaps[min(len(gaps) - 1, len(gaps) * 99 // 100)], gaps[-1]))
else:
    print("the recorder's ticks were not seen (strace could not attach)")
PY
kill -TERM "$SERVER_PID"
status=0
wait "$SERVER_PID" || status=$?
SERVER_PID=""
echo "the recorder ended with status $status on SIGTERM"
# Anything else it said (a sanitizer's report, in such a build).
grep -v -e '^zindrel: ' -e '^QStandardPaths: ' "$WORK/serve.err" | head -40 || true
