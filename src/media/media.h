// Sound and video.
#pragma once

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
