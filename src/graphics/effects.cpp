// Transition effects: the only way a composed picture reaches the screen.
// Each step draws into the window's picture, handles one window message and
// sleeps what is left of its time; screenImage takes the new picture at the
// final transfer.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/blend_kernels.h"
#include "graphics/effect_steps.h"
#include "graphics/graphics.h"
#include "script/script.h"
#include "shell/shell.h"

void crossFadeStep(int32_t left, int32_t top, int32_t width, int32_t height, int32_t level, int parity) {
  Engine& e = *theEngine;
  // Bottom row first, in memory order (see drawImage).
  for (int32_t y = top + height - 1; y >= top; y--) {
    size_t offset = 3 * (size_t)left;
    blendBytes(slotRow(e.effectWorkImage, y) + offset, slotRow(e.screenImage, y) + offset,
               slotRow(e.composeImage, y) + offset, (size_t)3 * width, (uint32_t)level, parity);
  }
}

void softMaskWipeStep(int32_t left, int32_t top, int32_t width, int32_t height, int32_t level, const uint8_t* old) {
  Engine& e = *theEngine;
  size_t stride = (size_t)dibStride(e.screenWidth, 24);
  for (int32_t y = top + height - 1; y >= top; y--) {
    size_t offset = (size_t)(e.screenHeight - 1 - y) * stride + 3 * (size_t)left;
    blendWipePixels(e.screenImage.image.bits.data() + offset, old + offset, e.composeImage.image.bits.data() + offset,
                    e.effectWorkImage.image.bits.data() + offset, (size_t)width, level);
  }
}

namespace {

struct Area {
  int32_t left, top, width, height;
};

void endStep(uint32_t start, int64_t stepTime) {
  pumpOneMessage();
  uint32_t elapsed = platformTicks() - start;
  if ((int64_t)elapsed < stepTime) platformSleep((uint32_t)(stepTime - elapsed));
}

void copyColumns(int32_t x, const Area& a) {
  if (x >= a.left && x < a.left + a.width) copyToWindow(theEngine->composeImage, x, a.top, 1, a.height);
}

void copyRows(int32_t y, const Area& a) {
  if (y >= a.top && y < a.top + a.height) copyToWindow(theEngine->composeImage, a.left, y, a.width, 1);
}

void blinds(const Area& a, int32_t d, bool vertical, bool reverse) {
  for (int step = 0; step < 16; step++) {
    uint32_t start = platformTicks();
    int32_t i = reverse ? 15 - step : step;
    int32_t extent = vertical ? a.height : a.width;
    for (int32_t k = i; k < extent; k += 16) vertical ? copyRows(a.top + k, a) : copyColumns(a.left + k, a);
    endStep(start, d / 16);
  }
}

void curtain(const Area& a, int32_t d, bool vertical, bool reverse) {
  Engine& e = *theEngine;
  int64_t size = vertical ? e.screenHeight : e.screenWidth;
  int64_t last = vertical ? size * 1010 / 480 - 1 : size * 1170 / 640 - 1;
  int64_t stepTime = vertical ? (size * d / 480) / 42 : (size * d / 640) / 48;
  int64_t steps = last / 24 + 1;
  for (int64_t n = 0; n < steps; n++) {
    uint32_t start = platformTicks();
    int64_t s = reverse ? last - 24 * n : 24 * n;
    for (int j = 0; j < 24; j++) {
      int64_t p = s - 23 * j;
      if (p < 0 || p >= size) continue;
      vertical ? copyRows((int32_t)p, a) : copyColumns((int32_t)p, a);
    }
    endStep(start, stepTime);
  }
}

void push(int32_t d, int kind) {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  if (kind == 11 || kind == 12) {
    int64_t stepTime = ((int64_t)W * d / 640) / 80;
    for (int32_t n = 0; n < W / 8; n++) {
      uint32_t start = platformTicks();
      if (kind == 11) {
        int32_t s = W - 8 - 8 * n;
        scrollWindow(8, 0);
        copyToWindowAt(e.composeImage, s, 0, 8, H, 0, 0);
      } else {
        int32_t s = 8 * n;
        scrollWindow(-8, 0);
        copyToWindowAt(e.composeImage, s, 0, 8, H, W - 8, 0);
      }
      endStep(start, stepTime);
    }
    return;
  }
  int64_t stepTime = ((int64_t)H * d / 480) / 80;
  for (int32_t n = 0; n < H / 6; n++) {
    uint32_t start = platformTicks();
    if (kind == 13) {
      int32_t s = H - 6 - 6 * n;
      scrollWindow(0, 6);
      copyToWindowAt(e.composeImage, 0, s, W, 6, 0, 0);
    } else {
      int32_t s = 6 * n;
      scrollWindow(0, -6);
      copyToWindowAt(e.composeImage, 0, s, W, 6, 0, H - 6);
    }
    endStep(start, stepTime);
  }
}

// The fades (cross-fade, mask wipes) raise a level from 1 towards `last` at
// `perDuration` levels over the duration: at t ms from the start the level
// is 1 + t x perDuration / d. After each step the next level is the one the
// time has reached, or, when the step was quicker than a level, the next one
// after a sleep until its time; so the fade lasts its time, whatever the
// duration divided by the levels comes to.
struct FadePace {
  uint32_t start;
  int64_t duration, perDuration, last;

