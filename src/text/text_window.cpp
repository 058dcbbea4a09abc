// The text window's settings and its life on the screen: shown with the
// window effect when text comes, hidden before picture changes, cleared at
// each new page.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/graphics.h"
#include "text/text_window.h"

namespace {

// The window's rectangle clipped to the screen, reaching `extra` pixels
// further right and down (the composition rebuilds one more column and row
// than it is asked for, and the shadow falls one pixel right).
DirtyRect windowArea(int32_t extra) {
  Engine& e = *theEngine;
  const DirtyRect& w = e.windowRect;
  return DirtyRect{std::max(w.left, 0), std::max(w.top, 0),
                   (int32_t)std::min<int64_t>((int64_t)w.right + extra, e.screenWidth - 1),
                   (int32_t)std::min<int64_t>((int64_t)w.bottom + extra, e.screenHeight - 1)};
}

bool isEmpty(const DirtyRect& r) { return r.right < r.left || r.bottom < r.top; }

// A font larger than the screen can never be drawn; the work surface stops
// growing there.
int32_t tripled(int32_t size, int32_t screenSize) { return 3 * std::clamp(size, 0, screenSize); }

}  // namespace

void startTextWindow() {
  Engine& e = *theEngine;
  e.linkColorR = 255;
  e.linkColorG = 255;
  e.linkColorB = 64;
  e.eraseTextWindow = 1;
  e.windowEffectNo = 1;
  e.windowEffectTime = 0;
  e.windowEffectMask.clear();
  e.menuFontWidth = 26;
  e.menuFontHeight = 26;
  e.menuPitchX = 26;
  e.menuPitchY = 28;
  e.menuBold = 0;
  e.menuShadow = 0;
  e.menuWindowColor = 0x999999;
  e.modeSaya = 0;
  e.textFont = -1;
}

void resetTextWindow() {
  Engine& e = *theEngine;
  e.textLeft = 8;
  e.textTop = 16;
  e.charsPerLine = 23;
  e.linesPerWindow = 16;
  e.fontWidth = 26;
  e.fontHeight = 26;
  e.pitchX = 26;
  e.pitchY = 28;
  e.textSpeed = 20;
  e.textBold = 1;
  e.textShadow = 1;
  e.windowColor = 0x999999;
  e.windowImageTag.clear();
  e.windowRect = DirtyRect{0, 0, e.screenWidth, e.screenHeight};
  e.penColumn = 0;
  e.penRow = 0;
  e.textColorR = 255;
  e.textColorG = 255;
  e.textColorB = 255;
  e.textMode = 1;
  e.eraseTextWindow = 1;
  e.textWindowShown = 0;
  e.textWindowComposed = 0;
  // The player's choice in the font menu survives a game reset.
  snprintf(e.fontFace, sizeof e.fontFace, "%s", e.menuFontFace);
  memset(e.textCoverage, 0, sizeof e.textCoverage);
  fillSlot(e.textColorImage, 0, 0, e.screenWidth, e.screenHeight, 0);
}

void prepareTextFont() {
  Engine& e = *theEngine;
  int32_t needWidth = tripled(e.fontWidth, e.screenWidth), needHeight = tripled(e.fontHeight, e.screenHeight);
  int32_t width = e.glyphImage.present ? e.glyphImage.image.width : 0;
  int32_t height = e.glyphImage.present ? e.glyphImage.image.height : 0;
  if (needWidth > width || needHeight > height)
    recreateSlot(e.glyphImage, std::max(needWidth, width), std::max(needHeight, height), 24);
  e.textFont = platformOpenFont(e.fontFace, needHeight, needWidth / 2, e.textBold != 0);
}

void showTextWindow() {
  Engine& e = *theEngine;
  if (e.textWindowShown) return;
  e.textWindowComposed = 1;
  DirtyRect area = windowArea(2);
  if (!isEmpty(area)) {
    composeScreen(&area);
    runEffect(e.windowEffectNo, e.windowEffectTime, e.windowEffectMask, &area);
  }
  e.textWindowShown = 1;
}

void hideTextWindow() {
  Engine& e = *theEngine;
  if (!e.textWindowShown || !e.eraseTextWindow) return;
  e.textWindowComposed = 0;
  e.textWindowShown = 0;
  addDirtyRect(e.windowRect.left, e.windowRect.top, e.windowRect.right, e.windowRect.bottom);
  DirtyRect area = e.dirtyRect;  // runEffect empties dirtyRect as it starts
  if (isEmpty(area)) return;     // a window wholly off the screen
  composeScreen(&area);
  runEffect(e.windowEffectNo, e.windowEffectTime, e.windowEffectMask, &area);
}

void forceHideTextWindow() {
  Engine& e = *theEngine;
  int32_t erase = e.eraseTextWindow;
  e.eraseTextWindow = 1;
  hideTextWindow();
  e.eraseTextWindow = erase;
}

void clearTextPage() {
  Engine& e = *theEngine;
  e.penColumn = 0;
  e.penRow = 0;
  fillSlot(e.textColorImage, 0, 0, e.screenWidth, e.screenHeight, 0);
  memset(e.textCoverage, 0, sizeof e.textCoverage);
  snprintf(e.fontFace, sizeof e.fontFace, "%s", e.menuFontFace);
  if (!e.textWindowShown) return;
  e.textWindowComposed = 0;
  DirtyRect area = windowArea(2);
  if (!isEmpty(area)) {
    composeScreen(&area);
    drawWindowBackground(e.windowRect.left, e.windowRect.top, e.windowRect.right, e.windowRect.bottom,
                         e.composeImage);
    runEffect(1, 0, std::string(), &area);
  }
  e.textWindowShown = 1;
  e.textWindowComposed = 1;
}
