#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The feed as a process, with no display at all: through the meter's own
# `zindrel --bar` and straight, it loads no widgets and no GUI library, a
# reader that goes away ends it quietly with status 0, SIGTERM and SIGINT end
# it at once, and bad input is one line on stderr and status 2.
# Usage: feed_process_test.sh ZINDREL_DIR
set -uo pipefail
BIN=$(cd "${1:?the folder of Zindrel and zindrel-bar}" && pwd) || exit 1
WORK=$(mktemp -d)
FEED_PID=""
trap '[ -z "$FEED_PID" ] || kill "$FEED_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir "$WORK/settings"
CONFIG=(--config "$WORK/settings/Zindrel.ini")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# No display, the same language every time; env execs the program, so a
# job's PID is the feed's.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANGUAGE= LC_ALL=C.UTF-8 LANG=C.UTF-8)

# The libraries a feed holds while it runs, read from its maps once its
# first update is out (read from a pipe: the event, not a time).
for program in "$BIN/Zindrel" "$BIN/zindrel-bar"; do
  mkfifo "$WORK/fifo"
  "${nodisplay[@]}" "$program" --bar plain --interval 100 --interface lo "${CONFIG[@]}" \
    >"$WORK/fifo" 2>"$WORK/err" &
  FEED_PID=$!
  exec 3<"$WORK/fifo"
  IFS= read -r -t 20 first <&3 || fail "$program: no first update"
  maps=$(cat "/proc/$FEED_PID/maps")
  # The feed's whole cost is reading the counters: no Qt, no GUI library.
  if grep -E 'libQt6|libicu|libX11|libxcb|libwayland|libGL|libEGL' <<<"$maps"; then
    fail "$program: the feed loaded Qt or a GUI library"
  fi
  # Nor the shared C++ runtime, where the build links it in (not under the
  # sanitizers).
  if [ "${ZINDREL_STATIC_RUNTIME:-0}" = 1 ] && grep -E 'libstdc\+\+' <<<"$maps"; then
    fail "$program: the feed loaded libstdc++"
  fi
  # /proc/PID/exe: the meter's command ran the feed in its own process.
  [ "$(basename "$(readlink "/proc/$FEED_PID/exe")")" = zindrel-bar ] || fail "$program: not the feed"
  exec 3<&-
  wait "$FEED_PID"
  status=$?
  FEED_PID=""
  rm -f "$WORK/fifo"
  # The reader closed the pipe: ends with 0, says nothing.
  [ "$status" -eq 0 ] && [ ! -s "$WORK/err" ] ||
    fail "$program: reader gone: status $status, stderr '$(cat "$WORK/err")'"
  [[ "$first" == "↓ "*" ↑ "* ]] || fail "$program: first line '$first'"
done

# A pipe whose reader leaves after two lines, each format.
for format in waybar i3bar plain; do
  "${nodisplay[@]}" "$BIN/Zindrel" --bar "$format" --interval 100 --interface lo "${CONFIG[@]}" \
    2>"$WORK/err" | head -n 2 >/dev/null
  status=${PIPESTATUS[0]}
  [ "$status" -eq 0 ] && [ ! -s "$WORK/err" ] ||
    fail "$format: reader gone: status $status, stderr '$(cat "$WORK/err")'"
done

# SIGTERM and SIGINT end it at once, in the middle of a long interval.
for signal in TERM INT; do
  mkfifo "$WORK/fifo"
  "${nodisplay[@]}" "$BIN/zindrel-bar" --bar i3bar --interval 3600000 "${CONFIG[@]}" >"$WORK/fifo" &
  FEED_PID=$!
  exec 3<"$WORK/fifo"
  # i3bar's header comes once the feed is set up, long before its first update.
  IFS= read -r -t 20 header <&3 || fail "SIG$signal: no header"
  kill -s "$signal" "$FEED_PID"
  wait "$FEED_PID"
  status=$?
  FEED_PID=""
  exec 3<&-
  rm -f "$WORK/fifo"
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: status $status"
done

# i3bar's stop signal stops the output, its continue signal brings it back.
mkfifo "$WORK/fifo"
"${nodisplay[@]}" "$BIN/zindrel-bar" --bar i3bar --interval 100 --interface lo "${CONFIG[@]}" \
  >"$WORK/fifo" &
FEED_PID=$!
exec 3<"$WORK/fifo"
IFS= read -r -t 20 header <&3 || fail "i3bar: no header"
stop=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["stop_signal"])' "$header")
cont=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["cont_signal"])' "$header")
# The bar signals its whole process group, the shell it ran the command in
# too: only stopping and continuing leave that shell alive.
[ "$stop" -eq "$(kill -l STOP)" ] && [ "$cont" -eq "$(kill -l CONT)" ] ||
  fail "i3bar: stop signal $stop, continue signal $cont"
