#!/usr/bin/env bash
# Installs what is missing, builds, and plays the bundled demo game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target quillrune
exec ./build/quillrune demo
