/*
 * Reads and writes the player's settings file as "key=value" lines, and finds its place under the
 * user's configuration folder. Parsing starts from the defaults and changes a field only for a
 * known key whose value reads, so a later line for the same key wins over an earlier one.
 * Formatting writes the same keys back, leaving the window line out while either side is 0.
 * Loading gives the defaults when the file is missing, unreadable or over 65536 bytes. Saving
 * first makes each folder along the path, then replaces the file whole.
 */
#include "platform/common/player_settings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/common/read_file.h"
#include "platform/platform.h"

namespace {

// Indexed by ScaleMode, so the order must follow the enum; these strings are what the file stores.
const char* const kScaleNames[SCALE_MODE_COUNT] = {"sharp-smooth", "sharp", "smooth"};

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) a++;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) b--;
  return s.substr(a, b - a);
}

bool readSwitch(const std::string& value, bool& out) {
  if (value == "1" || value == "on") return out = true, true;
  if (value == "0" || value == "off") return out = false, true;
  return false;
}

// "WIDTHxHEIGHT", each side within the limits.
bool readSize(const std::string& value, int& width, int& height) {
  // Example: "1280x720" reads, while "1280x", "1280x720px" and "100x720" (a side below the
  // smallest) fail and leave width and height as they were.
  char* end = nullptr;
  long w = strtol(value.c_str(), &end, 10);
  if (end == value.c_str() || *end != 'x') return false;
  const char* rest = end + 1;
  long h = strtol(rest, &end, 10);
  if (end == rest || *end) return false;
  if (w < kSmallestWindowSide || h < kSmallestWindowSide || w > kLargestWindowSide || h > kLargestWindowSide)
    return false;
  width = (int)w;
  height = (int)h;
  return true;
}

}  // namespace

// A mode out of range names the first entry rather than reading past the table.
const char* scaleModeName(ScaleMode mode) { return kScaleNames[mode < SCALE_MODE_COUNT ? mode : 0]; }

PlayerSettings parsePlayerSettings(const std::string& text) {
  PlayerSettings s;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    size_t equals = line.find('=');
    // Blank lines, '#' comments and lines without '=' are skipped; the key ends at the first '=',
    // so a value may hold more of them.
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    std::string key = trimmed(line.substr(0, equals)), value = trimmed(line.substr(equals + 1));
    if (key == "scale") {
      // An unknown scale name leaves the previous value in place.
      for (int m = 0; m < SCALE_MODE_COUNT; m++)
        if (value == kScaleNames[m]) s.scale = (ScaleMode)m;
    } else if (key == "window") {
      readSize(value, s.windowWidth, s.windowHeight);
    } else if (key == "fullscreen") {
      readSwitch(value, s.fullScreen);
    } else if (key == "read-aloud") {
      readSwitch(value, s.readAloud);
    }
  }
  return s;
}

std::string formatPlayerSettings(const PlayerSettings& s) {
  std::string out = "# Quillrune: the player's settings (F9 scaling, V reading aloud, Alt+Enter full screen)\n";
  out += std::string("scale=") + scaleModeName(s.scale) + "\n";
  if (s.windowWidth > 0 && s.windowHeight > 0)
    out += "window=" + std::to_string(s.windowWidth) + "x" + std::to_string(s.windowHeight) + "\n";
  out += std::string("fullscreen=") + (s.fullScreen ? "1" : "0") + "\n";
  out += std::string("read-aloud=") + (s.readAloud ? "1" : "0") + "\n";
  return out;
}

std::string userConfigPath(const char* file) {
  // An empty XDG_CONFIG_HOME counts as unset; without HOME the path is relative to the current
  // folder.
  const char* config = getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && *config) {
    base = config;
  } else {
    const char* home = getenv("HOME");
    base = std::string(home ? home : ".") + "/.config";
  }
  return base + "/quillrune/" + file;
}

PlayerSettings loadPlayerSettings() {
  std::string text;
  if (!readWholeFileAt(userConfigPath("player.ini"), text, 1 << 16)) return PlayerSettings{};
  return parsePlayerSettings(text);
}

bool savePlayerSettings(const PlayerSettings& settings) {
  std::string path = userConfigPath("player.ini");
  // The folder and its parent (the configuration folder may not exist yet).
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0700);
  std::string text = formatPlayerSettings(settings);
  return platformWriteFileReplacing(path.c_str(), text.data(), text.size());
}