IFS= read -r -t 20 _ <&3 && IFS= read -r -t 20 _ <&3 || fail "i3bar: no updates"
kill -s "$stop" "$FEED_PID"
# What was on its way when the signal came, then a second (ten intervals)
# without a word.
while IFS= read -r -t 0.3 _ <&3; do :; done
if IFS= read -r -t 1 line <&3; then fail "i3bar: stopped, yet it wrote '$line'"; fi
kill -s "$cont" "$FEED_PID"
IFS= read -r -t 20 line <&3 || fail "i3bar: no update after the continue signal"
[[ "$line" == ',[{"name":"zindrel"'* ]] || fail "i3bar: after continuing, '$line'"
kill "$FEED_PID"
wait "$FEED_PID"
FEED_PID=""
exec 3<&-
rm -f "$WORK/fifo"

# A meter whose feed program is missing says so in one line and exits 1.
mkdir "$WORK/lonely"
cp "$BIN/Zindrel" "$WORK/lonely/"
ln -s "$BIN/libifmeter.so.1" "$WORK/lonely/"
"${nodisplay[@]}" "$WORK/lonely/Zindrel" --bar plain "${CONFIG[@]}" >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" -eq 1 ] && [ ! -s "$WORK/out" ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] &&
  grep -q "zindrel-bar" "$WORK/err" ||
  fail "no feed program: status $status, err '$(cat "$WORK/err")'"

# --once: one update after one interval, then the end; i3bar's is whole JSON.
out=$("${nodisplay[@]}" "$BIN/Zindrel" --bar i3bar --once --interval 100 --interface lo "${CONFIG[@]}")
python3 -c '
import json, sys
lines = sys.argv[1].split("\n")
header = json.loads(lines[0])
assert header["version"] == 1 and header["click_events"] is False, header
updates = json.loads("\n".join(lines[1:]))
assert len(updates) == 1 and updates[0][0]["instance"] == "lo", updates
' "$out" || fail "--once i3bar: '$out'"

# Bad input: nothing on stdout, one line on stderr naming it, status 2.
while IFS='|' read -r args word; do
  read -ra argv <<<"$args"
  "${nodisplay[@]}" "$BIN/Zindrel" "${CONFIG[@]}" "${argv[@]}" >"$WORK/out" 2>"$WORK/err"
  status=$?
  [ "$status" -eq 2 ] && [ ! -s "$WORK/out" ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] &&
    grep -qF -- "$word" "$WORK/err" ||
    fail "$args: status $status, out '$(cat "$WORK/out")', err '$(cat "$WORK/err")'"
done <<'CASES'
--bar json|'json'
--bar|'--bar'
--bar plain --bogus|'--bogus'
--bar plain --interface nosuch0|'nosuch0'
--bar waybar --interface :bogus|':bogus'
--bar waybar --once --interface :Physical|':Physical'
--bar plain --interval 50|'50'
--bar plain --interval fast|'fast'
--bar plain --bits --bytes|'--bytes'
--bar plain --unit T|'T'
--bar plain --unit|'--unit'
--bar plain extra|'extra'
--bar plain --format {speed}|'{speed}'
--bar plain --format {down|'{down'
--bar plain --format down}|'}'
--bar plain --format|'--format'
CASES

# An option's error points at the help that lists the feed's options, and
# that help lists them.
for args in "--bar json" "--bar plain --unit T" "--bar plain --format {speed}"; do
  read -ra argv <<<"$args"
  "${nodisplay[@]}" LANGUAGE=en "$BIN/Zindrel" "${CONFIG[@]}" "${argv[@]}" 2>"$WORK/err" >/dev/null
  grep -qF "'zindrel --bar --help'" "$WORK/err" || fail "$args: '$(cat "$WORK/err")' names no help"
done
help=$("${nodisplay[@]}" LANGUAGE=en "$BIN/Zindrel" "${CONFIG[@]}" --bar --help) ||
  fail "--bar --help failed: '$help'"
for option in --interface --interval --bits --bytes --unit --once --format --config; do
  grep -q -- "$option" <<<"$help" || fail "--bar --help lists no $option: '$help'"
done

# A standard output closed at start is told in words, status 1.
"${nodisplay[@]}" LANGUAGE=en "$BIN/Zindrel" --bar plain --once --interval 100 "${CONFIG[@]}" \
  >&- 2>"$WORK/err"
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] && grep -q "closed" "$WORK/err" &&
  ! grep -q "Invalid argument" "$WORK/err" ||
  fail "closed stdout: status $status, err '$(cat "$WORK/err")'"

# Nothing was written beside the settings: no settings file, no lock, no history.
[ -z "$(ls -A "$WORK/settings")" ] || fail "files were made: $(ls -A "$WORK/settings")"
echo "feed process: all cases passed"
