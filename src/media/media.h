// Sound and video: MIDI, wave and CD audio through the media control
// strings, MP3 streaming through the decoder plug-in and the wave output,
// and video in the window.
#pragma once
#include <cstdint>

// Stop-all of the game reset, loading a game, script errors and shut-down:
// CD, MIDI, wave, MP3 and video stop at once (the CD without its fade) and
// lose their repeat flags.
void stopAllMedia();
// The engine pass: the repeat flags go, MIDI, wave, MP3 and video stop (a
// CD track goes on: `cdTrack` is already -1), the fade time is 1000 ms and
// the sound-press registrations are forgotten.
void resetMediaForPass();
// Throws away what an engine that is being replaced left playing.
void releaseMedia();

// MIDI, wave and CD (the names a loaded game restarts its sound with).
int playMidi(const char* name, int loop);
int restartMidi();
int stopMidi();
int playWave(const char* name, int loop);
int stopWave();
int playCdTrack(int32_t track, int loop);
int stopCd();
void cdOpenDevice();
void cdPlay(int32_t track);
void cdStopDevice();
void cdCloseDevice();
void cdFadeOut(int32_t fadeMs);
// Stops CD audio with its fade (the ＣＤ－ＤＡ再生 オフ menu item).
void stopCdWithFade();
// The ＷＡＶＥ オフ menu item: the wave sound stops, a looping one too.
void waveSwitchedOff();
// Auto mode may end a click wait: a looping wave is being polled, or the
// wave sound has stopped (or none is open).
bool waveAllowsAutoMode();
// Timer 1: starts again the looping MIDI and wave sounds that have ended.
void checkSoundLoops();
// The CD device's completion notice: a looping track starts again.
void cdNotify(uint32_t notifyCode);

// MP3 streaming.
void loadMp3Decoder();
int playMp3(const char* name, int loop);
int stopMp3();

// Video in the window; blocks until it ends (or a permitted click).
int playAvi(const char* name, int clickStops);
void stopAvi();

// The media commands' rows (see CommandEntry in script/script.h).
struct CommandTable;
extern const CommandTable soundCommandTable;
extern const CommandTable mp3CommandTable;
extern const CommandTable videoCommandTable;
