// Surfaces: plain pixel buffers in the engine's layout, the blend table and
// the screen-size pictures.
#include <algorithm>
#include <cstring>

#include "graphics/graphics.h"

// blendTable[a][b] = a * b / 255, rounded down: [128][255] = 128 and [128][128] = 64.
uint8_t blendTable[256][256];

namespace {

// Its single static instance fills the table while this file's statics are initialised.
struct BlendTableBuilder {
  BlendTableBuilder() {
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) blendTable[a][b] = (uint8_t)(a * b / 255);
  }
} buildBlendTableAtStart;

// Gives 2, 16 and 256 palette entries for 1, 4 and 8 bits, none for 16, 24 and 32, and 2 for any
// other depth.
uint32_t paletteCountFor(int32_t bitCount) {
  switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 16:
    case 24:
    case 32: return 0;
    default: return 2;
  }
}

}  // namespace

// Frees the image first, so a failed call leaves it empty with zero sizes. Negative sizes become
// 0. The palette (4 bytes an entry) and the pixels are zero-filled, which is black for 24 bits. A
// negative pictureBytes result means the size is too large.
bool createDib(DibImage& image, int32_t width, int32_t height, int32_t bitCount) {
  freeImage(image);
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  int64_t bytes = pictureBytes(width, height, bitCount);
  if (bytes < 0) return false;  // left empty: nothing draws into it or from it
  image.width = width;
  image.height = height;
  image.bitCount = bitCount;
  image.paletteCount = paletteCountFor(bitCount);
  image.palette.assign((size_t)image.paletteCount * 4, 0);
  image.imageBytes = (uint32_t)bytes;
  image.bits.assign((size_t)bytes, 0);
  return true;
}

// shrink_to_fit hands back the pixel memory. The zeroed sizes make cellWidth and slotHeight return
// 0 afterwards.
void freeImage(DibImage& image) {
  image.bits.clear();
  image.bits.shrink_to_fit();
  image.palette.clear();
  image.width = image.height = 0;
  image.bitCount = 0;
  image.imageBytes = 0;
  image.paletteCount = 0;
}

bool recreateSlot(ImageSlot& slot, int32_t width, int32_t height, int32_t bitCount) {
  slot.present = createDib(slot.image, width, height, bitCount);
  return slot.present;
}

// Releasing an absent slot does nothing.
void releaseSlot(ImageSlot& slot) {
  if (!slot.present) return;
  freeImage(slot.image);
  slot.present = false;
}

