#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package as a user meets it. Usage: package_test.sh BUILD_DIR
#  1. cpack makes zindrel_<version>_<arch>.deb from the build;
#  2. its contents, lintian (no errors), appstreamcli validate --no-net and
#     desktop-file-validate;
#  3. as root, where no zindrel package is installed already: dpkg -i, the
#     meter started from /usr/bin/zindrel under Xvfb by an unprivileged user,
#     ended by SIGTERM, its settings in that user's config folder; dpkg -r
#     removes the program and leaves the settings.
# Exit 0 passed, 1 failed, 77 skipped (tools missing).
set -uo pipefail

BUILD=${1:?build folder}
SKIP=77
export LC_ALL=C.UTF-8

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
note() { echo "-- $*"; }

for tool in cpack dpkg-deb lintian appstreamcli desktop-file-validate; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: $tool is not installed (Debian: lintian appstream desktop-file-utils)"; exit "$SKIP"; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-package.XXXXXX")
chmod 755 "$WORK"
INSTALLED=0
XVFB_PID=""
METER_PID=""
cleanup() {
  local status=$?
  [ -n "$METER_PID" ] && kill -KILL "$METER_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  [ "$INSTALLED" = 1 ] && dpkg_waiting --purge zindrel
  if [ "$status" -ne 0 ] && [ "$status" -ne "$SKIP" ]; then
    echo "Kept for a look: $WORK" >&2
  else
    rm -rf "$WORK"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# dpkg ARG...: waits while another package tool holds dpkg's lock (an
# apt run elsewhere on the machine), at most two minutes.
dpkg_waiting() {
  local i
  for i in $(seq 120); do
    dpkg "$@" >"$WORK/dpkg.log" 2>&1 && return 0
    grep -q 'lock' "$WORK/dpkg.log" || return 1
    sleep 1
  done
  return 1
}

wait_until() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  while ! "$@"; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.2
  done
}

note "building the package"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake")
[ -n "$version" ] || fail "no package version in $BUILD/CPackConfig.cmake"
(cd "$BUILD" && cpack --config CPackConfig.cmake -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1) ||
  fail "cpack failed: $(tail -5 "$WORK/cpack.log")"
DEB="$WORK/out/zindrel_${version}_$(dpkg --print-architecture).deb"
[ -f "$DEB" ] || fail "no $DEB: $(ls "$WORK/out")"

note "contents"
dpkg-deb -c "$DEB" | awk '{ print $6 }' | sed 's|^\./|/|' >"$WORK/contents"
for path in /usr/bin/zindrel /usr/lib/zindrel/Zindrel /usr/lib/zindrel/zindrel-totals \
  /usr/lib/zindrel/lib/libifmeter.so.1 /usr/lib/zindrel/lib/libzindrel-router.so \
  /usr/lib/zindrel/skin/default/skin.ini /usr/lib/zindrel/images/idle.ico \
  /usr/share/applications/org.example.Zindrel.desktop \
  /usr/share/icons/hicolor/48x48/apps/org.example.Zindrel.png \
  /usr/share/metainfo/org.example.Zindrel.metainfo.xml /usr/share/man/man1/zindrel.1.gz \
  /usr/share/doc/zindrel/copyright /usr/lib/zindrel/zindrel-bar \
  /usr/lib/zindrel/zindrel-record /usr/lib/systemd/user/zindrel-record.service \
  /usr/lib/zindrel/zindrel-exact /usr/lib/systemd/user/zindrel-exact.service \
  /usr/lib/zindrel/zindrel-textfile /usr/share/doc/zindrel/examples/zindrel-textfile@.service \
  /usr/share/doc/zindrel/examples/zindrel-textfile@.timer \
  /usr/share/bash-completion/completions/zindrel; do
  grep -qx "$path" "$WORK/contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libqt6widgets6 libxcb1 libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib (dpkg-shlibdeps): $depends"
done
# The platform plugin is named by hand, beside what dpkg-shlibdeps found.
grep -Eq '(^|, )qt6-wayland($|[ ,])' <<<"$depends" || fail "Depends lacks qt6-wayland: $depends"

note "lintian"
# Root is told that running lintian so is not recommended; that is all.
lintian "$DEB" >"$WORK/lintian.log" 2>&1
if grep -q '^E:' "$WORK/lintian.log"; then
  fail "lintian reports errors: $(grep '^E:' "$WORK/lintian.log")"
fi
# The statistics library is the program's own: nothing for ldconfig to do.
if grep -q 'maintscript-calls-ldconfig' "$WORK/lintian.log"; then
  fail "the package calls ldconfig: $(grep 'maintscript-calls-ldconfig' "$WORK/lintian.log")"
fi
for script in postinst postrm; do
  dpkg-deb -I "$DEB" "$script" >/dev/null 2>&1 && fail "the package has a $script"
done
grep '^[WI]:' "$WORK/lintian.log" || true

note "appstream and desktop entry"
mkdir -p "$WORK/tree"
dpkg-deb -x "$DEB" "$WORK/tree"
appstreamcli validate --no-net "$WORK/tree/usr/share/metainfo/org.example.Zindrel.metainfo.xml" ||
  fail "appstreamcli validate failed"
