#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's status bar snippets, as they stand there: waybar's exec,
# sway/i3's status_command and polybar's exec are run and their output
# read as each bar reads it; tmux's line is put in a real tmux's
# configuration, and the status it shows holds the feed's text.
# Usage: snippets_test.sh README ZINDREL_DIR
set -uo pipefail
README=${1:?the README}
BIN=$(cd "${2:?the folder of Zindrel and zindrel-bar}" && pwd) || exit 1
WORK=$(mktemp -d)
SOCKET="zindrel-snippets-$$"
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The launcher on the PATH, as the package puts it; settings and history of
# the test's own.
mkdir "$WORK/path" "$WORK/home"
ln -s "$BIN/Zindrel" "$WORK/path/zindrel"
export PATH="$WORK/path:$PATH" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
unset DISPLAY WAYLAND_DISPLAY

# snippet NAME: the command of one snippet, taken from the README.
snippet() {
  python3 - "$README" "$1" <<'PY'
import json, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
section = text.split("## Status bars", 1)[1].split("\n## ", 1)[0]
blocks = re.findall(r"```[a-z]*\n(.*?)```", section, re.S)
name = sys.argv[2]
def block(word):
    found = [b for b in blocks if word in b]
    assert len(found) == 1, (word, found)
    return found[0]
if name == "waybar":
    module = json.loads(block("custom/zindrel"))["custom/zindrel"]
    assert module["return-type"] == "json", module
    print(module["exec"])
elif name == "i3bar":
    print(re.search(r"^\s*status_command (.+)$", block("status_command"), re.M).group(1))
elif name == "polybar":
    b = block("[module/zindrel]")
    assert re.search(r"^tail = true$", b, re.M), b
    print(re.search(r"^exec = (.+)$", b, re.M).group(1))
elif name == "tmux":
    print(block("status-right").strip())
PY
}

# check FORMAT: the lines on stdin as the bar of FORMAT reads them.
check() {
  python3 -c '
import json, re, sys
kind, lines = sys.argv[1], sys.stdin.read().splitlines()
text = re.compile(r"^↓ +[0-9]+\.[0-9]{2} [KMG](bps|B/s) ↑ +[0-9]+\.[0-9]{2} [KMG](bps|B/s)$")
if kind == "waybar":
    assert len(lines) == 2, lines
    for line in lines:
        o = json.loads(line)
        assert sorted(o) == ["class", "percentage", "text", "tooltip"], o
        assert text.match(o["text"]) and 0 <= o["percentage"] <= 100, o
elif kind == "i3bar":
    header = json.loads(lines[0])
    assert header["version"] == 1 and header["click_events"] is False, header
    updates = json.loads("\n".join(lines[1:]) + "]")
    assert len(updates) == 2 and all(text.match(u[0]["full_text"]) for u in updates), updates
else:
    assert len(lines) == 2 and all(text.match(l) for l in lines), lines
' "$1"
}

cmd=$(snippet waybar) || fail "no waybar snippet"
sh -c "$cmd" 2>"$WORK/err" | head -n 2 | check waybar || fail "waybar: '$cmd'"
cmd=$(snippet i3bar) || fail "no sway/i3 snippet"
sh -c "$cmd" 2>>"$WORK/err" | head -n 4 | check i3bar || fail "i3bar: '$cmd'"
cmd=$(snippet polybar) || fail "no polybar snippet"
sh -c "$cmd" 2>>"$WORK/err" | head -n 2 | check plain || fail "polybar: '$cmd'"
[ ! -s "$WORK/err" ] || fail "stderr: $(cat "$WORK/err")"

# tmux: the line as the README has it, in a server of the test's own, with
# a client attached on a terminal of its own (script's), whose screen is
# logged: the status shows the feed's text once its job has run.
for tool in tmux script; do
  command -v "$tool" >/dev/null && continue
  echo "$tool is not installed (scripts/deps.sh test): the tmux snippet is not tried"
  exit 77
done
snippet tmux >"$WORK/tmux.conf" || fail "no tmux snippet"
TERM=xterm script -qfc "tmux -L $SOCKET -f $WORK/tmux.conf new-session -x 120 -y 10 'sleep 600'" \
  "$WORK/screen" </dev/null >/dev/null 2>&1 &
pattern='↓ +[0-9]+\.[0-9]{2} [KMG](bps|B/s) ↑ +[0-9]+\.[0-9]{2} [KMG](bps|B/s)'
for _ in $(seq 200); do
  grep -qaE "$pattern" "$WORK/screen" 2>/dev/null && break
  sleep 0.1
done
grep -qaE "$pattern" "$WORK/screen" ||
  fail "tmux's status never showed the feed for $(cat "$WORK/tmux.conf")"
tmux -L "$SOCKET" kill-server
wait
echo "snippets: waybar, sway/i3, polybar and tmux show the feed"
