#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal
# configuration and once with AddressSanitizer and UndefinedBehaviorSanitizer,
# both with compiler warnings as errors; between the two, each fuzz target
# runs for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# Each fuzz target of fuzz/ for a short while (a crash fails the run); eleven
# targets at 20 s keep the whole run within half an hour.
bash tools/run-fuzz.sh 20
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQR_SANITIZE=ON -DQR_BUILD_BENCH=OFF -DQR_WERROR=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
