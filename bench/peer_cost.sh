#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The meter's whole-process cost beside the meters people would pick instead:
# GKrellM and conky (configured as in peers/), the bare Qt window that
# repaints a meter-sized image (bench/floor), and a bare xcb window that
# puts one pixel a tick (bench/xcbfloor), the floor of any program that
# draws on every tick. Each run gets an X session of its own (Xvfb, openbox,
# trayer), so the X server's CPU in a run is what it spends on that one
# program. Runs alternate program by program, round by
# round, with the same traffic: a bounded UDP stream over the loopback
# interface (bench/traffic.py), which every meter watches. As root the whole
# benchmark runs in a network namespace of its own, where lo is the only
# interface and carries nothing else; elsewhere it uses the machine's lo.
#
#   bash bench/peer_cost.sh [BUILD_DIR] [--short]
#   RUN_SECONDS=20 WARMUP_SECONDS=5 ROUNDS=3 RATE=2000000 (the defaults)
#   --short: 3 s runs, 1 s warm-up, one round: to try the script.
#   BASELINE=OTHER_BUILD_DIR also runs the meter built there (an earlier
#   version, say) as "baseline", beside the others in every set-up.
#
# Installs what it needs from Debian when missing (scripts/deps.sh bench:
# the peers conky-std and gkrellm, xtrace, the X session tools) and says so.
# Build the default targets of BUILD_DIR first (bench/zindrel_first_frame
# needs libxcb-damage0-dev at configure time).
#
# Prints per set-up and program the client's CPU seconds per minute
# (from /proc after the warm-up, all threads), the X server's over the same
# span, the peak RSS (VmHWM), each as the median of the rounds with their
# min-max; then the ratios the meter aims at, as the median of each round's
# ratio with the min-max; the X requests the meter sends over idle ticks
# (xtrace); and the time from exec to its first frame on screen. The aims
# are reported, never enforced.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_arg=""
short=0
for arg in "$@"; do
  case "$arg" in
    --short) short=1 ;;
    *) build_arg=$arg ;;
  esac
done
build=$(cd "${build_arg:-$root/build}" && pwd) || exit 1

if [ "$short" = 1 ]; then
  : "${RUN_SECONDS:=3}" "${WARMUP_SECONDS:=1}" "${ROUNDS:=1}" "${FRAME_STARTS:=3}"
else
  : "${RUN_SECONDS:=20}" "${WARMUP_SECONDS:=5}" "${ROUNDS:=3}" "${FRAME_STARTS:=7}"
fi
: "${RATE:=2000000}"

# Outside the namespace: the packages (which need the network), then the
# same script again inside a namespace of its own.
if [ -z "${ZINDREL_PEER_NETNS:-}" ]; then
  bash "$root/scripts/deps.sh" bench || exit 1
  if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
    exec unshare --net env ZINDREL_PEER_NETNS=1 bash "$0" "$@"
  fi
  echo "Not root (or no network namespaces): measuring on the machine's own lo," \
    "whose other traffic adds to the rates the meters see." >&2
  ZINDREL_PEER_NETNS=host
fi
[ "$ZINDREL_PEER_NETNS" = 1 ] && ip link set lo up

ZINDREL="$build/bin/Zindrel"
FLOOR="$build/bench/zindrel_floor"
# The least any program that draws on every tick costs here (one 1-pixel
# PutImage a tick from a bare xcb window): what the X server's share can
# come down to at best.
XCB_FLOOR="$build/bench/zindrel_xcb_floor"
FIRST_FRAME="$build/bench/zindrel_first_frame"
# The peers' configurations (lo, rates as text and two graphs).
PEERS=${PEERS:-$root/bench/peers}
for f in "$ZINDREL" "$build/bin/libifmeter.so.1" "$FLOOR" "$XCB_FLOOR" "$FIRST_FRAME" \
  "$PEERS/conky-100ms.conf" "$PEERS/gkrellm-10hz-user-config"; do
  [ -e "$f" ] || { echo "Missing $f: build the default targets of $build first." >&2; exit 1; }
