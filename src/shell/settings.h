// The settings files of the game folder: "envdata" (the player's menu
// choices, written at every exit and applied at every engine pass) and
// "config.txt" (read once per process).
#pragma once
#include <cstdint>
#include <string>

// The fields of "envdata", in file order.
struct EnvSettings {
  int32_t fullScreen;
  int32_t waveEnabled;
  int32_t speedIndex;
  int32_t pageMode;
  char fontFace[256];
  int32_t cdEnabled;
  char cdDrive[12];
};

// Reads an "envdata" image. An integer that is missing counts as 0; a face
// or drive longer than its field makes the whole file count as damaged
// (false), and the engine then keeps its defaults.
bool decodeEnvData(const std::string& bytes, EnvSettings& settings);
// The "envdata" image of the engine's current settings.
std::string encodeEnvData();

void readEnvData();
void writeEnvData();
void readConfig();
