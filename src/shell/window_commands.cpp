// Script commands that drive the window and its menu bar.
#include <cstring>

#include "files/files.h"
#include "script/engine_text.h"
#include "script/script.h"
#include "shell/shell.h"

namespace {

// Lets the window handle what is waiting, posts the menu command, and lets
// it handle that too, so the command has taken effect when the script goes on.
void runMenuCommand(uint32_t id, uint32_t sleepMs) {
  // Up to 50 messages are handled before the post and up to 50 after it. The command itself runs
  // within this call only if it is among those 50.
  for (int i = 0; i < 50; i++) {
    pumpOneMessage();
    platformSleep(sleepMs);
  }
  platformPostMessage(PlatformMessage{MSG_COMMAND, id, 0, 0});
  for (int i = 0; i < 50; i++) {
    pumpOneMessage();
    platformSleep(sleepMs);
  }
}

}  // namespace

static void cmdCaption(int) {
  std::string text = readString();
  platformSetCaption(text.c_str());
}

// The script gives the text first and the title second. The timer is stopped while the box is up
// and restarted at 100 ms afterwards.
static void cmdMesbox(int) {
  std::string message = readString();
  expectComma();
  std::string title = readString();
  platformStopTimer();
  showMessageBox(title.c_str(), message.c_str(), BOX_OK);
  platformStartTimer(100);
}

static void cmdMousecursor(int) {
  Engine& e = *theEngine;
  skipBlanks();
  char next = e.scriptText[e.scriptPos];
  int old = e.mouseCursor;
  // A parameter that starts with o or O must be exactly the word off; any other parameter is read
  // as a cursor file name.
  if (next == 'o' || next == 'O') {
    if (readToken() != "off") scriptErrorf("エラー", "mousecursorのパラメータは、offかファイル名です。");
    e.mouseCursor = 0;
  } else {
    std::string name = readString();
    std::string path;
    bool isCopy = false;
    // When findDataFile hands back a copy, that copy is deleted as soon as the cursor has been
    // loaded from it.
    if (!findDataFile(name.c_str(), path, isCopy)) scriptErrorf("エラー", "カーソルファイルが見つかりません。");
    e.mouseCursor = platformLoadCursor(path.c_str());
    if (isCopy) platformDeleteFile(path.c_str());
  }
  showMouseCursor();
  // The old cursor is freed only after the new one is shown, and only when a different handle came
  // back. 0 stands for the arrow and is never freed.
  if (old && old != e.mouseCursor) platformFreeCursor(old);
}

void forgetMouseCursor() {
  Engine& e = *theEngine;
  int old = e.mouseCursor;
  if (!old) return;
  e.mouseCursor = 0;
  // The pointer is switched to the arrow before the old cursor is freed.
  platformSetCursor(0);
  platformFreeCursor(old);
}

// menu_window pumps without sleeping; the other three sleep 1 ms after each message.
static void cmdMenuFull(int) { runMenuCommand(MENU_FULL_SCREEN, 1); }
static void cmdMenuWindow(int) { runMenuCommand(MENU_WINDOW, 0); }
static void cmdMenuClickPage(int) { runMenuCommand(MENU_PAGE_MODE, 1); }
static void cmdMenuClickDef(int) { runMenuCommand(MENU_DISPLAY_DEFAULT, 1); }

// Removes the bar entry at the given position, and may be used only in the define block.
static void cmdKillmenu(int) { deleteMenuEntry(readNumber()); }

static void cmdVersionstr(int) {
  Engine& e = *theEngine;
  std::string version = readString();
  expectComma();
  std::string credit = readString();
  // Both texts are cut to the size of their engine fields.
  snprintf(e.versionText, sizeof e.versionText, "%s", version.c_str());
  snprintf(e.creditText, sizeof e.creditText, "%s", credit.c_str());
}

// The auto-mode entry of the menu stays when the game asks for it.
static void cmdModeExt(int) { theEngine->modeExt = 1; }

// Each row gives the script name, the block where the command may be used, its argument pattern
// and its handler.
const CommandEntry windowCommands[] = {
    {"caption", MODE_BOTH, "s", cmdCaption},
    {"mesbox", MODE_BOTH, "s,s", cmdMesbox},
    {"mousecursor", MODE_BOTH, "<off>|f", cmdMousecursor},
    {"menu_full", MODE_GAME, "", cmdMenuFull},
    {"menu_window", MODE_GAME, "", cmdMenuWindow},
    {"menu_click_page", MODE_GAME, "", cmdMenuClickPage},
    {"menu_click_def", MODE_GAME, "", cmdMenuClickDef},
    {"killmenu", MODE_DEFINE, "n", cmdKillmenu},
    {"versionstr", MODE_DEFINE, "s,s", cmdVersionstr},
    {"mode_ext", MODE_DEFINE, "", cmdModeExt},
};
const CommandTable windowCommandTable = commandTable(windowCommands);
