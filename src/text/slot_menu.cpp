// The save and load slot menus of the right-click menu: one line a slot,
// with the slot word, its number and the date and time of its file, or
// dashes for an empty slot; the player confirms before the game is saved or
// loaded.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "media/media.h"
#include "script/engine_text.h"
#include "script/script.h"
#include "text/menus.h"
#include "text/read_aloud.h"
#include "text/text.h"

namespace {

// Caps the slot menu at twenty lines however many save slots the game declares, and sizes the line
// and name arrays in slotMenu.
constexpr int kSlotMenuCapacity = 20;

void playVoice(const std::string& name) {
  if (!name.empty()) playWave(name.c_str(), false);
}

// A number in full-width digits ("１" .. "２０").
std::string fullWidthNumber(int number) {
  // Each ASCII digit of the decimal form is swapped for its full-width UTF-8 character, so 12
  // becomes "１２".
  static const char* const digits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  std::string utf8;
  for (char c : std::to_string(number)) utf8 += digits[c - '0'];
  return utf8;
}

// When the slot's file was last written, as "%2d月%2d日%2d時%02d分" with
// full-width digits and spaces; false when the slot has no file.
bool slotDate(int32_t slot, std::string& sjis) {
  std::string path;
  // A slot whose file path cannot be resolved, or whose write time cannot be read, counts as empty
  // and shows dashes.
  if (!platformResolvePath(slotFileName(slot).c_str(), path)) return false;
  std::error_code error;
  auto written = std::filesystem::last_write_time(path, error);
  if (error) return false;
  time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
  struct tm local;
  if (!localtime_r(&seconds, &local)) return false;
  char date[64];
  // %2d pads one-digit values with a space: March 5 at 9:07 gives " 3月 5日 9時07分", and the loop
  // below turns each digit and each space full-width, so dates in every line take the same width.
  snprintf(date, sizeof date, "%2d月%2d日%2d時%02d分", local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  std::string utf8;
  for (const char* p = date; *p; p++) {
    if (*p >= '0' && *p <= '9')
      utf8 += fullWidthNumber(*p - '0');
    else if (*p == ' ')
      utf8 += "　";
    else
      utf8 += *p;
  }
  // The text is built as UTF-8 and only this result is converted to Shift_JIS for drawing.
  sjis = platformUtf8ToSjis(utf8);
  return true;
}

}  // namespace

std::string slotMenuEntry(int index, std::string* shortName, bool* occupied) {
  Engine& e = *theEngine;
  const std::string space = engineText("　");
  // With more than nine slots, slots 1 to 9 get a leading full-width space so they line up with
  // "１０" and above.
  std::string name = e.slotWord + (e.saveSlotCount > 9 && index < 9 ? space : "") +
                     platformUtf8ToSjis(fullWidthNumber(index + 1));
  std::string date;
  *occupied = slotDate(index + 1, date);
  if (shortName) *shortName = name;
  return name + space + (*occupied ? date : std::string(engineText("－－－－－－－－－－－－")));
}

int slotMenu(int saving, std::string& shortName) {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  int count = std::min(e.saveSlotCount, kSlotMenuCapacity);
  if (count <= 0) return -1;  // a game without slots has nothing to offer
  if (e.systemMenuActive)
    e.menuBackdropDrawn = 0;  // the slots stand alone on a freshly darkened screen
  else
    showMenuWindowBackdrop();

  const std::string& title = saving ? e.saveMenuTitle : e.loadMenuTitle;
  // title.size() counts Shift_JIS bytes, two per character, so size * pitchX / 4 is half the
  // title's width: an 8-byte title at pitch 26 gives 52.
  int64_t titleX = std::max<int64_t>(W / 2 - (int64_t)title.size() * e.menuPitchX / 4, 0);
  // The title sits two rows above the first slot line: with 10 slots, pitch 28 and height 480, the
  // title is at 240 - 6*28 = 72 and the first line at 240 - 4*28 = 128.
  int64_t titleY = std::max<int64_t>(H / 2 - (int64_t)(count / 2 + 1) * e.menuPitchY, 0);
  playVoice(e.menuSelectVoice[0]);
  uint32_t textColor = (uint32_t)((e.textColorR & 0xFF) << 16 | (e.textColorG & 0xFF) << 8 | (e.textColorB & 0xFF));
  drawCentredTextAt(title.c_str(), (int32_t)std::min<int64_t>(titleX, INT32_MAX), (int32_t)std::min<int64_t>(titleY, INT32_MAX),
                    textColor);

  MenuLine lines[kSlotMenuCapacity];
  std::string names[kSlotMenuCapacity];
  for (int i = 0; i < count; i++) {
    bool occupied;
    lines[i].caption = slotMenuEntry(i, &names[i], &occupied);
    // Empty slots are drawn in the disabled colour; they are refused only when loading, so a game
    // can still be saved into them.
    lines[i].offColor = occupied ? e.menuColorOff : e.menuColorDisabled;
    lines[i].refused = !saving && !occupied;
  }
  // Every line takes the first line's byte length for its width and is centred on the screen.
  int64_t half = (int64_t)lines[0].caption.size() * e.menuPitchX / 4;
  int64_t left = std::max<int64_t>(W / 2 - half, 1), right = W / 2 + half;
  int64_t top = std::max<int64_t>(H / 2 - (int64_t)(count / 2 - 1) * e.menuPitchY, 1);
  for (int i = 0; i < count; i++) {
    MenuLine& l = lines[i];
    l.left = left;
    l.right = right + 1;
    l.top = top + (int64_t)i * e.menuPitchY;
    l.bottom = l.top + e.menuPitchY;
    l.x = (int32_t)std::min<int64_t>(l.left, INT32_MAX / 2);
    l.y = (int32_t)std::min<int64_t>(l.top, INT32_MAX / 2);
    drawCentredTextAt(l.caption.c_str(), l.x, l.y, l.offColor);
  }

  for (int i = 0; i < count; i++) speakShownText(lines[i].caption.c_str());
  // A negative pick means the player cancelled; the close voice and shortName are left alone then.
  int chosen = pickMenuLine(lines, count, e.menuColorOn, PICK_CENTRED | PICK_MOUSE_ONLY);
  if (chosen < 0) return -1;
  playVoice(e.menuSelectVoice[3]);
  // The slot word and number, without the date, go into the confirmation question.
  shortName = names[chosen];
  return chosen;
}

// Loops so that answering No brings the slot list back; only a cancel in the list or a Yes leaves.
void openSaveMenu() {
  for (;;) {
    clearTextLayers();
    std::string name;
    int slot = slotMenu(1, name);
    if (slot < 0) return;
    clearTextLayers();
    if (askYesNo((name + engineText("にセーブします。よろしいですか？")).c_str()) == 1) {
      saveGame(slot + 1);
      return;
    }
  }
}

bool openLoadMenu() {
  for (;;) {
    clearTextLayers();
    std::string name;
    int slot = slotMenu(0, name);
    if (slot < 0) return false;
    clearTextLayers();
    // The result of loadGame is passed on, so a failed load reports false just as a cancel does.
    if (askYesNo((name + engineText("をロードします。よろしいですか？")).c_str()) == 1) return loadGame(slot + 1);
  }
}
