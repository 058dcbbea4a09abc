// Choosing from a menu: the line under the pointer lights up, the keys move
// the light, a click chooses. Selections in the text window and the centred
// yes/no question are built on it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/graphics.h"
#include "media/media.h"
#include "script/engine_text.h"
#include "shell/pad_navigation.h"
#include "shell/shell.h"
#include "text/menus.h"
#include "text/read_aloud.h"
#include "text/text.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace {

// An empty name plays nothing, so a voice slot cleared by resetMenusForPass stays silent.
void playVoice(const std::string& name) {
  if (!name.empty()) playWave(name.c_str(), false);
}

// A line placed in text-window cells is drawn through copies of its cell position, so drawMenuText
// moving its pen never changes the stored line; other lines use pixel positions, drawn in the menu
// style when the pick is centred.
void drawLine(const MenuLine& line, uint32_t rgb, int flags) {
  if (line.inCells) {
    int32_t column = line.x, row = line.y;
    drawMenuText(line.caption.c_str(), &column, &row, rgb);
  } else if (flags & PICK_CENTRED) {
    drawCentredTextAt(line.caption.c_str(), line.x, line.y, rgb);
  } else {
    drawMenuTextAt(line.caption.c_str(), line.x, line.y, rgb);
  }
}

// Pointer areas are half-open, and if two overlap the earlier line wins; a point outside every
// area gives -1.
int lineAt(const MenuLine* lines, int count, int32_t x, int32_t y) {
  for (int i = 0; i < count; i++)
    if (lines[i].left <= x && x < lines[i].right && lines[i].top <= y && y < lines[i].bottom) return i;
  return -1;
}

// Holds the state of one pick: lit is the index drawn in onColor, or -1 when no line is lit.
struct Picker {
  MenuLine* lines;
  int count;
  uint32_t onColor;
  int flags;
  int lit = -1;

  bool centred() const { return (flags & PICK_CENTRED) != 0; }

  // Lighting the line already lit does nothing, so moves inside one line neither redraw it nor
  // replay the voice. Unlighting with -1 is silent. The old line goes back to its own offColor
  // before the new one is drawn.
  void light(int i) {
    Engine& e = *theEngine;
    if (i == lit) return;
    if (i >= 0) playVoice(centred() ? e.menuSelectVoice[2] : e.selectVoice[1]);
    if (lit >= 0) drawLine(lines[lit], lines[lit].offColor, flags);
    if (i >= 0) drawLine(lines[i], onColor, flags);
    lit = i;
  }

  // With nothing lit, down lights the first line and up the last; otherwise the light stops at the
  // ends: count 3, lit 2, down gives clamp(3, 0, 2) = 2, which light ignores.
  void step(int direction) {
    if (count <= 0) return;
    if (lit < 0)
      light(direction > 0 ? 0 : count - 1);
    else
      light(std::clamp(lit + direction, 0, count - 1));
  }
};

}  // namespace

