// Drawing the menu bar and its pop-ups, and choosing from them with the
// mouse. The bar is a strip above the client area (over its top in full
// screen, while the pointer is in the top rows); a pop-up is a modal loop
// that takes the window's messages until an item is chosen or it is closed.
#include <cstring>
#include <vector>

#include "script/engine_text.h"
#include "script/script.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "shell/ui_canvas.h"
#include "text/read_aloud.h"

namespace {

// Each bar row and each pop-up item is 20 pixels high. The check column is the room left of an
// item's text where its tick goes.
constexpr int kBarHeight = 20;
constexpr int kRowHeight = 20;
constexpr int kEntryPadding = 8;
constexpr int kCheckColumn = 20;
constexpr int kSubmenuIndent = 12;

// An entry is as wide as its title in the UI font plus 8 pixels on each side, so a 40-pixel title
// takes 56.
int entryWidth(const MenuEntry& entry) { return uiTextWidth(entry.title) + 2 * kEntryPadding; }

// Entries flow from the left and wrap onto another row of the bar when the
// next one would pass the window's right edge, so every entry stays in reach.
struct EntryPlace {
  int x, row, width;
};

// Places every entry; gives the number of rows.
int placeEntries(EntryPlace (&places)[kMenuEntryCapacity]) {
  Engine& e = *theEngine;
  int x = 0, row = 0;
  for (int i = 0; i < e.menuEntryCount; i++) {
    int w = entryWidth(e.menuEntries[i]);
    // The x > 0 test gives an entry wider than the window a row of its own instead of leaving an
    // empty row. In a 640-wide window with entries 300, 300 and 100 wide, the third starts at 600.
    // Since 700 passes 640, it moves to x 0 of row 1, and the bar has 2 rows.
    if (x > 0 && x + w > e.screenWidth) x = 0, row++;
    places[i] = EntryPlace{x, row, w};
    x += w;
  }
  // With no entries, row stays 0, so the bar still counts one row.
  return row + 1;
}

// Lays out the whole bar again on every call. index must be below menuEntryCount, because places
// past the entries are left unset.
EntryPlace entryPlace(int index) {
  EntryPlace places[kMenuEntryCapacity];
  placeEntries(places);
  return places[index];
}

// Only full screen with the bar hidden takes the bar away; in a window it always shows.
bool barShown() {
  Engine& e = *theEngine;
  return !(e.fullScreen && e.menuHidden);
}

void drawBar(int highlighted) {
  Engine& e = *theEngine;
  EntryPlace places[kMenuEntryCapacity];
  int height = placeEntries(places) * kBarHeight;
  UiCanvas canvas(e.screenWidth, height);
  for (int i = 0; i < e.menuEntryCount; i++) {
    const EntryPlace& place = places[i];
    int w = place.width, top = place.row * kBarHeight;
    bool lit = i == highlighted;
    if (lit) canvas.fill(place.x, top, w, kBarHeight, kUiHighlight);
    canvas.text(place.x + kEntryPadding, top + 4, e.menuEntries[i].title, lit ? kUiHighlightText : kUiText);
  }
  // A one-pixel border line runs along the bottom pixel row of the strip.
  canvas.fill(0, height - 1, e.screenWidth, 1, kUiBorder);
  platformSetMenuStrip(canvas.pixels.data(), canvas.width, canvas.height);
}

struct Popup {
  int entry;
  int x, y, width, height;
};

// Sizes the pop-up to its widest item, counting the indent of submenu items, and puts it under its
// entry. In a window, where the bar lies above the client area, it opens at client y 0; in full
// screen it opens below the bar's rows. The + 2 in the height is the one-pixel frame at the top
// and bottom.
Popup layOutPopup(int entryIndex) {
  Engine& e = *theEngine;
  const MenuEntry& entry = e.menuEntries[entryIndex];
  int widest = 0;
  for (int i = 0; i < entry.itemCount; i++) {
    const MenuItem& item = e.menuItems[entry.firstItem + i];
    int w = uiTextWidth(item.text) + (item.depth ? kSubmenuIndent : 0);
    if (w > widest) widest = w;
  }
  Popup popup{entryIndex, entryPlace(entryIndex).x, e.fullScreen ? menuBarHeight() : 0,
              widest + kCheckColumn + 2 * kEntryPadding,
              entry.itemCount * kRowHeight + 2};
  // The pop-up is first pushed left so it ends at the right edge, then kept from passing the left
  // edge; the left edge wins when the pop-up is wider than the window. An entry at x 600 with a
  // 120-wide pop-up in a 640 window opens at x 520.
  if (popup.x + popup.width > e.screenWidth) popup.x = e.screenWidth - popup.width;
  if (popup.x < 0) popup.x = 0;
  return popup;
}

void drawPopup(const Popup& popup, int highlightedRow) {
  Engine& e = *theEngine;
  const MenuEntry& entry = e.menuEntries[popup.entry];
  UiCanvas canvas(popup.width, popup.height);
  canvas.frame(0, 0, popup.width, popup.height, kUiBorder);
  for (int i = 0; i < entry.itemCount; i++) {
    const MenuItem& item = e.menuItems[entry.firstItem + i];
    int top = 1 + i * kRowHeight;
    // Headings are drawn gray and never lit, even under the pointer.
    bool lit = i == highlightedRow && !item.isHeading;
    uint32_t color = item.isHeading ? kUiGrayText : lit ? kUiHighlightText : kUiText;
    if (lit) canvas.fill(1, top, popup.width - 2, kRowHeight, kUiHighlight);
    int indent = item.depth ? kSubmenuIndent : 0;
    if (item.checked) canvas.checkMark(6 + indent, top + 5, color);
    canvas.text(kCheckColumn + indent, top + 4, item.text, color);
  }
  platformSetPopup(canvas.pixels.data(), popup.x, popup.y, popup.width, popup.height);
}

// Read aloud as a pop-up opens: its items from the top, headings included.
void speakPopup(const Popup& popup) {
  Engine& e = *theEngine;
  const MenuEntry& entry = e.menuEntries[popup.entry];
  for (int i = 0; i < entry.itemCount; i++) speakShownText(e.menuItems[entry.firstItem + i].text);
}

// The frame pixels belong to no row. A point 21 pixels below the pop-up's top gives (21 - 1) / 20
// = row 1. Outside the pop-up the result is -1.
int popupRowAt(const Popup& popup, int x, int y) {
  if (x < popup.x || x >= popup.x + popup.width || y < popup.y + 1 || y >= popup.y + popup.height - 1) return -1;
  return (y - popup.y - 1) / kRowHeight;
}

// The pop-up's own message loop. True when an item was chosen.
bool trackPopup(int entryIndex, uint32_t& chosen) {
  Engine& e = *theEngine;
  Popup popup = layOutPopup(entryIndex);
  int row = -1;
  drawBar(entryIndex);
  drawPopup(popup, row);
  speakPopup(popup);
  platformNoteWaitingForPlayer(WAIT_MENU);
  bool picked = false;
  for (bool open = true; open;) {
    PlatformMessage message;
    // Each message is taken off the queue here, so the pop-up consumes any message the switch does
    // not pass on.
    if (!platformPeekMessage(&message, 0, 0, true)) {
      platformWaitMessage(noDeadline());
      continue;
    }
    int onBar = menuBarEntryAt(message.x, message.y);
    switch (message.id) {
      case MSG_MOUSEMOVE:
        // Moving onto another pop-up entry of the bar switches to that entry's pop-up. Command
        // entries and the gap past the entries keep the open one.
        if (onBar >= 0 && onBar != popup.entry && e.menuEntries[onBar].commandId == 0) {
          popup = layOutPopup(onBar);
          drawBar(onBar);
          speakPopup(popup);
        }
        row = popupRowAt(popup, message.x, message.y);
        drawPopup(popup, row);
        break;
      case MSG_LBUTTONDOWN:
      case MSG_RBUTTONDOWN:
        // A press closes the pop-up with no choice only when it lands neither on the bar nor on a
        // row.
        if (onBar < 0 && popupRowAt(popup, message.x, message.y) < 0) open = false;
        break;
      case MSG_LBUTTONUP:
      case MSG_RBUTTONUP: {
        int at = popupRowAt(popup, message.x, message.y);
        // The choice is made on release, over a row of the current pop-up that is not a heading.
        if (at >= 0 && at < e.menuEntries[popup.entry].itemCount) {
          const MenuItem& item = e.menuItems[e.menuEntries[popup.entry].firstItem + at];
          if (!item.isHeading) {
            chosen = item.id;
            picked = true;
            open = false;
          }
        }
        break;
      }
      case MSG_KEYDOWN:
        // Escape closes with no choice, and the character message that came with it is removed as
        // well.
        if (message.wParam == KEY_ESCAPE) {
          open = false;
          dropCharacterOfKey(message.wParam);
        }
        break;
      case MSG_CLOSE:
        // The close request is posted again, so the window procedure handles it after the pop-up
        // has closed.
        platformPostMessage(message);
        open = false;
        break;
      // Timers, painting, CD notices and posted commands still reach the window procedure while
      // the pop-up is open; other input is discarded.
      case MSG_TIMER:
      case MSG_PAINT:
      case MSG_MCINOTIFY:
      case MSG_COMMAND:
        windowProc(message);
        break;
      default:
        break;
    }
  }
  platformSetPopup(nullptr, 0, 0, 0, 0);
  return picked;
}

}  // namespace

