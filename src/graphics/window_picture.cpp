// Drawing into the window's own picture. It has the screen's size and the
// layout of the screen surfaces; every change marks its rows.
#include <algorithm>
#include <cstring>

#include "graphics/graphics.h"

namespace {

// The window picture is stored bottom row first with a 24-bit stride, so row y is at screenHeight
// - 1 - y.
uint8_t* windowRow(int32_t y) {
  Engine& e = *theEngine;
  return platformWindowPicture() + (size_t)(e.screenHeight - 1 - y) * dibStride(e.screenWidth, 24);
}

// Both copy functions read the slot with the window's row layout, so it must match the screen
// exactly.
bool isScreenSize(const ImageSlot& slot) {
  Engine& e = *theEngine;
  return slot.present && slot.image.width == e.screenWidth && slot.image.height == e.screenHeight &&
         slot.image.bitCount == 24;
}

}  // namespace

// Clips the same way as blitSlot, copies row by row, then marks rows dy..dy+h-1 as changed.
// Without a window picture it does nothing.
void copyToWindowAt(ImageSlot& from, int32_t sx32, int32_t sy32, int32_t w32, int32_t h32, int32_t dx32, int32_t dy32) {
  Engine& e = *theEngine;
  int64_t W = e.screenWidth, H = e.screenHeight;
  int64_t sx = sx32, sy = sy32, w = w32, h = h32, dx = dx32, dy = dy32;
  if (!platformWindowPicture() || !isScreenSize(from)) return;
  if (sx < 0) dx -= sx, w += sx, sx = 0;
  if (sy < 0) dy -= sy, h += sy, sy = 0;
  if (dx < 0) sx -= dx, w += dx, dx = 0;
  if (dy < 0) sy -= dy, h += dy, dy = 0;
  w = std::min({w, W - sx, W - dx});
  h = std::min({h, H - sy, H - dy});
  if (w <= 0 || h <= 0) return;
  for (int64_t j = 0; j < h; j++)
    memcpy(windowRow((int32_t)(dy + j)) + 3 * (size_t)dx, slotRow(from, (int32_t)(sy + j)) + 3 * (size_t)sx, (size_t)(3 * w));
  platformWindowPictureChanged((int32_t)dy, (int32_t)(dy + h - 1));
}

void copyToWindow(ImageSlot& from, int32_t left, int32_t top, int32_t width, int32_t height) {
  copyToWindowAt(from, left, top, width, height, left, top);
}

// A shift of a whole screen or more does nothing. Uncovered rows and columns keep their old
// pixels, and the whole picture is marked as changed.
void scrollWindow(int32_t dx, int32_t dy) {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  if (!platformWindowPicture() || dx <= -W || dx >= W || dy <= -H || dy >= H) return;
  // Moving down copies from the bottom up, and moving up copies from the top down, so each source
  // row is read before it is overwritten.
  if (dy > 0)
    for (int32_t y = H - 1; y >= dy; y--) memcpy(windowRow(y), windowRow(y - dy), (size_t)3 * W);
  if (dy < 0)
    for (int32_t y = 0; y < H + dy; y++) memcpy(windowRow(y), windowRow(y - dy), (size_t)3 * W);
  if (dx != 0) {
    size_t moved = (size_t)3 * (W - std::abs(dx));
    for (int32_t y = 0; y < H; y++) {
      uint8_t* row = windowRow(y);
      if (dx > 0)
        memmove(row + 3 * (size_t)dx, row, moved);
      else
        memmove(row, row + 3 * (size_t)(-dx), moved);
    }
  }
  platformWindowPictureChanged(0, H - 1);
}

// The right and bottom edges are exclusive and clipped to the screen; rows top..bottom-1 are
// marked.
void fillWindow(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t rgb) {
  Engine& e = *theEngine;
  if (!platformWindowPicture()) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, e.screenWidth);
  bottom = std::min(bottom, e.screenHeight);
  if (left >= right || top >= bottom) return;
  for (int32_t y = top; y < bottom; y++) {
    uint8_t* p = windowRow(y) + 3 * (size_t)left;
    for (int32_t x = left; x < right; x++, p += 3) {
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
    }
  }
  platformWindowPictureChanged(top, bottom - 1);
}

// Nearest-pixel scaling: destination row j reads source row sy + j*sh/dh. With dh 200 and sh 100,
// each source row is used twice. Pixels that fall outside the source are skipped, leaving the
// window unchanged there. An 8-bit source needs a full 256-entry palette.
void stretchToWindow(const ImageSlot& from, int32_t dx32, int32_t dy32, int32_t dw32, int32_t dh32, int32_t sx32,
                     int32_t sy32, int32_t sw32, int32_t sh32) {
  Engine& e = *theEngine;
  const DibImage& s = from.image;
  if (!platformWindowPicture() || !from.present || (s.bitCount != 24 && s.bitCount != 8)) return;
  if (s.bitCount == 8 && s.palette.size() < 4 * 256) return;
  if (dw32 <= 0 || dh32 <= 0 || sw32 <= 0 || sh32 <= 0) return;
  int64_t dx = dx32, dy = dy32, dw = dw32, dh = dh32, sx = sx32, sy = sy32, sw = sw32, sh = sh32;
  // Only the part of the destination on the screen is visited.
  int64_t firstRow = std::max<int64_t>(0, -dy), endRow = std::min<int64_t>(dh, e.screenHeight - dy);
  int64_t firstColumn = std::max<int64_t>(0, -dx), endColumn = std::min<int64_t>(dw, e.screenWidth - dx);
  if (firstRow >= endRow || firstColumn >= endColumn) return;
  int32_t stride = dibStride(s.width, s.bitCount);
  for (int64_t j = firstRow; j < endRow; j++) {
    int64_t row = sy + j * sh / dh;
    if (row < 0 || row >= s.height) continue;
    const uint8_t* source = s.bits.data() + (size_t)(s.height - 1 - row) * stride;
    uint8_t* target = windowRow((int32_t)(dy + j));
    for (int64_t i = firstColumn; i < endColumn; i++) {
      int64_t column = sx + i * sw / dw;
      if (column < 0 || column >= s.width) continue;
      const uint8_t* p = s.bitCount == 24 ? source + 3 * column : s.palette.data() + 4 * (size_t)source[column];
      uint8_t* q = target + 3 * (dx + i);
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
    }
  }
  platformWindowPictureChanged((int32_t)(dy + firstRow), (int32_t)(dy + endRow - 1));
}

// Copies the whole window picture in one block. isScreenSize ensures the slot has the same size
// and layout.
void copyWindowToSlot(ImageSlot& to) {
  Engine& e = *theEngine;
  if (!platformWindowPicture() || !isScreenSize(to)) return;
  memcpy(to.image.bits.data(), platformWindowPicture(), (size_t)dibStride(e.screenWidth, 24) * e.screenHeight);
}

void paintWindowFromScreen() {
  Engine& e = *theEngine;
  copyToWindow(e.screenImage, 0, 0, e.screenWidth, e.screenHeight);
}
