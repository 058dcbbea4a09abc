// Click waits, timed waits, the script timer, the trap and the settings
// that change how a click wait ends (skip, auto mode, autoclick, rmode).
#include "text/waits.h"

#include "graphics/graphics.h"
#include "media/media.h"
#include "script/engine_text.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/text.h"

namespace {

inline uint32_t now() { return platformTicks(); }

ImageSlot* currentCursor() {
  Engine& e = *theEngine;
  // Kind 1 selects cursorImage[0] and kind 2 selects cursorImage[1]. Any other kind, or an image
  // that is not loaded, means no cursor.
  if (e.cursorKind < 1 || e.cursorKind > 2) return nullptr;
  ImageSlot& cursor = e.cursorImage[e.cursorKind - 1];
  return cursor.present ? &cursor : nullptr;
}

void saveUnderCursor(ImageSlot& cursor) {
  Engine& e = *theEngine;
  int32_t w = cellWidth(cursor), h = slotHeight(cursor);
  // The saved area is one pixel wider and taller than the cell, matching the w+1 by h+1 box that
  // restoreUnderCursor and drawCursorCell copy back.
  recreateSlot(e.cursorSaveImage, w + 1, h + 1, 24);
  blitSlot(e.cursorSaveImage, 0, 0, w + 1, h + 1, e.screenImage, e.cursorPosX, e.cursorPosY);
}

void restoreUnderCursor(ImageSlot& cursor) {
  Engine& e = *theEngine;
  int32_t w = cellWidth(cursor), h = slotHeight(cursor);
  blitSlot(e.screenImage, e.cursorPosX, e.cursorPosY, w + 1, h + 1, e.cursorSaveImage, 0, 0);
  copyToWindow(e.screenImage, e.cursorPosX, e.cursorPosY, w + 1, h + 1);
}

void drawCursorCell(ImageSlot& cursor) {
  Engine& e = *theEngine;
  int32_t w = cellWidth(cursor), h = slotHeight(cursor);
  // Each frame first puts back the saved background, so pixels of the previous cell never show
  // through the new one. The new cell is then drawn clipped to the same box.
  blitSlot(e.screenImage, e.cursorPosX, e.cursorPosY, w + 1, h + 1, e.cursorSaveImage, 0, 0);
  DirtyRect clip{e.cursorPosX, e.cursorPosY, e.cursorPosX + w, e.cursorPosY + h};
  drawImage(cursor, e.screenImage, &clip, e.cursorPosX, e.cursorPosY);
  copyToWindow(e.screenImage, e.cursorPosX, e.cursorPosY, w + 1, h + 1);
}

bool autoModeDone(uint32_t start) {
  Engine& e = *theEngine;
  // Auto mode ends a wait only when it is on, the playing voice allows it, and autoModeTime
  // milliseconds have passed since the wait began.
  return e.autoMode && waveAllowsAutoMode() && start + (uint32_t)e.autoModeTime <= now();
}

// The soonest of the times at which a click wait must look again without
// input: auto mode's and autoclick's ends and the cursor's next cell. Auto
// mode also waits for a voice to end, which the timer tick brings.
uint32_t clickWaitDeadline(uint32_t start, const ImageSlot* cursor) {
  Engine& e = *theEngine;
  uint32_t deadline = noDeadline();
  auto sooner = [&](uint32_t t) {
    // The signed difference keeps the order across tick wrap-around. With deadline 0xFFFFFFF0 and
    // t 0x10, t - deadline is 0x20, which is positive, so t counts as later.
    if ((int32_t)(t - deadline) < 0) deadline = t;
  };
  if (e.autoMode) sooner(start + (uint32_t)e.autoModeTime);
  if (e.autoClick) sooner(start + (uint32_t)e.autoClickTime);
  uint32_t step;
  if (cursor && nextStepTime(*cursor, &step)) sooner(step);
  return deadline;
}

void setCursor(bool relative) {
  Engine& e = *theEngine;
  int32_t n = readNumber();
  expectComma();
  std::string tag = readString();
  expectComma();
  int32_t x = readNumber();
  expectComma();
  int32_t y = readNumber();
  // The index is checked only after every argument is read, but before it indexes the cursor
  // arrays.
  if (n != 0 && n != 1) scriptErrorf("エラー", "カーソルは０（通常）と１（クリック消去用）です。");
  e.cursorTag[n] = tag;
  loadImage(e.cursorImage[n], tag.c_str());
  e.cursorX[n] = x;
  e.cursorY[n] = y;
  e.cursorRelative[n] = relative ? 1 : 0;
}

void clickWithoutMenu() {
  Engine& e = *theEngine;
  int saved = e.rightMenuMode;
  // waitForClick opens the right-click menu and the wheel history only when rightMenuMode is not
  // -2. This makes click and clickpos wait for a plain click, and the old mode is restored
  // afterwards.
  e.rightMenuMode = -2;
  waitForClick();
  e.rightMenuMode = saved;
  if (e.resetPending) gameReset();
  e.abortText = 0;
}

void cmdClick(int) { clickWithoutMenu(); }

void cmdClickpos(int) {
  Engine& e = *theEngine;
  int32_t x = readNumericVariable("clickposの第一引数は数字変数です。");
  expectComma();
  int32_t y = readNumericVariable("clickposの第ニ引数は数字変数です。");
  clickWithoutMenu();
  // The variable indices are read before the wait, and the click position is stored into them
  // after it.
  e.numVars[x] = e.clickX;
  e.numVars[y] = e.clickY;
  applyIntLimits();
}

void cmdWait(int) { timedWait((uint32_t)readNumber(), false); }
void cmdDelay(int) { timedWait((uint32_t)readNumber(), true); }

void cmdResettimer(int) { theEngine->timerBase = now(); }

void cmdWaittimer(int) {
  Engine& e = *theEngine;
  uint32_t until = e.timerBase + (uint32_t)readNumber();
  // The wait runs until n milliseconds after the last resettimer. After resettimer at tick 1000,
  // `waittimer 500` given at tick 1200 waits until 1500; if that time has already passed, it
  // returns at once.
  while (now() < until) {
    if (!pumpOneMessage()) idleUntil(until);
    animateScene();
  }
}

void cmdGettimer(int) {
  Engine& e = *theEngine;
  int32_t v = readNumericVariable("gettimerの引数は数字変数です。");
  // The result is the elapsed milliseconds since resettimer, taken as an unsigned difference and
  // then cast.
  e.numVars[v] = (int32_t)(now() - e.timerBase);
  applyIntLimits();
}

void cmdTrap(int) {
  Engine& e = *theEngine;
  skipBlanks();
  char c = e.scriptText[e.scriptPos];
  if (c == '*') {
    e.trapLabel = readLabel();
    // Clicks and characters already queued are removed when the trap is set.
    dropPendingClicks();
    return;
  }
  // Any argument that is not a label must be the word off, which clears the trap.
  if (readToken() != "off") scriptErrorf("エラー", "trap命令のパラメータは、offもしくは*ラベル名です。");
  e.trapLabel.clear();
}

void cmdRmode(int) { theEngine->rightClickEnabled = readNumber(); }

void cmdAutoclick(int) {
  Engine& e = *theEngine;
  int32_t ms = readNumber();
  platformPostMessage(PlatformMessage{MSG_COMMAND, MENU_DISPLAY_DEFAULT, 0, 0});
  e.autoClickTime = ms;
  // A time of zero turns autoclick off.
  e.autoClick = ms != 0;
}

void cmdAutomodeTime(int) { theEngine->autoModeTime = readNumber(); }

void cmdClickvoice(int) {
  Engine& e = *theEngine;
  // Voice 0 follows a wait with cursor kind 0 or 1, and voice 1 follows one with kind 2.
  e.clickVoice[0] = readString();
  expectComma();
  e.clickVoice[1] = readString();
}

void cmdSetcursor(int) { setCursor(true); }
void cmdAbssetcursor(int) { setCursor(false); }

}  // namespace

