#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Zindrel needs, only those that are missing.
# Usage: deps.sh run|test|bench   (test also brings the X session tools, a
# headless Wayland compositor, clang, the benchmark library and what
# scripts/load-runs.sh and scripts/soak.sh run; bench, what
# bench/peer_cost.sh needs: the X session tools, the peer meters it measures
# against and the X tracer).
# Safe to run again; uses sudo when not root. Packages whose install would
# start a system service (Prometheus, node_exporter, snmpd, miniupnpd: the
# tests start their own) are installed with services held back by a
# policy-rc.d of our own, unless the machine has one already.
set -euo pipefail

# The build configures its test programs too, so GoogleTest is part of it.
build=(build-essential cmake ninja-build pkg-config python3 qt6-base-dev libgl-dev libxcb1-dev
       libgtest-dev libgmock-dev qt6-l10n-tools qt6-translations-l10n libsqlite3-dev
       libsnmp-dev libminiupnpc-dev)
test=(python3 clang clang-format libclang-rt-14-dev libbenchmark-dev acl time
      iproute2 xvfb openbox trayer xdotool x11-utils x11-xserver-utils imagemagick fonts-vlgothic
      lintian appstream desktop-file-utils strace sway grim xwayland qt6-wayland tmux bsdutils
      snmpd snmp miniupnpd miniupnpc i3-wm waybar dbus systemd stress-ng curl sqlite3 tcpdump
      util-linux prometheus prometheus-node-exporter python3-prometheus-client)

bench=(python3 iproute2 util-linux xvfb openbox trayer xdotool x11-utils imagemagick
       libxcb-damage0-dev conky-std gkrellm xtrace i3status)

want=("${build[@]}")
case "${1:-run}" in
  test) want+=("${test[@]}") ;;
  bench) want+=("${bench[@]}") ;;
esac

missing=()
for pkg in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Run as root or install sudo to add: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  "${sudo[@]}" sh -c "printf '#!/bin/sh\nexit 101\n' >$policy && chmod 755 $policy"
  trap '"${sudo[@]}" rm -f "$policy"' EXIT
fi
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
