// Saving the save point into a slot file, and loading a slot: the fields
// are read back and the pictures, the text window and the sound are made
// again from them.
#include <cstring>

#include "graphics/graphics.h"
#include "media/media.h"
#include "script/save_state.h"
#include "script/script.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "text/text_window.h"

namespace {

void tellPlayer(const char* titleUtf8, const std::string& textUtf8) {
  showMessageBox(platformUtf8ToSjis(titleUtf8).c_str(), platformUtf8ToSjis(textUtf8).c_str(), BOX_OK);
}

// The two click-wait cursors: the loaded tags, or the engine's own.
void loadClickCursors() {
  Engine& e = *theEngine;
  static const char* const defaults[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};
  for (int i = 0; i < 2; i++) {
    if (!e.cursorTag[i].empty()) {
      loadImage(e.cursorImage[i], e.cursorTag[i].c_str());
      continue;
    }
    int placeholders = e.placeholderPictures;
    e.placeholderPictures = 1;  // a game without the default cursors still runs
    loadImage(e.cursorImage[i], defaults[i]);
    e.placeholderPictures = placeholders;
  }
  e.cursorKind = 0;
}

void showSpeedInMenu() {
  Engine& e = *theEngine;
  for (int i = 0; i < 3; i++) setMenuItemChecked(MENU_SPEED_SLOW + (uint32_t)i, i == e.speedIndex);
}

// The sound that was playing at the save point starts again. The fields say
// what played; the players are started from nothing, as they set those
// fields themselves (a wave that played once is not heard again).
void restartSound() {
  Engine& e = *theEngine;
  std::string midi = e.midiName, wave = e.waveName, mp3 = e.mp3Name;
  int32_t cdTrack = e.cdTrack, cdLoop = e.cdLoop, midiLoop = e.midiLoop, waveLoop = e.waveLoop;
  e.midiName[0] = e.waveName[0] = e.mp3Name[0] = 0;
  e.cdTrack = -1;
  e.cdLoop = e.midiLoop = e.waveLoop = e.mp3Loop = 0;
  if (cdTrack != -1) playCdTrack(cdTrack, cdLoop);
  if (!midi.empty()) playMidi(midi.c_str(), midiLoop);
  if (!wave.empty() && waveLoop) playWave(wave.c_str(), true);
  if (!mp3.empty()) playMp3(mp3.c_str(), 1);
}

}  // namespace

std::string slotFileName(int32_t slot) { return "save" + std::to_string(slot) + ".dat"; }

bool saveGame(int32_t slot) {
  Engine& e = *theEngine;
  if (e.savePoint.empty()) return false;  // no page has begun yet
  std::string bytes(e.savePoint.begin(), e.savePoint.end());
  return writePlayerFile(slotFileName(slot).c_str(), bytes);
}

bool loadGameFromBytes(const std::string& bytes) {
  Engine& e = *theEngine;
  FieldStream s;
  s.in = (const uint8_t*)bytes.data();
  s.size = bytes.size();
  s.scriptLength = e.scriptText ? (int32_t)strnlen(e.scriptText, kScriptCapacity) : 0;
  serializeState(s);  // only checks
  if (s.damaged) return false;

  stopAllMedia();
  memset(e.historyText, 0, sizeof e.historyText);
  s.pos = 0;
  s.store = true;
  serializeState(s);
  e.historyLength = (int32_t)strnlen(e.historyText, sizeof e.historyText);

  loadClickCursors();
  e.penColumn = 0;
  e.penRow = 0;
  if (!e.windowImageTag.empty() && e.windowColor == -1)
    loadImage(e.windowImage, e.windowImageTag.c_str());
  else
    releaseSlot(e.windowImage);
  // The page begins again: no text on it and the window not yet shown.
  fillSlot(e.textColorImage, 0, 0, e.screenWidth, e.screenHeight, 0);
  memset(e.textCoverage, 0, sizeof e.textCoverage);
  e.textWindowShown = 0;
  e.textWindowComposed = 0;
  rebuildScenePictures();
  restartSound();
  showSpeedInMenu();
  DirtyRect whole{0, 0, e.screenWidth - 1, e.screenHeight - 1};
  e.dirtyRect = whole;
  composeScreen(&whole);
  runEffect(1, 0, std::string(), &whole);
  return true;
}

bool loadGame(int32_t slot) {
  std::string name = slotFileName(slot);
  std::string bytes;
  if (!readPlayerFile(name.c_str(), bytes)) {
    tellPlayer("ロードエラー", name + "を読み込めませんでした。");
    return false;
  }
  if (!loadGameFromBytes(bytes)) {
    tellPlayer("ロードエラー", name + "は壊れているため、ロードできません。");
    return false;
  }
  return true;
}

void runSlotRequest() {
  Engine& e = *theEngine;
  int request = e.slotRequest;
  e.slotRequest = SLOT_REQUEST_NONE;
  if (request == SLOT_REQUEST_SAVE) saveGame(e.slotRequestNumber);
  if (request == SLOT_REQUEST_LOAD && loadGame(e.slotRequestNumber)) e.abortText = 1;
}
