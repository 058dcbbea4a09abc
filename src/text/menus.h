// Menus: selections in the text window, and the centred menus on a
// darkened screen that the right-click menu opens (its list, the yes/no
// question, the save and load slot menus). While systemMenuActive is set
// every menu uses the centred layout: the menu font settings
// (menusetwindow), menuColorOn / menuColorOff and menuSelectVoice; otherwise
// the text window's font, selectColorOn / selectColorOff and selectVoice.
#pragma once
#include <cstdint>
#include <string>

#include "engine.h"

// Draws a caption (Shift_JIS, no control characters) cell by cell, each
// cell first reset from the composed picture, into the screen, the text
// layers and the window. A position >= 0 is a cell of the text window
// (x = textLeft + column * pitchX, y = textTop + line * pitchY), a negative
// one is pixels (x = -column, y = -line). Blanks are skipped; in the text
// window a caption wraps like text. At the end the pen goes to the start of
// the next line (column 0, line + 1) unless it stands at column 0. Gives the
// cells used on the widest line, at most charsPerLine (0 for pixel
// positions). The first caption after the right-click menu opened first
// darkens the whole screen (menuBackdropDrawn); a menu that wants a screen
// of its own (a slot menu after the list) sets menuBackdropDrawn to 0 before
// its first caption.
int32_t drawMenuText(const char* text, int32_t* column, int32_t* line, uint32_t rgb);
// The same at a pixel position, which may be 0 or off the screen.
void drawMenuTextAt(const char* text, int32_t x, int32_t y, uint32_t rgb);
// At a pixel position in the menu style whatever the layout (the yes/no
// question).
void drawCentredTextAt(const char* text, int32_t x, int32_t y, uint32_t rgb);
// Multiplies the area (clipped to the screen) by menuWindowColor and marks
// the text window shown.
void drawMenuBackdrop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ImageSlot& target);

// One line of a menu: its caption and where it is drawn, the area where the
// pointer lights it (left <= x < right, top <= y < bottom), its colour when
// not lit, and whether choosing it is refused (menuSelectVoice 4 sounds and
// the menu goes on, as for an empty slot in the load menu).
struct MenuLine {
  std::string caption;
  int32_t x = 0, y = 0;  // pixels; cells of the text window when inCells
  bool inCells = false;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  uint32_t offColor = 0;
  bool refused = false;
};

enum MenuPickFlags {
  PICK_CENTRED = 1,     // a centred menu: a right click cancels
  PICK_MOUSE_ONLY = 2,  // only a left-button release chooses; no keys
};

// Lets the player pick one of lines already drawn: the line under the
// pointer, or moved to with the up and down keys, is drawn in `onColor`; a
// left click, Space or Enter chooses it. Gives its index, drawn again in its
// own colour, or -1: a right click cancelled a centred menu, or, in the text
// window, a load or reset chosen in the right-click menu that a right click
// opens there. Plays the move, cancel and refuse voices of the layout; the
// caller plays the one for the choice.
int pickMenuLine(MenuLine* lines, int count, uint32_t onColor, int flags);

// Shows `count` captions (at most kSelectionCapacity) and lets the player
// choose one. In the text window they start at the cell (column, line),
// each on a new line; centred they stand one a line around the middle of
// the screen. Gives the index chosen, or -1 (see pickMenuLine). Ends skip
// mode.
int runSelection(int count, int32_t column, int32_t line, const std::string* captions);

// The save (`saving` 1) or load (0) slot menu: a line for each slot with its
// file's date and time, or dashes when it has none; in the load menu an
// empty slot cannot be chosen. Gives the slot's index (slot number - 1) and
// its short name (the slot word and number) for the question, or -1 when
// the player cancelled with a right click.
int slotMenu(int saving, std::string& shortName);
// The slot menu's line for slot `index` (0-based): the slot word, the number
// in full-width digits, a full-width space, then the file's date and time
// or twelve dashes. Gives the short name too, when asked.
std::string slotMenuEntry(int index, std::string* shortName, bool* occupied);

// The centred yes/no question with the answers "はい　" and "いいえ": 1 yes,
// 0 no, -1 cancelled by a right click. Only mouse clicks answer. Inside the
// right-click menu it starts from a freshly darkened screen.
int askYesNo(const char* sjisMessage);

// The text window's backdrop over the picture without the text window, as
// menus outside the right-click menu start.
void showMenuWindowBackdrop();

// The text layers: emptied so that the darkened screen shows no text, and
// saved and given back around the right-click menu.
void clearTextLayers();
void saveTextLayers();
void restoreTextLayers();

// What was on the screen when the right-click menu or the text history
// opened: kept, and brought back exactly through the effect when they close
// (the page typed may hold pixels that composing the layers again would not
// give, such as the click-wait cursor).
void keepScreen();
void bringBackKeptScreen(int32_t effect, int32_t duration, const std::string& mask);

// Message handling shared by the menus' waits. Removes one message, if one
// waits, and hands it to the window procedure; true when there was one.
bool takeMessage(PlatformMessage& message);
