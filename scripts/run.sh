#!/usr/bin/env bash
# Builds Zindrel and starts the meter from the build tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/deps.sh run
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

exe=build/bin/Zindrel
if [ ! -x "$exe" ]; then
  echo "Built the core; the meter window is not part of this build yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start the meter inside a desktop session, or under Xvfb with 'xvfb-run -a bash scripts/run.sh'." >&2
  exit 1
fi
exec "$exe"
