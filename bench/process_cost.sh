#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process cost of the running meter beside a floor: a bare Qt window
# that repaints a 126 x 29 image every 100 ms (bench/floor). Both run in a
# private X session (Xvfb, openbox, trayer) against the scripted statistics
# library, one at a time, alternating floor and meter, in several rounds.
#
#   bash bench/process_cost.sh [BUILD_DIR] [SECONDS_PER_RUN] [ROUNDS] [zoom]
#   (defaults: build, 25, 3; build the default targets first)
#
# With "zoom" it compares the meter with itself instead: Zoom=2 beside
# Zoom=1, alternating, at 100 ms with traffic and idle (aim: at most 1.3 x).
#
# Prints, per meter set-up, CPU seconds per minute (utime + stime from
# /proc/PID/stat) and peak RSS (VmHWM from /proc/PID/status) for the meter
# and for the floor runs beside it, and their ratios. The aims (with traffic
# at most 1.2 x the floor's CPU, on an idle link under half of it) are
# reported, never enforced.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd) || exit 1
run_seconds=${2:-25}
rounds=${3:-3}
mode=${4:-floor}
warmup_seconds=2

ZINDREL="$build/bin/Zindrel"
FAKE_LIB="$build/fake/libifmeter.so.1"
FLOOR="$build/bench/zindrel_floor"
for f in "$ZINDREL" "$FAKE_LIB" "$FLOOR"; do
  [ -e "$f" ] || { echo "Missing $f: build the default targets of $build first." >&2; exit 1; }
done

# The meter's set-ups: name, interval in ms, traffic or idle.
setups=("100 ms, traffic|100|traffic" "1000 ms, traffic|1000|traffic"
        "100 ms, idle|100|idle" "1000 ms, idle|1000|idle")
