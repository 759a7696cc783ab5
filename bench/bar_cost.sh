#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The status bar feed's whole-process cost beside the window meter, conky's
# text output (bench/peers/conky-text.conf, no window), i3status (1 s only:
# it has no shorter interval, and shows the address, not rates) and the
# floor of any feed (bench/barfloor: sysfs read once an interval, a line
# printed), at 1 s and at 100 ms, with the same traffic: a bounded UDP stream over lo
# (bench/traffic.py). The feed writes waybar lines into a pipe, as a bar
# reads them; the meter runs in an Xvfb display of its own (its X server's
# CPU is not counted here, see bench/peer_cost.sh for that). As root the
# whole benchmark runs in a network namespace where lo is the only
# interface; elsewhere on the machine's lo.
#
#   bash bench/bar_cost.sh [BUILD_DIR] [--short]
#   RUN_SECONDS=20 WARMUP_SECONDS=3 ROUNDS=3 RATE=2000000 (the defaults)
#   --short: 5 s runs, 1 s warm-up, one round.
#
# Prints per program and interval the CPU seconds per minute (all threads'
# run time from /proc/PID/task/*/schedstat over the run, after the warm-up) and the peak RSS
# (VmHWM), each the median of the rounds, and the feed's CPU as a share of
# the meter's, conky's and the floor's, with the aims (CPU at most 1.5x the
# floor's, peak RSS under 5 MB). Installs conky and i3status when missing
# (scripts/deps.sh bench).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_arg="" short=0
for arg in "$@"; do
  case "$arg" in
    --short) short=1 ;;
    *) build_arg=$arg ;;
  esac
done
build=$(cd "${build_arg:-$root/build}" && pwd) || exit 1
if [ "$short" = 1 ]; then
  : "${RUN_SECONDS:=5}" "${WARMUP_SECONDS:=1}" "${ROUNDS:=1}"
else
  : "${RUN_SECONDS:=20}" "${WARMUP_SECONDS:=3}" "${ROUNDS:=3}"
fi
: "${RATE:=2000000}"

if [ -z "${ZINDREL_BAR_NETNS:-}" ]; then
  bash "$root/scripts/deps.sh" bench || exit 1
  if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
    exec unshare --net env ZINDREL_BAR_NETNS=1 bash "$0" "$@"
  fi
  echo "Not root: measuring on the machine's own lo." >&2
  ZINDREL_BAR_NETNS=host
fi
[ "$ZINDREL_BAR_NETNS" = 1 ] && ip link set lo up

for f in "$build/bin/Zindrel" "$build/bin/zindrel-bar" "$build/bin/libifmeter.so.1" \
  "$build/bench/zindrel_bar_floor"; do
  [ -e "$f" ] || { echo "Missing $f: build the default targets of $build first." >&2; exit 1; }
done
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-bar-cost.XXXXXX")
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# One X display for the meter's runs.
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do grep -q '^[0-9]' "$WORK/display" 2>/dev/null && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$WORK/display")"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# The meter in a folder of its own (its settings beside it).
mkdir "$WORK/meter"
cp "$build/bin/Zindrel" "$build/bin/zindrel-bar" "$WORK/meter/"
for f in skin images libifmeter.so.1; do ln -s "$build/bin/$f" "$WORK/meter/$f"; done

# CPU time of every thread in nanoseconds (schedstat: finer than the
# clock ticks of /proc/PID/stat, which short runs would round away).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { print t }'; }
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# launch PROGRAM INTERVAL: PID of the program itself.
launch() {
  local interval=$2
  case "$1" in
    feed)
      "$WORK/meter/zindrel-bar" --bar waybar --interface lo --interval "$interval" \
        --config "$WORK/meter/Zindrel.ini" > >(cat >/dev/null) 2>>"$WORK/feed.log" &
      ;;
    meter)
      printf '[Main]\nInterval=%s\nAdapterName=lo\n' "$interval" >"$WORK/meter/Zindrel.ini"
      (cd "$WORK/meter" && exec ./Zindrel) >>"$WORK/meter.log" 2>&1 &
      ;;
    conky)
      sed "s/update_interval = 1.0/update_interval = $(awk -v ms="$interval" 'BEGIN { print ms / 1000 }')/" \
        "$root/bench/peers/conky-text.conf" >"$WORK/conky.conf"
      conky -c "$WORK/conky.conf" > >(cat >/dev/null) 2>>"$WORK/conky.log" &
      ;;
    floor)
      "$build/bench/zindrel_bar_floor" lo "$interval" > >(cat >/dev/null) &
      ;;
    i3status)
      printf 'general {\n  output_format = "i3bar"\n  interval = 1\n}\norder += "ethernet lo"\nethernet lo {\n  format_up = "lo %%ip"\n}\n' >"$WORK/i3status.conf"
      i3status -c "$WORK/i3status.conf" > >(cat >/dev/null) 2>>"$WORK/i3status.log" &
      ;;
  esac
  echo $!
}

