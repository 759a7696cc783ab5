#!/usr/bin/env bash
# The real program's command line, with no display at all: --version and
# --help answer, a bad option is one line and status 2, and none of them
# tries to open a window (which would abort without a display).
# Usage: command_line_test.sh ZINDREL VERSION
set -uo pipefail
ZINDREL=${1:?the Zindrel program}
VERSION=${2:?the version from the build}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# run ARG...: the program without any display; STATUS, OUT and ERR after it.
run() {
  STATUS=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$ZINDREL" "$@" \
    >"$WORK/out" 2>"$WORK/err" || STATUS=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}

run --version
[ "$STATUS" -eq 0 ] && [ "$OUT" = "Zindrel $VERSION" ] && [ -z "$ERR" ] ||
  fail "--version: status $STATUS, out '$OUT', err '$ERR'"

run --help
[ "$STATUS" -eq 0 ] && grep -q -- '--config <FILE>' <<<"$OUT" && grep -q -- '--version' <<<"$OUT" ||
  fail "--help: status $STATUS, out '$OUT', err '$ERR'"

# case: arguments | a word the one line must hold
while IFS='|' read -r args word; do
  read -ra argv <<<"$args"
  run "${argv[@]}"
  [ "$STATUS" -eq 2 ] || fail "$args: status $STATUS (err '$ERR')"
  [ -z "$OUT" ] || fail "$args: printed '$OUT' on stdout"
  [ "$(wc -l <"$WORK/err")" -eq 1 ] && grep -q -- "$word" <<<"$ERR" ||
    fail "$args: expected one line naming '$word', got '$ERR'"
done <<'CASES'
--bogus|bogus
--config|--config
-x --version|x
stray.ini|stray.ini
CASES
echo PASS
