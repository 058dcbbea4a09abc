// The main window's message handling: input becomes the click state that
// the waits poll.
#include <algorithm>

#include "graphics/graphics.h"
#include "media/media.h"
#include "script/engine_text.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/read_aloud.h"

void showMouseCursor() {
  Engine& e = *theEngine;
  int x, y;
  platformPointerPosition(&x, &y);
  bool inside = x > 0 && x < e.screenWidth && y > 0 && y < e.screenHeight;
  platformSetCursor(inside ? e.mouseCursor : 0);
}

void windowProc(const PlatformMessage& message) {
  Engine& e = *theEngine;
  e.lastMessage = message.id;
  if (e.mouseCursor && message.id != MSG_TIMER) showMouseCursor();
  switch (message.id) {
    case MSG_PAINT:
      if (!e.paintSuppressed) paintWindowFromScreen();
      break;
    case MSG_TIMER:
      checkSoundLoops();
      break;
    case MSG_MCINOTIFY:
      cdNotify(message.wParam);
      break;
    case MSG_CLOSE:
      platformStopTimer();
      if (showMessageBox(engineText("終了確認"), engineText("終了しますか？"), BOX_YESNO) == ANSWER_YES) {
        e.autoMode = e.skipMode = e.autoClick = 0;
        destroyMainWindow();
      }
      platformStartTimer(100);
      break;
    case MSG_ENDSESSION:
      e.autoMode = e.skipMode = e.autoClick = 0;
      destroyMainWindow();
    case MSG_DESTROY:
      shutdown();
      break;
    case MSG_CHAR:
      if (message.wParam == ' ' || message.wParam == '\r') e.leftClicked = 1;
      break;
    case MSG_KEYDOWN:
      // Input dialogs take their keys themselves, so V here is never typing.
      if (message.wParam == 'V') toggleReadAloud();
      break;
    case MSG_TOGGLE_FULL_SCREEN:
      menuCommand(e.fullScreen ? MENU_WINDOW : MENU_FULL_SCREEN);
      refreshMenuBar();
      break;
    case MSG_MOUSEMOVE:
      e.mouseX = message.x;
      e.mouseY = message.y;
      // In full screen the menu bar shows while the pointer is on its rows
      // (the top 20 pixels, more when its entries wrap).
      if (e.fullScreen && e.menuHidden != (message.y >= menuBarHeight())) {
        e.menuHidden = message.y >= menuBarHeight();
        refreshMenuBar();
      }
      break;
    case MSG_MOUSEWHEEL:
      // Kept for the waits that turn pages with it; a few notches at most.
      e.wheelSteps = std::clamp(e.wheelSteps + (int32_t)message.wParam, -100, 100);
      break;
    case MSG_SAVE_SLOT:
    case MSG_LOAD_SLOT:
      e.slotRequest = message.id == MSG_SAVE_SLOT ? SLOT_REQUEST_SAVE : SLOT_REQUEST_LOAD;
      e.slotRequestNumber = (int32_t)message.wParam;
      break;
    case MSG_COMMAND:
      menuCommand(message.wParam & 0xFFFF);
      refreshMenuBar();
      break;
    case MSG_LBUTTONDOWN:
    case MSG_RBUTTONDOWN:
      // A press on the menu bar belongs to the bar, not to the game.
      if (int entry = menuBarEntryAt(message.x, message.y); entry != -1) {
        if (message.id == MSG_LBUTTONDOWN) openMenuEntry(entry);
        break;
      }
      e.mouseX = e.clickX = message.x;
      e.mouseY = e.clickY = message.y;
      break;
    case MSG_LBUTTONUP:
    case MSG_RBUTTONUP:
      if (menuBarEntryAt(message.x, message.y) != -1) break;
      if (e.autoMode || e.skipMode) {
        // Ends the mode; not a click.
        e.autoMode = e.skipMode = 0;
        break;
      }
      if (message.id == MSG_LBUTTONUP)
        e.leftClicked = 1;
      else
        e.rightClicked = 1;
      e.mouseX = e.clickX = message.x;
      e.mouseY = e.clickY = message.y;
      break;
    default:
      break;
  }
}

bool pumpOneMessage() {
  PlatformMessage message;
  if (!platformPeekMessage(&message, 0, 0, true)) return false;
  windowProc(message);
  return true;
}

uint32_t noDeadline() { return platformTicks() + 0x3FFFFFFFu; }

void idleUntil(uint32_t deadline) {
  uint32_t now = platformTicks();
  uint32_t scene = nextAnimationTime(now);
  if ((int32_t)(scene - deadline) < 0) deadline = scene;
  platformWaitMessage(deadline);
}