int menuBarHeight() {
  EntryPlace places[kMenuEntryCapacity];
  return placeEntries(places) * kBarHeight;
}

int menuBarEntryAt(int x, int y) {
  Engine& e = *theEngine;
  if (!barShown()) return -1;
  EntryPlace places[kMenuEntryCapacity];
  int height = placeEntries(places) * kBarHeight;
  // In a window the bar lies above the client area, so its rows have negative client y: a 40-high
  // bar covers y -40 to -1. In full screen it covers y 0 to 39.
  int top = e.fullScreen ? 0 : -height;
  if (y < top || y >= top + height || x < 0) return -1;
  int row = (y - top) / kBarHeight;
  for (int i = 0; i < e.menuEntryCount; i++)
    if (places[i].row == row && x >= places[i].x && x < places[i].x + places[i].width) return i;
  return -2;  // on the bar, past the last entry of the row
}

void refreshMenuBar() {
  if (barShown())
    drawBar(-1);
  else
    platformSetMenuStrip(nullptr, 0, 0);
}

// Any index out of range, -2 from menuBarEntryAt included, does nothing.
void openMenuEntry(int index) {
  Engine& e = *theEngine;
  if (index < 0 || index >= e.menuEntryCount) return;
  uint32_t id = e.menuEntries[index].commandId;
  // A command entry is chosen at once with its own id. A pop-up entry counts as chosen only when
  // trackPopup reports a pick, which also sets id.
  bool chosen = id != 0 || trackPopup(index, id);
  refreshMenuBar();
  // The command is posted rather than run here, so it is handled among the window's next messages,
  // after the bar has been drawn without its highlight.
  if (chosen) platformPostMessage(PlatformMessage{MSG_COMMAND, id, 0, 0});
}
