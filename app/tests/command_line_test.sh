#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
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

# The desktop's language; each case may set its own.
SPEAK=(LANGUAGE= LC_ALL=C.UTF-8 LANG=C.UTF-8)

# run ARG...: the program without any display, speaking SPEAK's language;
# STATUS, OUT and ERR after it.
run() {
  STATUS=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${SPEAK[@]}" timeout 10 "$ZINDREL" "$@" \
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
--bogus|'--bogus'
--bogus=1|'--bogus'
--config|'--config'
-x --version|'-x'
stray.ini|'stray.ini'
CASES

# The help and the errors speak the language the meter would: the desktop's,
# unless the settings' Language= says otherwise.
printf '[Main]\nLanguage=en\n' >"$WORK/en.ini"
printf '[Main]\nLanguage=ja\n' >"$WORK/ja.ini"
# case: desktop language | settings | arguments | a text the output must hold
while IFS='|' read -r lang settings args want; do
  SPEAK=(LANGUAGE="$lang" LC_ALL="$lang.UTF-8" LANG="$lang.UTF-8")
  config=()
  [ -n "$settings" ] && config=(--config "$WORK/$settings")
  read -ra argv <<<"$args"
  run "${config[@]}" "${argv[@]}"
  grep -qF -- "$want" <<<"$OUT$ERR" ||
    fail "$lang, $settings, $args: expected '$want', got '$OUT$ERR' (status $STATUS)"
done <<'CASES'
ja_JP||--help|このヘルプを表示して終了します。
ja_JP||--bogus|不明なオプション '--bogus'
ja_JP|en.ini|--help|Show this help and exit.
ja_JP|en.ini|--bogus|Unknown option '--bogus'
en_US||--help|Show this help and exit.
en_US|ja.ini|--bogus|不明なオプション '--bogus'
en_US|ja.ini|stray.ini|余分な引数 'stray.ini'
CASES
echo PASS
