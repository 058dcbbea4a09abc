// Drawing text: a cell is rasterised at triple size, filtered down to its
// coverage, and blended into the screen and the two text layers; the
// composition draws the window backdrop and the layers again from them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/graphics.h"
#include "text/text_window.h"

namespace {

// The work surface's coverage (its blue bytes, so to speak), with one spare
// column on the left: a glyph reaching left of x = 0 lands there, which is
// what the bold copy one pixel to the right shows in column 0.
std::vector<uint8_t> raster;
std::vector<uint8_t> boldRaster;
std::vector<uint8_t> cellCoverage;

// Cells already rasterised, by font, size, weight and character. The text
// of a game uses a few hundred characters again and again.
struct CachedCell {
  bool used = false;
  int font = -1;
  int32_t width = 0, height = 0, bold = 0;
  uint16_t code = 0;
  std::vector<uint8_t> coverage;
};
constexpr int kCachedCells = 2048;
CachedCell cachedCells[kCachedCells];

CachedCell& cacheEntry(int font, int32_t width, int32_t height, int32_t bold, uint16_t code) {
  uint32_t hash = code * 2654435761u ^ (uint32_t)font * 40503u ^ (uint32_t)width * 97u ^ (uint32_t)height * 31u ^
                  (uint32_t)bold;
  return cachedCells[(hash >> 7) % kCachedCells];
}

bool surfacesReady() {
  Engine& e = *theEngine;
  return e.screenImage.present && e.textColorImage.present && e.screenImage.image.width == e.screenWidth &&
         e.screenImage.image.height == e.screenHeight && e.textColorImage.image.width == e.screenWidth &&
         e.textColorImage.image.height == e.screenHeight &&
         (int64_t)e.screenWidth * e.screenHeight <= Engine::kTextCoverageCapacity;
}

// The glyph raster as it stands after the character was drawn once, and
// when bold a second time one pixel to the right (overstruck), in its first
// `columns` x `rows` pixels: all the filter reads. Gives the raster and its
// stride.
const uint8_t* drawRaster(const char* cell, int32_t columns, int32_t rows, int32_t& stride) {
  Engine& e = *theEngine;
  stride = columns + 1;
  raster.assign((size_t)stride * rows, 0);
  platformDrawSjisText(e.textFont, cell, 2, raster.data(), stride, rows, stride, 1, 0);
  if (!e.textBold) return raster.data() + 1;
  boldRaster.resize(raster.size());
  for (size_t i = 0; i + 1 < raster.size(); i++) boldRaster[i] = std::max(raster[i], raster[i + 1]);
  return boldRaster.data();
}

void drawCell(const char* cell, int32_t x, int32_t y, uint32_t rgb, bool recordLayers) {
  Engine& e = *theEngine;
  if (e.fontWidth <= 0 || e.fontHeight <= 0) return;
  // The text display keeps every cell on the screen; a cell larger than the
  // screen is never drawn (its coverage alone could take gigabytes).
  if (e.fontWidth > e.screenWidth || e.fontHeight > e.screenHeight) return;
  cellCoverage.resize((size_t)e.fontWidth * e.fontHeight);
  rasteriseCell(cell, cellCoverage.data());
  blendCell(cellCoverage.data(), x, y, rgb, recordLayers);
}

}  // namespace

void filterGlyph(const uint8_t* raster, int32_t stride, int32_t columns, int32_t rows, uint8_t* coverage) {
  for (int32_t r = 0; r < rows; r++) {
    const uint8_t* top = raster + (size_t)3 * r * stride;
    const uint8_t* middle = top + stride;
    const uint8_t* bottom = middle + stride;
    uint8_t* out = coverage + (size_t)r * columns;
    for (int32_t c = 0, x = 0; c < columns; c++, x += 3) {
      uint32_t sum = top[x] + 2u * top[x + 1] + top[x + 2] + 2u * middle[x] + 4u * middle[x + 1] +
                     2u * middle[x + 2] + bottom[x] + 2u * bottom[x + 1] + bottom[x + 2];
      out[c] = (uint8_t)(sum >> 4);
    }
  }
}

