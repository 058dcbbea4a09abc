// The font layer's own cost of one glyph at triple size of a 26 x 26 cell:
// the figure the text window's character drawing is measured against.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr int kCell = 78;

void drawOne(benchmark::State& state, const char* utf8, bool bold) {
  int font = platformOpenFont("", kCell, kCell / 2, bold);
  if (font < 0) {
    state.SkipWithError("no Japanese fixed-pitch face is installed");
    return;
  }
  std::string text = platformUtf8ToSjis(utf8);
  std::vector<uint8_t> coverage(kCell * kCell);
  for (auto _ : state) {
    std::memset(coverage.data(), 0, coverage.size());
    benchmark::DoNotOptimize(
        platformDrawSjisText(font, text.data(), (int)text.size(), coverage.data(), kCell, kCell, kCell, 0, 0));
    benchmark::ClobberMemory();
  }
}

// Level-1 kanji one after the other, each drawn for the first time in a while.
void BM_FontDrawKanjiSequence(benchmark::State& state) {
  int font = platformOpenFont("", kCell, kCell / 2, state.range(0) != 0);
  if (font < 0) {
    state.SkipWithError("no Japanese fixed-pitch face is installed");
    return;
  }
  std::vector<std::string> cells;
  for (int lead = 0x88; lead <= 0x9F; lead++)
    for (int trail = 0x40; trail <= 0xFC; trail++)
      if (trail != 0x7F) cells.push_back(std::string{(char)lead, (char)trail});
  std::vector<uint8_t> coverage(kCell * kCell);
  size_t next = 0;
  for (auto _ : state) {
    std::memset(coverage.data(), 0, coverage.size());
    benchmark::DoNotOptimize(
        platformDrawSjisText(font, cells[next].data(), 2, coverage.data(), kCell, kCell, kCell, 0, 0));
    next = (next + 1) % cells.size();
  }
}

void BM_FontDrawKanji(benchmark::State& state) { drawOne(state, "漢", false); }
void BM_FontDrawKanjiBold(benchmark::State& state) { drawOne(state, "漢", true); }
void BM_FontDrawKana(benchmark::State& state) { drawOne(state, "あ", false); }
void BM_FontDrawAsciiPair(benchmark::State& state) { drawOne(state, "Ab", false); }

}  // namespace

BENCHMARK(BM_FontDrawKanji);
BENCHMARK(BM_FontDrawKanjiBold);
BENCHMARK(BM_FontDrawKana);
BENCHMARK(BM_FontDrawAsciiPair);
BENCHMARK(BM_FontDrawKanjiSequence)->Arg(0)->Arg(1);
