/*
 * Builds the menu bar from a fixed table into the engine's flat arrays of entries and items, keeps
 * check marks and font items in step across passes, and carries out the commands the items send.
 * Each entry owns a run of items that starts at its firstItem, so every insertion into or removal
 * from the shared item array must shift the firstItem of the entries behind it. Items are found by
 * id with headings skipped, so setting a mark on an id whose item is gone does nothing.
 * reloadMenuBar rebuilds from the table and then restores the marks, and insertFontItems places
 * the listed faces just before the default font item.
 */
#include "shell/menu.h"

#include <cstring>

#include "media/media.h"
#include "script/engine_text.h"
#include "script/script.h"
#include "shell/cd_drive_dialog.h"
#include "shell/shell.h"

namespace {

// A depth of 1 puts an item under the heading before it, as オン and オフ sit under ＣＤ－ＤＡ再生.
struct ItemSpec {
  const char* text;
  uint32_t id;  // 0 for a submenu's heading
  bool checked;
  uint8_t depth;
};

// A nonzero commandId makes the entry itself a command with no items.
struct EntrySpec {
  const char* title;
  uint32_t commandId;
  ItemSpec items[4];
  int itemCount;
};

const EntrySpec kMenuBar[] = {
    {"画面", 0, {{"フルスクリーン", MENU_FULL_SCREEN, false, 0}, {"ウィンドウ", MENU_WINDOW, true, 0}}, 2},
    {"フォント", 0, {{"デフォルト", MENU_FONT_DEFAULT, false, 0}}, 1},
    {"表示形式", 0, {{"デフォルト", MENU_DISPLAY_DEFAULT, true, 0}, {"一ページごと", MENU_PAGE_MODE, false, 0}}, 2},
    {"文字速度",
     0,
     {{"低速", MENU_SPEED_SLOW, false, 0}, {"普通", MENU_SPEED_NORMAL, true, 0}, {"高速", MENU_SPEED_FAST, false, 0}},
     3},
    {"ＷＡＶＥ", 0, {{"オン", MENU_WAVE_ON, true, 0}, {"オフ", MENU_WAVE_OFF, false, 0}}, 2},
    {"選択肢まで進む", MENU_SKIP, {}, 0},
    {"オートモード", MENU_AUTO_MODE, {}, 0},
    {"バージョン情報", MENU_VERSION, {}, 0},
    {"ＣＤーDA",
     0,
     {{"演奏ドライブ選択", MENU_CD_DRIVE, false, 0},
      {"ＣＤ－ＤＡ再生", 0, false, 0},
      {"オン", MENU_CD_ON, true, 1},
      {"オフ", MENU_CD_OFF, false, 1}},
     4},
    {"終了", MENU_EXIT, {}, 0},
};

// Headings all carry id 0, so they are skipped. Gives the first match, or null when the item was
// deleted.
MenuItem* findItem(uint32_t id) {
  Engine& e = *theEngine;
  for (int i = 0; i < e.menuItemCount; i++)
    if (e.menuItems[i].id == id && !e.menuItems[i].isHeading) return &e.menuItems[i];
  return nullptr;
}

// Precondition: first + count is no more than menuItemCount. Entries starting after `first` move
// back by count. The entry starting exactly at `first` keeps its index, because it owns the
// removed run or now begins at the next item.
void removeItems(int first, int count) {
  Engine& e = *theEngine;
  memmove(&e.menuItems[first], &e.menuItems[first + count], sizeof(MenuItem) * (e.menuItemCount - first - count));
  e.menuItemCount -= count;
  for (int i = 0; i < e.menuEntryCount; i++)
    if (e.menuEntries[i].firstItem > first) e.menuEntries[i].firstItem -= count;
}

// Clears the others first, so `on` ends checked even if it is also listed in `off`.
void checkOnly(uint32_t on, std::initializer_list<uint32_t> off) {
  for (uint32_t id : off) setMenuItemChecked(id, false);
  setMenuItemChecked(on, true);
}

// Font item ids are indices into fontNames, as the enumeration numbers them from 0.
void chooseFont(uint32_t id) {
  Engine& e = *theEngine;
  if (id == MENU_FONT_DEFAULT) {
    memcpy(e.menuFontFace, e.defaultFontFace, sizeof e.menuFontFace);
  } else {
    // Only faces of the current enumeration have names; others keep the face.
    if (id < (uint32_t)kFontNameCapacity) snprintf(e.menuFontFace, sizeof e.menuFontFace, "%s", e.fontNames[id]);
  }
  // checkedFontItem remembers the marked font item, so that exactly one font item stays checked
  // even when an out-of-range id keeps the old face.
  setMenuItemChecked(e.checkedFontItem, false);
  setMenuItemChecked(id, true);
  e.checkedFontItem = id;
}

void enterFullScreen() {
  Engine& e = *theEngine;
  // Does nothing when already in full screen or when the platform refuses the switch, so the flags
  // and marks change only on success.
  if (e.fullScreen || !platformSetFullScreen(true)) return;
  e.fullScreen = 1;
  e.menuHidden = 1;
  checkOnly(MENU_FULL_SCREEN, {MENU_WINDOW});
  platformPostMessage(PlatformMessage{MSG_MOUSEMOVE, 0, 0, 1});
}

void leaveFullScreen() {
  Engine& e = *theEngine;
  if (!e.fullScreen) return;
  bool restored = false;
  // Tries up to ten times, 5 ms apart. If every try fails, the flags and marks stay as full
  // screen.
  for (int attempt = 0; attempt < 10 && !restored; attempt++) {
    restored = platformSetFullScreen(false);
    if (!restored) platformSleep(5);
  }
  if (!restored) return;
  e.fullScreen = 0;
  e.menuHidden = 0;
  checkOnly(MENU_WINDOW, {MENU_FULL_SCREEN});
  platformPostMessage(PlatformMessage{MSG_MOUSEMOVE, 0, 0, 1});
}

void showVersion() {
  Engine& e = *theEngine;
  // The version text and the credit text take one line each in the box.
  std::string text = std::string(e.versionText) + "\n" + e.creditText;
  showMessageBox(engineText("バージョン情報"), text.c_str(), BOX_OK);
}

}  // namespace