void rasteriseCell(const char* cell, uint8_t* coverage) {
  Engine& e = *theEngine;
  int32_t width = e.fontWidth, height = e.fontHeight;
  if (width <= 0 || height <= 0) return;
  uint16_t code = (uint16_t)((uint8_t)cell[0] << 8 | (uint8_t)cell[1]);
  CachedCell& cached = cacheEntry(e.textFont, width, height, e.textBold != 0, code);
  if (cached.used && cached.font == e.textFont && cached.width == width && cached.height == height &&
      cached.bold == (e.textBold != 0) && cached.code == code) {
    memcpy(coverage, cached.coverage.data(), (size_t)width * height);
    return;
  }
  // The work surface is at least three times the cell after prepareTextFont;
  // a cell larger than it can hold (a font larger than the screen) keeps
  // its outer part empty.
  int32_t columns = e.glyphImage.present ? cellWidth(e.glyphImage) : 0;
  int32_t rows = e.glyphImage.present ? slotHeight(e.glyphImage) : 0;
  int32_t usedWidth = std::min(width, columns / 3), usedHeight = std::min(height, rows / 3);
  if (usedWidth < width || usedHeight < height) memset(coverage, 0, (size_t)width * height);
  if (usedWidth > 0 && usedHeight > 0) {
    int32_t stride = 0;
    const uint8_t* glyph = drawRaster(cell, 3 * usedWidth, 3 * usedHeight, stride);
    if (usedWidth == width) {
      filterGlyph(glyph, stride, usedWidth, usedHeight, coverage);
    } else {
      for (int32_t r = 0; r < usedHeight; r++)
        filterGlyph(glyph + (size_t)3 * r * stride, stride, usedWidth, 1, coverage + (size_t)r * width);
    }
  }
  cached.used = true;
  cached.font = e.textFont;
  cached.width = width;
  cached.height = height;
  cached.bold = e.textBold != 0;
  cached.code = code;
  cached.coverage.assign(coverage, coverage + (size_t)width * height);
}

void blendCell(const uint8_t* coverage, int32_t x, int32_t y, uint32_t rgb, bool recordLayers) {
  Engine& e = *theEngine;
  if (!surfacesReady()) return;
  int32_t W = e.screenWidth, H = e.screenHeight, width = e.fontWidth, height = e.fontHeight;
  const uint8_t* colourRow[3] = {blendTable[rgb & 0xFF], blendTable[(rgb >> 8) & 0xFF], blendTable[(rgb >> 16) & 0xFF]};
  int32_t fromColumn = (int32_t)std::clamp<int64_t>(-(int64_t)x, 0, width);
  int32_t toColumn = (int32_t)std::clamp<int64_t>((int64_t)W - x, 0, width);
  for (int32_t r = 0; r < height; r++) {
    int64_t sy = (int64_t)y + r;
    if (sy < 0 || sy >= H) continue;
    uint8_t* screen = slotRow(e.screenImage, (int32_t)sy);
    uint8_t* colour = slotRow(e.textColorImage, (int32_t)sy);
    uint8_t* layer = textCoverageRow((int32_t)sy);
    const uint8_t* in = coverage + (size_t)r * width;
    for (int32_t c = fromColumn; c < toColumn; c++) {
      int32_t sx = (int32_t)((int64_t)x + c);
      uint8_t a = in[c];
      uint8_t* p = screen + 3 * sx;
      for (int ch = 0; ch < 3; ch++) {
        uint8_t text = colourRow[ch][a];
        p[ch] = (uint8_t)std::min(255, blendTable[p[ch]][255 - a] + text);
        if (recordLayers) colour[3 * sx + ch] = text;
      }
      if (recordLayers) layer[sx] = a;
      if (e.textShadow && sx + 1 < W)
        for (int ch = 3; ch < 6; ch++) p[ch] = blendTable[p[ch]][255 - a];
    }
  }
  // The shadow reaches one column past the cell: the window shows it now,
  // not only at the next repaint.
  copyToWindow(e.screenImage, x, y, e.textShadow ? width + 1 : width, height);
}

