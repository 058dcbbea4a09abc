// The text display: types a text line into the text window cell by cell,
// with its delays, control characters, line breaking, automatic click
// waits, links and the text history.
#include "shift_jis.h"
#include <cstring>

#include "graphics/graphics.h"
#include "script/engine_text.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/read_aloud.h"
#include "text/text.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace {

constexpr int kLookAhead = 128;


// Two-byte characters that must not end a line / begin one.
const char* openers() { return engineText("（［｛「『"); }
const char* closers() { return engineText("、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』"); }

// Whether the two-byte character `c` is one of the list's two-byte units.
bool inList(const char* list, const char* c) {
  for (size_t i = 0; list[i] && list[i + 1]; i += 2)
    if (list[i] == c[0] && list[i + 1] == c[1]) return true;
  return false;
}

struct TextState {
  const char* text;
  int32_t i;
  int64_t x, y;  // the pen in pixels; far outside the screen when the script puts it there
  uint32_t color;
  bool fastForward, noAutoWait, pageFresh;
  // The end of the last character's delay, while nothing but typing has
  // happened since: the next character counts its delay from there, so that
  // the time the program itself takes between characters is not added.
  bool paced;
  uint32_t pacedUntil;
};

uint32_t textColor() {
  Engine& e = *theEngine;
  return (uint32_t)((e.textColorR & 0xFF) << 16 | (e.textColorG & 0xFF) << 8 | (e.textColorB & 0xFF));
}

uint32_t linkColor() {
  Engine& e = *theEngine;
  return (uint32_t)((e.linkColorR & 0xFF) << 16 | (e.linkColorG & 0xFF) << 8 | (e.linkColorB & 0xFF));
}

void placePen(TextState& s) {
  Engine& e = *theEngine;
  s.x = e.textLeft + (int64_t)e.penColumn * e.pitchX;
  s.y = e.textTop + (int64_t)e.penRow * e.pitchY;
}

// Reads decimal digits at the text position; none read as 0.
int32_t readTextNumber(TextState& s) {
  uint32_t value = 0;
  while (s.text[s.i] >= '0' && s.text[s.i] <= '9') value = value * 10u + (uint32_t)(s.text[s.i++] - '0');
  return (int32_t)value;
}

// A click wait (cursor 0) or a page wait (cursor 1) at the pen. False when a
// load or reset chosen meanwhile abandons the rest of the line.
bool waitAtPen(TextState& s, int cursor) {
  Engine& e = *theEngine;
  s.fastForward = false;
  s.paced = false;
  e.cursorKind = cursor + 1;
  e.cursorPosX = e.cursorRelative[cursor] ? clampToInt32(s.x + e.cursorX[cursor]) : e.cursorX[cursor];
  e.cursorPosY = e.cursorRelative[cursor] ? clampToInt32(s.y + e.cursorY[cursor]) : e.cursorY[cursor];
  waitForClick();
  prepareTextFont();
  if (e.resetPending || e.abortText) {
    e.abortText = 0;
    return false;
  }
  if (cursor == 1) {
    appendHistoryPageMark();
    clearTextPage();
    placePen(s);
    s.pageFresh = true;
  }
  return true;
}

uint32_t characterSpeed() {
  Engine& e = *theEngine;
  return (uint32_t)(e.textSpeed == -1 ? e.speedTable[e.speedIndex] : e.textSpeed);
}

// Waits out the character delay; a click makes the rest of the text come at once.
void characterDelay(TextState& s, uint32_t start) {
  Engine& e = *theEngine;
  uint32_t speed = characterSpeed();
  s.paced = false;
  while (platformTicks() < start + speed) {
    if (s.fastForward || e.skipMode) return;
    if (pumpOneMessage()) {
      if (e.lastMessage == MSG_LBUTTONUP) {
        s.fastForward = true;
        return;
      }
    } else {
      idleUntil(start + speed);
    }
    animateScene();
  }
  s.paced = speed > 0;
  s.pacedUntil = start + speed;
}

