#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The zindrel-frame program over a tiny skin: exit codes and the BMP written.
set -u
tool=$1
skin=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
check() {  # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected $2, got $3"
    fail=1
  fi
}

printf '5000 1234567 0 0 10000 12500000\n2500 0 0 0 0 0\n' | "$tool" "$skin" "$out/a.bmp"
check "two samples exit" 0 $?
# 40 x 16 pixels, rows of 120 bytes, after 54 bytes of headers.
check "file size" 1974 "$(stat -c %s "$out/a.bmp" 2>/dev/null)"
check "file magic" BM "$(head -c 2 "$out/a.bmp" 2>/dev/null)"

"$tool" "$skin" "$out/b.bmp" --bytes --graph 1 </dev/null
check "no samples exit" 0 $?
check "no samples size" 1974 "$(stat -c %s "$out/b.bmp" 2>/dev/null)"

"$tool" "$skin" 2>"$out/err" </dev/null
check "missing output argument" 2 $?
grep -q '^usage: zindrel-frame' "$out/err" || { echo "FAIL usage text"; fail=1; }

"$tool" "$skin" "$out/c.bmp" --graph nine </dev/null 2>/dev/null
check "bad graph number" 2 $?

"$tool" "$out/no-such-skin" "$out/d.bmp" 2>"$out/err" </dev/null
check "skin that fails to load" 1 $?
grep -q "no-such-skin/ は開けません" "$out/err" || { echo "FAIL skin message"; fail=1; }
[ ! -e "$out/d.bmp" ] || { echo "FAIL wrote a frame without a skin"; fail=1; }

printf '1 2 3 4 5 6\n1 2 3 four 5 6\n' | "$tool" "$skin" "$out/e.bmp" 2>"$out/err"
check "malformed line" 2 $?
grep -q "line 2" "$out/err" || { echo "FAIL line number"; fail=1; }

exit $fail