done

# shellcheck source-path=SCRIPTDIR source=../xsession/session.sh disable=SC2317
source "$root/xsession/session.sh"
export LC_ALL=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY SESSION_MANAGER QT_QPA_PLATFORMTHEME
export QT_QPA_PLATFORM=xcb

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-peers.XXXXXX")
RESULTS="$WORK/results"
: >"$RESULTS"
XVFB_PID="" OPENBOX_PID="" TRAYER_PID="" PROGRAM_PID="" PROGRAM="" TRAFFIC_PID=""
peer_cleanup() {
  local status=$?
  stop_pid "$PROGRAM_PID"
  stop_pid "$TRAFFIC_PID"
  stop_session
  [ "$status" -eq 0 ] && rm -rf "$WORK"
  [ "$status" -ne 0 ] && echo "Kept for a look: $WORK" >&2
  exit "$status"
}
trap peer_cleanup EXIT
trap 'exit 1' INT TERM HUP

# A private X session and home for one run.
start_x() {
  rm -f "$WORK/display"
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset \
    9>"$WORK/display" >>"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  display_known() { grep -q '^[0-9]\+$' "$WORK/display" 2>/dev/null; }
  wait_until 30 display_known || fail "Xvfb did not start: $(tail -3 "$WORK/xvfb.log")"
  DISPLAY=":$(head -1 "$WORK/display")"
  export DISPLAY
  export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/home/.config"
  rm -rf "$HOME" "$XDG_RUNTIME_DIR"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  openbox --sm-disable >>"$WORK/openbox.log" 2>&1 &
  OPENBOX_PID=$!
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_until 30 wm_ready || fail "openbox did not start"
  trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
    >>"$WORK/trayer.log" 2>&1 &
  TRAYER_PID=$!
  wait_until 30 tray_panel >/dev/null || fail "trayer did not start: $(tail -3 "$WORK/trayer.log")"
}

stop_session() {
  stop_pid "$TRAYER_PID"
  stop_pid "$OPENBOX_PID"
  stop_pid "$XVFB_PID"
  TRAYER_PID="" OPENBOX_PID="" XVFB_PID=""
}

# A meter's folder: the program copied (it finds its folder through
# /proc/self/exe), skins, images and the real statistics library beside it.
# make_meter_dir DIR BUILD
make_meter_dir() {
  mkdir -p "$1"
  cp "$2/bin/Zindrel" "$1/Zindrel"
  ln -s "$2/bin/skin" "$1/skin"
  ln -s "$2/bin/images" "$1/images"
  ln -s "$2/bin/libifmeter.so.1" "$1/libifmeter.so.1"
}
METER_DIR="$WORK/meter"
make_meter_dir "$METER_DIR" "$build"
BASE_DIR=""
if [ -n "${BASELINE:-}" ]; then
  BASE_DIR="$WORK/baseline"
  make_meter_dir "$BASE_DIR" "$(cd "$BASELINE" && pwd)" || exit 1
fi

# meter_settings INTERVAL [DIR]: lo is the only interface in the namespace,
# so adapter 0; with the machine's lo, the last one (loopback is listed last).
meter_settings() {
  local adapter=0
  if [ "$ZINDREL_PEER_NETNS" = host ]; then
    adapter=$(($(find /sys/class/net -mindepth 1 -maxdepth 1 | wc -l) - 1))
  fi
  printf '[Main]\nLeft=192\nTop=109\nInterval=%s\nAlpha=200\nAdapter=%s\n' \
    "$1" "$adapter" >"${2:-$METER_DIR}/Zindrel.ini"
}