// Returns false when the display must stop (end of text or an abandoned wait).
bool drawCell(TextState& s) {
  Engine& e = *theEngine;
  if (!e.textMode) scriptErrorf("エラー！", "textmodeが非表示設定なのに文字を書こうとしました。");
  const DirtyRect& w = e.windowRect;
  if (s.x < 0 || s.y < 0 || s.x + e.fontWidth >= e.screenWidth || s.y + e.fontHeight >= e.screenHeight ||
      s.x < w.left || s.y < w.top || s.x + e.fontWidth >= w.right || s.y + e.fontHeight >= w.bottom ||
      e.fontWidth < 0 || e.fontHeight < 0)
    scriptErrorf("エラー！", "文字がウィンドウからはみ出ました");
  const char* cell = s.text + s.i;
  if (cell[0] == 0 || cell[1] == 0) return false;
  appendHistoryCell(cell);
  uint32_t start = platformTicks();
  if (s.paced && start - s.pacedUntil < characterSpeed()) start = s.pacedUntil;
  drawCharacter(cell, (int32_t)s.x, (int32_t)s.y, s.color);  // on the screen, checked above
  characterDelay(s, start);

  // Look ahead at the two-byte characters that follow.
  const char* next[kLookAhead];
  int nextCount = 0;
  bool waitFollows = false;
  for (int32_t j = s.i + 2, visited = 0; s.text[j] && visited < kLookAhead; visited++) {
    unsigned char b = (unsigned char)s.text[j];
    if (isSjisLeadByte(b) && s.text[j + 1]) {
      next[nextCount++] = s.text + j;
      j += 2;
    } else {
      if ((b == '@' || b == '\\') && nextCount == 0) waitFollows = true;
      j++;
    }
  }

  s.x += e.pitchX;
  if (e.penColumn < INT32_MAX) e.penColumn++;
  int k = 0;
  while (k + 1 < nextCount && (inList(openers(), next[k]) || inList(closers(), next[k + 1]))) k++;
  if ((int64_t)e.penColumn + k >= e.charsPerLine) {
    newLine();
    placePen(s);
  }
  s.i += 2;

  bool waited = false;
  bool nextIsClickChar = nextCount > 0 && inList(e.clickstrChars.c_str(), next[0]);
  if (!nextIsClickChar && !waitFollows && !s.noAutoWait && inList(e.clickstrChars.c_str(), cell)) {
    bool pageWait = e.penRow >= (int64_t)e.linesPerWindow - e.clickstrLines;
    if (pageWait || !e.pageMode) {
      waited = true;
      if (!waitAtPen(s, pageWait ? 1 : 0)) return false;
    }
  }
  s.noAutoWait = false;
  if (!waited) s.pageFresh = false;
  return true;
}

void cmdPuttext(int) {
  std::string text = readString();
  displayText(text.c_str());  // a reset chosen meanwhile: the interpreter returns to the game loop
}

void cmdLocate(int) {
  Engine& e = *theEngine;
  int32_t column = readNumber();
  expectComma();
  int32_t row = readNumber();
  e.penColumn = column;
  e.penRow = row;
}

void cmdBr(int) { newLine(); }

void cmdTextspeed(int) { theEngine->textSpeed = readNumber(); }

void cmdDefaultspeed(int) {
  Engine& e = *theEngine;
  e.speedTable[0] = readNumber();
  for (int i = 1; i < 3; i++) {
    expectComma();
    e.speedTable[i] = readNumber();
  }
}

void cmdClickstr(int) {
  Engine& e = *theEngine;
  e.clickstrChars = readString();
  expectComma();
  e.clickstrLines = readNumber();
}

}  // namespace

