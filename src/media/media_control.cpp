// MIDI, wave and CD audio through the media control strings: the players,
// their loops (timer 1 restarts MIDI and waves, the completion notice a CD
// track), the CD fade-out on the CD volume, and the sound-press plug-ins
// that turn other formats into MIDI or wave files.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine.h"
#include "files/files.h"
#include "media/media.h"
#include "script/engine_text.h"
#include "script/script.h"
#include "shell/cd_drive_dialog.h"
#include "shift_jis.h"

namespace {

typedef int (*ExpandFunction)(const char* source, const char* destination);

// Formats a command into mciCommand and sends it; the result and, when a
// reply buffer is given, the reply.
uint32_t sendMci(char* reply, size_t replySize, const char* format, ...) {
  Engine& e = *theEngine;
  va_list args;
  va_start(args, format);
  vsnprintf(e.mciCommand, sizeof e.mciCommand, format, args);
  va_end(args);
  return platformMediaCommand(e.mciCommand, reply, replySize);
}

// A name with a double quote would end the quoted path early and could say
// more than a file name; such a name is taken for a missing file.
bool quotable(const char* path) { return strchr(path, '"') == nullptr; }

// What follows the last dot of the file's own name (not of a folder), lower case.
std::string extensionOf(const char* path) {
  std::string p = path;
  size_t slash = p.find_last_of("/\\"), dot = p.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return asciiLowercaseSjis(p.substr(dot + 1));
}

// The first sound-press registration for an extension: its library, or "".
std::string soundPressLibrary(const std::string& extension) {
  Engine& e = *theEngine;
  for (int i = 0; i < e.soundPressCount; i++) {
    const std::string& entry = e.soundPressEntries[i];
    size_t bar = entry.find('|');
    if (bar != std::string::npos && entry.substr(bar + 1) == extension) return entry.substr(0, bar);
  }
  return "";
}

ExpandFunction expandOf(const std::string& library) {
  void* module = findOrLoadPlugin(library.c_str(), PLUGIN_SOUND_PRESS);
  return module ? reinterpret_cast<ExpandFunction>(platformFindSymbol(module, "expand")) : nullptr;
}

void copyText(char (&to)[256], const std::string& from) { snprintf(to, sizeof to, "%s", from.c_str()); }

enum SoundFile {
  SOUND_FILE_READY,  // `path` is a file of the format the device plays
  SOUND_FILE_NONE,   // no such file, or no plug-in registered for its format
  SOUND_FILE_NO_CONVERTER,  // a plug-in is registered, but it cannot convert
};

// Finds the sound file `name` (in the folder, else a copy out of an
// archive); a file of another format than `extension` is converted by the
// sound-press plug-in registered for its own extension into
// `convertedName` in the temporary folder. A copy or a converted file is
// noted in `isTemp` and `tempPath`, to be deleted when the sound stops.
SoundFile prepareSoundFile(const char* name, const char* extension, const char* convertedName, std::string& path,
                           int32_t& isTemp, char (&tempPath)[256]) {
  Engine& e = *theEngine;
  bool isCopy;
  if (!findDataFile(name, path, isCopy)) return SOUND_FILE_NONE;
  isTemp = isCopy;
  if (isCopy) copyText(tempPath, path);
  std::string own = extensionOf(path.c_str());
  if (own == extension) return SOUND_FILE_READY;
  std::string library = soundPressLibrary(own);
  if (library.empty()) return SOUND_FILE_NONE;
  ExpandFunction expand = expandOf(library);
  if (!expand) return SOUND_FILE_NO_CONVERTER;
  std::string converted = std::string(e.tempFolder) + convertedName;
  expand(path.c_str(), converted.c_str());
  if (isCopy) platformDeleteFile(path.c_str());
  path = converted;
  isTemp = 1;
  copyText(tempPath, path);
  return SOUND_FILE_READY;
}

}  // namespace

// ---------------------------------------------------------------- MIDI