# launch PROGRAM INTERVAL: starts it in the current session; PROGRAM_PID.
launch() {
  local program=$1 interval=$2
  case "$program" in
    zindrel)
      meter_settings "$interval"
      (cd "$METER_DIR" && exec ./Zindrel) >>"$WORK/zindrel.log" 2>&1 &
      ;;
    baseline)
      meter_settings "$interval" "$BASE_DIR"
      (cd "$BASE_DIR" && exec ./Zindrel) >>"$WORK/baseline.log" 2>&1 &
      ;;
    floor)
      "$FLOOR" >>"$WORK/floor.log" 2>&1 &
      ;;
    xfloor)
      "$XCB_FLOOR" "$interval" >>"$WORK/xfloor.log" 2>&1 &
      ;;
    gkrellm)
      local hz=10
      [ "$interval" = 1000 ] && hz=1
      mkdir -p "$HOME/.gkrellm2"
      cp "$PEERS/gkrellm-${hz}hz-user-config" "$HOME/.gkrellm2/user-config"
      gkrellm >>"$WORK/gkrellm.log" 2>&1 &
      ;;
    conky)
      local conf=conky-100ms.conf
      [ "$interval" = 1000 ] && conf=conky-1s.conf
      conky -c "$PEERS/$conf" >>"$WORK/conky.log" 2>&1 &
      ;;
  esac
  PROGRAM_PID=$!
  PROGRAM=$program
}

# Its window on screen: the program is up (conky names no process on its
# window; its title is in its configuration).
program_window() {
  local id ids
  if [ "$PROGRAM" = conky ]; then
    ids=$(xdotool search --onlyvisible --name '^conky-netmeter$' 2>/dev/null)
  else
    ids=$(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null)
  fi
  for id in $ids; do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: no' && return 0
  done
  return 1
}

# cpu_us PID: the CPU time of all the process's threads so far, in
# microseconds, from the scheduler's own account (exact, unlike utime and
# stime, which count whole clock ticks).
cpu_us() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d", ns / 1000 }'
}

traffic_on() {
  python3 "$root/bench/traffic.py" "$RATE" $((WARMUP_SECONDS + RUN_SECONDS + 30)) &
  TRAFFIC_PID=$!
}

# run SETUP PROGRAM INTERVAL LOAD ROUND: one measured run in a fresh session.
run() {
  local setup=$1 program=$2 interval=$3 load=$4 round=$5 c0 x0
  start_x
  [ "$load" = traffic ] && traffic_on
  launch "$program" "$interval"
  wait_until 20 program_window || fail "$program: no window appeared"
  sleep "$WARMUP_SECONDS"
  kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$program ended early"
  c0=$(cpu_us "$PROGRAM_PID")
  x0=$(cpu_us "$XVFB_PID")
  sleep "$RUN_SECONDS"
  echo "$setup|$program|$round|$(($(cpu_us "$PROGRAM_PID") - c0))|$(($(cpu_us "$XVFB_PID") - x0))|$(awk '/^VmHWM:/ { print $2 }' "/proc/$PROGRAM_PID/status")" >>"$RESULTS"
  stop_pid "$PROGRAM_PID"
  PROGRAM_PID=""
  stop_pid "$TRAFFIC_PID"
  TRAFFIC_PID=""
  stop_session
}

# The set-ups: name, interval in ms, traffic or idle, the programs.
setups=("100 ms, traffic|100|traffic|zindrel floor xfloor gkrellm conky"
  "1 s, traffic|1000|traffic|zindrel gkrellm conky"
  "100 ms, idle|100|idle|zindrel gkrellm")
if [ -n "$BASE_DIR" ]; then
  for i in "${!setups[@]}"; do setups[i]=${setups[i]/zindrel /zindrel baseline }; done
fi
runs=0
for setup in "${setups[@]}"; do
  IFS='|' read -r _ _ _ programs <<<"$setup"
  runs=$((runs + $(wc -w <<<"$programs")))
done
runs=$((runs * ROUNDS))
echo "$(nproc) CPUs, $(uptime | sed 's/.*load average/load average/'); network:" \
  "$([ "$ZINDREL_PEER_NETNS" = 1 ] && echo "a namespace of its own" || echo "the machine's lo")"
