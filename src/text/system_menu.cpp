// The right-click system menu: the window erase, the script's own list of
// entries (rmenu), the text history, reset and skip; and the commands that
// choose what a right click does.
#include <cstring>

#include "graphics/graphics.h"
#include "media/media.h"
#include "script/engine_text.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/menus.h"
#include "text/text.h"
#include "text/text_window.h"

namespace {

// The order matches kFunctionWords, so functionCode's index is the enum value and the 0 to 5 codes
// of openRightClickMenu.
enum MenuFunction { FN_LOOKBACK, FN_WINDOW_ERASE, FN_LOAD, FN_SAVE, FN_RESET, FN_SKIP };

const char* const kFunctionWords[] = {"lookback", "windowerase", "load", "save", "reset", "skip"};

// Searches the word list in order and gives -1 for a word not in it.
int functionCode(const std::string& word) {
  for (int i = 0; i < (int)(sizeof kFunctionWords / sizeof kFunctionWords[0]); i++)
    if (word == kFunctionWords[i]) return i;
  return -1;
}

void runWindowEffect() {
  Engine& e = *theEngine;
  runEffect(e.windowEffectNo, e.windowEffectTime, e.windowEffectMask, nullptr);
}

// The screen as it was before the menu opened.
void showKeptScreen() { bringBackKeptScreen(1, 0, std::string()); }

// The picture without the text window until the next click; then the
// screen as it was before the menu opened.
void windowErase() {
  Engine& e = *theEngine;
  // textWindowComposed is cleared and windowEraseView is set only around this composition, so the
  // picture is built without the window.
  e.textWindowComposed = 0;
  e.windowEraseView = 1;
  composeScreen(nullptr);
  e.windowEraseView = 0;
  runWindowEffect();
  // Clicks are cleared before the wait so that an earlier click cannot end it at once, and cleared
  // again afterwards so the closing click does not reach the game.
  e.leftClicked = e.rightClicked = 0;
  platformNoteWaitingForPlayer(WAIT_MENU);
  for (;;) {
    if (e.leftClicked || e.rightClicked) break;
    // With no message waiting, the loop idles with no deadline and keeps the scene animating on
    // every pass.
    if (!pumpOneMessage()) idleUntil(noDeadline());
    animateScene();
  }
  e.leftClicked = e.rightClicked = 0;
  bringBackKeptScreen(e.windowEffectNo, e.windowEffectTime, e.windowEffectMask);
}

void stopEverythingForReset() {
  Engine& e = *theEngine;
  stopAllMedia();
  // Only marks the reset; callers such as cmdSystemcall run gameReset after the menu has closed.
  e.resetPending = 1;
}

void runMenu(int request) {
  Engine& e = *theEngine;
  // rightMenuMode -1 (rlookback) opens the history at once; any mode but 1 (rmenu) and -1 turns a
  // right click into the window erase.
  if (e.rightMenuMode == -1) {
    showLookback();
    return;
  }
  if (request == -1 && e.rightMenuMode != 1) {
    if (!e.textWindowShown) return;
    windowErase();
    return;
  }
  // The text layers saved here are restored on every exit except the erase, lookback, load and
  // reset returns, which restore or leave them themselves.
  saveTextLayers();
  for (;;) {
    e.menuBackdropDrawn = 0;
    e.textWindowShown = 0;
    int code = request;
    if (request == -1) {
      clearTextLayers();
      // The script's rmenu captions are offered; a cancel breaks out to restore the layers and
      // screen.
      int chosen = runSelection(e.rmenuCount, 0, 0, e.rmenuCaptions);
      if (chosen < 0) break;
      code = e.rmenuFunctions[chosen];
    }
    switch (code) {
      case FN_WINDOW_ERASE:
        if (request == -1) {
          restoreTextLayers();
          if (!e.textWindowShown) return;
        }
        windowErase();
        return;
      case FN_LOOKBACK:
        composeScreen(nullptr);
        runEffect(1, 0, std::string(), nullptr);
        if (request == -1) restoreTextLayers();
        // A 0 from showLookback means there was no history, so the kept screen is put back here.
        if (showLookback() == 0) showKeptScreen();
        return;
      case FN_SKIP:
        // Skip is only posted as a command message and acts after the menu closes.
        platformPostMessage(PlatformMessage{MSG_COMMAND, MENU_SKIP, 0, 0});
        break;
      case FN_SAVE:
        openSaveMenu();
        break;
      case FN_LOAD:
        if (openLoadMenu()) {
          // displayText sees abortText after its wait and abandons the rest of the line.
          e.abortText = 1;  // the loaded game draws its own screen
          return;
        }
        break;
      case FN_RESET:
        clearTextLayers();
        if (askYesNo(engineText("終了します。よろしいですか？")) == 1) {
          stopEverythingForReset();
          return;
        }
        // From the list, a No returns to the list; a direct reset request just closes.
        if (request == -1) continue;  // back to the list
        break;
      default:
        break;
    }
    break;
  }
  restoreTextLayers();
  showKeptScreen();
}

void cmdRmenu(int) {
  Engine& e = *theEngine;
  // Each rmenu starts the list afresh; an unknown function word stops with a script error.
  e.rightMenuMode = 1;
  e.rmenuCount = 0;
  for (;;) {
    std::string caption = readString();
    expectComma();
    int code = functionCode(readToken());
    if (code < 0) scriptErrorf("エラー", "rmenu命令へのパラメータが間違っています。");
    // Entries past the list's end are read but not kept.
    if (e.rmenuCount < Engine::kRmenuCapacity) {
      e.rmenuCaptions[e.rmenuCount] = caption;
      e.rmenuFunctions[e.rmenuCount++] = code;
    }
    if (!nextIsComma()) break;
    expectComma();
  }
}

void cmdRlookback(int) { theEngine->rightMenuMode = -1; }
void cmdRoff(int) { theEngine->rightMenuMode = -2; }
void cmdModeSaya(int) { theEngine->modeSaya = 1; }

void cmdSystemcall(int) {
  Engine& e = *theEngine;
  std::string word = readToken();
  // "rmenu" maps to -1, so systemcall rmenu takes the right-click path.
  int request = word == "rmenu" ? -1 : functionCode(word);
  if (word != "rmenu" && request < 0) scriptErrorf("エラー", "systemcall命令へのパラメータが間違っています。");
  openRightClickMenu(request);
  if (e.resetPending) gameReset();
  // abortText is cleared after a systemcall, so a load chosen here does not abandon text shown
  // later.
  e.abortText = 0;
}

}  // namespace

