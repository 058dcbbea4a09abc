// Message boxes drawn by the engine inside the window: a title bar, the
// text, and OK or はい/いいえ buttons, answered with the mouse or the keys
// (Enter for the default button, Escape for いいえ or OK).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "script/engine_text.h"
#include "shell/pad_navigation.h"
#include "shell/shell.h"
#include "shell/ui_canvas.h"
#include "text/read_aloud.h"

namespace {

// Pixel sizes of the box's parts. The height adds the title bar, a margin, one kLineHeight per
// text line, a margin, the buttons and a last margin, so two lines give 20+16+32+16+23+16 = 123.
constexpr int kTitleHeight = 20;
constexpr int kLineHeight = 16;
constexpr int kMargin = 16;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 10;

struct Button {
  int x, y;
  const char* label;
  MessageBoxAnswer answer;
};

// Splits at each '\n' and drops every '\r', so "A\r\nB" gives "A" and "B". The piece after the
// last newline is always pushed, so empty text gives one empty line and a trailing newline gives
// an empty last line.
std::vector<std::string> splitLines(const char* text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = text; *p; p++) {
    if (*p == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (*p != '\r') {
      line.push_back(*p);
    }
  }
  lines.push_back(line);
  return lines;
}

}  // namespace

// After a key has closed a box, removes the character message that the same key queues next ('\r',
// ' ' or 0x1B), so the game does not also read it. Only the first pending character message is
// looked at, and it is taken only when it matches; other keys give 0 and nothing is removed.
void dropCharacterOfKey(uint32_t key) {
  uint32_t character = key == KEY_RETURN ? '\r' : key == KEY_SPACE ? ' ' : key == KEY_ESCAPE ? 0x1B : 0;
  PlatformMessage m;
  if (character && platformPeekMessage(&m, MSG_CHAR, MSG_CHAR, false) && m.wParam == character)
    platformPeekMessage(nullptr, MSG_CHAR, MSG_CHAR, true);
}