echo "$ROUNDS rounds, $runs runs of $RUN_SECONDS s each after $WARMUP_SECONDS s warm-up," \
  "$RATE bytes/s each way on lo (about $(((runs * (RUN_SECONDS + WARMUP_SECONDS + 4) + 60) / 60 + 1)) min)"

for ((round = 1; round <= ROUNDS; round++)); do
  for setup in "${setups[@]}"; do
    IFS='|' read -r name interval load programs <<<"$setup"
    for program in $programs; do
      run "$name" "$program" "$interval" "$load" "$round"
    done
  done
  echo "  round $round done"
done

# The X requests the meter sends over idle ticks once the frame stopped
# changing (the graphs settle after their width in ticks), through xtrace.
count_idle_requests() {
  local seconds=$1 n0 n1
  start_x
  local real=$DISPLAY fake=":$((${DISPLAY#:} + 50))"
  meter_settings 100
  (cd "$METER_DIR" && exec xtrace -n -d "$real" -D "$fake" -o "$WORK/xtrace.log" -- ./Zindrel) \
    >>"$WORK/xtrace-run.log" 2>&1 &
  PROGRAM_PID=$!
  wait_until 20 program_window_any || fail "zindrel under xtrace: no window appeared"
  sleep 8
  n0=$(grep -c '^[0-9a-f]*:<:' "$WORK/xtrace.log")
  sleep "$seconds"
  n1=$(grep -c '^[0-9a-f]*:<:' "$WORK/xtrace.log")
  IDLE_REQUESTS=$((n1 - n0))
  stop_pid "$PROGRAM_PID"
  PROGRAM_PID=""
  stop_session
}
program_window_any() { xdotool search --onlyvisible --name '^Zindrel$' >/dev/null 2>&1; }

# first_frames PROGRAM TITLE N: the median of N starts, exec to first frame.
first_frames() {
  local program=$1 title=$2 n=$3 i times=()
  start_x
  for ((i = 0; i < n; i++)); do
    case "$program" in
      zindrel | baseline)
        local dir=$METER_DIR
        [ "$program" = baseline ] && dir=$BASE_DIR
        meter_settings 100 "$dir"
        times+=("$(cd "$dir" && "$FIRST_FRAME" "$title" ./Zindrel 2>>"$WORK/frame.log" | awk '{ print $2 }')")
        ;;
      floor) times+=("$("$FIRST_FRAME" "$title" "$FLOOR" 2>>"$WORK/frame.log" | awk '{ print $2 }')") ;;
    esac
  done
  stop_session
  FRAME_TIMES="${times[*]}"
}

count_idle_requests $((short ? 3 : 10))
first_frames zindrel Zindrel "$FRAME_STARTS"
zindrel_frames=$FRAME_TIMES
first_frames floor "Zindrel floor" "$FRAME_STARTS"
floor_frames=$FRAME_TIMES
base_frames=""
if [ -n "$BASE_DIR" ]; then
  first_frames baseline Zindrel "$FRAME_STARTS"
  base_frames=$FRAME_TIMES
fi

