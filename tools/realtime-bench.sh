#!/usr/bin/env bash
# Builds the windowed program (Release) and measures it in real time under
# Xvfb: typing speed, CPU while waiting, presents per second, start-up time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQR_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target quillrune
xvfb-run -a -s "-screen 0 1024x768x24" python3 bench/realtime_bench.py build-release/quillrune
