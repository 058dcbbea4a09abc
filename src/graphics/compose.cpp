// Screen composition: the dirty rectangle, the layers in their order, the
// filters and the gauges.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/graphics.h"
#include "text/text_window.h"

namespace {

struct Block {
  int32_t left, top, width, height;
};

// Without an area (backgroundAreaX of -1) the background is copied at the same coordinates it has
// on screen. With an area, the block is first filled black, and the picture is read from the
// block's position relative to the area, cut at the area's width and height. For example, an area
// at x 100 with width 200 and a block from x 150, 300 wide, reads source x 50 and copies 150
// columns. The rest stays black.
void composeBackground(const Block& block) {
  Engine& e = *theEngine;
  if (e.backgroundAreaX == -1) {
    if (!e.backgroundImage.present)  // a missing picture draws nothing: black
      fillSlot(e.composeImage, block.left, block.top, block.left + block.width, block.top + block.height, 0);
    blitSlot(e.composeImage, block.left, block.top, block.width, block.height, e.backgroundImage, block.left,
             block.top);
    return;
  }
  fillSlot(e.composeImage, block.left, block.top, block.left + block.width, block.top + block.height, 0);
  // Keeps derived coordinates within plus or minus 2^30, so the narrowing to int32_t cannot wrap
  // even when the area lies far off.
  auto within = [](int64_t v) { return (int32_t)std::clamp<int64_t>(v, -0x40000000, 0x40000000); };
  int64_t sx = (int64_t)block.left - e.backgroundAreaX, sy = (int64_t)block.top - e.backgroundAreaY;
  int64_t w = std::min<int64_t>(block.width, e.backgroundAreaWidth - sx);
  int64_t h = std::min<int64_t>(block.height, e.backgroundAreaHeight - sy);
  blitSlot(e.composeImage, block.left, block.top, within(w), within(h), e.backgroundImage, within(sx), within(sy));
}

// Under mode_saya sprites 0 .. 9, the gauges and the numbers belong to the
// text window, so the window-erase view leaves them out with it.
bool windowErasedWithSprites() {
  Engine& e = *theEngine;
  return e.windowEraseView && e.modeSaya;
}

// A sprite is drawn only with a tag and its visible flag set, clipped to the dirty rectangle
// rather than the wider block.
void composeSprite(int n, const DirtyRect& clip) {
  Engine& e = *theEngine;
  if (n <= 9 && windowErasedWithSprites()) return;
  if (!e.spriteTag[n].empty() && e.spriteVisible[n]) drawImage(e.spriteImage[n], e.composeImage, &clip, e.spriteX[n], e.spriteY[n]);
}

// Works on the block's bytes in blue, green, red order. Nega mode 1 inverts before the tint and
// mode 2 after it. The tint maps each pixel's grey, the mean of its three bytes, through the
// blendTable rows of the tint components. For example, a pixel of 30, 60 and 90 has grey 60, and
// each channel becomes its tint row's entry at 60.
void applyFilters(const Block& block) {
  Engine& e = *theEngine;
  if (!e.negaMode && !e.tintOn) return;
  size_t bytes = (size_t)3 * block.width;
  for (int32_t y = block.top; y < block.top + block.height; y++) {
    uint8_t* row = slotRow(e.composeImage, y) + 3 * block.left;
    if (e.negaMode == 1)
      for (size_t i = 0; i < bytes; i++) row[i] = (uint8_t)(255 - row[i]);
    if (e.tintOn) {
      const uint8_t* blueRow = blendTable[e.tintBlue & 255];
      const uint8_t* greenRow = blendTable[e.tintGreen & 255];
      const uint8_t* redRow = blendTable[e.tintRed & 255];
      for (size_t i = 0; i < bytes; i += 3) {
        uint32_t grey = ((uint32_t)row[i] + row[i + 1] + row[i + 2]) / 3;
        row[i] = blueRow[grey];
        row[i + 1] = greenRow[grey];
        row[i + 2] = redRow[grey];
      }
    }
    if (e.negaMode == 2)
      for (size_t i = 0; i < bytes; i++) row[i] = (uint8_t)(255 - row[i]);
  }
}

// Gauges with x of -1 or a maximum of 0 are skipped, which also keeps the division below from
// dividing by zero. The overlap test uses gaugeRight, so an overfull bar still counts. The bar is
// value × width / maximum: 30 × 200 / 120 gives 50 pixels, and an empty or negative bar draws
// nothing.
void drawGauges(const DirtyRect& r) {
  Engine& e = *theEngine;
  for (const GaugeEntry& g : e.gauges) {
    if (g.x == -1 || g.maximum == 0) continue;
    if (r.left > gaugeRight(g) || r.top > (int64_t)g.y + g.height || r.right < g.x || r.bottom < g.y) continue;
    int64_t length = (int64_t)g.value * g.width / g.maximum;
    if (length <= 0) continue;
    int64_t right = std::min<int64_t>((int64_t)g.x + length, 0x7FFFFFFF);
    int64_t bottom = std::clamp<int64_t>((int64_t)g.y + g.height, -0x7FFFFFFF, 0x7FFFFFFF);
    uint32_t rgb = (uint32_t)g.color & 0xFFFFFF;
    fillSlot(e.composeImage, g.x, g.y, (int32_t)right, (int32_t)bottom, rgb);
  }
}

// The text of a number display: its value right-aligned in three characters.
int numberText(const NumberDisplay& d, char (&text)[16]) { return snprintf(text, sizeof text, "%3d", (int)d.value); }

// The font a number display is drawn with: the text font at its sizes.
int numberFont(const NumberDisplay& d) { return platformOpenFont(theEngine->fontFace, d.height, d.width, false); }

// Each number display whose text meets the rectangle, drawn in its colour
// over the picture. Only the part within the rectangle is drawn, so a very
// large display costs no more than the screen.
void drawNumbers(const DirtyRect& r) {
  Engine& e = *theEngine;
  std::vector<uint8_t> coverage;
  for (const NumberDisplay& d : e.numberDisplays) {
    if (d.x == -1 || d.width <= 0 || d.height <= 0) continue;
    char text[16];
    int length = numberText(d, text);
    int font = numberFont(d);
    if (font < 0) continue;
    // With a null buffer the call only measures the text width, used to clip the display before
    // any drawing.
    int64_t width = platformDrawSjisText(font, text, length, nullptr, 0, 0, 0, 0, 0);
    int64_t left = std::max<int64_t>(d.x, r.left), right = std::min<int64_t>((int64_t)d.x + width - 1, r.right);
    int64_t top = std::max<int64_t>(d.y, r.top), bottom = std::min<int64_t>((int64_t)d.y + d.height - 1, r.bottom);
    right = std::min<int64_t>(right, e.composeImage.image.width - 1);
    bottom = std::min<int64_t>(bottom, e.composeImage.image.height - 1);
    if (left > right || top > bottom) continue;
    int32_t shownWidth = (int32_t)(right - left + 1), shownHeight = (int32_t)(bottom - top + 1);
    coverage.assign((size_t)shownWidth * shownHeight, 0);
    // The offsets are zero or negative, so the glyphs keep their place when the display's left or
    // top lies outside the rectangle.
    platformDrawSjisText(font, text, length, coverage.data(), shownWidth, shownHeight, shownWidth,
                         (int)(d.x - left), (int)(d.y - top));
    uint32_t rgb = (uint32_t)d.color & 0xFFFFFF;
    const uint8_t colour[3] = {(uint8_t)(rgb & 0xFF), (uint8_t)((rgb >> 8) & 0xFF), (uint8_t)(rgb >> 16)};
    for (int32_t j = 0; j < shownHeight; j++) {
      uint8_t* row = slotRow(e.composeImage, (int32_t)top + j) + 3 * left;
      const uint8_t* in = coverage.data() + (size_t)j * shownWidth;
      for (int32_t i = 0; i < shownWidth; i++) {
        uint8_t c = in[i];
        if (!c) continue;
        uint8_t* p = row + 3 * i;
        // Mixes the display colour at the glyph coverage c with the existing byte at 255 - c.
        for (int k = 0; k < 3; k++) p[k] = (uint8_t)(blendTable[colour[k]][c] + blendTable[p[k]][255 - c]);
      }
    }
  }
}

}  // namespace

