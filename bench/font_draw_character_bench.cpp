// The text window's drawCharacter on a 26 x 26 cell, to set beside the font
// layer's own glyph time (font_bench.cpp): once for a character met again
// (the usual case in a game's text) and once for characters met the first time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_engine.h"

namespace {

void BM_DrawCharacterAgain(benchmark::State& state) {
  setUpTextEngine();
  theEngine->textBold = (int32_t)state.range(0);
  prepareTextFont();
  std::string cell = platformUtf8ToSjis("漢");
  for (auto _ : state) drawCharacter(cell.c_str(), 100, 100, 0xFFFFFF);
}

void BM_DrawCharacterFirstTime(benchmark::State& state) {
  setUpTextEngine();
  theEngine->textBold = (int32_t)state.range(0);
  prepareTextFont();
  // Level-1 kanji, far more than the cells kept, walked in order.
  std::vector<std::string> cells;
  for (int lead = 0x88; lead <= 0x9F; lead++)
    for (int trail = 0x40; trail <= 0xFC; trail++)
      if (trail != 0x7F) cells.push_back(std::string{(char)lead, (char)trail});
  size_t next = 0;
  for (auto _ : state) {
    drawCharacter(cells[next].c_str(), 100, 100, 0xFFFFFF);
    next = (next + 1) % cells.size();
  }
}

}  // namespace

BENCHMARK(BM_DrawCharacterAgain)->Arg(0)->Arg(1);
BENCHMARK(BM_DrawCharacterFirstTime)->Arg(0)->Arg(1);