// The right and bottom edges are exclusive and clipped to the picture. Only present 24-bit slots
// are filled. The colour is 0xRRGGBB, stored as B, G, R.
void fillSlot(ImageSlot& slot, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t rgb) {
  DibImage& im = slot.image;
  if (!slot.present || im.bitCount != 24) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, im.width);
  bottom = std::min(bottom, im.height);
  if (left >= right || top >= bottom) return;
  uint8_t b = rgb & 0xFF, g = (rgb >> 8) & 0xFF, r = (rgb >> 16) & 0xFF;
  for (int32_t y = top; y < bottom; y++) {
    uint8_t* p = slotRow(slot, y) + 3 * left;
    // A grey such as 0x808080 fills the row with one memset.
    if (b == g && g == r) {
      memset(p, b, (size_t)3 * (right - left));
      continue;
    }
    for (int32_t x = left; x < right; x++, p += 3) {
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
}

// Clips in 64 bits. A negative source offset moves the destination and shrinks the width: sx -10,
// dx 5, w 100 give sx 0, dx 15, w 90. Rows are stored bottom-up, so row y lies at height - 1 - y.
// An 8-bit source is turned into B, G, R through its palette.
void blitSlot(ImageSlot& target, int32_t dx32, int32_t dy32, int32_t w32, int32_t h32, const ImageSlot& source,
              int32_t sx32, int32_t sy32) {
  const DibImage& s = source.image;
  DibImage& t = target.image;
  if (!source.present || !target.present || t.bitCount != 24) return;
  if (s.bitCount != 24 && s.bitCount != 8) return;
  int64_t dx = dx32, dy = dy32, w = w32, h = h32, sx = sx32, sy = sy32;
  if (sx < 0) dx -= sx, w += sx, sx = 0;
  if (sy < 0) dy -= sy, h += sy, sy = 0;
  if (dx < 0) sx -= dx, w += dx, dx = 0;
  if (dy < 0) sy -= dy, h += dy, dy = 0;
  w = std::min({w, (int64_t)s.width - sx, (int64_t)t.width - dx});
  h = std::min({h, (int64_t)s.height - sy, (int64_t)t.height - dy});
  if (w <= 0 || h <= 0) return;
  int32_t sStride = dibStride(s.width, s.bitCount), tStride = dibStride(t.width, 24);
  // Full-width rows of equal width have equal strides. Rows sy..sy+h-1 then form one block
  // starting at row height - sy - h. A slot copied onto itself takes the per-row memmove path
  // instead.
  if (&source != &target && s.bitCount == 24 && sx == 0 && dx == 0 && w == s.width && w == t.width) {
    // Whole rows of the same length lie one after another: one copy.
    memcpy(t.bits.data() + (size_t)(t.height - dy - h) * tStride, s.bits.data() + (size_t)(s.height - sy - h) * sStride,
           (size_t)tStride * h);
    return;
  }
  for (int32_t j = 0; j < h; j++) {
    const uint8_t* from = s.bits.data() + (size_t)(s.height - 1 - (sy + j)) * sStride;
    uint8_t* to = t.bits.data() + (size_t)(t.height - 1 - (dy + j)) * tStride + 3 * dx;
    if (s.bitCount == 24) {
      memmove(to, from + 3 * sx, (size_t)3 * w);
    } else {
      for (int32_t i = 0; i < w; i++) {
        const uint8_t* entry = s.palette.data() + 4 * from[sx + i];
        to[3 * i] = entry[0];
        to[3 * i + 1] = entry[1];
        to[3 * i + 2] = entry[2];
      }
    }
  }
}

int32_t cellWidth(const ImageSlot& slot) {
  // The width is divided by the cell count (at least 1), then halved in TRANS_ALPHA mode. For
  // example, 600 wide with 3 cells in alpha mode gives 100.
  int32_t count = slot.cellCount > 0 ? slot.cellCount : 1;
  int32_t w = slot.image.width / count;
  return slot.transMode == TRANS_ALPHA ? w / 2 : w;
}

int32_t slotHeight(const ImageSlot& slot) { return slot.image.height; }

void createScreenSurfaces() {
  Engine& e = *theEngine;
  int32_t w = e.screenWidth, h = e.screenHeight;
  recreateSlot(e.screenImage, w, h, 24);
  recreateSlot(e.composeImage, w, h, 24);
  recreateSlot(e.backgroundImage, w, h, 24);
  // The glyph surface is a fixed 128x128.
  recreateSlot(e.glyphImage, 128, 128, 24);
  recreateSlot(e.effectWorkImage, w, h, 24);
  recreateSlot(e.textColorImage, w, h, 24);

  // The graphics settings of the define block start over with each pass.
  e.defaultTransMode = TRANS_LEFTUP;
  e.placeholderPictures = 0;
  e.humanZ = 127;
  e.standBaseLine = h;
  e.backgroundAreaX = -1;
  e.backgroundAreaY = e.backgroundAreaWidth = e.backgroundAreaHeight = 0;
  // Effects 0 and 1 get kinds 0 and 1; every other row gets kind -1.
  for (int i = 0; i < kEffectCount; i++) e.effects[i] = EffectDefinition{i <= 1 ? i : -1, 0, std::string()};
  e.effectBlank = 30;
  for (GaugeEntry& g : e.gauges) g.x = -1;
  for (NumberDisplay& d : e.numberDisplays) d.x = -1;
  e.dirtyRect = DirtyRect{0, 0, 0, 0};
}