# The fake looks at its script once a second rather than at every tick: its
# cost is no part of the meter's.
export IFMETER_FAKE_RECHECK_MS=1000
slots=$((rounds * ${#setups[@]} * 2))
export CASE_DEADLINE=$((slots * (run_seconds + warmup_seconds + 15) + 60))

# shellcheck source-path=SCRIPTDIR source=../xsession/session.sh disable=SC2317
source "$root/xsession/session.sh"
METER_DIR=""
require_tools
start_session
prepare_meter_dir
echo "Session $DISPLAY; $rounds rounds of $run_seconds s per run, $slots runs (about $((slots * (run_seconds + warmup_seconds + 2) / 60 + 1)) min)"

clock_ticks=$(getconf CLK_TCK)

cpu_ticks() {
  # Fields 14 and 15 after the command name, which may hold blanks.
  sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

peak_kib() {
  awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"
}

# measure PID: after the warm-up, one run's CPU ticks of the process and of
# the X server, and the process's peak RSS, in RUN_CPU, RUN_X, RUN_PEAK.
measure() {
  local pid=$1 cpu0 x0
  sleep "$warmup_seconds"
  cpu0=$(cpu_ticks "$pid")
  x0=$(cpu_ticks "$XVFB_PID")
  sleep "$run_seconds"
  RUN_CPU=$(($(cpu_ticks "$pid") - cpu0))
  RUN_X=$(($(cpu_ticks "$XVFB_PID") - x0))
  RUN_PEAK=$(peak_kib "$pid")
}

run_floor() {
  "$FLOOR" >>"$WORK/floor.log" 2>&1 &
  local pid=$!
  METER_PID=$pid  # so that the session's clean-up stops it on a failure
  floor_up() { xdotool search --onlyvisible --name '^Zindrel floor$' >/dev/null 2>&1; }
  wait_until 20 floor_up || fail "the floor window did not appear"
  measure "$pid"
  stop_pid "$pid"
  METER_PID=""
}

run_meter() {
  local interval=$1 load=$2 zoom=${3:-}
  printf '[Main]\nLeft=192\nTop=109\nInterval=%s\nAlpha=200\n' "$interval" >"$SETTINGS"
  [ -n "$zoom" ] && printf 'Zoom=%s\n' "$zoom" >>"$SETTINGS"
  if [ "$load" = traffic ]; then
    # 10 Mbit/s in, 2 Mbit/s out, steady, on a 100 Mbit/s link.
    write_script "if eth0 02:00:00:00:00:01 100000000 1500" "rate eth0 1250000 250000"
  else
    write_script "if eth0 02:00:00:00:00:01 100000000 1500" "steps eth0 5000,7000"
  fi
  start_meter >/dev/null
  measure "$METER_PID"
  stop_meter TERM
}

if [ "$mode" = zoom ]; then
  zoom_setups=("100 ms, traffic|100|traffic" "100 ms, idle|100|idle")
  declare -A one_cpu two_cpu one_peak two_peak
  for ((round = 1; round <= rounds; round++)); do
    for setup in "${zoom_setups[@]}"; do
      IFS='|' read -r name interval load <<<"$setup"
      run_meter "$interval" "$load" 1
      one_cpu[$name]=$((${one_cpu[$name]:-0} + RUN_CPU))
      [ "$RUN_PEAK" -gt "${one_peak[$name]:-0}" ] && one_peak[$name]=$RUN_PEAK
      run_meter "$interval" "$load" 2
      two_cpu[$name]=$((${two_cpu[$name]:-0} + RUN_CPU))
      [ "$RUN_PEAK" -gt "${two_peak[$name]:-0}" ] && two_peak[$name]=$RUN_PEAK
      echo "  round $round, $name: done"
    done
  done
  echo
  echo "CPU seconds per minute (utime + stime) and peak RSS, Zoom=2 against Zoom=1"
  printf '%-18s %8s %8s %6s  %9s %9s  %s\n' setup zoom2 zoom1 ratio "zoom2MiB" "zoom1MiB" aim
  for setup in "${zoom_setups[@]}"; do
    IFS='|' read -r name _ _ <<<"$setup"
    t=$(awk -v a="${two_cpu[$name]}" -v b="${one_cpu[$name]}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')
    printf '%-18s %8s %8s %6s  %9s %9s  %s\n' "$name" \
      "$(awk -v t="${two_cpu[$name]}" -v hz="$clock_ticks" -v s="$run_seconds" -v r="$rounds" 'BEGIN { printf "%.3f", t / hz / (s * r) * 60 }')" \
      "$(awk -v t="${one_cpu[$name]}" -v hz="$clock_ticks" -v s="$run_seconds" -v r="$rounds" 'BEGIN { printf "%.3f", t / hz / (s * r) * 60 }')" \
      "$t" "$(awk -v k="${two_peak[$name]}" 'BEGIN { printf "%.1f", k / 1024 }')" \
      "$(awk -v k="${one_peak[$name]}" 'BEGIN { printf "%.1f", k / 1024 }')" \
      "at most 1.30x: $(awk -v r="$t" 'BEGIN { print (r != "n/a" && r <= 1.3) ? "met" : "not met" }')"
  done
  exit 0
fi

declare -A meter_cpu meter_x meter_peak floor_cpu floor_x floor_peak
for ((round = 1; round <= rounds; round++)); do
  for setup in "${setups[@]}"; do
    IFS='|' read -r name interval load <<<"$setup"
    run_floor
    floor_cpu[$name]=$((${floor_cpu[$name]:-0} + RUN_CPU))
    floor_x[$name]=$((${floor_x[$name]:-0} + RUN_X))
    [ "$RUN_PEAK" -gt "${floor_peak[$name]:-0}" ] && floor_peak[$name]=$RUN_PEAK
    run_meter "$interval" "$load"
    meter_cpu[$name]=$((${meter_cpu[$name]:-0} + RUN_CPU))
    meter_x[$name]=$((${meter_x[$name]:-0} + RUN_X))
    [ "$RUN_PEAK" -gt "${meter_peak[$name]:-0}" ] && meter_peak[$name]=$RUN_PEAK
    echo "  round $round, $name: done"
  done
done

per_minute() {  # ticks summed over all rounds -> CPU seconds per minute
  awk -v t="$1" -v hz="$clock_ticks" -v s="$run_seconds" -v r="$rounds" \
    'BEGIN { printf "%.3f", t / hz / (s * r) * 60 }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'
}

echo
echo "CPU seconds per minute (process, utime + stime), peak RSS (VmHWM), X server CPU s/min"
printf '%-18s %8s %8s %6s  %9s %9s %6s  %8s %8s  %s\n' setup meter floor ratio \
  "meterMiB" "floorMiB" ratio "X:meter" "X:floor" aim
for setup in "${setups[@]}"; do
  IFS='|' read -r name _ load <<<"$setup"
  cpu_ratio=$(ratio "${meter_cpu[$name]}" "${floor_cpu[$name]}")
  if [ "$load" = traffic ]; then
    aim="at most 1.20x: $(awk -v r="$cpu_ratio" 'BEGIN { print (r != "n/a" && r <= 1.2) ? "met" : "not met" }')"
  else
    aim="under 0.50x: $(awk -v r="$cpu_ratio" 'BEGIN { print (r != "n/a" && r < 0.5) ? "met" : "not met" }')"
  fi
  printf '%-18s %8s %8s %6s  %9s %9s %6s  %8s %8s  %s\n' "$name" \
    "$(per_minute "${meter_cpu[$name]}")" "$(per_minute "${floor_cpu[$name]}")" "$cpu_ratio" \
    "$(awk -v k="${meter_peak[$name]}" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$(awk -v k="${floor_peak[$name]}" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$(ratio "${meter_peak[$name]}" "${floor_peak[$name]}")" \
    "$(per_minute "${meter_x[$name]}")" "$(per_minute "${floor_x[$name]}")" "$aim"
done