programs() { if [ "$1" = 1000 ]; then echo feed meter conky floor i3status; else echo feed meter conky floor; fi; }
: >"$WORK/results"
echo "$ROUNDS rounds of $RUN_SECONDS s per run after $WARMUP_SECONDS s, $RATE B/s each way over lo"
for round in $(seq "$ROUNDS"); do
  for interval in 1000 100; do
    for program in $(programs "$interval"); do
      python3 "$root/bench/traffic.py" "$RATE" $((WARMUP_SECONDS + RUN_SECONDS + 5)) &
      traffic=$!
      pid=$(launch "$program" "$interval")
      sleep "$WARMUP_SECONDS"
      before=$(cpu_ns "$pid") || { echo "$program did not start" >&2; exit 1; }
      sleep "$RUN_SECONDS"
      after=$(cpu_ns "$pid")
      rss=$(peak_kib "$pid")
      kill "$pid" "$traffic" 2>/dev/null
      wait "$pid" "$traffic" 2>/dev/null
      awk -v p="$program" -v i="$interval" -v t=$((after - before)) \
        -v s="$RUN_SECONDS" -v r="$rss" -v n="$round" 'BEGIN { printf "%s %s %.4f %.1f %s\n", p, i, t / 1e9 * 60 / s, r / 1024, n }' \
        >>"$WORK/results"
      echo "round $round: $(tail -1 "$WORK/results")"
    done
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
spread() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }
# values PROGRAM INTERVAL FIELD: one a round.
values() { awk -v p="$1" -v i="$2" -v f="$3" '$1 == p && $2 == i { print $f }' "$WORK/results"; }
# ratios A B INTERVAL: A's CPU over B's, one a round (the same round's runs).
ratios() {
  awk -v a="$1" -v b="$2" -v i="$3" '$2 == i && $1 == a { x[$5] = $3 } $2 == i && $1 == b { y[$5] = $3 }
    END { for (r in x) if (y[r] > 0) printf "%.2f\n", x[r] / y[r] }' "$WORK/results"
}
echo
echo "Medians of the rounds (min-max):"
echo
echo "| interval | program | CPU s/min | peak RSS MB |"
echo "|---|---|---|---|"
for interval in 1000 100; do
  for program in $(programs "$interval"); do
    cpu=$(values "$program" "$interval" 3 | median)
    rss=$(values "$program" "$interval" 4 | median)
    echo "| $interval ms | $program | $cpu ($(values "$program" "$interval" 3 | spread)) | $rss ($(values "$program" "$interval" 4 | spread)) |"
    eval "cpu_${program}_${interval}=$cpu rss_${program}_${interval}=$rss"
  done
done
echo
for interval in 1000 100; do
  eval "f=\$cpu_feed_${interval} m=\$cpu_meter_${interval} c=\$cpu_conky_${interval} l=\$cpu_floor_${interval} r=\$rss_feed_${interval}"
  floor_ratio=$(ratios feed floor "$interval" | median)
  floor_spread=$(ratios feed floor "$interval" | spread)
  rss_max=$(values feed "$interval" 4 | sort -n | tail -1)
  # shellcheck disable=SC2154
  awk -v i="$interval" -v f="$f" -v m="$m" -v c="$c" -v q="$floor_ratio" -v qs="$floor_spread" -v r="$r" -v rx="$rss_max" \
    'BEGIN { printf "%s ms: the feed costs %.2fx the meter'"'"'s CPU, %.2fx conky'"'"'s and %.2fx the floor'"'"'s (rounds %s; aim <= 1.5x: %s); peak RSS %.1f MB, at most %.1f (aim < 5 MB: %s)\n", i, (m > 0 ? f / m : 0), (c > 0 ? f / c : 0), q, qs, (q <= 1.5 ? "met" : "not met"), r, rx, (rx < 5 ? "met" : "not met") }'
done
