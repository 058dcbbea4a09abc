// A whole page of the default window (23 x 16 cells) typed in skip mode,
// as a player fast-forwarding sees it; compare with one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_engine.h"

namespace {

void BM_TypeFullPageInSkipMode(benchmark::State& state) {
  setUpTextEngine();
  resetTextDisplayForPass();
  Engine& e = *theEngine;
  e.skipMode = 1;
  // Sixteen lines of 23 different kanji, each line its own text line.
  std::string lines[16];
  for (int row = 0; row < 16; row++)
    for (int column = 0; column < 23; column++)
      lines[row] += std::string{(char)(0x88 + row), (char)(0x9F + column)};
  for (auto _ : state) {
    for (int row = 0; row < 16; row++) {
      if (row == 15) e.linesPerWindow = 17;  // the last line's break stays on the page
      displayText(lines[row].c_str());
    }
    state.PauseTiming();
    e.linesPerWindow = 16;
    clearTextPage();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_TypeFullPageInSkipMode)->Unit(benchmark::kMillisecond);