desktop-file-validate "$WORK/tree/usr/share/applications/org.example.Zindrel.desktop" ||
  fail "desktop-file-validate failed"

if [ "$(id -u)" -ne 0 ]; then
  echo "PASS (built and checked; installing needs root)"
  exit 0
fi
if dpkg-query -W -f='${Status}' zindrel 2>/dev/null | grep -q 'install ok installed'; then
  echo "PASS (built and checked; a zindrel package is installed here already, left alone)"
  exit 0
fi
for tool in Xvfb xdotool setpriv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit "$SKIP"; }
done
USER_NAME=nobody
USER_GROUP=$(id -gn "$USER_NAME" 2>/dev/null) || { echo "SKIP: no user $USER_NAME"; exit "$SKIP"; }

note "dpkg -i"
dpkg_waiting -i "$DEB" || fail "dpkg -i failed: $(tail -5 "$WORK/dpkg.log")"
INSTALLED=1
[ "$(/usr/bin/zindrel --version)" = "Zindrel $version" ] || fail "/usr/bin/zindrel --version"
# The status bar feed beside it, through the launcher, with no display.
env -u DISPLAY /usr/bin/zindrel --bar plain --once --interval 100 --interface lo |
  grep -q '^↓ .* ↑ ' || fail "/usr/bin/zindrel --bar plain --once"
# The recorder's user unit is installed, runs what is installed, and is not
# turned on by the package.
unit=/usr/lib/systemd/user/zindrel-record.service
grep -qx 'ExecStart=/usr/bin/zindrel --record --wait' "$unit" || fail "$unit: no ExecStart"
env -u DISPLAY /usr/bin/zindrel --record --help | grep -q -- '--wait' || fail "zindrel --record --help"
[ ! -e /etc/systemd/user/default.target.wants/zindrel-record.service ] ||
  fail "the package enabled $unit"

# The exact helper is the user's to grant and start: no capability, not on.
[ -z "$(getcap /usr/lib/zindrel/zindrel-exact 2>/dev/null)" ] ||
  fail "the package gave zindrel-exact a capability"
[ ! -e /etc/systemd/user/default.target.wants/zindrel-exact.service ] ||
  fail "the package enabled zindrel-exact.service"

note "started by $USER_NAME under Xvfb"
Xvfb -displayfd 9 -screen 0 800x600x24 -nolisten tcp 9>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
display_known() { grep -q '^[0-9]\+$' "$WORK/display" 2>/dev/null; }
wait_until 15 display_known || fail "Xvfb did not start"
DISPLAY=":$(head -1 "$WORK/display")"
USER_HOME="$WORK/user-home"
mkdir -p "$USER_HOME" "$WORK/user-runtime"
chown "$USER_NAME:$USER_GROUP" "$USER_HOME" "$WORK/user-runtime"
chmod 700 "$WORK/user-runtime"
env -i PATH=/usr/bin:/bin HOME="$USER_HOME" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$WORK/user-runtime" \
  QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
  setpriv --reuid="$USER_NAME" --regid="$USER_GROUP" --clear-groups /usr/bin/zindrel \
  >"$WORK/meter.log" 2>&1 &
METER_PID=$!
window_up() { DISPLAY=$DISPLAY xdotool search --all --onlyvisible --pid "$METER_PID" --name '^Zindrel$' >/dev/null 2>&1; }
wait_until 20 window_up || fail "the installed meter opened no window: $(tail -5 "$WORK/meter.log")"
kill -TERM "$METER_PID"
gone() { ! kill -0 "$METER_PID" 2>/dev/null; }
wait_until 15 gone || fail "the meter did not end on SIGTERM"
status=0
wait "$METER_PID" || status=$?
METER_PID=""
[ "$status" -eq 0 ] || fail "the meter exited $status: $(tail -5 "$WORK/meter.log")"
SETTINGS="$USER_HOME/.config/zindrel/Zindrel.ini"
[ -f "$SETTINGS" ] || fail "no settings in the user's config folder: $(find "$USER_HOME")"
[ "$(stat -c %U "$SETTINGS")" = "$USER_NAME" ] || fail "the settings are not the user's"
grep -q '^SkinDirectory=default$' "$SETTINGS" || fail "the settings lack their keys"
[ ! -e /usr/lib/zindrel/Zindrel.ini ] || fail "settings were written beside the program"

note "dpkg -r"
dpkg_waiting -r zindrel || fail "dpkg -r failed: $(tail -5 "$WORK/dpkg.log")"
INSTALLED=0
[ ! -e /usr/bin/zindrel ] && [ ! -e /usr/lib/zindrel ] || fail "dpkg -r left the program behind"
[ -f "$SETTINGS" ] || fail "removing the package removed the user's settings"
# Purged, nothing of the package is left on the machine; the user's file stays.
dpkg_waiting --purge zindrel || fail "dpkg --purge failed: $(tail -5 "$WORK/dpkg.log")"
[ -f "$SETTINGS" ] || fail "purging the package removed the user's settings"
echo "PASS"