int restartMidi() {
  if (sendMci(nullptr, 0, "seek qrunmidi to start wait") != 0) return 0;
  return sendMci(nullptr, 0, "play qrunmidi") == 0;
}

int stopMidi() {
  Engine& e = *theEngine;
  if (e.midiDevice) {
    if (sendMci(nullptr, 0, "stop qrunmidi wait") != 0) return 0;
    if (sendMci(nullptr, 0, "close qrunmidi wait") != 0) return 0;
    if (e.midiIsTemp) platformDeleteFile(e.midiTempPath);
  }
  e.midiIsTemp = 0;
  e.midiDevice = 0;
  e.midiName[0] = 0;
  return 1;
}

int playMidi(const char* name, int loop) {
  Engine& e = *theEngine;
  stopMidi();
  e.midiLoop = 0;
  if (!name || !*name) return 1;
  copyText(e.midiName, name);
  std::string path;
  SoundFile file = prepareSoundFile(name, "mid", "Qruntmp.mid", path, e.midiIsTemp, e.midiTempPath);
  if (file != SOUND_FILE_READY) return file == SOUND_FILE_NONE ? 1 : 0;
  if (!quotable(path.c_str())) return 0;
  if (sendMci(nullptr, 0, "open \"%s\" type sequencer alias qrunmidi wait", path.c_str()) != 0) return 0;
  e.midiDevice = 1;
  if (sendMci(nullptr, 0, "set qrunmidi time format milliseconds wait") != 0) return 0;
  e.midiLoop = loop;
  return restartMidi();
}

// ---------------------------------------------------------------- Wave

int stopWave() {
  Engine& e = *theEngine;
  if (e.waveIsTemp) platformDeleteFile(e.waveTempPath);
  e.waveIsTemp = 0;
  e.waveName[0] = 0;
  e.waveLoopPoll = 0;
  sendMci(nullptr, 0, "stop qrunwave");
  sendMci(nullptr, 0, "close qrunwave");
  return 1;
}

int playWave(const char* name, int loop) {
  Engine& e = *theEngine;
  stopWave();
  if (!name || !*name || e.waveEnabled == 0 || e.skipMode) return 1;
  std::string path;
  // A wave that cannot be had is silence.
  if (prepareSoundFile(name, "wav", "Qruntmp.wav", path, e.waveIsTemp, e.waveTempPath) != SOUND_FILE_READY) return 1;
  copyText(e.wavePath, path);
  copyText(e.waveName, name);
  e.waveLoop = loop;
  sendMci(nullptr, 0, "stop qrunwave");
  sendMci(nullptr, 0, "close qrunwave");
  e.waveLoopPoll = loop ? 1 : 0;
  if (!quotable(path.c_str())) return 1;
  sendMci(nullptr, 0, "open \"%s\" type waveaudio alias qrunwave", path.c_str());
  sendMci(nullptr, 0, "play qrunwave");
  return 1;
}

bool waveAllowsAutoMode() {
  Engine& e = *theEngine;
  if (e.waveLoopPoll) return true;
  char reply[256];
  // No wave open counts as a wave that has stopped.
  if (sendMci(reply, sizeof reply, "status qrunwave mode") != 0) return true;
  return strcmp(reply, "stopped") == 0;
}

void waveSwitchedOff() { stopWave(); }

void checkSoundLoops() {
  Engine& e = *theEngine;
  char reply[256];
  if (e.midiLoop && sendMci(reply, sizeof reply, "status qrunmidi mode wait") == 0 && strcmp(reply, "stopped") == 0)
    restartMidi();
  if (e.waveLoopPoll == 1 && sendMci(reply, sizeof reply, "status qrunwave mode") == 0 &&
      strcmp(reply, "stopped") == 0)
    sendMci(nullptr, 0, "play qrunwave from 0");
}

// ---------------------------------------------------------------- CD audio