  int64_t levelAt(int64_t elapsed) const { return std::min(last, 1 + elapsed * perDuration / duration); }

  int32_t next(int32_t level) const {
    int64_t elapsed = (uint32_t)(platformTicks() - start);
    int64_t reached = levelAt(elapsed);
    if (reached > level) return (int32_t)reached;
    // The level after this one comes at the first t with t x perDuration >= level x d.
    int64_t due = (level * duration + perDuration - 1) / perDuration;
    if (due > elapsed) platformSleep((uint32_t)(due - elapsed));
    return (int32_t)std::max<int64_t>(level + 1, levelAt((uint32_t)(platformTicks() - start)));
  }
};

void crossFade(const Area& a, int32_t d) {
  Engine& e = *theEngine;
  if (d <= 0) return;  // no pace to fade at: shown at once
  memcpy(e.effectWorkImage.image.bits.data(), e.screenImage.image.bits.data(), e.screenImage.image.imageBytes);
  FadePace pace{platformTicks(), d, 256, 255};
  int32_t level = 1;
  for (int parity = 1;; parity ^= 1) {
    crossFadeStep(a.left, a.top, a.width, a.height, level, parity);
    copyToWindow(e.effectWorkImage, a.left, a.top, a.width, a.height);
    pumpOneMessage();
    if (level == 255) return;
    level = pace.next(level);
  }
}

// Tiles the mask picture's first cell over effectWorkImage; false when it
// cannot be loaded.
bool tileMask(const std::string& mask) {
  Engine& e = *theEngine;
  ImageSlot tile;
  loadImage(tile, mask.c_str());
  int32_t cw = cellWidth(tile), h = slotHeight(tile);
  bool usable = tile.present && cw > 0 && h > 0;
  if (usable)
    for (int32_t y = 0; y < e.screenHeight; y += h)
      for (int32_t x = 0; x < e.screenWidth; x += cw) blitSlot(e.effectWorkImage, x, y, cw, h, tile, 0, 0);
  releaseSlot(tile);
  return usable;
}

void maskWipe(const Area& a, int32_t d, const std::string& mask) {
  Engine& e = *theEngine;
  if (!tileMask(mask)) return;
  FadePace pace{platformTicks(), std::max(d, 1), 256, 255};
  for (int32_t level = 1; level < 255;) {
    for (int32_t y = a.top; y < a.top + a.height; y++) {
      uint8_t* m = slotRow(e.effectWorkImage, y) + 3 * (size_t)a.left;
      uint8_t* to = slotRow(e.screenImage, y) + 3 * (size_t)a.left;
      const uint8_t* from = slotRow(e.composeImage, y) + 3 * (size_t)a.left;
      for (int32_t x = 0; x < a.width; x++, m += 3, to += 3, from += 3) {
        if (m[0] > level) continue;
        to[0] = from[0], to[1] = from[1], to[2] = from[2];
        m[0] = 255;
      }
    }
    copyToWindow(e.screenImage, a.left, a.top, a.width, a.height);
    pumpOneMessage();
    level = pace.next(level);
  }
}

void softMaskWipe(const Area& a, int32_t d, const std::string& mask) {
  Engine& e = *theEngine;
  if (!tileMask(mask)) return;
  // A pixel whose level has not reached its mask still shows the old
  // picture, and one past the mask by 255 or more shows the new one, so
  // every pixel of the rectangle is simply mixed at its own clamped level
  // from the old copy; no marks of finished pixels are needed.
  std::vector<uint8_t> old(e.screenImage.image.bits);
  FadePace pace{platformTicks(), std::max(d, 1), 512, 512};
  for (int32_t level = 1; level < 512;) {
    softMaskWipeStep(a.left, a.top, a.width, a.height, level, old.data());
    copyToWindow(e.screenImage, a.left, a.top, a.width, a.height);
    pumpOneMessage();
    level = pace.next(level);
  }
}

// Fills each s x s block of `to` (from the bottom-left corner) with the
// colour of the block's bottom-left pixel in `from`.
void fillBlocks(ImageSlot& to, const ImageSlot& from, int32_t s) {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  size_t stride = (size_t)dibStride(W, 24);
  for (int32_t by = 0; by < H; by += s) {
    for (int32_t bx = 0; bx < W; bx += s) {
      const uint8_t* c = from.image.bits.data() + (size_t)by * stride + 3 * (size_t)bx;
      uint8_t b = c[0], g = c[1], r = c[2];
      for (int32_t y = by; y < std::min(by + s, H); y++) {
        uint8_t* p = to.image.bits.data() + (size_t)y * stride + 3 * (size_t)bx;
        for (int32_t x = bx; x < std::min(bx + s, W); x++, p += 3) p[0] = b, p[1] = g, p[2] = r;
      }
    }
  }
}

void mosaic(int32_t d, bool dissolve) {
  Engine& e = *theEngine;
  static const int32_t sizes[6] = {5, 10, 20, 40, 80, 160};
  if (dissolve)
    memcpy(e.effectWorkImage.image.bits.data(), e.screenImage.image.bits.data(), e.screenImage.image.imageBytes);
  for (int n = 0; n < 6; n++) {
    uint32_t start = platformTicks();
    fillBlocks(e.screenImage, dissolve ? e.effectWorkImage : e.composeImage, sizes[dissolve ? n : 5 - n]);
    paintWindowFromScreen();
    endStep(start, d / 10);
  }
}

bool screensReady() {
  Engine& e = *theEngine;
  auto ready = [&](const ImageSlot& s) {
    return s.present && s.image.bitCount == 24 && s.image.width == e.screenWidth && s.image.height == e.screenHeight;
  };
  return ready(e.screenImage) && ready(e.composeImage) && ready(e.effectWorkImage);
}

}  // namespace

