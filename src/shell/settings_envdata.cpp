// "envdata": the player's menu choices. Integers are 32-bit little-endian,
// texts NUL-terminated, no header:
//   full screen, wave on, text speed, page mode, font face,
//   CD audio on, CD drive
// The file is exactly as long as its fields; a default run writes 35 bytes.
#include <cstdio>
#include <cstring>

#include "engine.h"
#include "script/script.h"
#include "shell/menu.h"
#include "shell/settings.h"

namespace {

constexpr char kFileName[] = "envdata";

// The largest file that holds every field at its longest.
constexpr size_t kLongestFile = 4 * 4 + 256 + 4 + 12;

int32_t readInt(const std::string& bytes, size_t& pos) {
  if (pos + 4 > bytes.size()) {
    pos = bytes.size();  // a partial integer is used up and counts as 0
    return 0;
  }
  uint32_t value = 0;
  for (int i = 3; i >= 0; i--) value = value << 8 | (unsigned char)bytes[pos + i];
  pos += 4;
  return (int32_t)value;
}

// A NUL-terminated text (or the rest of the file) into a field of `size`
// bytes; false when it does not fit.
bool readText(const std::string& bytes, size_t& pos, char* field, size_t size) {
  size_t end = bytes.find('\0', pos);
  size_t length = (end == std::string::npos ? bytes.size() : end) - pos;
  if (length >= size) return false;
  memcpy(field, bytes.data() + pos, length);
  field[length] = 0;
  pos += length + (end == std::string::npos ? 0 : 1);
  return true;
}

void appendInt(std::string& out, int32_t value) {
  for (int i = 0; i < 4; i++) out.push_back((char)(((uint32_t)value >> (8 * i)) & 0xFF));
}

void appendText(std::string& out, const char* text, size_t size) {
  out.append(text, strnlen(text, size - 1));
  out.push_back('\0');
}

void postCommand(uint32_t id) { platformPostMessage(PlatformMessage{MSG_COMMAND, id, 0, 0}); }

// The texts go straight into the engine; the other settings are posted as
// the menu's own commands, so they take effect (check marks included) when
// the window's next messages are handled, and a second engine pass posts
// them again.
void applySettings(const EnvSettings& s) {
  Engine& e = *theEngine;
  snprintf(e.menuFontFace, sizeof e.menuFontFace, "%s", s.fontFace);
  snprintf(e.fontFace, sizeof e.fontFace, "%s", s.fontFace);
  snprintf(e.cdDrive, sizeof e.cdDrive, "%s", s.cdDrive);
  if (s.fullScreen == 1) postCommand(MENU_FULL_SCREEN);
  if (s.waveEnabled == 0) postCommand(MENU_WAVE_OFF);
  if (s.cdEnabled == 0) postCommand(MENU_CD_OFF);
  if (s.pageMode != 0) postCommand(MENU_PAGE_MODE);
  if (s.speedIndex >= 0 && s.speedIndex <= 2) postCommand(MENU_SPEED_SLOW + (uint32_t)s.speedIndex);
  if (strcmp(s.fontFace, e.defaultFontFace) == 0) {
    postCommand(MENU_FONT_DEFAULT);
    return;
  }
  // The numbers of faces the enumeration skipped have no name and match
  // nothing, not even an empty face.
  int count = e.fontCount < kFontNameCapacity ? e.fontCount : kFontNameCapacity;
  for (int i = 0; i < count && s.fontFace[0]; i++) {
    if (strnlen(e.fontNames[i], kFontNameSize) < kFontNameSize && strcmp(e.fontNames[i], s.fontFace) == 0) {
      postCommand((uint32_t)i);
      return;
    }
  }
}

}  // namespace

bool decodeEnvData(const std::string& bytes, EnvSettings& s) {
  memset(&s, 0, sizeof s);
  size_t pos = 0;
  s.fullScreen = readInt(bytes, pos);
  s.waveEnabled = readInt(bytes, pos);
  s.speedIndex = readInt(bytes, pos);
  s.pageMode = readInt(bytes, pos);
  if (!readText(bytes, pos, s.fontFace, sizeof s.fontFace)) return false;
  s.cdEnabled = readInt(bytes, pos);
  return readText(bytes, pos, s.cdDrive, sizeof s.cdDrive);
}

std::string encodeEnvData() {
  Engine& e = *theEngine;
  std::string out;
  appendInt(out, e.fullScreen);
  appendInt(out, e.waveEnabled);
  appendInt(out, e.speedIndex);
  appendInt(out, e.pageMode);
  appendText(out, e.menuFontFace, sizeof e.menuFontFace);
  appendInt(out, e.cdEnabled);
  appendText(out, e.cdDrive, sizeof e.cdDrive);
  return out;
}

void readEnvData() {
  // A file longer than the longest good one is not one of ours.
  std::string bytes;
  if (!platformReadWholeFile(kFileName, bytes, kLongestFile)) return;
  EnvSettings settings;
  if (!decodeEnvData(bytes, settings)) return;
  applySettings(settings);
}

void writeEnvData() {
  std::string bytes = encodeEnvData();
  writePlayerFile(kFileName, bytes);
}
