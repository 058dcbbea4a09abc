// Sound and video.
#pragma once
#include <cstdint>

// Stops CD audio, MIDI, wave, MP3 and video at once, without fades, and
// clears their repeat flags (script errors, the game reset, shut-down).
void stopAllMedia();
// Stops CD audio with its fade (the ＣＤ－ＤＡ再生 オフ menu item).
void stopCdWithFade();
// Plays a wave file once or looped (sound effects, voices).
void playWave(const char* name, bool loop);
// Auto mode may end a click wait: a looping wave is being polled, or the
// wave sound has stopped (or never played).
bool waveAllowsAutoMode();
// Stops the CD device and closes it, so that the next play opens the drive
// chosen in the CD drive dialog.
void cdStopDevice();
void cdCloseDevice();
// Timer 1: starts again the looping MIDI and wave sounds that have ended.
void checkSoundLoops();
// The CD device's completion notice: a looping track starts again.
void cdNotify(uint32_t notifyCode);