// Starts from empty counts, so calling it again rebuilds the bar rather than appending. Entries
// without items get itemCount 0 and a firstItem equal to the current item count.
void loadMenuBar() {
  Engine& e = *theEngine;
  e.menuEntryCount = 0;
  e.menuItemCount = 0;
  for (const EntrySpec& layout : kMenuBar) {
    MenuEntry& entry = e.menuEntries[e.menuEntryCount++];
    snprintf(entry.title, sizeof entry.title, "%s", engineText(layout.title));
    entry.commandId = layout.commandId;
    entry.firstItem = e.menuItemCount;
    entry.itemCount = layout.itemCount;
    for (int i = 0; i < layout.itemCount; i++) {
      MenuItem& item = e.menuItems[e.menuItemCount++];
      item = MenuItem{};
      item.id = layout.items[i].id;
      snprintf(item.text, sizeof item.text, "%s", engineText(layout.items[i].text));
      item.checked = layout.items[i].checked;
      item.depth = layout.items[i].depth;
      // An id of 0 marks a submenu heading, which findItem never returns.
      item.isHeading = layout.items[i].id == 0;
    }
  }
  e.checkedFontItem = MENU_FONT_DEFAULT;
}

void reloadMenuBar() {
  Engine& e = *theEngine;
  // Items the bar still had keep their check marks; those of deleted
  // entries come back with their first marks.
  uint32_t ids[kMenuItemCapacity];
  bool checked[kMenuItemCapacity];
  int count = 0;
  for (int i = 0; i < e.menuItemCount; i++) {
    if (e.menuItems[i].isHeading) continue;
    ids[count] = e.menuItems[i].id;
    checked[count++] = e.menuItems[i].checked;
  }
  // Font items are not in the table, so they vanish until insertFontItems runs again. The
  // remembered font mark is kept across that gap.
  uint32_t fontItem = e.checkedFontItem;
  loadMenuBar();
  e.checkedFontItem = fontItem;
  for (int i = 0; i < e.menuItemCount; i++) {
    MenuItem& item = e.menuItems[i];
    for (int k = 0; k < count && !item.isHeading; k++)
      if (ids[k] == item.id) item.checked = checked[k];
  }
}