// The larger of the frame width and the bar length, so a value above the maximum reaches past the
// frame. A value of 150 with width 100 and maximum 100 ends at x + 150.
int64_t gaugeRight(const GaugeEntry& g) {
  int64_t length = g.maximum ? (int64_t)g.value * g.width / g.maximum : 0;
  return (int64_t)g.x + std::max<int64_t>(g.width, length);
}

// The width is at least the character count times d.width. It is widened to the measured text
// width when the sizes allow opening a font.
int64_t numberDisplayWidth(const NumberDisplay& d) {
  char text[16];
  int length = numberText(d, text);
  int64_t width = (int64_t)length * std::max(d.width, 0);
  int font = d.width > 0 && d.height > 0 ? numberFont(d) : -1;
  if (font >= 0) width = std::max<int64_t>(width, platformDrawSjisText(font, text, length, nullptr, 0, 0, 0, 0, 0));
  return width;
}

void addDirtyRect(int64_t left64, int64_t top64, int64_t right64, int64_t bottom64) {
  Engine& e = *theEngine;
  DirtyRect& d = e.dirtyRect;
  auto onScreenScale = [](int64_t v) { return (int32_t)std::clamp<int64_t>(v, -0x40000000, 0x40000000); };
  int32_t left = onScreenScale(left64), top = onScreenScale(top64);
  int32_t right = onScreenScale(right64), bottom = onScreenScale(bottom64);
  // A rectangle of all zeros means nothing is dirty yet, so the first call replaces it. Later
  // calls grow it to the union, and the result is cut to the screen.
  if (d.left == 0 && d.top == 0 && d.right == 0 && d.bottom == 0) {
    d = DirtyRect{left, top, right, bottom};
  } else {
    d.left = std::min(d.left, left);
    d.top = std::min(d.top, top);
    d.right = std::max(d.right, right);
    d.bottom = std::max(d.bottom, bottom);
  }
  d.left = std::max(d.left, 0);
  d.top = std::max(d.top, 0);
  d.right = std::min(d.right, e.screenWidth - 1);
  d.bottom = std::min(d.bottom, e.screenHeight - 1);
}

