// The text history display: the pages already read, one at a time in the
// text window, turned with the arrows at the window's right edge, the
// up/down keys or the mouse wheel; a right click goes back to the game.
// Only the screen is drawn: the text layers, the pen and the history stay
// as they were, and the screen the history was opened on comes back
// afterwards as it was.
#include "shift_jis.h"

#include <algorithm>

#include "graphics/graphics.h"
#include "media/media.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/menus.h"
#include "text/read_aloud.h"
#include "text/text.h"
#include "text/text_window.h"

namespace {

// Indexes into lookbackImage, in the order of lookbackbutton's four tags and of the four default
// file names.
enum { UP_LIT, UP_UNLIT, DOWN_LIT, DOWN_UNLIT };

// One open history view; underUp and underDown hold the screen beneath each arrow, so an arrow lit
// or unlit by the pointer can be erased and drawn again over the page.
struct LookbackView {
  int32_t page;       // the page shown
  int direction;      // under the pointer: -1 older (up), 0 none, +1 newer (down)
  int32_t w, h;       // size of the arrows (that of the lit up arrow)
  int32_t upX, upY, downX, downY;
  ImageSlot underUp, underDown;  // the screen under the two arrows
};

// The window rectangle clipped to the screen, right and bottom inclusive; a window wholly off
// screen gives left > right or top > bottom, and showPage then skips composing.
DirtyRect windowOnScreen() {
  Engine& e = *theEngine;
  return DirtyRect{std::max(e.windowRect.left, 0), std::max(e.windowRect.top, 0),
                   std::min(e.windowRect.right, e.screenWidth - 1), std::min(e.windowRect.bottom, e.screenHeight - 1)};
}

// Each component is masked to 8 bits and packed as 0xRRGGBB; R=0x12, G=0x34, B=0x56 gives
// 0x123456.
uint32_t lookbackColor() {
  Engine& e = *theEngine;
  return (uint32_t)((e.lookbackColorR & 0xFF) << 16 | (e.lookbackColorG & 0xFF) << 8 | (e.lookbackColorB & 0xFF));
}

void drawArrows(LookbackView& v) {
  Engine& e = *theEngine;
  int32_t last = e.historyPages - 1;
  // A direction toward a page that does not exist is dropped, so no lit arrow appears at either
  // end of the history.
  if ((v.page == last && v.direction == 1) || (v.page == 0 && v.direction == -1)) v.direction = 0;
  if (v.page > 0) drawImage(e.lookbackImage[v.direction == -1 ? UP_LIT : UP_UNLIT], e.screenImage, nullptr, v.upX, v.upY);
  if (v.page < last)
    drawImage(e.lookbackImage[v.direction == 1 ? DOWN_LIT : DOWN_UNLIT], e.screenImage, nullptr, v.downX, v.downY);
  // Both areas are copied even when an arrow was not drawn, so one erased by restoreUnderArrows
  // also leaves the window.
  copyToWindow(e.screenImage, v.upX, v.upY, v.w, v.h);
  copyToWindow(e.screenImage, v.downX, v.downY, v.w, v.h);
}

void restoreUnderArrows(LookbackView& v) {
  Engine& e = *theEngine;
  blitSlot(e.screenImage, v.upX, v.upY, v.w, v.h, v.underUp, 0, 0);
  blitSlot(e.screenImage, v.downX, v.downY, v.w, v.h, v.underDown, 0, 0);
}

// The first page hides the text window and uses the window's effect; later turns recompose only
// the window area with effect 1 and time 0.
void showPage(LookbackView& v, bool first) {
  Engine& e = *theEngine;
  std::string page = copyHistoryPage(v.page);
  DirtyRect area = windowOnScreen();
  if (first) hideTextWindow();
  e.textWindowComposed = 0;
  if (area.left <= area.right && area.top <= area.bottom) {
    composeScreen(&area);
    drawWindowBackground(e.windowRect.left, e.windowRect.top, e.windowRect.right, e.windowRect.bottom,
                         e.composeImage);
    if (first)
      runEffect(e.windowEffectNo, e.windowEffectTime, e.windowEffectMask, &area);
    else
      runEffect(1, 0, std::string(), &area);
  }
  prepareTextFont();
  uint32_t rgb = lookbackColor();
  // Positions are 64-bit so that many lines times pitchY cannot overflow before the bounds check.
  int64_t x = e.textLeft, y = e.textTop;
  for (size_t i = 0; i < page.size();) {
    if (page[i] == 0x0A) {
      x = e.textLeft;
      y += e.pitchY;
      i++;
      continue;
    }
    // Every character but a line break is taken as two bytes; a lone byte at the end is not drawn.
    if (i + 1 >= page.size()) break;
    // Only characters wholly inside the visible window are drawn; with fontWidth 16, x may be at
    // most area.right - 15.
    if (x >= area.left && y >= area.top && x + e.fontWidth - 1 <= area.right && y + e.fontHeight - 1 <= area.bottom)
      drawCharacterOnScreen(page.c_str() + i, (int32_t)x, (int32_t)y, rgb);
    x += e.pitchX;
    i += 2;
  }

  ImageSlot& upLit = e.lookbackImage[UP_LIT];
  // The arrows take the lit up arrow's size, or 0 when it is not loaded; the saved slots stay at
  // least 1 by 1.
  v.w = upLit.present ? cellWidth(upLit) : 0;
  v.h = upLit.present ? slotHeight(upLit) : 0;
  v.upX = e.windowRect.right - v.w;
  v.upY = e.windowRect.top;
  v.downX = e.windowRect.right - v.w;
  v.downY = e.windowRect.bottom - v.h;
  recreateSlot(v.underUp, std::max(v.w, 1), std::max(v.h, 1), 24);
  recreateSlot(v.underDown, std::max(v.w, 1), std::max(v.h, 1), 24);
  // Saved after the text is drawn and before the arrows, so restoring under them keeps the page's
  // text.
  blitSlot(v.underUp, 0, 0, v.w, v.h, e.screenImage, v.upX, v.upY);
  blitSlot(v.underDown, 0, 0, v.w, v.h, e.screenImage, v.downX, v.downY);
  drawArrows(v);
  speakShownText(page.c_str());  // its line breaks are pauses
}

void turnTo(LookbackView& v, int32_t page) {
  Engine& e = *theEngine;
  // The page is clamped, and an unchanged page plays no voice; three wheel steps up from page 1
  // stop at page 0.
  page = std::clamp(page, 0, e.historyPages - 1);
  if (page == v.page) return;
  v.page = page;
  if (!e.lookbackVoice.empty()) playWave(e.lookbackVoice.c_str(), false);
  showPage(v, false);
}

// The arrow the pointer is on: the window's top third is older, its bottom
// third newer.
int directionAt(const LookbackView& v, int32_t y) {
  Engine& e = *theEngine;
  const DirtyRect& w = e.windowRect;
  int d = 0;
  // With top 0 and bottom 300, y below 100 points at the up arrow and y above 200 at the down
  // arrow.
  if (v.page > 0 && y < ((int64_t)w.bottom + 2 * (int64_t)w.top) / 3) d = -1;
  if (v.page < e.historyPages - 1 && y > ((int64_t)w.top + 2 * (int64_t)w.bottom) / 3) d = 1;
  // Rows outside the window point at no arrow.
  if (y < w.top || y > w.bottom) d = 0;
  return d;
}

void loadButton(int which, const char* tag) {
  Engine& e = *theEngine;
  loadImage(e.lookbackImage[which], tag);
}

void cmdLookbackbutton(int) {
  Engine& e = *theEngine;
  std::string tags[4];
  tags[0] = readString();
  // All four tags are read before any image is loaded.
  for (int i = 1; i < 4; i++) {
    expectComma();
    tags[i] = readString();
  }
  for (int i = 0; i < 4; i++) loadButton(i, tags[i].c_str());
  // Keeps loadDefaultLookbackButtons from replacing these images.
  e.lookbackImagesSet = 1;
}

void cmdLookbackcolor(int) {
  Engine& e = *theEngine;
  skipBlanks();
  if (e.scriptText[e.scriptPos] != '#') scriptErrorf("エラー", "lookbackcolorのパラメータは#rrggbbの色指定です。");
  uint32_t rgb = readColor(e.scriptPos + 1);
  // Moves past the '#' and the six characters after it.
  e.scriptPos += 7;
  skipBlanks();
  e.lookbackColorR = (int32_t)(rgb >> 16);
  e.lookbackColorG = (int32_t)((rgb >> 8) & 0xFF);
  e.lookbackColorB = (int32_t)(rgb & 0xFF);
}

void cmdLookbackvoice(int) { theEngine->lookbackVoice = readString(); }

void cmdLookbackflush(int) { clearHistory(); }

}  // namespace

