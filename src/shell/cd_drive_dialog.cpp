// The CD drive dialog: a drop-down list of デフォルト and the CD sources
// under their drive letters, with OK and ｷｬﾝｾﾙ, drawn in the window and
// answered with the mouse or the keys (Up/Down choose, Enter is OK, Escape
// closes the open list or cancels). A game controller's d-pad goes between
// the field and the two buttons, and Enter (the controller's A) opens the
// list from the field; within the open list the d-pad chooses as Up/Down do.
#include "shell/cd_drive_dialog.h"

#include <algorithm>
#include <cstring>

#include "ascii_case.h"
#include "media/media.h"
#include "script/engine_text.h"
#include "shell/pad_navigation.h"
#include "shell/shell.h"
#include "shell/ui_canvas.h"
#include "text/read_aloud.h"

namespace {

// Sizes are in pixels. kFirstLetter is the letter given to the first listed CD source: source i is
// shown as 'D'+i, and cdDriveDevice maps the letter back.
constexpr int kTitleHeight = 20;
constexpr int kMargin = 12;
constexpr int kButtonGap = 8;
constexpr int kArrowWidth = 16;
constexpr int kScrollWidth = 12;
constexpr int kMinimumFieldWidth = 150;
constexpr uint32_t kFieldBackground = 0xFFFFFF;
constexpr char kFirstLetter = 'D';

// The button values are the focus constants themselves, so buttonAt's result can be compared with
// both hovered and focused.
enum { BUTTON_OK = CD_FOCUS_OK, BUTTON_CANCEL = CD_FOCUS_CANCEL };

// The test is half-open: a rectangle of width w covers x from left to left+w-1.
bool inside(int x, int y, int left, int top, int width, int height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

bool hasScrollBar(const CdDriveDialog& d) { return d.count > kCdListRowsShown; }

// The open list's line under a point, -1 when none (the scroll bar is none).
int listLineAt(const CdDriveDialog& d, const CdDriveDialogLayout& l, int x, int y) {
  int width = l.fieldWidth - (hasScrollBar(d) ? kScrollWidth : 0);
  if (!d.listOpen || !inside(x, y, l.fieldX, l.listY + 1, width, l.listRows * kCdRowHeight)) return -1;
  int line = d.firstShown + (y - l.listY - 1) / kCdRowHeight;
  return line < d.count ? line : -1;
}

int buttonAt(const CdDriveDialogLayout& l, int x, int y) {
  if (inside(x, y, l.okX, l.buttonY, kCdButtonWidth, kCdButtonHeight)) return BUTTON_OK;
  if (inside(x, y, l.cancelX, l.buttonY, kCdButtonWidth, kCdButtonHeight)) return BUTTON_CANCEL;
  return -1;
}

void scrollTo(CdDriveDialog& d, int first) {
  // The upper bound leaves a full page shown. std::max keeps that bound at 0 when all lines fit,
  // so firstShown then stays 0.
  d.firstShown = std::clamp(first, 0, std::max(0, d.count - kCdListRowsShown));
}

void keepSelectedShown(CdDriveDialog& d) {
  // Scrolls as little as needed: up to put selected on the top row, or down to put it on the last
  // shown row.
  if (d.selected < d.firstShown) scrollTo(d, d.selected);
  if (d.selected >= d.firstShown + kCdListRowsShown) scrollTo(d, d.selected - kCdListRowsShown + 1);
}

void openList(CdDriveDialog& d) {
  d.listOpen = true;
  // The highlight starts on the chosen line, and firstShown is re-clamped before scrolling to that
  // line.
  d.hovered = d.selected;
  scrollTo(d, d.firstShown);
  keepSelectedShown(d);
}

void closeList(CdDriveDialog& d) {
  d.listOpen = false;
  d.hovered = -1;
}

void end(CdDriveDialog& d, bool ok) {
  // Only OK stores the choice. Either way, ended makes cdDriveDialogProc return false, which ends
  // runCdDriveDialog's loop.
  if (ok) acceptCdDrive(d, d.selected);
  d.ended = true;
}

// The window's own pixels of a client rectangle, as 0x00RRGGBB rows, for the
// part of the open list that hangs below the dialog.
void copyWindowPixels(UiCanvas& canvas, int left, int top) {
  Engine& e = *theEngine;
  const uint8_t* picture = platformWindowPicture();
  if (!picture) return;
  // The window picture is read as bottom-up rows of blue, green and red bytes, each row padded to
  // a multiple of 4: a width of 641 gives 1923 bytes, rounded up to 1924. Pixels outside the
  // window leave the canvas as it was.
  int stride = (e.screenWidth * 3 + 3) & ~3;
  for (int y = 0; y < canvas.height; y++) {
    int row = top + y;
    if (row < 0 || row >= e.screenHeight) continue;
    const uint8_t* from = picture + (size_t)(e.screenHeight - 1 - row) * stride;
    for (int x = 0; x < canvas.width; x++) {
      int col = left + x;
      if (col < 0 || col >= e.screenWidth) continue;
      const uint8_t* p = from + 3 * (size_t)col;
      canvas.pixels[(size_t)y * canvas.width + x] = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    }
  }
}

void drawButton(UiCanvas& c, int x, int y, const char* label, bool hovered, bool isDefault) {
  if (hovered) c.fill(x, y, kCdButtonWidth, kCdButtonHeight, kUiHighlight);
  // The default button gets the text-coloured frame. The label is centred by its measured width.
  c.frame(x, y, kCdButtonWidth, kCdButtonHeight, isDefault ? kUiText : kUiBorder);
  c.text(x + (kCdButtonWidth - uiTextWidth(label)) / 2, y + 5, label, hovered ? kUiHighlightText : kUiText);
}

void drawList(UiCanvas& c, const CdDriveDialog& d, const CdDriveDialogLayout& l, int dy) {
  // Coordinates are relative to the dialog's top-left, where the canvas starts, and dy is 0 at the
  // one call. The height adds 2 for the top and bottom frame lines.
  int y = l.listY - l.top + dy, x = l.fieldX - l.left;
  int height = l.listRows * kCdRowHeight + 2;
  int textWidth = l.fieldWidth - (hasScrollBar(d) ? kScrollWidth : 0);
  c.fill(x, y, l.fieldWidth, height, kFieldBackground);
  c.frame(x, y, l.fieldWidth, height, kUiText);
  for (int row = 0; row < l.listRows && d.firstShown + row < d.count; row++) {
    int line = d.firstShown + row;
    int top = y + 1 + row * kCdRowHeight;
    bool lit = line == d.hovered;
    if (lit) c.fill(x + 1, top, textWidth - 2, kCdRowHeight, kUiHighlight);
    c.text(x + 4, top + 3, d.lines[line].c_str(), lit ? kUiHighlightText : kUiText);
  }
  if (hasScrollBar(d)) {
    int barX = x + l.fieldWidth - kScrollWidth, barHeight = height - 2;
    c.fill(barX, y + 1, kScrollWidth - 1, barHeight, kUiBackground);
    // The thumb is the shown share of the bar, at least 8 pixels, and its top moves in proportion
    // to firstShown. With a bar of 160 and twice as many lines as are shown, the thumb is 80 tall
    // and reaches top 80 on the last page.
    int thumbHeight = std::max(8, barHeight * kCdListRowsShown / d.count);
    int thumbTop = (barHeight - thumbHeight) * d.firstShown / std::max(1, d.count - kCdListRowsShown);
    c.fill(barX + 2, y + 1 + thumbTop, kScrollWidth - 5, thumbHeight, kUiBorder);
  }
}

void draw(const CdDriveDialog& d) {
  CdDriveDialogLayout l = layOutCdDriveDialog(d);
  // When an open list hangs below the dialog, the canvas grows to hold it. That extra area is
  // first copied from the window, so the canvas around the narrower list matches the window
  // beneath.
  int listBottom = d.listOpen ? l.listY + l.listRows * kCdRowHeight + 2 : 0;
  int height = std::max(l.height, listBottom - l.top);
  UiCanvas c(l.width, height);
  if (height > l.height) copyWindowPixels(c, l.left, l.top);
  c.fill(0, 0, l.width, l.height, kUiBackground);
  c.frame(0, 0, l.width, l.height, kUiBorder);
  c.fill(1, 1, l.width - 2, kTitleHeight - 1, kUiTitleBar);
  c.text(6, 4, engineText("ＣＤドライブ選択"), kUiHighlightText);

  int fx = l.fieldX - l.left, fy = l.fieldY - l.top;
  c.fill(fx, fy, l.fieldWidth, kCdFieldHeight, kFieldBackground);
  c.frame(fx, fy, l.fieldWidth, kCdFieldHeight, d.focused == CD_FOCUS_FIELD && !d.listOpen ? kUiHighlight : kUiBorder);
  if (d.count > 0) c.text(fx + 4, fy + 4, d.lines[d.selected].c_str(), kUiText);
  int ax = fx + l.fieldWidth - kArrowWidth;
  c.fill(ax, fy + 1, kArrowWidth - 1, kCdFieldHeight - 2, kUiBackground);
  // Four one-pixel rows of widths 8, 6, 4 and 2, each shifted one pixel right, draw the
  // down-pointing arrow.
  for (int i = 0; i < 4; i++) c.fill(ax + 4 + i, fy + 8 + i, 8 - 2 * i, 1, kUiText);

  // Buttons show hover only while the list is closed, because hovered holds a list line while it
  // is open.
  drawButton(c, l.okX - l.left, l.buttonY - l.top, "OK", !d.listOpen && d.hovered == BUTTON_OK, true);
  drawButton(c, l.cancelX - l.left, l.buttonY - l.top, engineText("ｷｬﾝｾﾙ"), !d.listOpen && d.hovered == BUTTON_CANCEL,
             false);
  if (d.listOpen) drawList(c, d, l, 0);
  platformSetPopup(c.pixels.data(), l.left, l.top, c.width, c.height);
}

bool onMouse(CdDriveDialog& d, const PlatformMessage& m) {
  CdDriveDialogLayout l = layOutCdDriveDialog(d);
  bool onField = inside(m.x, m.y, l.fieldX, l.fieldY, l.fieldWidth, kCdFieldHeight);
  // onList covers the whole drawn list, frame and scroll bar included, while listLineAt counts
  // only the text rows.
  bool onList = d.listOpen && inside(m.x, m.y, l.fieldX, l.listY, l.fieldWidth, l.listRows * kCdRowHeight + 2);
  switch (m.id) {
    case MSG_MOUSEMOVE:
      if (d.listOpen) {
        // Over the list, hovered follows the pointer only onto a line, so passing over the frame
        // or scroll bar keeps the last highlight.
        if (int line = listLineAt(d, l, m.x, m.y); line >= 0) d.hovered = line;
      } else {
        d.hovered = buttonAt(l, m.x, m.y);
      }
      return true;
    case MSG_LBUTTONDOWN:
      if (!d.listOpen) {
        if (onField) openList(d);
        return true;
      }
      // A press on the scroll bar pages by kCdListRowsShown: above the list's middle pages up,
      // below it pages down. A press on a line waits for the release.
      if (onList && hasScrollBar(d) && m.x >= l.fieldX + l.fieldWidth - kScrollWidth) {
        int middle = l.listY + (l.listRows * kCdRowHeight) / 2;
        scrollTo(d, d.firstShown + (m.y < middle ? -kCdListRowsShown : kCdListRowsShown));
      } else if (!onList) {
        closeList(d);  // a press elsewhere closes the list, the field's own press too
      }
      return true;
    case MSG_LBUTTONUP:
      if (d.listOpen) {
        // A release on a line chooses it and closes the list; a release elsewhere leaves the list
        // open.
        if (int line = listLineAt(d, l, m.x, m.y); line >= 0) {
          d.selected = line;
          closeList(d);
        }
        return true;
      }
      // Buttons act on release over them; where the press was is not checked.
      if (int button = buttonAt(l, m.x, m.y); button >= 0) end(d, button == BUTTON_OK);
      return true;
    case MSG_MOUSEWHEEL:
      // wParam is subtracted, so a positive value scrolls toward the first line, and scrollTo
      // clamps the result.
      if (d.listOpen) scrollTo(d, d.firstShown - (int32_t)m.wParam);
      return true;
    default:
      return false;
  }
}

// A controller's arrow while the list is closed: on to the field or a
// button that way, with the pointer on it.
void stepFocus(CdDriveDialog& d, uint32_t key) {
  CdDriveDialogLayout l = layOutCdDriveDialog(d);
  FocusRect places[3];
  places[CD_FOCUS_OK] = FocusRect{l.okX, l.buttonY, l.okX + kCdButtonWidth, l.buttonY + kCdButtonHeight};
  places[CD_FOCUS_CANCEL] = FocusRect{l.cancelX, l.buttonY, l.cancelX + kCdButtonWidth, l.buttonY + kCdButtonHeight};
  places[CD_FOCUS_FIELD] = FocusRect{l.fieldX, l.fieldY, l.fieldX + l.fieldWidth, l.fieldY + kCdFieldHeight};
  // Down from the field goes to OK, the default, whichever button lies nearer.
  d.focused = d.focused == CD_FOCUS_FIELD && key == KEY_DOWN ? CD_FOCUS_OK : focusStep(places, 3, d.focused, key);
  movePointerTo(places[d.focused]);
}

void onKey(CdDriveDialog& d, uint32_t key) {
  switch (key) {
    case KEY_UP:
    case KEY_DOWN:
      // Up and Down change the choice even with the list closed, one line at a time, stopping at
      // the ends.
      d.selected = std::clamp(d.selected + (key == KEY_UP ? -1 : 1), 0, std::max(0, d.count - 1));
      if (d.listOpen) {
        d.hovered = d.selected;
        keepSelectedShown(d);
      }
      break;
    case KEY_RETURN:
      // Enter with the list open only closes it, keeping the line chosen with the arrows. On the
      // field it opens the list, and on a button it ends with that button.
      if (d.listOpen)
        closeList(d);
      else if (d.focused == CD_FOCUS_FIELD)
        openList(d);
      else
        end(d, d.focused == CD_FOCUS_OK);
      break;
    case KEY_ESCAPE:
      if (d.listOpen)
        closeList(d);
      else
        end(d, false);
      break;
    default:
      break;
  }
}

}  // namespace

void initCdDriveDialog(CdDriveDialog& d) {
  Engine& e = *theEngine;
  // Resetting every field first keeps lines and roots from an earlier run from remaining.
  d = CdDriveDialog{};
  d.lines[0] = engineText("デフォルト");
  d.roots[0][0] = 0;
  std::string sources[kCdDriveLineCapacity - 1];
  int sourceCount = platformListCdSources(sources, kCdDriveLineCapacity - 1);
  d.count = 1;
  for (int i = 0; i < sourceCount; i++) {
    char* root = d.roots[d.count];
    snprintf(root, sizeof d.roots[0], "%c:\\", kFirstLetter + i);
    d.lines[d.count++] = std::string(root) + " " + platformUtf8ToSjis(sources[i]);
  }
  d.selected = 0;
  // The line whose root equals the stored cdDrive starts chosen. With no match, including an empty
  // cdDrive, the default line is chosen.
  for (int i = 1; i < d.count; i++) {
    if (strncmp(d.roots[i], e.cdDrive, sizeof e.cdDrive) == 0) {
      d.selected = i;
      break;
    }
  }
  d.hovered = -1;
}

CdDriveDialogLayout layOutCdDriveDialog(const CdDriveDialog& d) {
  Engine& e = *theEngine;
  CdDriveDialogLayout l{};
  int widest = 0;
  for (int i = 0; i < d.count; i++) widest = std::max(widest, uiTextWidth(d.lines[i].c_str()));
  int buttonsWidth = 2 * kCdButtonWidth + kButtonGap;
  int scroll = hasScrollBar(d) ? kScrollWidth : 0;
  // The field fits the widest line plus 8 pixels of padding and the wider of the arrow and the
  // scroll bar. It is no narrower than the minimum or the two buttons, and no wider than the
  // window less both margins.
  l.fieldWidth = std::max({widest + 8 + kArrowWidth, widest + 8 + scroll, kMinimumFieldWidth, buttonsWidth});
  l.fieldWidth = std::min(l.fieldWidth, e.screenWidth - 2 * kMargin);
  l.width = std::max(l.fieldWidth, uiTextWidth(engineText("ＣＤドライブ選択")) + 12) + 2 * kMargin;
  l.width = std::min(l.width, e.screenWidth);
  l.height = kTitleHeight + kMargin + kCdFieldHeight + kMargin + kCdButtonHeight + kMargin;
  // The dialog is centred in the window. The list opens directly under the field, over the
  // buttons.
  l.left = (e.screenWidth - l.width) / 2;
  l.top = (e.screenHeight - l.height) / 2;
  l.fieldX = l.left + kMargin;
  l.fieldY = l.top + kTitleHeight + kMargin;
  l.okX = l.fieldX;
  l.cancelX = l.okX + kCdButtonWidth + kButtonGap;
  l.buttonY = l.fieldY + kCdFieldHeight + kMargin;
  l.listY = l.fieldY + kCdFieldHeight;
  l.listRows = std::min(d.count, kCdListRowsShown);
  // The open list stays inside the window.
  int room = (e.screenHeight - l.listY - 2) / kCdRowHeight;
  // When fewer rows fit below listY than the list wants, it is cut to those rows, but it keeps at
  // least 1 row.
  if (l.listRows > room) l.listRows = std::max(1, room);
  return l;
}

bool cdDriveDialogProc(CdDriveDialog& d, const PlatformMessage& m) {
  int selected = d.selected;
  switch (m.id) {
    case MSG_KEYDOWN:
      // A controller arrow moves the focus while the list is closed. With the list open, only its
      // Up and Down reach onKey and its Left and Right are dropped; keyboard keys always go to
      // onKey.
      if (isControllerArrow(m) && !d.listOpen)
        stepFocus(d, m.wParam);
      else if (!isControllerArrow(m) || m.wParam == KEY_UP || m.wParam == KEY_DOWN)
        onKey(d, m.wParam);
      break;
    case MSG_TIMER:
    case MSG_PAINT:
    case MSG_MCINOTIFY:
      // Timers, painting and media notices still go to the window's procedure while the dialog
      // runs.
      windowProc(m);
      break;
    default:
      onMouse(d, m);  // the dialog is modal: the game gets no input meanwhile
      break;
  }
  // The chosen line is spoken only when this message changed the choice.
  if (d.selected != selected && d.count > 0) speakShownText(d.lines[d.selected].c_str());
  return !d.ended;
}

void acceptCdDrive(const CdDriveDialog& d, int position) {
  Engine& e = *theEngine;
  // Position 0 or any position outside the list empties cdDrive and leaves the CD device alone. A
  // drive's position copies its root, then stops and closes the device.
  if (position <= 0 || position >= d.count) {
    e.cdDrive[0] = 0;
    return;
  }
  snprintf(e.cdDrive, sizeof e.cdDrive, "%s", d.roots[position]);
  cdStopDevice();
  cdCloseDevice();
}

void runCdDriveDialog() {
  static CdDriveDialog dialog;  // large; one dialog is open at a time
  // Each run starts from a freshly reset dialog, because the static object keeps state between
  // calls.
  initCdDriveDialog(dialog);
  speakShownText(engineText("ＣＤドライブ選択"));
  for (int i = 0; i < dialog.count; i++) speakShownText(dialog.lines[i].c_str());
  if (!platformDialogsInWindow()) {
    // Without in-window dialogs the platform's list chooser is used; a negative choice leaves
    // cdDrive unchanged.
    int choice = platformChooseFromList(engineText("ＣＤドライブ選択"), dialog.lines, dialog.count, dialog.selected);
    if (choice >= 0) acceptCdDrive(dialog, choice);
    return;
  }
  draw(dialog);
  platformNoteWaitingForPlayer(WAIT_DIALOG);
  for (;;) {
    PlatformMessage message;
    // With no message pending, the loop blocks until one arrives, then peeks again; the dialog is
    // redrawn after each handled message.
    if (!platformPeekMessage(&message, 0, 0, true)) {
      platformWaitMessage(noDeadline());
      continue;
    }
    if (!cdDriveDialogProc(dialog, message)) {
      // Only a key that ended the dialog is handed on; ending by mouse hands on nothing.
      if (message.id == MSG_KEYDOWN) dropCharacterOfKey(message.wParam);
      break;
    }
    draw(dialog);
  }
  platformSetPopup(nullptr, 0, 0, 0, 0);
}

bool cdDriveDevice(const char* root, std::string& deviceOrImage) {
  // Only a three-character root made of a letter, a colon and a backslash is accepted, and the
  // letter may be either case.
  if (!root || strlen(root) != 3 || root[1] != ':' || root[2] != '\\') return false;
  char letter = asciiUpper(root[0]);
  // The letter maps back to a source as initCdDriveDialog numbered them: "F:\" gives index 2, the
  // third source. The sources are listed again, so the index must fall below the current count.
  int index = letter - kFirstLetter;
  if (index < 0 || index >= kCdDriveLineCapacity - 1) return false;
  std::string sources[kCdDriveLineCapacity - 1];
  int count = platformListCdSources(sources, kCdDriveLineCapacity - 1);
  if (index >= count) return false;
  deviceOrImage = sources[index];
  return true;
}