void dropPendingClicks() {
  // Each loop removes matching messages one at a time until none are left: first left-button
  // releases, then characters.
  while (platformPeekMessage(nullptr, MSG_LBUTTONUP, MSG_LBUTTONUP, true)) {
  }
  while (platformPeekMessage(nullptr, MSG_CHAR, MSG_CHAR, true)) {
  }
}

void waitForClick() {
  Engine& e = *theEngine;
  // One message is handled first; then queued clicks are dropped and the click and wheel flags are
  // reset, so only input arriving during the wait ends it.
  pumpOneMessage();
  dropPendingClicks();
  e.leftClicked = 0;
  e.rightClicked = 0;
  e.wheelSteps = 0;
  ImageSlot* cursor = currentCursor();
  if (cursor) {
    saveUnderCursor(*cursor);
    // A one-cell cursor never steps, so it is drawn once here.
    if (cursor->cellCount <= 1) drawCursorCell(*cursor);
  }
  // A wait that skip mode passes at once does not wait for the player; it
  // does once a click has ended skip mode. After the right-click menu or the
  // text history it waits again, unless skip mode chosen there (a posted
  // menu command) ends it: so those later notes wait until the queue is
  // empty.
  bool noted = false;
  auto noteWaiting = [&noted] {
    if (!noted) platformNoteWaitingForPlayer(WAIT_CLICK);
    noted = true;
  };
  if (!e.skipMode || e.autoClick) noteWaiting();
  uint32_t start = now();
  for (;;) {
    // Auto mode and autoclick end the wait on time alone, and they are checked before each message
    // is pumped.
    if (autoModeDone(start)) break;
    if (e.autoClick && start + (uint32_t)e.autoClickTime <= now()) break;
    bool handled = pumpOneMessage();
    // While autoclick is on, messages are pumped, but clicks, skip mode, the menu, the wheel and
    // slot requests are not acted on here.
    if (!e.autoClick) {
      if (e.leftClicked) {
        e.leftClicked = 0;
        break;
      }
      if (e.skipMode) break;
      if (!handled) noteWaiting();
      if (e.rightClicked) {
        e.rightClicked = 0;
        if (e.rightClickEnabled && e.rightMenuMode != -2) {
          openRightClickMenu(-1);
          // A reset or a text abort chosen in the menu ends the wait at once.
          if (e.resetPending || e.abortText) return;
          noted = false;
        }
      }
      // The wheel turned up shows the text history; down means nothing here.
      if (e.wheelSteps != 0) {
        bool up = e.wheelSteps > 0;
        e.wheelSteps = 0;
        if (up && e.rightClickEnabled && e.rightMenuMode != -2) {
          openLookbackByWheel();
          noted = false;
        }
      }
      if (e.slotRequest) {
        runSlotRequest();
        // A slot request is run within the wait; if it sets abortText, the wait ends.
        if (e.abortText) return;
      }
    }
    animateScene();
    // Only a cursor of several cells is redrawn, and only when stepAnimation reports that a new
    // cell is due.
    if (cursor && cursor->cellCount > 1 && stepAnimation(*cursor, now())) drawCursorCell(*cursor);
    // The loop idles only when no message was handled, and only until the soonest time it must
    // check again.
    if (!handled) idleUntil(clickWaitDeadline(start, cursor));
  }
  int voice = e.cursorKind == 2 ? 1 : 0;
  // No click voice is played in skip mode.
  if (!e.clickVoice[voice].empty() && e.skipMode == 0) playWave(e.clickVoice[voice].c_str(), false);
  if (cursor) {
    restoreUnderCursor(*cursor);
    // Resetting cursorKind leaves the next wait without a cursor until it is set again.
    e.cursorKind = 0;
  }
}

