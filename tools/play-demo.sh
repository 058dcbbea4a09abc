#!/usr/bin/env bash
# Installs what is missing, builds, and plays the bundled demo game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target quillrune
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to show the demo on. On a machine without one, run it in a virtual X server:" >&2
  echo "    xvfb-run -a bash tools/play-demo.sh" >&2
  exit 1
fi
exec ./build/quillrune demo
