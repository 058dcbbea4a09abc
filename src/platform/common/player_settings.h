// The player's own settings that belong to the machine rather than to a
// game: how the picture is scaled, the window's size, full screen and
// reading aloud. Kept in "quillrune/player.ini" in the user's configuration
// folder, as "key=value" lines; a line that cannot be read keeps its default.
#pragma once
#include <string>

// The order F9 steps through.
enum ScaleMode { SCALE_SHARP_SMOOTH, SCALE_SHARP, SCALE_SMOOTH, SCALE_MODE_COUNT };

struct PlayerSettings {
  ScaleMode scale = SCALE_SHARP_SMOOTH;
  int windowWidth = 0, windowHeight = 0;  // the size in window mode; 0 = the picture's own
  bool fullScreen = false;
  bool readAloud = false;
};

constexpr int kSmallestWindowSide = 160;
constexpr int kLargestWindowSide = 16384;

const char* scaleModeName(ScaleMode mode);
PlayerSettings parsePlayerSettings(const std::string& text);
std::string formatPlayerSettings(const PlayerSettings& settings);

// $XDG_CONFIG_HOME (or ~/.config) followed by "/quillrune/" and `file`.
std::string userConfigPath(const char* file);
// Reading gives the defaults when there is no file; writing makes the folder
// and replaces the file whole, and is false when that could not be done.
PlayerSettings loadPlayerSettings();
bool savePlayerSettings(const PlayerSettings& settings);