void cdCloseDevice() {
  Engine& e = *theEngine;
  if (e.cdFailed || !e.cdEnabled || !e.cdOpen) return;
  if (e.cdPlaying) cdStopDevice();
  sendMci(nullptr, 0, "close cdaudio wait");
  e.cdOpen = 0;
}

void cdStopDevice() {
  Engine& e = *theEngine;
  if (e.cdFailed || !e.cdEnabled || !e.cdOpen || !e.cdPlaying) return;
  e.cdPlaying = 0;
  sendMci(nullptr, 0, "stop cdaudio wait");
}

void cdOpenDevice() {
  Engine& e = *theEngine;
  if (e.cdFailed || !e.cdEnabled) return;
  bool wasOpen = e.cdOpen;
  if (wasOpen) cdCloseDevice();
  for (int attempt = 0;; attempt++) {
    uint32_t result;
    std::string source;
    if (e.cdDrive[0] == 0)
      result = sendMci(nullptr, 0, "open cdaudio shareable wait");
    else if (!cdDriveDevice(e.cdDrive, source) || !quotable(source.c_str()))
      result = 1;
    else
      result = sendMci(nullptr, 0, "open \"%s\" type cdaudio alias cdaudio shareable wait", source.c_str());
    if (result == 0) break;
    if (wasOpen || attempt > 0) {
      e.cdFailed = 1;
      return;
    }
    e.cdOpen = 1;
    cdCloseDevice();
  }
  e.cdDevice = 1;
  char reply[256];
  if (sendMci(reply, sizeof reply, "status cdaudio number of tracks wait") != 0) {
    e.cdFailed = 1;
    return;
  }
  e.cdTrackCount = atoi(reply);
  if (sendMci(nullptr, 0, "set cdaudio time format tmsf wait") != 0)
    scriptErrorf("エラー", "タイムフォーマット設定エラー。");
  e.cdOpen = 1;
}

void cdPlay(int32_t track) {
  Engine& e = *theEngine;
  if (e.cdFailed || !e.cdEnabled) return;
  if (!e.cdOpen) {
    cdOpenDevice();
    if (e.cdFailed || !e.cdOpen) return;
  }
  if (e.cdPlaying) cdStopDevice();
  if (track > e.cdTrackCount) track = e.cdTrackCount;
  uint32_t result = track < e.cdTrackCount
                        ? sendMci(nullptr, 0, "play cdaudio from %d to %d notify", track, track + 1)
                        : sendMci(nullptr, 0, "play cdaudio from %d notify", track);
  if (result != 0) {
    char text[2000];
    platformMediaErrorText(result, text, sizeof text);
    scriptError(engineText("CD-DA再生エラー"), text);
  }
  e.cdPlaying = 1;
}

void cdFadeOut(int32_t fadeMs) {
  Engine& e = *theEngine;
  e.cdTrack = -1;
  uint32_t volume = platformCdVolume();
  uint32_t left = volume & 0xFFFF, right = volume >> 16;
  for (uint32_t k = 99; k >= 1; k--) {
    uint32_t before = platformTicks();
    platformSetCdVolume((left * k / 100) | ((right * k / 100) << 16));
    int32_t rest = fadeMs / 100 - (int32_t)(platformTicks() - before);
    platformSleep((uint32_t)(rest < 1 ? 1 : rest));
  }
  cdStopDevice();
  platformSetCdVolume(volume);
}

int stopCd() {
  Engine& e = *theEngine;
  if (e.cdTrack == -1) return 1;
  if (e.cdFadeTime > 0 && e.cdFadeOff == 0) {
    cdFadeOut(e.cdFadeTime);
  } else {
    cdStopDevice();
    e.cdTrack = -1;
  }
  return 1;
}

