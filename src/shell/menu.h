// The window's menu bar: top-level entries, each a command or a pop-up of
// items, with check marks. Texts are Shift_JIS. The bar is loaded once per
// process, so deletions last across engine passes.
#pragma once
#include <cstdint>

constexpr int kMenuEntryCapacity = 12;
constexpr int kMenuItemCapacity = 300;   // the items of every pop-up, fonts included
constexpr int kFontNameCapacity = 256;
constexpr int kFontNameSize = 100;

enum : uint32_t {
  MENU_EXIT = 40001,
  MENU_FULL_SCREEN = 40002,
  MENU_WINDOW = 40003,
  MENU_FONT_DEFAULT = 40004,
  MENU_VERSION = 40005,
  MENU_SKIP = 40006,
  MENU_PAGE_MODE = 40007,
  MENU_DISPLAY_DEFAULT = 40008,
  MENU_SPEED_SLOW = 40014,
  MENU_SPEED_NORMAL = 40015,
  MENU_SPEED_FAST = 40016,
  MENU_WAVE_ON = 40017,
  MENU_WAVE_OFF = 40018,
  MENU_AUTO_MODE = 40019,
  MENU_CD_DRIVE = 40020,
  MENU_CD_ON = 40021,
  MENU_CD_OFF = 40022,
};

struct MenuItem {
  uint32_t id;
  char text[kFontNameSize];
  uint8_t checked;
  uint8_t depth;           // 1 for the items of a submenu
  uint8_t isFont;          // inserted by the font enumeration
  uint8_t isHeading;       // a submenu's heading: shown, never chosen
};

struct MenuEntry {
  char title[64];
  uint32_t commandId;      // a command on the bar itself; 0 for a pop-up
  int firstItem, itemCount;
};

void loadMenuBar();
// The whole bar again at the start of every engine pass, so that `killmenu`
// in the define block deletes the same entries at each pass.
void reloadMenuBar();
// Replaces the font items of the font pop-up with the faces given, placed
// before its デフォルト item; `ids` are their command ids.
void insertFontItems(const char (*names)[kFontNameSize], const int* ids, int count);
void deleteMenuEntry(int position);
bool menuItemChecked(uint32_t id);
void setMenuItemChecked(uint32_t id, bool checked);
// The height of the bar: a row of 20 pixels for every row its entries take.
int menuBarHeight();
// The bar entry under a client position (-2: on the bar past the entries,
// -1: not on the bar).
int menuBarEntryAt(int x, int y);
// Draws the bar again, or takes it away while it is hidden.
void refreshMenuBar();
// Opens an entry: posts its command, or lets the player choose from its pop-up.
void openMenuEntry(int index);
// Carries out a menu command, as chosen from the bar or posted.
void menuCommand(uint32_t id);
