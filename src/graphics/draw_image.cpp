// drawImage: one cell of a slot onto a 24-bit surface, clipped, with its
// colour key, alpha mask or blend level. The per-pixel work is done a row
// at a time by a kernel chosen once per call.
#include <algorithm>
#include <cstring>

#include "graphics/blend_kernels.h"
#include "graphics/graphics.h"

namespace {

// The slot's blend level as the kernels take it: -1 (full strength) for
// every negative level, at most 255.
int32_t blendLevel(const ImageSlot& slot) { return slot.alpha < 0 ? -1 : std::min(slot.alpha, 255); }

struct DrawSpan {
  int32_t width, height;  // drawn size
  int32_t sourceX;        // first source column
  int32_t sourceTop;      // first source row, from the top
  int32_t x, y;           // target position
};

void drawRows24(ImageSlot& slot, ImageSlot& target, const DrawSpan& span, int32_t maskOffset) {
  DibImage& im = slot.image;
  DibImage& t = target.image;
  int32_t sStride = dibStride(im.width, 24), tStride = dibStride(t.width, 24);
  int32_t level = blendLevel(slot);
  size_t bytes = (size_t)3 * span.width;
  uint32_t key = 0;
  if (slot.transMode == TRANS_LEFTUP) {
    const uint8_t* first = im.bits.data() + (size_t)(im.height - 1) * sStride;
    key = (uint32_t)first[0] | (uint32_t)first[1] << 8 | (uint32_t)first[2] << 16;
  } else if (slot.transMode == TRANS_KEY) {
    key = (uint32_t)(slot.keyBlue & 255) | (uint32_t)(slot.keyGreen & 255) << 8 | (uint32_t)(slot.keyRed & 255) << 16;
  }
  if (slot.transMode == TRANS_COPY && level < 0 && span.x == 0 && span.sourceX == 0 && span.width == im.width &&
      span.width == t.width) {
    // Whole rows of the same length: one copy of the block.
    const uint8_t* src = im.bits.data() + (size_t)(im.height - span.sourceTop - span.height) * sStride;
    uint8_t* dst = t.bits.data() + (size_t)(t.height - span.y - span.height) * tStride;
    memcpy(dst, src, (size_t)tStride * span.height);
    return;
  }
  // Bottom row first: rows then follow each other upwards in memory, which
  // the processor's prefetching follows best.
  for (int32_t j = span.height - 1; j >= 0; j--) {
    const uint8_t* src = im.bits.data() + (size_t)(im.height - span.sourceTop - j - 1) * sStride + 3 * (size_t)span.sourceX;
    uint8_t* dst = t.bits.data() + (size_t)(t.height - (span.y + j) - 1) * tStride + 3 * (size_t)span.x;
    switch (slot.transMode) {
      case TRANS_COPY:
        if (level < 0)
          memcpy(dst, src, bytes);
        else
          blendBytes(dst, dst, src, bytes, (uint32_t)level);
        break;
      case TRANS_ALPHA:
        blendMaskedPixels(dst, src, src + 3 * (size_t)maskOffset, (size_t)span.width, level);
        break;
      default:
        keyedPixels(dst, src, (size_t)span.width, key, level);
        break;
    }
  }
}

void drawRows8(ImageSlot& slot, ImageSlot& target, const DrawSpan& span) {
  DibImage& im = slot.image;
  DibImage& t = target.image;
  if (slot.transMode == TRANS_ALPHA) return;  // a mask needs colour pixels
  int32_t sStride = dibStride(im.width, 8), tStride = dibStride(t.width, 24);
  int32_t level = blendLevel(slot);
  bool keyed = slot.transMode != TRANS_COPY;
  int32_t key = slot.transMode == TRANS_LEFTUP ? im.bits[(size_t)(im.height - 1) * sStride] : slot.keyIndex;
  const uint8_t* palette = im.palette.data();
  const uint8_t* srcWeight = blendTable[level < 0 ? 255 : level];
  const uint8_t* dstWeight = blendTable[level < 0 ? 0 : 255 - level];
  for (int32_t j = 0; j < span.height; j++) {
    const uint8_t* src = im.bits.data() + (size_t)(im.height - span.sourceTop - j - 1) * sStride + span.sourceX;
    uint8_t* dst = t.bits.data() + (size_t)(t.height - (span.y + j) - 1) * tStride + 3 * (size_t)span.x;
    for (int32_t i = 0; i < span.width; i++, dst += 3) {
      if (keyed && src[i] == key) continue;
      const uint8_t* c = palette + 4 * src[i];
      if (level < 0) {
        dst[0] = c[0], dst[1] = c[1], dst[2] = c[2];
      } else {
        dst[0] = (uint8_t)(srcWeight[c[0]] + dstWeight[dst[0]]);
        dst[1] = (uint8_t)(srcWeight[c[1]] + dstWeight[dst[1]]);
        dst[2] = (uint8_t)(srcWeight[c[2]] + dstWeight[dst[2]]);
      }
    }
  }
}

}  // namespace

void drawImage(ImageSlot& slot, ImageSlot& target, const DirtyRect* clip, int32_t x, int32_t y) {
  Engine& e = *theEngine;
  DibImage& im = slot.image;
  if (!slot.present || !target.present || target.image.bitCount != 24 || im.bits.empty()) return;
  if (im.bitCount != 24 && im.bitCount != 8) return;

  int64_t cl = 0, ct = 0, cr = target.image.width - 1, cb = target.image.height - 1;
  if (clip) {
    cl = std::max(clip->left, 0);
    ct = std::max(clip->top, 0);
    cr = std::min<int64_t>(clip->right, cr);
    cb = std::min<int64_t>(clip->bottom, cb);
  }
  cr = std::min<int64_t>(cr, e.screenWidth - 1);
  cb = std::min<int64_t>(cb, e.screenHeight - 1);

  int32_t count = std::max(slot.cellCount, 1);
  int32_t cw = im.width / count;
  int32_t cell = std::clamp(slot.cell, 0, count - 1);
  int64_t drawW = slot.transMode == TRANS_ALPHA ? cw / 2 : cw;
  int64_t drawH = im.height;
  int64_t x0 = (int64_t)cell * cw, s = 0;
  int64_t px = x, py = y;
  if (px < cl) {
    x0 += cl - px;
    drawW -= cl - px;
    px = cl;
  }
  if (py < ct) {
    s = ct - py;
    drawH -= s;
    py = ct;
  }
  if (px + drawW - 1 > cr) drawW = cr - px + 1;
  if (py + drawH - 1 > cb) drawH = cb - py + 1;
  if (drawW < 1 || drawH < 1) return;

  DrawSpan span{(int32_t)drawW, (int32_t)drawH, (int32_t)x0, (int32_t)s, (int32_t)px, (int32_t)py};
  if (im.bitCount == 24)
    drawRows24(slot, target, span, cw / 2);
  else
    drawRows8(slot, target, span);
}