std::string copyHistoryPage(int32_t k) {
  Engine& e = *theEngine;
  const char* text = e.historyText;
  // The length is clamped to the buffer, so a stored length beyond it reads no further.
  int32_t length = std::clamp(e.historyLength, 0, (int32_t)sizeof e.historyText);
  int32_t i = 0;
  // Pages are separated by 0x5C; stepping over a lead byte's partner keeps a second byte of 0x5C
  // from counting as a separator. With the bytes "AB\CD\EF" and k 1, the page is "CD".
  for (int32_t marks = 0; marks < k && i < length;) {
    if (text[i] == 0x5C) {
      marks++;
      i++;
    } else {
      i += isSjisLeadByte((unsigned char)text[i]) ? 2 : 1;
    }
  }
  std::string page;
  while (i < length && text[i] != 0x5C && text[i] != 0) {
    int32_t n = isSjisLeadByte((unsigned char)text[i]) ? 2 : 1;
    // A lead byte at the end of the history is copied alone.
    n = std::min(n, length - i);
    page.append(text + i, (size_t)n);
    i += n;
  }
  return page;
}

int showLookback() {
  Engine& e = *theEngine;
  // With no history, it plays the menu voice at index 4, if any, and returns 0 without opening.
  if (e.historyPages <= 0) {
    if (!e.menuSelectVoice[4].empty()) playWave(e.menuSelectVoice[4].c_str(), false);
    return 0;
  }
  LookbackView v{};
  v.page = e.historyPages - 1;
  showPage(v, true);
  // Clicks and wheel steps from before opening must not turn the first page.
  e.leftClicked = e.rightClicked = 0;
  e.wheelSteps = 0;
  platformNoteWaitingForPlayer(WAIT_MENU);
  for (;;) {
    PlatformMessage m;
    if (!takeMessage(m)) {
      platformWaitMessage(noDeadline());
      continue;
    }
    if (m.id == MSG_MOUSEMOVE) {
      int d = directionAt(v, e.mouseY);
      if (d != v.direction) {
        v.direction = d;
        restoreUnderArrows(v);
        drawArrows(v);
      }
    }
    if (m.id == MSG_KEYDOWN && (m.wParam == KEY_UP || m.wParam == KEY_DOWN))
      turnTo(v, v.page + (m.wParam == KEY_UP ? -1 : 1));
    if (e.wheelSteps != 0) {
      int32_t steps = e.wheelSteps;
      e.wheelSteps = 0;
      // Positive wheel steps go to older pages.
      turnTo(v, v.page - steps);
    }
    if (e.leftClicked) {
      e.leftClicked = 0;
      // A left click turns only while the pointer is over an arrow's third of the window.
      if (v.direction != 0) turnTo(v, v.page + v.direction);
    }
    if (e.rightClicked) {
      e.rightClicked = 0;
      hideTextWindow();
      // A right click leaves the view, brings the kept screen back with the window's effect and
      // returns 1.
      bringBackKeptScreen(e.windowEffectNo, e.windowEffectTime, e.windowEffectMask);
      return 1;
    }
  }
}

void loadDefaultLookbackButtons() {
  Engine& e = *theEngine;
  // Does nothing after lookbackbutton has set the images.
  if (e.lookbackImagesSet) return;
  // The engine's own arrows: a game without them still runs.
  int placeholders = e.placeholderPictures;
  // The flag is set only for these four loads, then given back its earlier value.
  e.placeholderPictures = 1;
  const char* names[4] = {"uoncur.bmp", "uoffcur.bmp", "doncur.bmp", "doffcur.bmp"};
  for (int i = 0; i < 4; i++) loadButton(i, names[i]);
  e.placeholderPictures = placeholders;
}

// The first three commands belong to MODE_DEFINE; lookbackflush, which clears the history, belongs
// to MODE_GAME.
const CommandEntry lookbackCommands[] = {
    {"lookbackbutton", MODE_DEFINE, "i,i,i,i", cmdLookbackbutton},
    {"lookbackcolor", MODE_DEFINE, "c", cmdLookbackcolor},
    {"lookbackvoice", MODE_DEFINE, "f", cmdLookbackvoice},
    {"lookbackflush", MODE_GAME, "", cmdLookbackflush},
};
const CommandTable lookbackCommandTable = commandTable(lookbackCommands);