void insertFontItems(const char (*names)[kFontNameSize], const int* ids, int count) {
  Engine& e = *theEngine;
  MenuItem* fontDefault = findItem(MENU_FONT_DEFAULT);
  if (!fontDefault) return;  // the font pop-up was deleted
  // Finds the entry whose run of items holds the default font item.
  int entryIndex = -1;
  for (int i = 0; i < e.menuEntryCount; i++) {
    MenuEntry& entry = e.menuEntries[i];
    int at = (int)(fontDefault - e.menuItems);
    if (at >= entry.firstItem && at < entry.firstItem + entry.itemCount) entryIndex = i;
  }
  if (entryIndex < 0) return;
  MenuEntry& entry = e.menuEntries[entryIndex];
  // A new pass replaces the faces the last one inserted.
  for (int i = entry.firstItem; i < entry.firstItem + entry.itemCount;) {
    if (e.menuItems[i].isFont) {
      removeItems(i, 1);
      entry.itemCount--;
    } else {
      i++;
    }
  }
  // Found again because the removals above may have moved the default item.
  int at = (int)(findItem(MENU_FONT_DEFAULT) - e.menuItems);
  int room = kMenuItemCapacity - e.menuItemCount;
  // The faces are cut to the free room, so a full array gets fewer faces or none.
  if (count > room) count = room;
  // Moves the default item and everything after it right by count, so the faces go in front of
  // デフォルト.
  memmove(&e.menuItems[at + count], &e.menuItems[at], sizeof(MenuItem) * (e.menuItemCount - at));
  for (int i = 0; i < count; i++) {
    MenuItem& item = e.menuItems[at + i];
    item = MenuItem{};
    item.id = (uint32_t)ids[i];
    snprintf(item.text, sizeof item.text, "%s", names[i]);
    item.isFont = 1;
  }
  e.menuItemCount += count;
  entry.itemCount += count;
  // The owning entry is excluded because its firstItem can equal `at`. For example, with firstItem
  // 2, default at 2 and three faces, items 2 to 4 become faces, the default moves to 5, and
  // itemCount grows by 3.
  for (int i = 0; i < e.menuEntryCount; i++)
    if (i != entryIndex && e.menuEntries[i].firstItem >= at) e.menuEntries[i].firstItem += count;
}

void deleteMenuEntry(int position) {
  Engine& e = *theEngine;
  if (position < 0 || position >= e.menuEntryCount) return;
  // Copied before the memmove, which overwrites that slot. A position out of range is ignored.
  MenuEntry entry = e.menuEntries[position];
  memmove(&e.menuEntries[position], &e.menuEntries[position + 1],
          sizeof(MenuEntry) * (e.menuEntryCount - position - 1));
  e.menuEntryCount--;
  removeItems(entry.firstItem, entry.itemCount);
}

bool menuItemChecked(uint32_t id) {
  MenuItem* item = findItem(id);
  return item && item->checked;
}

void setMenuItemChecked(uint32_t id, bool checked) {
  if (MenuItem* item = findItem(id)) item->checked = checked;
}

void menuCommand(uint32_t id) {
  Engine& e = *theEngine;
  switch (id) {
    case MENU_EXIT:
      // Exit is asked for through a close message rather than by ending here.
      platformPostMessage(PlatformMessage{MSG_CLOSE, 0, 0, 0});
      break;
    case MENU_FULL_SCREEN:
      enterFullScreen();
      break;
    case MENU_WINDOW:
      leaveFullScreen();
      break;
    case MENU_VERSION:
      showVersion();
      break;
    case MENU_SKIP:
      e.skipMode = 1;
      break;
    case MENU_PAGE_MODE:
      // Page mode is refused while autoClick is set, and its mark is left unchanged.
      if (e.autoClick) break;
      checkOnly(MENU_PAGE_MODE, {MENU_DISPLAY_DEFAULT});
      e.pageMode = 1;
      break;
    case MENU_DISPLAY_DEFAULT:
      checkOnly(MENU_DISPLAY_DEFAULT, {MENU_PAGE_MODE});
      e.pageMode = 0;
      break;
    case MENU_SPEED_SLOW:
    case MENU_SPEED_NORMAL:
    case MENU_SPEED_FAST:
      for (uint32_t other : {MENU_SPEED_SLOW, MENU_SPEED_NORMAL, MENU_SPEED_FAST})
        if (other != id) setMenuItemChecked(other, false);
      setMenuItemChecked(id, true);
      // speedIndex is the id's distance from MENU_SPEED_SLOW, so 低速 gives 0.
      e.speedIndex = (int)(id - MENU_SPEED_SLOW);
      break;
    case MENU_WAVE_ON:
      checkOnly(MENU_WAVE_ON, {MENU_WAVE_OFF});
      e.waveEnabled = 1;
      break;
    case MENU_WAVE_OFF:
      checkOnly(MENU_WAVE_OFF, {MENU_WAVE_ON});
      e.waveEnabled = 0;
      waveSwitchedOff();
      break;
    case MENU_AUTO_MODE:
      e.autoMode = 1;
      break;
    case MENU_CD_DRIVE:
      runCdDriveDialog();
      break;
    case MENU_CD_ON:
      checkOnly(MENU_CD_ON, {MENU_CD_OFF});
      e.cdEnabled = 1;
      break;
    case MENU_CD_OFF:
      // The CD is stopped with a fade before the flag and the marks turn it off.
      stopCdWithFade();
      checkOnly(MENU_CD_OFF, {MENU_CD_ON});
      e.cdEnabled = 0;
      break;
    default:
      // Every other id, 40009..40013 included, is a font item.
      chooseFont(id);
      break;
  }
}
