// Picture buttons: rectangles of the screen that light up with a piece of
// the button picture while the pointer is over them, the waits that tell
// which one the player chose (buttons, or the links typed into the text),
// and the commands that draw the button picture straight into the window.
#include <algorithm>
#include <vector>

#include "graphics/graphics.h"
#include "script/script.h"
#include "shell/pad_navigation.h"
#include "shell/shell.h"
#include "text/text.h"
#include "text/waits.h"

namespace {

// Which rectangle of a wait the pointer is over, and how it lights up.
struct HotSpots {
  int (*hitTest)(int32_t x, int32_t y);
  void (*light)(int index);
  void (*unlight)(int index);
  int (*count)();
  FocusRect (*rect)(int index);
};

int buttonAt(int32_t x, int32_t y) {
  Engine& e = *theEngine;
  int hit = -1;
  for (int i = 0; i < e.buttonCount; i++) {
    const Engine::ButtonEntry& b = e.buttons[i];
    if (b.x <= x && x <= b.right && b.y <= y && y <= b.bottom) hit = i;  // later buttons lie on top
  }
  return hit;
}

int buttonTotal() { return theEngine->buttonCount; }

FocusRect buttonRect(int i) {
  const Engine::ButtonEntry& b = theEngine->buttons[i];
  return FocusRect{b.x, b.y, (int64_t)b.right + 1, (int64_t)b.bottom + 1};
}

void lightButton(int i) {
  Engine& e = *theEngine;
  const Engine::ButtonEntry& b = e.buttons[i];
  blitSlot(e.screenImage, b.x, b.y, b.width, b.height, e.buttonImage, b.sourceX, b.sourceY);
  copyToWindow(e.screenImage, b.x, b.y, b.width, b.height);
}

void unlightButton(int i) {
  Engine& e = *theEngine;
  const Engine::ButtonEntry& b = e.buttons[i];
  blitSlot(e.screenImage, b.x, b.y, b.width, b.height, e.composeImage, b.x, b.y);
  copyToWindow(e.screenImage, b.x, b.y, b.width, b.height);
}

int linkAt(int32_t x, int32_t y) {
  Engine& e = *theEngine;
  int hit = -1;
  for (int i = 0; i < e.linkCount; i++) {
    const Engine::TextLink& l = e.links[i];
    if (l.left <= x && (int64_t)x <= (int64_t)l.right - 1 && l.top <= y && (int64_t)y <= (int64_t)l.top + e.pitchY - 1)
      hit = i;
  }
  return hit;
}

int linkTotal() { return theEngine->linkCount; }

FocusRect linkRect(int i) {
  const Engine::TextLink& l = theEngine->links[i];
  return FocusRect{l.left, l.top, l.right, (int64_t)l.top + theEngine->pitchY};
}

// A link's strip: its width and one line pitch.
void copyLinkStrip(int i) {
  Engine& e = *theEngine;
  const Engine::TextLink& l = e.links[i];
  copyToWindow(e.screenImage, l.left, l.top, l.right - l.left, e.pitchY);
}

void lightLink(int i) {
  Engine& e = *theEngine;
  const Engine::TextLink& l = e.links[i];
  uint32_t rgb = (uint32_t)((e.linkColorR & 0xFF) << 16 | (e.linkColorG & 0xFF) << 8 | (e.linkColorB & 0xFF));
  int32_t underline = l.top + e.pitchY - 2;
  fillSlot(e.screenImage, l.left, underline, l.right - 1, underline + 1, rgb);
  copyLinkStrip(i);
}

void unlightLink(int i) {
  Engine& e = *theEngine;
  const Engine::TextLink& l = e.links[i];
  blitSlot(e.screenImage, l.left, l.top, l.right - l.left, e.pitchY, e.buttonImage, l.left, l.top);
  copyLinkStrip(i);
}

// Waits for a left click (giving the index of the lit rectangle, -1 for
// none) or a right click (giving -2). The rectangle under the pointer is lit
// from the start.
int waitForHotSpot(const HotSpots& spots) {
  Engine& e = *theEngine;
  e.skipMode = 0;
  dropPendingClicks();
  e.leftClicked = e.rightClicked = 0;
  int x, y;
  platformPointerPosition(&x, &y);
  platformPostMessage(PlatformMessage{MSG_MOUSEMOVE, 0, x, y});
  int lit = -1;
  platformNoteWaitingForPlayer(WAIT_BUTTON);
  for (;;) {
    PlatformMessage m{};
    bool handled = platformPeekMessage(&m, 0, 0, true);
    if (handled) windowProc(m);
    if (handled && isControllerArrow(m)) {
      // A game controller goes from spot to spot; the pointer follows, and
      // its move lights the spot.
      int count = spots.count();
      std::vector<FocusRect> items((size_t)std::max(count, 0));
      for (int i = 0; i < count; i++) items[i] = spots.rect(i);
      int next = focusStep(items.data(), count, lit, m.wParam);
      if (next >= 0) movePointerTo(items[next]);
    }
    if (handled && e.lastMessage == MSG_MOUSEMOVE) {
      int hit = spots.hitTest(e.mouseX, e.mouseY);
      if (hit != lit) {
        if (lit >= 0) spots.unlight(lit);
        if (hit >= 0) spots.light(hit);
        lit = hit;
      }
    }
    if (e.leftClicked) {
      e.leftClicked = 0;
      return lit;
    }
    if (e.rightClicked) {
      e.rightClicked = 0;
      return -2;
    }
    if (!handled) idleUntil(noDeadline());
    animateScene();
  }
}

int32_t waitForButton() {
  Engine& e = *theEngine;
  hideTextWindow();
  if (choiceHook) {
    int32_t values[Engine::kButtonCapacity];
    for (int i = 0; i < e.buttonCount; i++) values[i] = e.buttons[i].value;
    PlayerChoice choice{CHOICE_BUTTON, e.buttonCount, nullptr, values, -1, {}};
    choiceHook(choice);
    return choice.chosen >= 0 && choice.chosen < e.buttonCount ? values[choice.chosen] : 0;
  }
  int chosen = waitForHotSpot(HotSpots{buttonAt, lightButton, unlightButton, buttonTotal, buttonRect});
  if (chosen >= 0) return e.buttons[chosen].value;
  if (chosen == -1) return 0;
  // A right click: every lit button goes out with the whole screen.
  blitSlot(e.screenImage, 0, 0, e.screenWidth, e.screenHeight, e.composeImage, 0, 0);
  runEffect(1, 0, std::string(), nullptr);
  return -1;
}

int32_t waitForLink() {
  Engine& e = *theEngine;
  if (choiceHook) {
    int32_t values[Engine::kLinkCapacity];
    for (int i = 0; i < e.linkCount; i++) values[i] = e.links[i].number;
    PlayerChoice choice{CHOICE_LINK, e.linkCount, nullptr, values, -1, {}};
    choiceHook(choice);
    return choice.chosen >= 0 && choice.chosen < e.linkCount ? values[choice.chosen] : 0;
  }
  // The unlit look, to put a link back when the pointer leaves it.
  recreateSlot(e.buttonImage, e.screenWidth, e.screenHeight, 24);
  blitSlot(e.buttonImage, 0, 0, e.screenWidth, e.screenHeight, e.screenImage, 0, 0);
  int chosen = waitForHotSpot(HotSpots{linkAt, lightLink, unlightLink, linkTotal, linkRect});
  composeScreen(nullptr);
  runEffect(1, 0, std::string(), nullptr);
  releaseSlot(e.buttonImage);
  if (chosen >= 0) return e.links[chosen].number;
  return chosen == -1 ? 0 : -1;
}

void storeResult(int32_t variable, int32_t value) {
  theEngine->numVars[variable] = value;
  applyIntLimits();
}

void cmdBtndef(int) {
  Engine& e = *theEngine;
  skipBlanks();
  int32_t start = e.scriptPos;
  if (e.scriptText[start] != '"' && readToken() == "clear") {
    e.buttonCount = 0;
    return;
  }
  e.scriptPos = start;
  e.buttonCount = 0;
  std::string tag = readString();
  if (tag.empty())
    releaseSlot(e.buttonImage);
  else
    loadImage(e.buttonImage, tag.c_str());
}

void cmdBtn(int) {
  Engine& e = *theEngine;
  int32_t n[7];
  n[0] = readNumber();
  for (int i = 1; i < 7; i++) {
    expectComma();
    n[i] = readNumber();
  }
  // The table is full: further buttons are not kept.
  if (e.buttonCount >= Engine::kButtonCapacity) return;
  Engine::ButtonEntry& b = e.buttons[e.buttonCount++];
  b = Engine::ButtonEntry{n[0], n[1], n[2], n[3], n[4], n[5], n[6], 0, 0};
  b.right = (int32_t)((int64_t)b.x + b.width - 1);
  b.bottom = (int32_t)((int64_t)b.y + b.height - 1);
}

void cmdBtnwait(int) {
  Engine& e = *theEngine;
  int32_t v = readNumericVariable("btnwaitの第一引数は数字変数です。");
  int32_t result = waitForButton();
  storeResult(v, result);
  if (result > 0) {
    releaseSlot(e.buttonImage);
    e.buttonCount = 0;
  }
}

void cmdBtnwait2(int) {
  int32_t v = readNumericVariable("btnwaitの第一引数は数字変数です。");
  storeResult(v, waitForButton());
}

void cmdTbtnwait(int) {
  int32_t v = readNumericVariable("tbtnwaitの第一引数は数字変数です。");
  storeResult(v, waitForLink());
  theEngine->linkCount = 0;
}

void cmdBlt(int) {
  int32_t n[8];
  n[0] = readNumber();
  for (int i = 1; i < 6; i++) {
    expectComma();
    n[i] = readNumber();
  }
  n[6] = n[2];
  n[7] = n[3];
  if (nextIsComma()) {
    expectComma();
    n[6] = readNumber();
    expectComma();
    n[7] = readNumber();
  }
  stretchToWindow(theEngine->buttonImage, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
}

void cmdOfscpy(int) { copyWindowToSlot(theEngine->screenImage); }

const CommandEntry buttonCommands[] = {
    {"btndef", MODE_GAME, "<clear>|i", cmdBtndef},
    {"btn", MODE_GAME, "n,n,n,n,n,n,n", cmdBtn},
    {"btnwait", MODE_GAME, "%", cmdBtnwait},
    {"btnwait2", MODE_GAME, "%", cmdBtnwait2},
    {"tbtnwait", MODE_GAME, "%", cmdTbtnwait},
    {"blt", MODE_GAME, "n,n,n,n,n,n[,n,n]", cmdBlt},
    {"ofscpy", MODE_GAME, "", cmdOfscpy},
};

}  // namespace

const CommandTable buttonCommandTable = commandTable(buttonCommands);