int playCdTrack(int32_t track, int loop) {
  Engine& e = *theEngine;
  if (track == 0) {
    stopCd();
    return 1;
  }
  if (track == e.cdTrack) {
    char reply[256];
    sendMci(reply, sizeof reply, "status cdaudio mode wait");
    if (strncmp(reply, "playing", 7) == 0) return 1;
  }
  stopCd();
  e.cdTrack = track;
  e.cdLoop = loop;
  cdPlay(track);
  return 1;
}

void cdNotify(uint32_t notifyCode) {
  Engine& e = *theEngine;
  if (notifyCode != kMediaNotifySuccessful || !e.cdLoop || e.cdTrack == -1) return;
  int32_t fade = e.cdFadeTime, track = e.cdTrack;
  e.cdFadeTime = 0;
  e.cdTrack = 9999;
  playCdTrack(track, 1);
  e.cdFadeTime = fade;
}

void stopCdWithFade() { stopCd(); }

// ---------------------------------------------------------------- Stop steps

namespace {

// Every player stops and loses its repeat flag.
void stopEveryPlayer() {
  Engine& e = *theEngine;
  e.cdLoop = e.midiLoop = e.waveLoop = e.mp3Loop = 0;
  stopCd();
  stopMidi();
  stopWave();
  stopMp3();
  stopAvi();
}

}  // namespace

void stopAllMedia() {
  Engine& e = *theEngine;
  int32_t fade = e.cdFadeTime;
  e.cdFadeTime = 0;
  stopEveryPlayer();
  e.cdFadeTime = fade;
}

void resetMediaForPass() {
  Engine& e = *theEngine;
  e.midiName[0] = 0;
  stopEveryPlayer();
  e.cdFadeTime = 1000;
  for (int i = 0; i < e.soundPressCount; i++) e.soundPressEntries[i].clear();
  e.soundPressCount = 0;
}

// ---------------------------------------------------------------- Commands

namespace {

void playMusic(int loop) {
  std::string name = readString();
  if (!name.empty() && name[0] == '*') {
    int32_t track = 0;
    for (size_t i = 1; i < name.size() && name[i] >= '0' && name[i] <= '9' && track < 100000; i++)
      track = track * 10 + (name[i] - '0');
    playCdTrack(track, loop);
  } else {
    playMidi(name.c_str(), loop);
  }
}

}  // namespace

static void cmdPlay(int) { playMusic(1); }
static void cmdPlayonce(int) { playMusic(0); }

static void cmdStop(int) {
  stopCd();
  stopMidi();
  stopWave();
}

static void cmdPlaystop(int) {
  stopCd();
  stopMidi();
}

static void cmdWave(int) {
  std::string name = readString();
  if (name.empty())
    stopWave();
  else
    playWave(name.c_str(), 0);
}

static void cmdWaveloop(int) {
  std::string name = readString();
  playWave(name.c_str(), 1);
}

static void cmdWavestop(int) { stopWave(); }

static void cmdCdfadeout(int) { theEngine->cdFadeTime = readNumber(); }

static void cmdSoundpressplgin(int) {
  Engine& e = *theEngine;
  if (e.soundPressCount >= kSoundPressCapacity) scriptErrorf("エラー", "Sound press plug-in設定が多すぎます。");
  e.soundPressEntries[e.soundPressCount++] = asciiLowercaseSjis(readString());
}

const CommandEntry soundCommands[] = {
    {"play", MODE_GAME, "f", cmdPlay},
    {"playonce", MODE_GAME, "f", cmdPlayonce},
    {"stop", MODE_GAME, "", cmdStop},
    {"playstop", MODE_GAME, "", cmdPlaystop},
    {"wave", MODE_GAME, "f", cmdWave},
    {"waveloop", MODE_GAME, "f", cmdWaveloop},
    {"wavestop", MODE_GAME, "", cmdWavestop},
    {"cdfadeout", MODE_DEFINE, "n", cmdCdfadeout},
    {"soundpressplgin", MODE_DEFINE, "p", cmdSoundpressplgin},
};
const CommandTable soundCommandTable = commandTable(soundCommands);
