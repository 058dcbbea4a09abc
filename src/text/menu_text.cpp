// Menu captions: drawn cell by cell like text, in the text window's style
// or, for the centred menus, in the menu font over a darkened screen.
#include "shift_jis.h"

#include <algorithm>
#include <cstring>

#include "graphics/graphics.h"
#include "script/engine_text.h"
#include "shell/shell.h"
#include "text/menus.h"
#include "text/text_window.h"

namespace {

constexpr int kLookAhead = 128;

bool inList(const char* list, const char* c) {
  for (size_t i = 0; list[i] && list[i + 1]; i += 2)
    if (list[i] == c[0] && list[i + 1] == c[1]) return true;
  return false;
}

// Whether the text after a cell, with the pen now at `column`, breaks the
// line there: the rule of the text display (a group that must not be split
// moves to the next line together).
bool lineBreaksBefore(const char* rest, int32_t column) {
  Engine& e = *theEngine;
  static const char* openers = engineText("（［｛「『");
  static const char* closers = engineText("、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』");
  const char* next[kLookAhead];
  int count = 0;
  for (int32_t j = 0, visited = 0; rest[j] && visited < kLookAhead; visited++) {
    if (isSjisLeadByte((unsigned char)rest[j]) && rest[j + 1]) {
      next[count++] = rest + j;
      j += 2;
    } else {
      j++;
    }
  }
  int k = 0;
  while (k + 1 < count && (inList(openers, next[k]) || inList(closers, next[k + 1]))) k++;
  return (int64_t)column + k >= e.charsPerLine;
}

// The font settings a menu draws with, put in place of the text window's
// for the drawing and given back after it.
struct DrawingStyle {
  int32_t fontWidth, fontHeight, textBold, textShadow;
  int textFont;
};

DrawingStyle useStyle(bool centred) {
  Engine& e = *theEngine;
  DrawingStyle saved{e.fontWidth, e.fontHeight, e.textBold, e.textShadow, e.textFont};
  if (centred) {
    e.fontWidth = e.menuFontWidth;
    e.fontHeight = e.menuFontHeight;
    e.textBold = e.menuBold;
    e.textShadow = e.menuShadow;
  }
  prepareTextFont();
  return saved;
}

void restoreStyle(const DrawingStyle& s) {
  Engine& e = *theEngine;
  e.fontWidth = s.fontWidth;
  e.fontHeight = s.fontHeight;
  e.textBold = s.textBold;
  e.textShadow = s.textShadow;
  e.textFont = s.textFont;
}

// The whole screen darkened, once each time the right-click menu starts a
// new screen of its own.
void darkenScreenOnce() {
  Engine& e = *theEngine;
  if (e.menuBackdropDrawn) return;
  e.menuBackdropDrawn = 1;
  e.textWindowComposed = 0;
  composeScreen(nullptr);
  drawMenuBackdrop(0, 0, e.screenWidth - 1, e.screenHeight - 1, e.composeImage);
  runEffect(1, 0, std::string(), nullptr);
  e.textWindowComposed = 1;
}

struct Pen {
  bool cellsX, cellsY;  // the position is in cells (else pixels)
  int32_t column, line;
  int64_t x, y;
};

void placePen(Pen& pen) {
  Engine& e = *theEngine;
  if (pen.cellsX) pen.x = (int64_t)e.textLeft + (int64_t)pen.column * e.pitchX;
  if (pen.cellsY) pen.y = (int64_t)e.textTop + (int64_t)pen.line * e.pitchY;
}

// One cell, drawn only when it lies wholly inside the clip rectangle.
void drawMenuCell(const char* cell, int64_t x, int64_t y, uint32_t rgb, const DirtyRect& clip, bool centred) {
  Engine& e = *theEngine;
  if (x < clip.left || y < clip.top || x + e.fontWidth - 1 > clip.right || y + e.fontHeight - 1 > clip.bottom) return;
  int32_t cx = (int32_t)x, cy = (int32_t)y;
  // The cell starts again from the picture: in the text window recomposed
  // (backdrop and text layers), on the darkened screen as it was composed.
  if (!centred) {
    DirtyRect r{cx, cy, cx + e.fontWidth - 1, cy + e.fontHeight - 1};
    composeScreen(&r);
  }
  blitSlot(e.screenImage, cx, cy, e.fontWidth, e.fontHeight, e.composeImage, cx, cy);
  drawCharacter(cell, cx, cy, rgb);
}

int32_t drawCaption(const char* text, Pen& pen, uint32_t rgb, bool centred) {
  Engine& e = *theEngine;
  if (centred && e.systemMenuActive) darkenScreenOnce();
  DirtyRect clip{0, 0, e.screenWidth - 1, e.screenHeight - 1};
  if (!centred) {
    clip.left = std::max(clip.left, e.windowRect.left);
    clip.top = std::max(clip.top, e.windowRect.top);
    clip.right = std::min(clip.right, e.windowRect.right);
    clip.bottom = std::min(clip.bottom, e.windowRect.bottom);
  }
  if (clip.right < clip.left || clip.bottom < clip.top) return 0;
  DrawingStyle saved = useStyle(centred);
  int32_t step = centred ? e.menuPitchX : e.pitchX;
  int32_t width = 0;
  placePen(pen);
  for (size_t i = 0;;) {
    unsigned char b = (unsigned char)text[i];
    if (b == 0) {
      if (pen.column != 0) {
        pen.column = 0;
        pen.line++;
      }
      break;
    }
    if (b == ' ' || b == '\t') {
      i++;
      continue;
    }
    if (text[i + 1] == 0) break;  // a lone last byte ends the caption where it is
    drawMenuCell(text + i, pen.x, pen.y, rgb, clip, centred);
    i += 2;
    if (!pen.cellsX) {
      pen.x += step;
      continue;
    }
    pen.column++;
    if (width < e.charsPerLine) width++;
    if (!centred && lineBreaksBefore(text + i, pen.column)) {
      pen.column = 0;
      pen.line++;
    }
    placePen(pen);
  }
  restoreStyle(saved);
  return width;
}

}  // namespace

