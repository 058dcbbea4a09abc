#include "media/media.h"

#include "engine.h"
#include "script/script.h"

void stopAllMedia() {
  // No medium plays yet: the players arrive with the sound and video code.
}

static const CommandEntry mediaCommands[] = {{nullptr, MODE_BOTH, nullptr}};
const CommandTable mediaCommandTable = {mediaCommands, 0};

void stopCdWithFade() {}

void playWave(const char*, bool) {}

bool waveAllowsAutoMode() { return true; }
// The CD, MIDI and wave players arrive with the sound code; until then there
// is nothing to stop, close or restart.
void cdStopDevice() {}
void cdCloseDevice() {}
void checkSoundLoops() {}
void cdNotify(uint32_t) {}