// A null rectangle composes the whole screen. Layers go background first, then sprites 255 down
// past humanZ, the three stand pictures, the remaining sprites down to 0, the filters, the gauges
// and numbers, and the text layer. Lower-numbered sprites therefore lie on top. A humanZ of -1
// puts every sprite above the stand pictures.
void composeScreen(const DirtyRect* rect) {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  DirtyRect r = rect ? *rect : DirtyRect{0, 0, W - 1, H - 1};
  r.left = std::clamp(r.left, 0, W - 1);
  r.top = std::clamp(r.top, 0, H - 1);
  r.right = std::clamp(r.right, 0, W - 1);
  r.bottom = std::clamp(r.bottom, 0, H - 1);
  // A rectangle that ends before it starts, after clamping, draws nothing.
  if (r.right < r.left || r.bottom < r.top) return;
  // The block copied and filtered reaches one column and one row beyond the rectangle.
  Block block{r.left, r.top, std::min({r.right - r.left + 2, W, W - r.left}),
              std::min({r.bottom - r.top + 2, H, H - r.top})};

  composeBackground(block);
  int32_t z = std::clamp(e.humanZ, -1, 255);
  for (int n = 255; n > z; n--) composeSprite(n, r);
  for (int i = 0; i < 3; i++)
    if (!e.standTag[i].empty()) drawImage(e.standImage[i], e.composeImage, &r, e.standX[i], e.standY[i]);
  for (int n = z; n >= 0; n--) composeSprite(n, r);
  applyFilters(block);
  if (!windowErasedWithSprites()) {
    drawGauges(r);
    drawNumbers(r);
  }
  if (e.textWindowComposed) drawTextLayer(&r);
}