int32_t drawMenuText(const char* text, int32_t* column, int32_t* line, uint32_t rgb) {
  Pen pen{*column >= 0, *line >= 0, *column, *line, -(int64_t)*column, -(int64_t)*line};
  int32_t width = drawCaption(text, pen, rgb, theEngine->systemMenuActive != 0);
  *column = pen.column;
  *line = pen.line;
  return width;
}

void drawMenuTextAt(const char* text, int32_t x, int32_t y, uint32_t rgb) {
  Pen pen{false, false, -1, -1, x, y};
  drawCaption(text, pen, rgb, theEngine->systemMenuActive != 0);
}

// The yes/no question is always drawn in the menu style.
void drawCentredTextAt(const char* text, int32_t x, int32_t y, uint32_t rgb) {
  Pen pen{false, false, -1, -1, x, y};
  drawCaption(text, pen, rgb, true);
}

void drawMenuBackdrop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ImageSlot& target) {
  Engine& e = *theEngine;
  e.textWindowShown = 1;
  if (!target.present || target.image.bitCount != 24) return;
  int32_t left = std::max(x1, 0), top = std::max(y1, 0);
  int32_t right = std::min({x2, e.screenWidth - 1, target.image.width - 1});
  int32_t bottom = std::min({y2, e.screenHeight - 1, target.image.height - 1});
  const uint8_t* blue = blendTable[e.menuWindowColor & 0xFF];
  const uint8_t* green = blendTable[(e.menuWindowColor >> 8) & 0xFF];
  const uint8_t* red = blendTable[(e.menuWindowColor >> 16) & 0xFF];
  for (int32_t y = top; y <= bottom; y++) {
    uint8_t* p = slotRow(target, y) + 3 * left;
    for (int32_t x = left; x <= right; x++, p += 3) {
      p[0] = blue[p[0]];
      p[1] = green[p[1]];
      p[2] = red[p[2]];
    }
  }
}

void showMenuWindowBackdrop() {
  Engine& e = *theEngine;
  e.textWindowComposed = 0;
  composeScreen(nullptr);
  drawWindowBackground(e.windowRect.left, e.windowRect.top, e.windowRect.right, e.windowRect.bottom, e.composeImage);
  runEffect(1, 0, std::string(), nullptr);
}

void clearTextLayers() {
  Engine& e = *theEngine;
  fillSlot(e.textColorImage, 0, 0, e.screenWidth, e.screenHeight, 0);
  memset(e.textCoverage, 0, sizeof e.textCoverage);
}

void saveTextLayers() {
  Engine& e = *theEngine;
  e.savedTextColorImage = e.textColorImage;
  e.savedTextCoverage.assign(e.textCoverage, e.textCoverage + Engine::kTextCoverageCapacity);
}

void restoreTextLayers() {
  Engine& e = *theEngine;
  if (e.savedTextColorImage.image.width == e.textColorImage.image.width &&
      e.savedTextColorImage.image.height == e.textColorImage.image.height)
    e.textColorImage.image.bits = e.savedTextColorImage.image.bits;
  if (e.savedTextCoverage.size() == (size_t)Engine::kTextCoverageCapacity)
    memcpy(e.textCoverage, e.savedTextCoverage.data(), e.savedTextCoverage.size());
}

void keepScreen() {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  e.screenKept = e.screenImage.present && e.screenImage.image.width == W && e.screenImage.image.height == H &&
                 recreateSlot(e.keptScreen, W, H, 24);
  if (e.screenKept) blitSlot(e.keptScreen, 0, 0, W, H, e.screenImage, 0, 0);
  e.keptWindowShown = e.textWindowShown;
  e.keptWindowComposed = e.textWindowComposed;
}

void bringBackKeptScreen(int32_t effect, int32_t duration, const std::string& mask) {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  e.textWindowShown = e.keptWindowShown;
  e.textWindowComposed = e.keptWindowComposed;
  bool usable = e.screenKept && e.keptScreen.image.width == W && e.keptScreen.image.height == H &&
                e.composeImage.present && e.composeImage.image.width == W && e.composeImage.image.height == H;
  if (!usable) {
    composeScreen(nullptr);
    runEffect(effect, duration, mask, nullptr);
    return;
  }
  blitSlot(e.composeImage, 0, 0, W, H, e.keptScreen, 0, 0);
  runEffect(effect, duration, mask, nullptr);
  // Whatever the effect's last step left, the page is the one kept.
  blitSlot(e.screenImage, 0, 0, W, H, e.keptScreen, 0, 0);
  copyToWindow(e.screenImage, 0, 0, W, H);
}

bool takeMessage(PlatformMessage& message) {
  if (!platformPeekMessage(&message, 0, 0, true)) return false;
  windowProc(message);
  return true;
}