// The text is spoken in both paths. Without in-window dialogs the platform's own box gives the
// answer, and nothing below runs.
MessageBoxAnswer showMessageBox(const char* sjisTitle, const char* sjisText, MessageBoxKind kind) {
  speakShownText(sjisText);
  if (!platformDialogsInWindow()) return platformMessageBox(sjisTitle, sjisText, kind);
  Engine& e = *theEngine;
  std::vector<std::string> lines = splitLines(sjisText);
  // The title gets 8 pixels of room, and the box is at least 200 wide. For example, a widest line
  // of 300 gives 332, which is then capped at the screen width. The box is centred on the screen.
  int textWidth = uiTextWidth(sjisTitle) + 8;
  for (const std::string& line : lines) textWidth = std::max(textWidth, uiTextWidth(line.c_str()));
  int buttonCount = kind == BOX_OK ? 1 : 2;
  int buttonsWidth = buttonCount * kButtonWidth + (buttonCount - 1) * kButtonGap;
  int width = std::min(std::max({textWidth + 2 * kMargin, buttonsWidth + 2 * kMargin, 200}), e.screenWidth);
  int height = std::min(kTitleHeight + kMargin + (int)lines.size() * kLineHeight + kMargin + kButtonHeight + kMargin,
                        e.screenHeight);
  int left = (e.screenWidth - width) / 2, top = (e.screenHeight - height) / 2;

  Button buttons[2];
  // The buttons sit one margin above the bottom and are centred as a group. An OK box fills only
  // buttons[0], and buttonCount keeps the loops from reading buttons[1].
  int buttonTop = height - kMargin - kButtonHeight;
  int buttonLeft = (width - buttonsWidth) / 2;
  if (kind == BOX_OK) {
    buttons[0] = Button{buttonLeft, buttonTop, "OK", ANSWER_OK};
  } else {
    buttons[0] = Button{buttonLeft, buttonTop, engineText("はい"), ANSWER_YES};
    buttons[1] = Button{buttonLeft + kButtonWidth + kButtonGap, buttonTop, engineText("いいえ"), ANSWER_NO};
  }

  // Redraws the whole box each time and hands it to the platform as a popup at left/top. A hovered
  // button is filled, and the first button's frame uses the text colour to mark it as the default.
  auto draw = [&](int hovered) {
    UiCanvas canvas(width, height);
    canvas.frame(0, 0, width, height, kUiBorder);
    canvas.fill(1, 1, width - 2, kTitleHeight - 1, kUiTitleBar);
    canvas.text(6, 4, sjisTitle, kUiHighlightText);
    for (size_t i = 0; i < lines.size(); i++)
      canvas.text(kMargin, kTitleHeight + kMargin + (int)i * kLineHeight, lines[i].c_str(), kUiText);
    for (int i = 0; i < buttonCount; i++) {
      const Button& b = buttons[i];
      if (i == hovered) canvas.fill(b.x, b.y, kButtonWidth, kButtonHeight, kUiHighlight);
      canvas.frame(b.x, b.y, kButtonWidth, kButtonHeight, i == 0 ? kUiText : kUiBorder);
      int labelWidth = uiTextWidth(b.label);
      canvas.text(b.x + (kButtonWidth - labelWidth) / 2, b.y + 5, b.label, i == hovered ? kUiHighlightText : kUiText);
    }
    platformSetPopup(canvas.pixels.data(), left, top, width, height);
  };
  // Takes client coordinates, while the buttons are stored relative to the box, so left and top
  // are added. Gives -1 when the point is over no button.
  auto buttonAt = [&](int x, int y) {
    for (int i = 0; i < buttonCount; i++) {
      const Button& b = buttons[i];
      if (x >= left + b.x && x < left + b.x + kButtonWidth && y >= top + b.y && y < top + b.y + kButtonHeight)
        return i;
    }
    return -1;
  };

  // The hover follows only the mouse; the keys act on `focused`.
  int hovered = -1;
  // The button Enter gives: the first, unless a game controller went to another.
  int focused = 0;
  draw(hovered);
  platformNoteWaitingForPlayer(WAIT_DIALOG);
  MessageBoxAnswer answer = ANSWER_OK;
  // Messages are removed as they are read. When none is waiting, the loop blocks with no deadline
  // instead of spinning.
  for (bool open = true; open;) {
    PlatformMessage message;
    if (!platformPeekMessage(&message, 0, 0, true)) {
      platformWaitMessage(noDeadline());
      continue;
    }
    switch (message.id) {
      case MSG_MOUSEMOVE:
        // Repaints only when the mouse crosses into or out of a button.
        if (buttonAt(message.x, message.y) != hovered) {
          hovered = buttonAt(message.x, message.y);
          draw(hovered);
        }
        break;
      // A button answers on release, and only when the release is over one.
      case MSG_LBUTTONUP:
        if (int at = buttonAt(message.x, message.y); at >= 0) {
          answer = buttons[at].answer;
          open = false;
        }
        break;
      case MSG_KEYDOWN:
        // Controller arrows move the focus between the buttons' screen rectangles and put the
        // pointer on the chosen button.
        if (isControllerArrow(message)) {
          FocusRect items[2];
          for (int i = 0; i < buttonCount; i++)
            items[i] = FocusRect{left + buttons[i].x, top + buttons[i].y, left + buttons[i].x + kButtonWidth,
                                 top + buttons[i].y + kButtonHeight};
          focused = focusStep(items, buttonCount, focused, message.wParam);
          movePointerTo(items[focused]);
        } else if (message.wParam == KEY_RETURN || message.wParam == KEY_SPACE) {
          answer = buttons[focused].answer;
          open = false;
          dropCharacterOfKey(message.wParam);
        } else if (message.wParam == KEY_ESCAPE) {
          // Escape gives the last button: いいえ in a yes/no box and OK in an OK box.
          answer = buttons[buttonCount - 1].answer;
          open = false;
          dropCharacterOfKey(message.wParam);
        }
        break;
      // These still go to the window so timers, repaints and media notices keep working while the
      // box waits.
      case MSG_TIMER:
      case MSG_PAINT:
      case MSG_MCINOTIFY:
      case MSG_ENDSESSION:  // a signal ends the program even while a box asks
        windowProc(message);
        break;
      default:
        break;  // the box is modal: the game gets no input meanwhile
    }
  }
  // The popup is removed before the answer is returned.
  platformSetPopup(nullptr, 0, 0, 0, 0);
  return answer;
}