// The loop leaves only by returning a choice or a cancel.
int pickMenuLine(MenuLine* lines, int count, uint32_t onColor, int flags) {
  Engine& e = *theEngine;
  Picker picker{lines, count, onColor, flags};
  bool centred = picker.centred(), keys = !(flags & PICK_MOUSE_ONLY);
  PlayerWait kind = centred ? WAIT_MENU : WAIT_SELECT;
  // Clicks and wheel turns from before the menu appeared are dropped, so they cannot choose at
  // once.
  dropPendingClicks();
  e.leftClicked = e.rightClicked = 0;
  e.wheelSteps = 0;
  // The line under the pointer lights up at once.
  int x = 0, y = 0;
  platformPointerPosition(&x, &y);
  // This move is posted into the queue, so the loop handles it like a real one and lights the line
  // under the pointer.
  platformPostMessage(PlatformMessage{MSG_MOUSEMOVE, 0, x, y});
  platformNoteWaitingForPlayer(kind);
  for (;;) {
    PlatformMessage m;
    // With no message waiting, a centred menu blocks until one comes; a text-window menu idles and
    // keeps the scene animating.
    if (!takeMessage(m)) {
      if (centred) {
        platformWaitMessage(noDeadline());
      } else {
        idleUntil(noDeadline());
        animateScene();
      }
      continue;
    }
    // A move off every line gives -1 and unlights the lit one.
    if (m.id == MSG_MOUSEMOVE) picker.light(lineAt(lines, count, e.mouseX, e.mouseY));
    if (isControllerArrow(m)) {
      // A game controller steps in every menu, the mouse-only ones too, and
      // takes the pointer along for its A button to click.
      std::vector<FocusRect> items((size_t)std::max(count, 0));
      // The pointer areas are rebuilt as focus rectangles on each arrow; focusStep starts from the
      // lit index and gives -1 when there is no line to move to.
      for (int i = 0; i < count; i++) items[i] = FocusRect{lines[i].left, lines[i].top, lines[i].right, lines[i].bottom};
      int next = focusStep(items.data(), count, picker.lit, m.wParam);
      if (next >= 0) {
        picker.light(next);
        movePointerTo(items[next]);
      }
    } else if (keys && m.id == MSG_KEYDOWN && (m.wParam == KEY_UP || m.wParam == KEY_DOWN)) {
      picker.step(m.wParam == KEY_UP ? -1 : 1);
    }
    // With keys, a set leftClicked chooses only when a line is lit; otherwise it is used up and
    // ignored. In a mouse-only menu only a left-button release over a lit line chooses.
    bool chosen = false;
    if (keys && e.leftClicked) {
      e.leftClicked = 0;
      chosen = picker.lit >= 0;
    } else if (!keys && m.id == MSG_LBUTTONUP && picker.lit >= 0) {
      e.leftClicked = 0;
      chosen = true;
    }
    if (chosen) {
      MenuLine& line = lines[picker.lit];
      // A refused line sounds menuSelectVoice[4] and stays lit while the pick goes on.
      if (line.refused) {
        playVoice(e.menuSelectVoice[4]);
      } else {
        drawLine(line, line.offColor, flags);
        return picker.lit;
      }
    }
    // In the text window a right click opens the right-click menu instead of cancelling, and the
    // pick resumes afterwards unless a reset or abort was set there.
    if (e.rightClicked) {
      e.rightClicked = 0;
      picker.light(-1);
      if (centred) {
        playVoice(e.menuSelectVoice[1]);
        return -1;
      }
      openRightClickMenu(-1);
      if (e.resetPending || e.abortText) return -1;
      platformNoteWaitingForPlayer(kind);
    }
    // Only upward wheel steps, counted as positive, open the text history; downward ones are
    // dropped.
    if (!centred && e.wheelSteps != 0) {
      bool up = e.wheelSteps > 0;
      e.wheelSteps = 0;
      if (up) {
        picker.light(-1);
        openLookbackByWheel();
        platformNoteWaitingForPlayer(kind);
      }
    }
    if (!centred) animateScene();
  }
}

// Clamping keeps count within the fixed arrays below; a negative count gives an empty menu.
int runSelection(int count, int32_t column, int32_t line, const std::string* captions) {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  bool centred = e.systemMenuActive != 0;
  count = std::clamp(count, 0, (int)Engine::kSelectionCapacity);
  playVoice(centred ? e.menuSelectVoice[0] : e.selectVoice[0]);
  uint32_t on = centred ? e.menuColorOn : e.selectColorOn;
  uint32_t off = centred ? e.menuColorOff : e.selectColorOff;
  e.skipMode = 0;

  // With textWindowComposed 0 the darkened picture leaves the text window out; the flag is set
  // back once the screen is shown.
  if (centred) {
    e.textWindowComposed = 0;
    composeScreen(nullptr);
    drawMenuBackdrop(0, 0, W - 1, H - 1, e.composeImage);
    runEffect(1, 0, std::string(), nullptr);
    e.textWindowComposed = 1;
    e.menuBackdropDrawn = 1;  // the captions need no second darkening
  } else {
    // A window already shown needs only effect 1; otherwise the window's own effect brings it in.
    bool shown = e.textWindowShown != 0;
    e.textWindowComposed = 1;
    composeScreen(nullptr);
    if (shown)
      runEffect(1, 0, std::string(), nullptr);
    else
      runEffect(e.windowEffectNo, e.windowEffectTime, e.windowEffectMask, nullptr);
  }

  MenuLine lines[Engine::kSelectionCapacity];
  size_t longest = 0;
  for (int i = 0; i < count; i++) longest = std::max(longest, captions[i].size());
  if (centred) {
    // Half the widest caption's width, at two bytes a cell: longest 12 bytes and menuPitchX 24
    // give 6 cells, 144 pixels, half 72.
    int64_t half = (int64_t)e.menuPitchX * (int64_t)longest / 4;
    for (int i = 0; i < count; i++) {
      MenuLine& l = lines[i];
      l.caption = captions[i];
      l.left = W / 2 - half;
      l.right = W / 2 + half;
      // Line count / 2 starts at the centre: H 480, pitch 30, count 3 give rows 210–240, 240–270
      // and 270–300.
      l.top = H / 2 - (int64_t)(count / 2 - i) * e.menuPitchY;
      l.bottom = H / 2 + (int64_t)(i - count / 2 + 1) * e.menuPitchY;
      // Clamping to half the int32 range keeps the narrowing cast from wrapping.
      l.x = (int32_t)std::clamp<int64_t>(l.left, INT32_MIN / 2, INT32_MAX / 2);
      l.y = (int32_t)std::clamp<int64_t>(l.top, INT32_MIN / 2, INT32_MAX / 2);
      l.offColor = off;
      drawLine(l, off, PICK_CENTRED);
    }
  } else {
    // drawMenuText leaves row at the line after each caption, wrapped ones spanning several, so
    // firstRow keeps each start and firstRow[count] the row after the last.
    int32_t width = 0, row = line;
    int32_t firstRow[Engine::kSelectionCapacity + 1];
    for (int i = 0; i < count; i++) {
      MenuLine& l = lines[i];
      l.caption = captions[i];
      l.inCells = true;
      l.x = column;
      l.y = row;
      l.offColor = off;
      firstRow[i] = row;
      int32_t at = column;
      width = std::max(width, drawMenuText(l.caption.c_str(), &at, &row, off));
    }
    firstRow[count] = row;
    for (int i = 0; i < count; i++) {
      MenuLine& l = lines[i];
      // The caption's cells, from just past the left edge of its first cell.
      l.left = (int64_t)e.textLeft + (int64_t)column * e.pitchX + 1;
      l.right = (int64_t)e.textLeft + ((int64_t)column + width) * e.pitchX + 1;
      // Every line shares the widest caption's width; height runs to the next caption's first row,
      // so a wrapped caption's area covers all its rows.
      l.top = (int64_t)e.textTop + (int64_t)firstRow[i] * e.pitchY;
      l.bottom = (int64_t)e.textTop + (int64_t)firstRow[i + 1] * e.pitchY;
    }
  }

  for (int i = 0; i < count; i++) speakShownText(captions[i].c_str());
  int chosen = pickMenuLine(lines, count, on, centred ? PICK_CENTRED : 0);
  if (chosen >= 0) playVoice(centred ? e.menuSelectVoice[3] : e.selectVoice[2]);
  return chosen;
}

