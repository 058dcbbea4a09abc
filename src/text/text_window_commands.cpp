// Script commands that set up the text window, its font, its backdrop and
// the menus' text settings.
#include <cstdio>

#include "graphics/graphics.h"
#include "script/script.h"
#include "text/text.h"
#include "text/text_window.h"

namespace {

// Every argument after a command's first is read through this, which consumes the separating comma
// before reading the number.
int32_t readNextNumber() {
  expectComma();
  return readNumber();
}

// True, past the colour, when a `#rrggbb` stands at the reading position.
bool readOptionalColor(int32_t& rgb) {
  Engine& e = *theEngine;
  skipBlanks();
  // Only the '#' is tested here. readColor reads the digits that follow it, and the position then
  // moves past seven characters: the '#' and six hex digits.
  if (e.scriptText[e.scriptPos] != '#') return false;
  rgb = (int32_t)readColor(e.scriptPos + 1);
  e.scriptPos += 7;
  skipBlanks();
  return true;
}

}  // namespace

// The window is hidden and the page and history cleared before any argument is read, so no text
// laid out under the old sizes remains.
static void cmdSetwindow(int) {
  Engine& e = *theEngine;
  forceHideTextWindow();
  clearTextPage();
  clearHistory();
  int32_t left = readNumber();
  int32_t top = readNextNumber();
  int32_t chars = readNextNumber();
  int32_t lines = readNextNumber();
  // Only the character and line counts must be non-negative; left and top may be negative.
  if (chars < 0 || lines < 0) scriptErrorf("エラー", "setwindowの縦横文字数指定が間違っています。");
  e.textLeft = left;
  e.textTop = top;
  e.charsPerLine = chars;
  e.linesPerWindow = lines;
  e.fontWidth = readNextNumber();
  e.fontHeight = readNextNumber();
  // The pitch is the font size plus the spacing argument, summed in 64 bits and clamped. For
  // example, fontWidth 24 and spacing 2 give pitchX 26.
  e.pitchX = clampToInt32((int64_t)e.fontWidth + readNextNumber());
  e.pitchY = clampToInt32((int64_t)e.fontHeight + readNextNumber());
  e.textSpeed = readNextNumber();
  e.textBold = readNextNumber();
  e.textShadow = readNextNumber();
  expectComma();
  int32_t rgb = 0;
  // After the shadow comes either a `#rrggbb` colour followed by the four corners of the window
  // rectangle, or an image tag followed by its x and y.
  if (readOptionalColor(rgb)) {
    e.windowColor = rgb;
    e.windowRect.left = readNextNumber();
    e.windowRect.top = readNextNumber();
    e.windowRect.right = readNextNumber();
    e.windowRect.bottom = readNextNumber();
    // A colour backdrop drops any picture loaded by an earlier setwindow.
    releaseSlot(e.windowImage);
    e.windowImageTag.clear();  // no picture is kept: none to restore from saved games
  } else {
    std::string tag = readString();
    // A windowColor of -1 marks a picture backdrop; drawWindowBackground tests for it.
    e.windowColor = -1;
    e.windowImageTag = tag;
    loadImage(e.windowImage, tag.c_str());
    int32_t x = readNextNumber();
    int32_t y = readNextNumber();
    // The rectangle covers one cell of the picture with inclusive corners. A 640 by 100 cell at
    // (10, 300) gives right 649 and bottom 399.
    e.windowRect = DirtyRect{x, y, clampToInt32((int64_t)x + cellWidth(e.windowImage) - 1),
                             clampToInt32((int64_t)y + slotHeight(e.windowImage) - 1)};
  }
  paintWindowFromScreen();
}

static void cmdDefaultfont(int) {
  Engine& e = *theEngine;
  std::string face = readString();
  // snprintf cuts a face name longer than the buffer and always ends it with a NUL.
  snprintf(e.defaultFontFace, sizeof e.defaultFontFace, "%s", face.c_str());
}

static void cmdUnderline(int) { theEngine->standBaseLine = readNumber(); }

static void cmdWindoweffect(int) {
  Engine& e = *theEngine;
  e.windowEffectNo = readNumber();
  // Effect 1 takes no time argument. Effects 15 and 18 also take a mask name after the time.
  if (e.windowEffectNo == 1) return;
  e.windowEffectTime = readNextNumber();
  if (e.windowEffectNo == 15 || e.windowEffectNo == 18) {
    expectComma();
    e.windowEffectMask = readString();
  }
}

static void cmdErasetextwindow(int) { theEngine->eraseTextWindow = readNumber(); }

static void cmdTextoff(int) { forceHideTextWindow(); }

// The window is shown by displaying empty text.
static void cmdTexton(int) { displayText(""); }

static void cmdTextclear(int) {
  // The history gets a page mark before the page is cleared.
  appendHistoryPageMark();
  clearTextPage();
}

static void cmdTextmode(int) {
  Engine& e = *theEngine;
  int32_t mode = readNumber();
  // A shown window is hidden while the old mode is still stored; only then is the new mode set.
  if (e.textWindowShown) hideTextWindow();
  e.textMode = mode;
}

static void cmdMenusetwindow(int) {
  Engine& e = *theEngine;
  e.menuFontWidth = readNumber();
  e.menuFontHeight = readNextNumber();
  e.menuPitchX = clampToInt32((int64_t)e.menuFontWidth + readNextNumber());
  e.menuPitchY = clampToInt32((int64_t)e.menuFontHeight + readNextNumber());
  e.menuBold = readNextNumber();
  e.menuShadow = readNextNumber();
  expectComma();
  int32_t rgb = 0;
  // The colour is optional, but the comma before it is required. Without a '#', menuWindowColor
  // keeps its earlier value.
  if (readOptionalColor(rgb)) e.menuWindowColor = rgb;
}

static void cmdLinkcolor(int) {
  Engine& e = *theEngine;
  e.linkColorR = readNumber();
  e.linkColorG = readNextNumber();
  e.linkColorB = readNextNumber();
}

const CommandEntry textWindowCommands[] = {
    {"setwindow", MODE_GAME, "n,n,n,n,n,n,n,n,n,n,n,c,n,n,n,n|n,n,n,n,n,n,n,n,n,n,n,i,n,n", cmdSetwindow},
    {"defaultfont", MODE_DEFINE, "s", cmdDefaultfont},
    {"underline", MODE_DEFINE, "n", cmdUnderline},
    {"windoweffect", MODE_BOTH, "n[,n[,i]]", cmdWindoweffect},
    {"erasetextwindow", MODE_GAME, "n", cmdErasetextwindow},
    {"textoff", MODE_GAME, "", cmdTextoff},
    {"texton", MODE_GAME, "", cmdTexton},
    {"textclear", MODE_GAME, "", cmdTextclear},
    {"textmode", MODE_GAME, "n", cmdTextmode},
    {"menusetwindow", MODE_DEFINE, "n,n,n,n,n,n,[c]", cmdMenusetwindow},
    {"linkcolor", MODE_DEFINE, "n,n,n", cmdLinkcolor},
};
const CommandTable textWindowCommandTable = commandTable(textWindowCommands);
