// Drawing costs against a plain memcpy of the same bytes, measured in the
// same run: each case reports memcpy_us (one memcpy of the bytes the case
// stands for) and x_memcpy (the case's time over that).
// Arguments: screen width, height (640 x 480 and 800 x 600).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/effect_steps.h"
#include "graphics/graphics.h"
#include "platform/headless/headless.h"

namespace {

// Thread CPU time: the machine may be shared, and a wall clock would count
// the time other work took from this thread.
double cpuMicros() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

void setUpScreen(int width, int height) {
  headlessReset();
  headless.echoMessages = false;
  delete theEngine;
  theEngine = new Engine();
  theEngine->screenWidth = width;
  theEngine->screenHeight = height;
  platformCreateWindow(width, height);
  createScreenSurfaces();
  resetSceneForGame();
}

void fillPattern(ImageSlot& slot, uint32_t seed) {
  uint32_t x = seed;
  for (uint8_t& b : slot.image.bits) {
    x = x * 1664525u + 1013904223u;
    b = (uint8_t)(x >> 24);
  }
}

// An alpha picture: colour half, then a mask half with every level.
void makeAlphaPicture(ImageSlot& slot, int width, int height, uint32_t seed) {
  recreateSlot(slot, 2 * width, height, 24);
  fillPattern(slot, seed);
  for (int y = 0; y < height; y++) {
    uint8_t* row = slotRow(slot, y);
    for (int x = 0; x < width; x++) {
      uint8_t m = (uint8_t)((x * 7 + y * 3) & 255);
      uint8_t* p = row + 3 * (width + x);
      p[0] = p[1] = p[2] = m;
    }
  }
  slot.transMode = TRANS_ALPHA;
}

// A standing picture as drawn: an opaque figure (an ellipse) on a clear
// ground, with a soft edge four pixels wide.
void makeStandingPicture(ImageSlot& slot, int width, int height, uint32_t seed) {
  makeAlphaPicture(slot, width, height, seed);
  for (int y = 0; y < height; y++) {
    uint8_t* row = slotRow(slot, y);
    for (int x = 0; x < width; x++) {
      double dx = (x - width / 2.0) / (width / 2.0), dy = (y - height / 2.0) / (height / 2.0);
      double inside = (1.0 - (dx * dx + dy * dy)) * width / 8.0;  // about pixels from the edge
      int m = inside >= 1.0 ? 0 : inside <= 0.0 ? 255 : (int)(255 * (1.0 - inside));
      uint8_t* p = row + 3 * (width + x);
      p[0] = p[1] = p[2] = (uint8_t)m;
    }
  }
}

// A keyed sprite: top-left colour key around a filled ellipse, so each row
// has runs of key pixels of its own length on either side.
void makeKeyedSprite(ImageSlot& slot, int width, int height, uint32_t seed) {
  recreateSlot(slot, width, height, 24);
  fillPattern(slot, seed);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      int64_t dx = x - width / 2, dy = y - height / 2, w = width, h = height;
      if (dx * dx * h * h + dy * dy * w * w > w * w * h * h / 4 || (x == 0 && y == 0)) {
        uint8_t* p = slotRow(slot, y) + 3 * x;
        p[0] = 255, p[1] = 0, p[2] = 255;
      }
    }
  slot.transMode = TRANS_LEFTUP;
}