void drawCharacter(const char* cell, int32_t x, int32_t y, uint32_t rgb) { drawCell(cell, x, y, rgb, true); }

void drawCharacterOnScreen(const char* cell, int32_t x, int32_t y, uint32_t rgb) {
  drawCell(cell, x, y, rgb, false);
}

void drawWindowBackground(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ImageSlot& target) {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  int32_t width = (int32_t)std::min<int64_t>((int64_t)x2 - x1 + 1, W);
  int32_t height = (int32_t)std::min<int64_t>((int64_t)y2 - y1 + 1, H);
  if (width < 1 || height < 1) return;
  e.textWindowShown = 1;
  if (e.windowColor == -1) {
    DirtyRect clip{x1, y1, clampToInt32((int64_t)x2 + 2), clampToInt32((int64_t)y2 + 2)};
    if (e.windowImage.present) drawImage(e.windowImage, target, &clip, e.windowRect.left, e.windowRect.top);
    return;
  }
  if (e.windowColor == 0xFFFFFF || !target.present || target.image.bitCount != 24) return;
  int32_t left = std::max(x1, 0), top = std::max(y1, 0);
  int32_t right = (int32_t)std::min<int64_t>({(int64_t)x1 + width - 1, W - 1, target.image.width - 1});
  int32_t bottom = (int32_t)std::min<int64_t>({(int64_t)y1 + height - 1, H - 1, target.image.height - 1});
  const uint8_t* blue = blendTable[e.windowColor & 0xFF];
  const uint8_t* green = blendTable[(e.windowColor >> 8) & 0xFF];
  const uint8_t* red = blendTable[(e.windowColor >> 16) & 0xFF];
  for (int32_t y = top; y <= bottom; y++) {
    uint8_t* p = slotRow(target, y) + 3 * left;
    for (int32_t x = left; x <= right; x++, p += 3) {
      p[0] = blue[p[0]];
      p[1] = green[p[1]];
      p[2] = red[p[2]];
    }
  }
}

void drawTextLayer(const DirtyRect* rect) {
  Engine& e = *theEngine;
  if (!e.textMode || !surfacesReady() || !e.composeImage.present || e.composeImage.image.width != e.screenWidth ||
      e.composeImage.image.height != e.screenHeight)
    return;
  int32_t W = e.screenWidth, H = e.screenHeight;
  DirtyRect area = e.windowRect;
  if (rect) {
    area.left = std::max(area.left, rect->left);
    area.top = std::max(area.top, rect->top);
    area.right = std::min(area.right, rect->right);
    area.bottom = std::min(area.bottom, rect->bottom);
  }
  area.left = std::max(area.left, 0);
  area.top = std::max(area.top, 0);
  area.right = std::min(area.right, W - 1);
  area.bottom = std::min(area.bottom, H - 1);
  if (area.left > area.right || area.top > area.bottom) return;
  drawWindowBackground(area.left, area.top, area.right, area.bottom, e.composeImage);
  for (int32_t y = area.top; y <= area.bottom; y++) {
    uint8_t* p = slotRow(e.composeImage, y);
    const uint8_t* colour = slotRow(e.textColorImage, y);
    const uint8_t* layer = textCoverageRow(y);
    for (int32_t x = area.left; x <= area.right; x++) {
      uint8_t a = layer[x];
      if (!a) continue;
      uint8_t* q = p + 3 * x;
      for (int ch = 0; ch < 3; ch++) q[ch] = (uint8_t)std::min(255, blendTable[q[ch]][255 - a] + colour[3 * x + ch]);
      if (e.textShadow && x + 1 < W)
        for (int ch = 3; ch < 6; ch++) q[ch] = blendTable[q[ch]][255 - a];
    }
  }
}