void timedWait(uint32_t ms, bool clickEnds) {
  Engine& e = *theEngine;
  dropPendingClicks();
  // The do-while handles at least one message even for zero milliseconds.
  uint32_t deadline = now() + ms;
  do {
    if (pumpOneMessage()) {
      // For delay, a left-button release ends the wait. For wait, it is consumed and the wait goes
      // on.
      if (clickEnds && e.lastMessage == MSG_LBUTTONUP) return;
    } else {
      idleUntil(deadline);
    }
    animateScene();
  } while (now() < deadline);
}

void resetWaitsForGame() {
  Engine& e = *theEngine;
  for (int i = 0; i < 2; i++) {
    e.cursorTag[i].clear();
    e.cursorX[i] = e.cursorY[i] = 0;
    // Both cursors return to position (0, 0), placed relative.
    e.cursorRelative[i] = 1;
  }
  e.cursorKind = 0;
  e.rightClickEnabled = 1;
  e.skipMode = e.autoMode = e.autoClick = 0;
  e.abortText = 0;
  // The engine's own cursors: a game without them still runs.
  int placeholders = e.placeholderPictures;
  // Placeholder pictures are switched on only for these two loads; the earlier setting is restored
  // afterwards.
  e.placeholderPictures = 1;
  loadImage(e.cursorImage[0], ":l/3,160,2;cursor0.bmp");
  loadImage(e.cursorImage[1], ":l/3,160,2;cursor1.bmp");
  e.placeholderPictures = placeholders;
}

const CommandEntry waitCommands[] = {
    {"click", MODE_GAME, "", cmdClick},
    {"clickpos", MODE_GAME, "%,%", cmdClickpos},
    {"delay", MODE_GAME, "n", cmdDelay},
    {"wait", MODE_GAME, "n", cmdWait},
    {"resettimer", MODE_GAME, "", cmdResettimer},
    {"waittimer", MODE_GAME, "n", cmdWaittimer},
    {"gettimer", MODE_GAME, "%", cmdGettimer},
    {"autoclick", MODE_GAME, "n", cmdAutoclick},
    {"trap", MODE_GAME, "<off>|l", cmdTrap},
    {"setcursor", MODE_GAME, "n,i,n,n", cmdSetcursor},
    {"abssetcursor", MODE_GAME, "n,i,n,n", cmdAbssetcursor},
    {"rmode", MODE_GAME, "n", cmdRmode},
    {"automode_time", MODE_DEFINE, "n", cmdAutomodeTime},
    {"clickvoice", MODE_DEFINE, "f,f", cmdClickvoice},
};
const CommandTable waitCommandTable = commandTable(waitCommands);
