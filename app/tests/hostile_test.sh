#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Hostile files, other users and odd names, met by the programs themselves:
# one row per case, each naming what it provokes. Rows that need another
# user or a network namespace run as root (the other user is uid 65533,
# the user the programs run as is nobody) and are skipped otherwise.
# Usage: hostile_test.sh BIN_DIR
set -uo pipefail
BIN=$(cd "${1:?the folder of Zindrel, zindrel-bar and zindrel-totals}" && pwd) || exit 1
WORK=$(mktemp -d)
chmod 755 "$WORK"
trap 'rm -rf "$WORK"' EXIT
OTHER=65533
plain=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANGUAGE= LC_ALL=C.UTF-8 LANG=C.UTF-8)
as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody 2>/dev/null || echo 65534)" --clear-groups)
failed=0

fail() {
  echo "FAIL: $ROW: $*" >&2
  failed=1
}

# A fresh settings folder per row: $DIR (open to all, as /tmp is).
fresh() {
  DIR=$(mktemp -d "$WORK/row-XXXXXX")
  chmod 1777 "$DIR"
  CONFIG=(--config "$DIR/Zindrel.ini")
}

root_only() {
  if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "skip: $ROW (needs root and setpriv)"
    return 1
  fi
  # A build in a folder only root may enter (/root) cannot run as nobody.
  if ! "${as_nobody[@]}" test -x "$BIN/zindrel-bar"; then
    echo "skip: $ROW (nobody cannot run the programs in $BIN)"
    return 1
  fi
}

# Runs a program with a time limit; sets STATUS, OUT, ERR.
run() {
  timeout 20 "$@" >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
  [ "$STATUS" -ne 124 ] || fail "still running after 20 s (blocked)"
}

ROW="the feed's --once on a FIFO history writes its update and says what the file is"
fresh
mkfifo "$DIR/Zindrel-history.sqlite3"
run "${plain[@]}" "$BIN/Zindrel" --bar waybar --once --interval 100 --interface lo "${CONFIG[@]}"
[ "$STATUS" -eq 0 ] || fail "status $STATUS: $ERR"
python3 -c 'import json,sys; json.loads(sys.argv[1])' "$OUT" || fail "no update: '$OUT'"
grep -q 'FIFO' <<<"$ERR" || fail "not told: '$ERR'"

ROW="the feed on a link to a FIFO history keeps writing"
fresh
mkfifo "$DIR/fifo"
ln -s fifo "$DIR/Zindrel-history.sqlite3"
run "${plain[@]}" sh -c "'$BIN/zindrel-bar' --bar plain --interval 100 --interface lo ${CONFIG[*]} | head -n 3"
[ "$(wc -l <"$WORK/out")" -eq 3 ] || fail "updates: '$OUT', '$ERR'"

ROW="the totals on a link to a FIFO end at once with status 4"
fresh
mkfifo "$DIR/fifo"
ln -s fifo "$DIR/Zindrel-history.sqlite3"
run "${plain[@]}" "$BIN/Zindrel" --totals "${CONFIG[@]}"
[ "$STATUS" -eq 4 ] && [ -z "$OUT" ] && grep -q 'FIFO' <<<"$ERR" || fail "status $STATUS: '$ERR'"

ROW="the totals leave another user's history link unfollowed, status 4"
if root_only; then
  fresh
  echo "not a history" >"$DIR/victim"
  ln -s victim "$DIR/Zindrel-history.sqlite3"
  chown -h "$OTHER:$OTHER" "$DIR/Zindrel-history.sqlite3"
  run "${as_nobody[@]}" "${plain[@]}" "$BIN/zindrel-totals" --totals "${CONFIG[@]}"
  [ "$STATUS" -eq 4 ] && grep -q 'another user' <<<"$ERR" || fail "status $STATUS: '$ERR'"
fi

ROW="the feed reads no settings through another user's link, and says so"
if root_only; then
  fresh
  printf '[Main]\nInterval=100\n' >"$DIR/profile"
  chown nobody "$DIR/profile"
  ln -s profile "$DIR/Zindrel.ini"
  chown -h "$OTHER:$OTHER" "$DIR/Zindrel.ini"
  run "${as_nobody[@]}" "${plain[@]}" "$BIN/zindrel-bar" --bar plain --once --interval 100 \
    --interface lo "${CONFIG[@]}"
  [ "$STATUS" -eq 0 ] && grep -q 'another user' <<<"$ERR" || fail "status $STATUS: '$ERR'"
  [ "$(cat "$DIR/profile")" = "$(printf '[Main]\nInterval=100')" ] || fail "the victim changed"
  [ -z "$(ls "$DIR" | grep -v -x -e profile -e Zindrel.ini)" ] || fail "made: $(ls "$DIR")"
fi

ROW="interface names that are no UTF-8 or hold an escape: found, shown escaped"
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null; then
  fresh
  cat >"$WORK/names.sh" <<'NAMES'
set -e
ip link add "$(printf 'q\377\376')" type veth peer name peer0
ip link add "$(printf 'e\033[1m')" type veth peer name peer1
for format in waybar i3bar; do
  for name in "$(printf 'q\377\376')" "$(printf 'e\033[1m')"; do
    "$@" --bar "$format" --once --interval 100 --interface "$name"
  done
done
NAMES
  run unshare --net bash "$WORK/names.sh" "${plain[@]}" "$BIN/zindrel-bar" "${CONFIG[@]}"
  [ "$STATUS" -eq 0 ] || fail "status $STATUS: '$ERR'"
  python3 - "$WORK/out" <<'CHECK' || fail "output: $(cat -v "$WORK/out")"
import json, sys
raw = open(sys.argv[1], "rb").read()
assert b"\x1b" not in raw and b"\xff" not in raw, "raw bytes reached the output"
text = raw.decode("utf-8")
waybar = [json.loads(l) for l in text.splitlines() if l.startswith('{"text"')]
assert [w["tooltip"].split(" ")[0] for w in waybar] == ["q\\xff\\xfe", "e\\x1b[1m"], waybar
instances = [block["instance"] for l in text.splitlines() if l.lstrip(",").startswith("[{")
             for block in json.loads(l.lstrip(","))]
assert instances == ["q\\xff\\xfe", "e\\x1b[1m"], instances
CHECK
else
  echo "skip: $ROW (needs root, unshare and ip)"
fi

[ "$failed" -eq 0 ] && echo "hostile cases: all rows passed"
exit "$failed"
