#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Zindrel and starts the meter from the build tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/deps.sh run
cmake -S . -B build -G Ninja >/dev/null
# Only what the meter needs beside it: the program, its library, skins, images.
cmake --build build -j "$(nproc)" --target Zindrel skins

exe=build/bin/Zindrel
if [ ! -x "$exe" ]; then
  echo "The build did not produce $exe; see the messages above." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start the meter inside a desktop session, or under Xvfb with 'xvfb-run -a bash scripts/run.sh'." >&2
  exit 1
fi
exec "$exe"