void runEffect(int32_t kind, int32_t duration, const std::string& mask, const DirtyRect* rect) {
  Engine& e = *theEngine;
  if (kind == -1) scriptErrorf("エラー", "未定義のエフェクトを使いました");
  if (kind == 0) return;
  int32_t W = e.screenWidth, H = e.screenHeight;
  DirtyRect r = rect ? *rect : DirtyRect{0, 0, W - 1, H - 1};
  e.dirtyRect = DirtyRect{0, 0, 0, 0};
  if (kind < 1 || kind > 18)
    scriptErrorf("エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。");
  if (!screensReady()) return;
  r.left = std::clamp(r.left, 0, W - 1);
  r.top = std::clamp(r.top, 0, H - 1);
  Area a{r.left, r.top, std::clamp(r.right - r.left + 1, 0, W - r.left), std::clamp(r.bottom - r.top + 1, 0, H - r.top)};
  Area whole{0, 0, W, H};
  int32_t d = duration;

  switch (kind) {
    case 2: blinds(a, d, false, false); break;
    case 3: blinds(a, d, false, true); break;
    case 4: blinds(a, d, true, false); break;
    case 5: blinds(a, d, true, true); break;
    case 6: curtain(a, d, false, false); break;
    case 7: curtain(a, d, false, true); break;
    case 8: curtain(a, d, true, false); break;
    case 9: curtain(a, d, true, true); break;
    case 10: crossFade(a, d); break;
    case 11:
    case 12:
    case 13:
    case 14:
      push(d, kind);
      a = whole;
      break;
    case 15: maskWipe(a, d, mask); break;
    case 18: softMaskWipe(a, d, mask); break;
    case 16:
      mosaic(d, true);
      platformSleep((uint32_t)std::max(e.effectBlank, 0));
      addDirtyRect(0, 0, W - 1, H - 1);
      return;
    case 17:
      mosaic(d, false);
      a = whole;
      break;
    default: break;
  }

  blitSlot(e.screenImage, a.left, a.top, a.width, a.height, e.composeImage, a.left, a.top);
  copyToWindow(e.screenImage, a.left, a.top, a.width, a.height);
  if (kind != 1) platformSleep((uint32_t)std::max(e.effectBlank, 0));
}

static void cmdEffect(int) {
  Engine& e = *theEngine;
  int32_t number = readNumber();
  if (number < 2 || number > 255) scriptErrorf("パラメータエラー", "effect命令の第一パラメータは2～255です。");
  expectComma();
  EffectDefinition& entry = e.effects[number];
  entry.kind = readNumber();
  if (entry.kind == 1) return;
  expectComma();
  entry.duration = readNumber();
  if (entry.kind == 15 || entry.kind == 18) {
    expectComma();
    entry.mask = readString();
  }
}

static void cmdEffectblank(int) { theEngine->effectBlank = readNumber(); }

const CommandEntry effectCommands[] = {
    {"effect", MODE_DEFINE, "n,n[,n[,i]]", cmdEffect},
    {"effectblank", MODE_DEFINE, "n", cmdEffectblank},
};
const CommandTable effectCommandTable = commandTable(effectCommands);