// Resetting menuBackdropDrawn makes the first caption darken a fresh whole screen, since
// drawCentredTextAt always draws in the centred style.
int askYesNo(const char* sjisMessage) {
  Engine& e = *theEngine;
  int32_t W = e.screenWidth, H = e.screenHeight;
  e.skipMode = 0;
  if (e.systemMenuActive)
    e.menuBackdropDrawn = 0;  // the question stands alone on the darkened screen
  else
    showMenuWindowBackdrop();
  e.textWindowComposed = 1;
  e.textWindowShown = 1;

  playVoice(e.menuSelectVoice[0]);
  // The byte length times menuPitchX / 4 is half the message's width: W 640, 20 bytes and pitch 24
  // give x = 320 - 120 = 200, never below 1.
  int64_t length = (int64_t)strlen(sjisMessage);
  int64_t x = std::max<int64_t>(W / 2 - length * e.menuPitchX / 4, 1);
  uint32_t textColor = (uint32_t)((e.textColorR & 0xFF) << 16 | (e.textColorG & 0xFF) << 8 | (e.textColorB & 0xFF));
  drawCentredTextAt(sjisMessage, (int32_t)std::min<int64_t>(x, INT32_MAX), H / 2 - e.menuPitchY, textColor);

  MenuLine answers[2];
  // Index 1 is yes and 0 is no, which is the value returned. Yes spans 4 to 1 pitches left of the
  // centre, no 2 to 5 pitches right.
  const char* words[2] = {engineText("いいえ"), engineText("はい　")};
  int64_t left[2] = {W / 2 + 2 * (int64_t)e.menuPitchX, W / 2 - 4 * (int64_t)e.menuPitchX};
  int64_t top = H / 2 + (int64_t)e.menuPitchY;
  for (int i = 0; i < 2; i++) {
    MenuLine& a = answers[i];
    a.caption = words[i];
    a.left = left[i];
    a.right = left[i] + 3 * (int64_t)e.menuPitchX;
    a.top = top;
    a.bottom = top + e.menuPitchY;
    a.x = (int32_t)std::clamp<int64_t>(a.left, INT32_MIN / 2, INT32_MAX / 2);
    a.y = (int32_t)std::clamp<int64_t>(a.top, INT32_MIN / 2, INT32_MAX / 2);
    a.offColor = e.menuColorOff;
    drawLine(a, a.offColor, PICK_CENTRED);
  }
  // The question is said first, then the answers in their order on screen, yes then no.
  speakShownText(sjisMessage);
  speakShownText(words[1]);
  speakShownText(words[0]);
  // Only a left-button release or the game controller answers; yes sounds menuSelectVoice[5], no
  // [6].
  int answer = pickMenuLine(answers, 2, e.menuColorOn, PICK_CENTRED | PICK_MOUSE_ONLY);
  if (answer >= 0) playVoice(e.menuSelectVoice[answer == 1 ? 5 : 6]);
  return answer;
}
