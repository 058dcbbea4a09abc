#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for SECONDS
# (default 20), starting from its seed corpus under fuzz/corpus/. Fails when
# a target finds a crash, a leak, a time-out or a runaway allocation; the
# input that did it is left in build-fuzz/artifacts/.
#   bash tools/run-fuzz.sh [SECONDS] [TARGET...]
# Targets: script bmp image_tag envdata archive save_slot midi wave mp3 picture
# avi (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(script bmp image_tag envdata archive save_slot midi wave mp3 picture avi)
case "$seconds" in '' | *[!0-9]*) echo "usage: bash tools/run-fuzz.sh [SECONDS] [TARGET...]" >&2; exit 4 ;; esac

bash tools/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQR_FUZZ=ON -DQR_BUILD_SDL=OFF -DQR_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzzers

mkdir -p build-fuzz/artifacts
status=0
for target in "${targets[@]}"; do
  binary=build-fuzz/fuzz/fuzz_$target
  [ -x "$binary" ] || { echo "run-fuzz: no target $target" >&2; exit 4; }
  # New inputs go to a corpus folder in the build folder; the seeds stay as committed.
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=("-dict=fuzz/$target.dict")
  echo "== fuzz_$target for ${seconds}s"
  if ! "$binary" "$corpus" "fuzz/corpus/$target" "${dict[@]}" -max_total_time="$seconds" -timeout=25 \
      -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 \
      -artifact_prefix="$PWD/build-fuzz/artifacts/$target-" 2>"build-fuzz/$target.log"; then
    tail -n 60 "build-fuzz/$target.log"
    echo "run-fuzz: fuzz_$target FAILED (input in build-fuzz/artifacts/)" >&2
    status=1
    continue
  fi
  grep -E '^(stat::number_of_executed_units|#[0-9]+ +DONE)' "build-fuzz/$target.log" || true
done
exit $status