echo
echo "CPU seconds per minute (median of $ROUNDS, min-max), peak RSS in MB (median)"
printf '%-16s %-8s %22s %22s %9s\n' setup program "client s/min" "X server s/min" "RSS MB"
awk -F'|' -v s="$RUN_SECONDS" -f /dev/stdin "$RESULTS" <<'AWK'
function sortn(a, n,   i, j, t) {
  for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
}
function median(a, n) { sortn(a, n); return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
function stat(list,   a, n) {
  n = split(list, a, " ")
  sortn(a, n)
  return sprintf("%.3f (%.3f-%.3f)", median(a, n), a[1], a[n])
}
{
  key = $1 "|" $2
  if (!(key in seen)) { order[++keys] = key; seen[key] = 1 }
  cpu[key] = cpu[key] " " $4 / 1e6 / s * 60
  x[key] = x[key] " " $5 / 1e6 / s * 60
  rss[key] = rss[key] " " $6 / 1024
}
END {
  for (k = 1; k <= keys; k++) {
    split(order[k], p, "|")
    n = split(rss[order[k]], r, " ")
    printf "%-16s %-8s %22s %22s %9.1f\n", p[1], p[2], stat(cpu[order[k]]), stat(x[order[k]]), median(r, n)
  }
}
AWK

# ratio SETUP A B FIELD AIM: the median and min-max of round-by-round A/B.
ratio() {
  local setup=$1 a=$2 b=$3 field=$4 aim=$5 what=$6
  awk -F'|' -v setup="$setup" -v a="$a" -v b="$b" -v f="$field" -v aim="$aim" -v what="$what" '
    function sortn(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    }
    $1 == setup && $2 == a { va[$3] = $f }
    $1 == setup && $2 == b { vb[$3] = $f }
    END {
      n = 0
      for (r in va) if ((r in vb) && vb[r] > 0) q[++n] = va[r] / vb[r]
      if (n == 0) { printf "%-52s n/a\n", what; exit }
      sortn(q, n)
      m = n % 2 ? q[(n + 1) / 2] : (q[n / 2] + q[n / 2 + 1]) / 2
      if (aim == "") printf "%-52s %5.2fx (%.2f-%.2f)\n", what, m, q[1], q[n]
      else printf "%-52s %5.2fx (%.2f-%.2f)  aim <= %sx: %s\n", what, m, q[1], q[n], aim, (m <= aim ? "met" : "not met")
    }' "$RESULTS"
}

echo
echo "Ratios (median of the rounds' ratios, min-max)"
ratio "100 ms, traffic" zindrel gkrellm 4 0.5 "client CPU, 100 ms traffic, Zindrel / GKrellM"
ratio "100 ms, traffic" zindrel gkrellm 5 0.5 "X server CPU, 100 ms traffic, Zindrel / GKrellM"
ratio "1 s, traffic" zindrel conky 4 0.5 "client CPU, 1 s traffic, Zindrel / conky"
ratio "100 ms, idle" zindrel gkrellm 4 0.25 "client CPU, 100 ms idle, Zindrel / GKrellM"
ratio "100 ms, traffic" zindrel gkrellm 6 1.0 "peak RSS, Zindrel / GKrellM"
ratio "100 ms, traffic" zindrel floor 4 1.2 "client CPU, 100 ms traffic, Zindrel / bare Qt"
echo "The floor for anything that draws every tick (bare xcb, 1 pixel a tick):"
ratio "100 ms, traffic" xfloor gkrellm 4 "" "client CPU, 100 ms traffic, xcb floor / GKrellM"
ratio "100 ms, traffic" xfloor gkrellm 5 "" "X server CPU, 100 ms traffic, xcb floor / GKrellM"
if [ -n "$BASE_DIR" ]; then
  ratio "100 ms, traffic" zindrel baseline 4 1.0 "client CPU, 100 ms traffic, Zindrel / baseline"
  ratio "100 ms, traffic" zindrel baseline 5 1.0 "X server CPU, 100 ms traffic, Zindrel / baseline"
  ratio "100 ms, idle" zindrel baseline 4 1.0 "client CPU, 100 ms idle, Zindrel / baseline"
  ratio "100 ms, traffic" zindrel baseline 6 1.0 "peak RSS, Zindrel / baseline"
fi
echo
echo "X requests from the meter over $((short ? 3 : 10)) s of idle 100 ms ticks: $IDLE_REQUESTS (aim: 0)"
median_of() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2); else print "n/a" }'; }
echo "Exec to first frame, ms (median of $FRAME_STARTS; each): Zindrel $(median_of "$zindrel_frames") ($zindrel_frames)," \
  "bare Qt $(median_of "$floor_frames") ($floor_frames); aim for Zindrel < 150"
if [ -n "$BASE_DIR" ]; then echo "  baseline $(median_of "$base_frames") ($base_frames)"; fi