// Microseconds of one memcpy of `bytes` between two buffers, the best of several.
// The case's own time is the mean over its iterations.
double memcpyMicros(size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
  double best = 1e30;
  for (int round = 0; round < 7; round++) {
    const int times = 50;
    double start = cpuMicros();
    for (int i = 0; i < times; i++) {
      memcpy(to.data(), from.data(), bytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    double us = (cpuMicros() - start) / times;
    best = std::min(best, us);
  }
  return best;
}

// Runs `step` as the measured loop and reports it against memcpy of `bytes`.
template <typename Step>
void measure(benchmark::State& state, size_t bytes, Step step) {
  double copy = memcpyMicros(bytes);
  double start = cpuMicros();
  for (auto _ : state) {
    step();
    benchmark::ClobberMemory();
  }
  double us = (cpuMicros() - start) / (double)state.iterations();
  state.counters["memcpy_us"] = copy;
  state.counters["x_memcpy"] = us / copy;
  state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
}

size_t frameBytes() { return (size_t)dibStride(theEngine->screenWidth, 24) * theEngine->screenHeight; }

void BM_ComposeScene(benchmark::State& state) {
  int W = (int)state.range(0), H = (int)state.range(1);
  setUpScreen(W, H);
  Engine& e = *theEngine;
  fillPattern(e.backgroundImage, 1);
  for (int i = 0; i < 3; i++) {
    makeStandingPicture(e.standImage[i], W / 4, H * 5 / 6, 10 + i);
    e.standTag[i] = "stand" + std::to_string(i);
    e.standX[i] = W / 4 * (i + 1) - W / 8;
    e.standY[i] = H / 6;
  }
  for (int n = 0; n < 32; n++) {
    makeKeyedSprite(e.spriteImage[n], 64, 64, 100 + n);
    e.spriteTag[n] = "sprite" + std::to_string(n);
    e.spriteVisible[n] = 1;
    e.spriteX[n] = (n * 97) % (W - 64);
    e.spriteY[n] = (n * 59) % (H - 64);
  }
  e.humanZ = 15;
  measure(state, frameBytes(), [] { composeScreen(nullptr); });
}

// Full-screen picture onto the composition target in one mode.
void drawFullScreen(benchmark::State& state, int32_t mode, int32_t alpha, bool figure = false) {
  int W = (int)state.range(0), H = (int)state.range(1);
  setUpScreen(W, H);
  Engine& e = *theEngine;
  ImageSlot picture;
  if (mode == TRANS_ALPHA && figure) {
    makeStandingPicture(picture, W, H, 7);
  } else if (mode == TRANS_ALPHA) {
    makeAlphaPicture(picture, W, H, 7);
  } else if (mode == TRANS_LEFTUP) {
    makeKeyedSprite(picture, W, H, 7);
  } else {
    recreateSlot(picture, W, H, 24);
    fillPattern(picture, 7);
    picture.transMode = mode;
  }
  picture.alpha = alpha;
  fillPattern(e.composeImage, 3);
  measure(state, frameBytes(), [&] { drawImage(picture, e.composeImage, nullptr, 0, 0); });
}

void BM_DrawCopy(benchmark::State& state) { drawFullScreen(state, TRANS_COPY, -1); }
void BM_DrawCopyLevel(benchmark::State& state) { drawFullScreen(state, TRANS_COPY, 128); }
void BM_DrawColourKey(benchmark::State& state) { drawFullScreen(state, TRANS_LEFTUP, -1); }
void BM_DrawColourKeyLevel(benchmark::State& state) { drawFullScreen(state, TRANS_LEFTUP, 128); }
void BM_DrawAlphaMask(benchmark::State& state) { drawFullScreen(state, TRANS_ALPHA, -1); }
void BM_DrawAlphaMaskLevel(benchmark::State& state) { drawFullScreen(state, TRANS_ALPHA, 128); }
// The mask cases above use every mask level everywhere (the worst case); a
// figure on a clear ground, as standing pictures are drawn, for comparison.
void BM_DrawAlphaMaskFigure(benchmark::State& state) { drawFullScreen(state, TRANS_ALPHA, -1, true); }

void BM_CrossFadeStep(benchmark::State& state) {
  int W = (int)state.range(0), H = (int)state.range(1);
  setUpScreen(W, H);
  Engine& e = *theEngine;
  fillPattern(e.screenImage, 1);
  fillPattern(e.composeImage, 2);
  int level = 1, parity = 1;
  measure(state, frameBytes(), [&] {
    crossFadeStep(0, 0, W, H, level, parity);
    level = level % 254 + 1;
    parity ^= 1;
  });
}

void BM_SoftMaskWipeStep(benchmark::State& state) {
  int W = (int)state.range(0), H = (int)state.range(1);
  setUpScreen(W, H);
  Engine& e = *theEngine;
  fillPattern(e.screenImage, 1);
  fillPattern(e.composeImage, 2);
  // The tiled mask: a 64 x 64 radial gradient, as wipe masks are drawn.
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      int dx = x % 64 - 32, dy = y % 64 - 32;
      uint8_t* p = slotRow(e.effectWorkImage, y) + 3 * x;
      p[0] = p[1] = p[2] = (uint8_t)std::min(255, (dx * dx + dy * dy) / 8);
    }
  std::vector<uint8_t> old(e.screenImage.image.bits);
  int level = 200;  // part of each tile done, part mixing, part still old
  measure(state, frameBytes(), [&] { softMaskWipeStep(0, 0, W, H, level, old.data()); });
}

#define SCREEN_SIZES Args({640, 480})->Args({800, 600})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_ComposeScene)->SCREEN_SIZES;
BENCHMARK(BM_DrawCopy)->SCREEN_SIZES;
BENCHMARK(BM_DrawCopyLevel)->SCREEN_SIZES;
BENCHMARK(BM_DrawColourKey)->SCREEN_SIZES;
BENCHMARK(BM_DrawColourKeyLevel)->SCREEN_SIZES;
BENCHMARK(BM_DrawAlphaMask)->SCREEN_SIZES;
BENCHMARK(BM_DrawAlphaMaskLevel)->SCREEN_SIZES;
BENCHMARK(BM_DrawAlphaMaskFigure)->SCREEN_SIZES;
BENCHMARK(BM_CrossFadeStep)->SCREEN_SIZES;
BENCHMARK(BM_SoftMaskWipeStep)->SCREEN_SIZES;

}  // namespace