void openRightClickMenu(int request) {
  Engine& e = *theEngine;
  // roff and a disabled right click block only right clicks; direct requests (0 to 5) still open.
  if (request == -1 && (e.rightMenuMode == -2 || !e.rightClickEnabled)) return;
  // systemMenuActive keeps the menu from opening again while it runs, and keepScreen stores the
  // screen that showKeptScreen later brings back.
  if (e.systemMenuActive) return;
  e.systemMenuActive = 1;
  keepScreen();
  runMenu(request);
  e.systemMenuActive = 0;
}

void openLookbackByWheel() {
  Engine& e = *theEngine;
  if (e.rightMenuMode == -2 || !e.rightClickEnabled || e.systemMenuActive) return;
  e.systemMenuActive = 1;
  keepScreen();
  showLookback();
  e.systemMenuActive = 0;
}

// The menu-setup commands run only in the define block; systemcall runs during the game.
const CommandEntry systemMenuCommands[] = {
    {"rmenu", MODE_DEFINE, "s,<lookback windowerase load save reset skip>{,s,<lookback windowerase load save reset skip>}", cmdRmenu},
    {"rlookback", MODE_DEFINE, "", cmdRlookback},
    {"roff", MODE_DEFINE, "", cmdRoff},
    {"mode_saya", MODE_DEFINE, "", cmdModeSaya},
    {"systemcall", MODE_GAME, "<rmenu lookback windowerase load save reset skip>", cmdSystemcall},
};
const CommandTable systemMenuCommandTable = commandTable(systemMenuCommands);