void displayText(const char* text) {
  Engine& e = *theEngine;
  platformNoteTextLine(text);
  speakTextLine(text);
  DirtyRect r = e.windowRect;
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > e.screenWidth - 1) r.right = e.screenWidth - 1;
  if (r.bottom > e.screenHeight - 1) r.bottom = e.screenHeight - 1;
  if (r.right < r.left || r.bottom < r.top) return;
  if (!e.textWindowShown) showTextWindow();
  prepareTextFont();

  TextState s{text, 0, 0, 0, textColor(), false, false, false, false, 0};
  placePen(s);
  for (;;) {
    unsigned char c = (unsigned char)s.text[s.i];
    switch (c) {
      case 0:
        if (!s.pageFresh && e.penColumn != 0) newLine();
        return;
      case ' ':
      case '\t':
        s.i++;
        continue;
      case '#': {
        uint32_t rgb = parseColor(s.text + s.i + 1);
        e.textColorR = (int32_t)(rgb >> 16);
        e.textColorG = (int32_t)((rgb >> 8) & 0xFF);
        e.textColorB = (int32_t)(rgb & 0xFF);
        s.color = rgb;
        s.i += 7;
        continue;
      }
      case '<': {
        s.i++;
        int32_t number = readTextNumber(s);
        if (e.linkCount < Engine::kLinkCapacity) e.links[e.linkCount] = Engine::TextLink{number, clampToInt32(s.x), clampToInt32(s.y), clampToInt32(s.x)};
        s.color = linkColor();
        continue;
      }
      case '>':
        // Links past the table's end are shown but not kept.
        if (e.linkCount < Engine::kLinkCapacity) e.links[e.linkCount++].right = clampToInt32(s.x);
        s.color = textColor();
        s.i++;
        continue;
      case '@':
        if (e.pageMode || !e.textMode) {
          s.i++;
          continue;
        }
        if (!waitAtPen(s, 0)) return;
        s.i++;
        continue;
      case '\\':
        if (!e.textMode) {
          s.i++;
          continue;
        }
        if (!waitAtPen(s, 1)) return;
        s.i++;
        continue;
      case '_':
        s.noAutoWait = true;
        s.i++;
        continue;
      case '/':
        if (s.text[s.i + 1] != 0) scriptErrorf("エラー", "表示文中の、/の次は改行文字でなければなりません。");
        return;
      case '!': {
        char kind = s.text[s.i + 1];
        if (kind == 'w' || kind == 'd') {
          s.i += 2;
          s.paced = false;
          timedWait((uint32_t)readTextNumber(s), kind == 'd');
        } else if (kind == 's' && s.text[s.i + 2] == 'd') {
          e.textSpeed = -1;
          s.i += 3;
        } else if (kind == 's') {
          s.i += 2;
          e.textSpeed = readTextNumber(s);
        } else {
          s.i++;
        }
        continue;
      }
      default:
        if (!drawCell(s)) return;
        continue;
    }
  }
}

void newLine() {
  Engine& e = *theEngine;
  e.penColumn = 0;
  appendHistoryLineBreak();
  if (e.penRow < INT32_MAX) e.penRow++;  // a row set far down by locate stays there
  if (e.penRow == e.linesPerWindow) scriptErrorf("エラー", "文字が枠をはみ出してしまいました。");
}

void resetTextDisplayForPass() {
  Engine& e = *theEngine;
  e.speedTable[0] = 40;
  e.speedTable[1] = 10;
  e.speedTable[2] = 0;
  e.clickstrChars.clear();
  e.clickstrLines = 0;
}

void resetTextDisplayForGame() {
  theEngine->linkCount = 0;
  clearHistory();
}

const CommandEntry textDisplayCommands[] = {
    {"puttext", MODE_GAME, "s", cmdPuttext},
    {"locate", MODE_GAME, "n,n", cmdLocate},
    {"br", MODE_GAME, "", cmdBr},
    {"textspeed", MODE_GAME, "n", cmdTextspeed},
    {"defaultspeed", MODE_DEFINE, "n,n,n", cmdDefaultspeed},
    {"clickstr", MODE_DEFINE, "s,n", cmdClickstr},
};
const CommandTable textDisplayCommandTable = commandTable(textDisplayCommands);
