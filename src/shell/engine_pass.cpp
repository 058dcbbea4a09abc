// Start-up, the engine pass and shut-down.
#include <cstring>

#include "files/files.h"
#include "graphics/graphics.h"
#include "media/media.h"
#include "script/engine_text.h"
#include "script/script.h"
#include "shell/process_resources.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "text/text.h"
#include "text/text_window.h"

Engine* theEngine = nullptr;

namespace {

void resetPassDefaults() {
  Engine& e = *theEngine;
  e.cdTrack = -1;
  resetMediaForPass();
  e.speedIndex = 1;
  e.waveEnabled = 1;
  e.cdEnabled = 1;
  e.restartRequested = 0;
  e.randomState = platformTicks();
  e.scriptPos = 0;
  e.labelCount = 0;
  e.numAliasCount = 0;
  e.strAliasCount = 0;
  e.modeExt = 0;
  clearArchiveEntries();
  clearSpiEntries();
  reloadMenuBar();
  forgetMouseCursor();
  e.autoModeTime = 1000;
  resetTextDisplayForPass();
  clearVariableBounds();
  startTextWindow();
  resetMenusForPass();
  snprintf(e.defaultFontFace, sizeof e.defaultFontFace, "%s", engineText("ＭＳ ゴシック"));
  if (e.screenWidth != 640 || e.screenHeight != 480) {
    e.screenWidth = 640;
    e.screenHeight = 480;
    platformResizeWindow(640, 480);
  }
}

// The installed Japanese fixed-pitch faces become the font menu's items,
// numbered from 0 as the player's choice is stored.
void enumerateFonts() {
  Engine& e = *theEngine;
  static std::string names[kFontNameCapacity];
  static int ids[kFontNameCapacity];
  e.fontCount = platformListFonts(names, kFontNameCapacity);
  for (int i = 0; i < e.fontCount; i++) {
    snprintf(e.fontNames[i], sizeof e.fontNames[i], "%s", names[i].c_str());
    ids[i] = i;
  }
  insertFontItems(e.fontNames, ids, e.fontCount);
}

}  // namespace

void startEngine() {
  discardEngine();
  int instanceLock = acquireInstanceGuard();
  theEngine = new Engine();
  theEngine->instanceMutex = instanceLock;
  createTempFolder();
  loadMp3Decoder();
  theEngine->screenWidth = 640;
  theEngine->screenHeight = 480;
  theEngine->cdTrack = -1;
  snprintf(theEngine->versionText, sizeof theEngine->versionText, "Quillrune Version 1.24");
  snprintf(theEngine->creditText, sizeof theEngine->creditText, "Quillrune - picture-and-text adventures on Linux");
  loadMenuBar();
  platformCreateWindow(640, 480);
  theEngine->windowCreated = 1;
  runEngine();
}

void runEngine() {
  Engine& e = *theEngine;
  readConfig();
  for (;;) {
    resetPassDefaults();
    allocateScriptText();
    loadScript();
    createScreenSurfaces();
    resetSaveMenuForPass();
    loadGlobalVariables();
    setMenuItemChecked(MENU_FONT_DEFAULT, true);
    enumerateFonts();
    buildLabelTable();
    runInterpreter(1);
    if (e.fileLogEnabled) loadFileLog();
    loadDefaultLookbackButtons();
    readEnvData();
    // Full screen as the player last left the program, whatever the game.
    if (platformRemembersFullScreen()) platformPostMessage(PlatformMessage{MSG_COMMAND, MENU_FULL_SCREEN, 0, 0});
    if (!e.restartRequested) {
      platformShowWindow();
      refreshMenuBar();
      platformSleep(10);
      platformStartTimer(100);
    } else {
      // A define block that restarts the engine lets time pass, as a reset
      // in the game loop does: a game that restarts forever waits instead
      // of spinning.
      platformSleep(10);
    }
    while (!e.restartRequested) {
      gameReset();
      platformSleep(5);
      runInterpreter(0);
    }
    // The next pass reads both files again: what this one kept goes there first.
    if (e.globalsEnabled) saveGlobalVariables();
    if (e.fileLogEnabled) saveFileLog();
    releaseScriptText();
  }
}

void defineBlockEnded() {
  Engine& e = *theEngine;
  if (e.modeExt) return;
  // Without mode_ext the game offers no auto mode: its bar item goes.
  for (int i = 0; i < 10 && i < e.menuEntryCount;) {
    if (e.menuEntries[i].commandId == MENU_AUTO_MODE)
      deleteMenuEntry(i);
    else
      i++;
  }
}

void shutdown(int exitStatus) {
  cdCloseDevice();
  if (theEngine->globalsEnabled) saveGlobalVariables();
  // A folder without a script holds no game: nothing is written into it.
  if (theEngine->scriptFound) writeEnvData();
  if (theEngine->fileLogEnabled) saveFileLog();
  stopAllMedia();
  platformStopTimer();
  removeTempFolder();
  platformExitProcess(exitStatus);
}

void destroyMainWindow(int exitStatus) { shutdown(exitStatus); }
