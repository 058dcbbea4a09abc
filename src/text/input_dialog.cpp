// inputstr and inputnum: the player types a text or a number into a modal
// dialog drawn in the window with the engine's UI font. Typed text comes
// through the platform's text input, so an input method works; its
// composition is shown at the caret until it is finished. Where the window
// cannot show the dialog (the headless runner), its prompt is printed like
// a message box and the answer still comes from the typed characters and
// Enter.
#include "text/input_dialog.h"

#include <algorithm>
#include <climits>

#include "script/engine_text.h"
#include "script/script.h"
#include "shell/pad_navigation.h"
#include "shell/shell.h"
#include "shell/ui_canvas.h"
#include "text/read_aloud.h"
#include "text/text.h"
#include "shift_jis.h"

namespace {

// The dialog's frame: a one-pixel border and a title bar, as the engine's
// other dialogs have them.
constexpr int kTitleHeight = 20;
constexpr int kBorder = 1;
constexpr int kFieldPadding = 3;
constexpr int kUiLineHeight = 12;  // the UI font's cell height
constexpr uint32_t kFieldBackground = 0xFFFFFF;
constexpr int kScreenDpi = 96;

// The window system rounds its scaled sizes to the nearest integer (halves
// away from zero).
int32_t mulDiv(int64_t value, int64_t numerator, int64_t denominator) {
  int64_t product = value * numerator;
  int64_t rounded = (product >= 0 ? product + denominator / 2 : product - denominator / 2) / denominator;
  return (int32_t)std::clamp<int64_t>(rounded, INT32_MIN, INT32_MAX);
}

// Dialog units of the dialog's 9-point font: a quarter of its average
// character width (6 pixels) across, an eighth of its height (12) down.
int dluX(int v) { return mulDiv(v, 6, 4); }
int dluY(int v) { return mulDiv(v, 12, 8); }
int points(int32_t v) { return mulDiv(v, kScreenDpi, 72); }

bool isNumeric() { return theEngine->inputMaxLength == -1; }

const char* caption() { return isNumeric() ? engineText("数値入力") : engineText("文字列入力"); }

bool inside(int x, int y, int left, int top, int width, int height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

// Byte offsets of character starts: `at` must be one.
size_t nextCharacter(const std::string& s, size_t at) {
  if (at >= s.size()) return s.size();
  return std::min(s.size(), at + (isSjisLeadByte((unsigned char)s[at]) ? 2 : 1));
}

size_t previousCharacter(const std::string& s, size_t at) {
  size_t previous = 0;
  for (size_t i = 0; i < at; i = nextCharacter(s, i)) previous = i;
  return previous;
}

int widthOf(const std::string& sjis) { return sjis.empty() ? 0 : uiTextWidth(sjis.c_str()); }

void showCaret(InputDialog& d) {
  d.caretShown = true;
  d.changed = true;
}

void insertCharacter(InputDialog& d, const std::string& character) {
  if (d.allSelected) {
    d.answer.clear();
    d.caret = 0;
    d.allSelected = false;
  }
  if (d.answer.size() + character.size() > kInputFieldCapacity) return;
  d.answer.insert(d.caret, character);
  d.caret += character.size();
}

void typeByte(InputDialog& d, uint32_t value) {
  unsigned char b = (unsigned char)value;
  if (value > 0xFF || b < 0x20 || b == 0x7F) {
    d.pendingLead = 0;  // control characters come as keys
    return;
  }
  if (d.pendingLead) {
    insertCharacter(d, std::string{(char)d.pendingLead, (char)b});
    d.pendingLead = 0;
  } else if (isSjisLeadByte(b)) {
    d.pendingLead = b;
  } else {
    insertCharacter(d, std::string(1, (char)b));
  }
}

void eraseAll(InputDialog& d) {
  d.answer.clear();
  d.caret = 0;
  d.allSelected = false;
}

void confirm(InputDialog& d) {
  std::string refusal = refuseInputAnswer(d.answer);
  if (refusal.empty()) {
    d.ended = true;
    return;
  }
  showMessageBox(caption(), refusal.c_str(), BOX_OK);
  // The answer stays, selected, so that typing starts a new one.
  d.allSelected = !d.answer.empty();
  d.changed = true;
}

void onKey(InputDialog& d, uint32_t key) {
  // While the input method composes, the keys are its own.
  if (!d.composition.empty()) return;
  size_t size = d.answer.size();
  switch (key) {
    case KEY_RETURN:
      confirm(d);
      return;
    case KEY_BACK:
      if (d.allSelected) {
        eraseAll(d);
      } else if (d.caret > 0) {
        size_t from = previousCharacter(d.answer, d.caret);
        d.answer.erase(from, d.caret - from);
        d.caret = from;
      }
      break;
    case KEY_DELETE:
      if (d.allSelected) eraseAll(d);
      else d.answer.erase(d.caret, nextCharacter(d.answer, d.caret) - d.caret);
      break;
    case KEY_LEFT:
      d.caret = d.allSelected ? 0 : previousCharacter(d.answer, d.caret);
      break;
    case KEY_RIGHT:
      d.caret = d.allSelected ? size : nextCharacter(d.answer, d.caret);
      break;
    case KEY_HOME:
      d.caret = 0;
      break;
    case KEY_END:
      d.caret = size;
      break;
    default:
      return;  // Escape and the rest leave the dialog as it is
  }
  d.allSelected = false;
  d.pendingLead = 0;
}

// A game controller's arrow: up and down go between the edit line and
// 決定, left and right move the caret within the line and leave it for 決定
// past its end. The pointer goes along, so that A (Enter) and a click agree.
void onControllerArrow(InputDialog& d, uint32_t key) {
  if (!d.composition.empty()) return;  // the input method's until it is finished
  bool toButton = d.buttonFocused;
  if (key == KEY_UP || key == KEY_DOWN) {
    toButton = !d.buttonFocused;
  } else if (d.buttonFocused) {
    toButton = key != KEY_LEFT;
  } else if (key == KEY_RIGHT && !d.allSelected && d.caret >= d.answer.size() && d.composition.empty()) {
    toButton = true;
  } else {
    onKey(d, key);
    return;
  }
  if (toButton == d.buttonFocused) return;
  d.buttonFocused = toButton;
  InputDialogLayout l = layOutInputDialog();
  if (toButton)
    movePointerTo(FocusRect{l.buttonX, l.buttonY, l.buttonX + l.buttonWidth, l.buttonY + l.buttonHeight});
  else
    movePointerTo(FocusRect{l.fieldX, l.fieldY, l.fieldX + l.fieldWidth, l.fieldY + l.fieldHeight});
}

// The character boundary nearest to a point of the edit line.
size_t caretAt(const InputDialog& d, const InputDialogLayout& l, int x) {
  int edge = l.fieldX + kFieldPadding - d.scroll;  // the left edge of character i
  size_t best = 0;
  int bestDistance = INT_MAX;
  for (size_t i = 0;;) {
    int distance = std::abs(edge - x);
    if (distance < bestDistance) best = i, bestDistance = distance;
    if (i >= d.answer.size()) break;
    size_t next = nextCharacter(d.answer, i);
    edge += widthOf(d.answer.substr(i, next - i));
    i = next;
  }
  return best;
}

void onMouse(InputDialog& d, const PlatformMessage& m) {
  InputDialogLayout l = layOutInputDialog();
  bool onButton = inside(m.x, m.y, l.buttonX, l.buttonY, l.buttonWidth, l.buttonHeight);
  switch (m.id) {
    case MSG_MOUSEMOVE:
      if (onButton != d.buttonHovered) d.changed = true;
      d.buttonHovered = onButton;
      break;
    case MSG_LBUTTONDOWN:
      d.buttonPressed = onButton;
      if (!onButton && d.composition.empty() && inside(m.x, m.y, l.fieldX, l.fieldY, l.fieldWidth, l.fieldHeight)) {
        d.caret = caretAt(d, l, m.x);
        d.allSelected = false;
        d.buttonFocused = false;
        showCaret(d);
      }
      break;
    case MSG_LBUTTONUP:
      if (d.buttonPressed && onButton) confirm(d);
      d.buttonPressed = false;
      break;
    default:
      break;
  }
}

// The line as shown: the answer with the composition at the caret.
std::string shownLine(const InputDialog& d) {
  std::string line = d.answer;
  line.insert(d.caret, d.composition);
  return line;
}

// Keeps the caret inside the edit line by scrolling it sideways.
void scrollToCaret(InputDialog& d) {
  InputDialogLayout l = layOutInputDialog();
  int room = std::max(1, l.fieldWidth - 2 * kFieldPadding);
  int caretX = widthOf(shownLine(d).substr(0, d.caret + d.composition.size()));
  if (caretX < d.scroll) d.scroll = caretX;
  if (caretX > d.scroll + room - 1) d.scroll = caretX - room + 1;
  int lineWidth = widthOf(shownLine(d));
  d.scroll = std::max(0, std::min(d.scroll, std::max(0, lineWidth - room + 1)));
}

void present(InputDialog& d) {
  scrollToCaret(d);
  InputDialogLayout l = layOutInputDialog();
  UiCanvas canvas(l.width, l.height);
  drawInputDialog(d, canvas);
  platformSetPopup(canvas.pixels.data(), 0, 0, l.width, l.height);
  d.changed = false;
}

// Keys pressed before the dialog opened are not part of the answer.
void dropTypeAhead() {
  while (platformPeekMessage(nullptr, MSG_KEYDOWN, MSG_CHAR, true)) {
  }
}

// Enter confirmed the answer; its character must not reach the game.
void dropEnterCharacter() {
  PlatformMessage m;
  if (platformPeekMessage(&m, MSG_CHAR, MSG_CHAR, false) && m.wParam == '\r')
    platformPeekMessage(nullptr, MSG_CHAR, MSG_CHAR, true);
}

void readCustomSize() {
  Engine& e = *theEngine;
  e.inputCustomSize = 0;
  if (!nextIsComma()) return;
  int32_t* sizes[] = {&e.inputDialogWidth, &e.inputDialogHeight, &e.inputFieldWidth, &e.inputFieldHeight};
  for (int32_t* size : sizes) {
    expectComma();
    *size = readNumber();
  }
  e.inputCustomSize = 1;
}

void cmdInputstr(int) {
  Engine& e = *theEngine;
  int32_t v = readStringVariable("inputstrの第一引数は文字変数です。");
  expectComma();
  std::string prompt = readString();
  expectComma();
  int32_t maxLength = readNumber();
  expectComma();
  int32_t fullWidthOnly = readNumber();
  readCustomSize();
  e.inputText = prompt;
  e.inputMaxLength = maxLength;
  e.inputFullWidthOnly = fullWidthOnly;
  runInputDialog();
  e.strVars[v] = e.inputText;
}

void cmdInputnum(int) {
  Engine& e = *theEngine;
  int32_t v = readNumericVariable("inputnumの第一引数は数字変数です。");
  expectComma();
  std::string prompt = readString();
  readCustomSize();
  e.inputText = prompt;
  e.inputMaxLength = -1;
  e.inputFullWidthOnly = 0;
  runInputDialog();
  e.numVars[v] = inputNumberValue(e.inputText);  // the variable limits are not applied
}

const CommandEntry inputCommands[] = {
    {"inputstr", MODE_GAME, "$,s,n,n[,n,n,n,n]", cmdInputstr},
    {"inputnum", MODE_GAME, "%,s[,n,n,n,n]", cmdInputnum},
};

}  // namespace

const CommandTable inputCommandTable = commandTable(inputCommands);

InputDialogLayout layOutInputDialog() {
  Engine& e = *theEngine;
  InputDialogLayout l{};
  int clientX = kBorder, clientY = kTitleHeight;
  int frameWidth = 2 * kBorder, frameHeight = kTitleHeight + kBorder;
  l.width = dluX(227) + frameWidth;
  l.height = dluY(53) + frameHeight;
  l.promptX = clientX + dluX(7);
  l.promptY = clientY + dluY(7);
  l.promptWidth = dluX(213);
  l.promptHeight = dluY(13);
  l.fieldX = clientX + dluX(7);
  l.fieldY = clientY + dluY(26);
  l.fieldWidth = dluX(153);
  l.fieldHeight = dluY(17);
  l.buttonX = clientX + dluX(180);
  l.buttonY = clientY + dluY(25);
  l.buttonWidth = dluX(40);
  l.buttonHeight = dluY(20);
  if (e.inputCustomSize) {
    // Sizes in points; the button keeps its width and stands beside the
    // field at the dialog's right edge.
    l.width = points(e.inputDialogWidth);
    l.height = points(e.inputDialogHeight);
    l.fieldWidth = std::max(0, points(e.inputFieldWidth));
    l.fieldHeight = std::max(0, points(e.inputFieldHeight));
    l.buttonHeight = l.fieldHeight;
    l.buttonY = l.fieldY;
    l.buttonX = clientX + l.width - l.buttonWidth - points(20) - 1;
  }
  // The dialog lies within the window.
  l.width = std::clamp(l.width, frameWidth, std::max(frameWidth, e.screenWidth));
  l.height = std::clamp(l.height, frameHeight, std::max(frameHeight, e.screenHeight));
  return l;
}

std::string refuseInputAnswer(const std::string& answer) {
  Engine& e = *theEngine;
  if (isNumeric()) {
    for (size_t i = 0; i < answer.size(); i++) {
      bool digit = answer[i] >= '0' && answer[i] <= '9';
      if (!digit && !(i == 0 && answer[i] == '-')) return engineText("数値を入力してください。");
    }
    return "";
  }
  if (answer.empty()) return engineText("文字列を入力してください。");
  if ((int64_t)answer.size() > e.inputMaxLength) return engineText("文字列が長すぎます。");
  if (e.inputFullWidthOnly) {
    for (size_t i = 0; i < answer.size(); i += 2)
      if (!isSjisLeadByte((unsigned char)answer[i])) return engineText("全て全角文字で入力してください。");
  }
  return "";
}

int32_t inputNumberValue(const std::string& answer) {
  bool negative = !answer.empty() && answer[0] == '-';
  int64_t value = 0;
  for (size_t i = negative ? 1 : 0; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; i++) {
    value = value * 10 + (answer[i] - '0');
    if (value > (int64_t)INT32_MAX + 1) break;
  }
  if (negative) value = -value;
  return (int32_t)std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
}

void initInputDialog(InputDialog& d) {
  d = InputDialog{};
  d.caretShown = true;
  d.changed = true;
}

bool inputDialogProc(InputDialog& d, const PlatformMessage& m) {
  switch (m.id) {
    case MSG_CHAR:
      typeByte(d, m.wParam);
      d.buttonFocused = false;  // typing is for the edit line
      showCaret(d);
      break;
    case MSG_KEYDOWN:
      if (isControllerArrow(m)) {
        onControllerArrow(d, m.wParam);
      } else {
        onKey(d, m.wParam);
        if (m.wParam != KEY_RETURN) d.buttonFocused = false;
      }
      showCaret(d);
      break;
    case MSG_IMECOMPOSITION:
      d.composition = platformCompositionText();
      d.buttonFocused = false;
      showCaret(d);
      break;
    case MSG_MOUSEMOVE:
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONUP:
      onMouse(d, m);
      break;
    case MSG_TIMER:
    case MSG_PAINT:
    case MSG_MCINOTIFY:
    case MSG_ENDSESSION:
      windowProc(m);
      break;
    default:
      break;  // the dialog is modal: the game gets no input meanwhile
  }
  return !d.ended;
}

void drawInputDialog(const InputDialog& d, UiCanvas& c) {
  InputDialogLayout l = layOutInputDialog();
  c.frame(0, 0, l.width, l.height, kUiBorder);
  c.fill(kBorder, kBorder, l.width - 2 * kBorder, kTitleHeight - kBorder, kUiTitleBar);
  c.text(6, 4, caption(), kUiHighlightText, kBorder, kBorder, l.width - 2 * kBorder, kTitleHeight - kBorder);
  c.text(l.promptX, l.promptY, theEngine->inputText.c_str(), kUiText, l.promptX, l.promptY, l.promptWidth,
         l.promptHeight);

  // The edit line: the answer, the composition underlined at the caret,
  // the caret after them.
  c.fill(l.fieldX, l.fieldY, l.fieldWidth, l.fieldHeight, kFieldBackground);
  c.frame(l.fieldX, l.fieldY, l.fieldWidth, l.fieldHeight, kUiBorder);
  int clipX = l.fieldX + 1, clipY = l.fieldY + 1, clipWidth = l.fieldWidth - 2, clipHeight = l.fieldHeight - 2;
  int textX = l.fieldX + kFieldPadding - d.scroll;
  int textY = l.fieldY + (l.fieldHeight - kUiLineHeight) / 2;
  std::string line = shownLine(d);
  uint32_t ink = kUiText;
  if (d.allSelected) {
    int left = std::max(textX, clipX), right = std::min(textX + widthOf(line), clipX + clipWidth);
    c.fill(left, textY - 1, right - left, kUiLineHeight + 2, kUiHighlight);
    ink = kUiHighlightText;
  }
  c.text(textX, textY, line.c_str(), ink, clipX, clipY, clipWidth, clipHeight);
  int compositionX = textX + widthOf(d.answer.substr(0, d.caret));
  int caretX = compositionX + widthOf(d.composition);
  if (!d.composition.empty()) {
    int left = std::max(compositionX, clipX), right = std::min(caretX, clipX + clipWidth);
    c.fill(left, std::min(textY + kUiLineHeight, clipY + clipHeight - 1), right - left, 1, kUiText);
  }
  if (d.caretShown && !d.buttonFocused && caretX >= clipX && caretX < clipX + clipWidth) {
    int top = std::max(textY - 1, clipY), bottom = std::min(textY + kUiLineHeight + 1, clipY + clipHeight);
    c.fill(caretX, top, 1, bottom - top, d.allSelected ? kUiHighlightText : kUiText);
  }

  // 決定, the default button.
  bool lit = d.buttonHovered || d.buttonPressed || d.buttonFocused;
  if (lit) c.fill(l.buttonX, l.buttonY, l.buttonWidth, l.buttonHeight, kUiHighlight);
  c.frame(l.buttonX, l.buttonY, l.buttonWidth, l.buttonHeight, kUiText);
  const char* label = engineText("決定");
  c.text(l.buttonX + (l.buttonWidth - uiTextWidth(label)) / 2, l.buttonY + (l.buttonHeight - kUiLineHeight) / 2,
         label, lit ? kUiHighlightText : kUiText, l.buttonX + 1, l.buttonY + 1, l.buttonWidth - 2,
         l.buttonHeight - 2);
}

void runInputDialog() {
  if (choiceHook) {
    PlayerChoice choice{isNumeric() ? CHOICE_NUMBER : CHOICE_TEXT, 0, nullptr, nullptr, -1, {}};
    choiceHook(choice);
    theEngine->inputText = choice.answer;
    return;
  }
  static InputDialog dialog;
  InputDialog& d = dialog;
  initInputDialog(d);
  bool inWindow = platformDialogsInWindow();
  // Where the window cannot show the dialog, its prompt is told the way
  // message boxes are.
  if (!inWindow) platformMessageBox(caption(), theEngine->inputText.c_str(), BOX_OK);
  speakShownText(theEngine->inputText.c_str());
  dropTypeAhead();
  InputDialogLayout l = layOutInputDialog();
  platformStartTextInput(l.fieldX, l.fieldY, l.fieldWidth, l.fieldHeight);
  if (inWindow) present(d);
  uint32_t nextBlink = platformTicks() + kCaretBlinkMs;
  platformNoteWaitingForPlayer(WAIT_DIALOG);
  for (;;) {
    PlatformMessage message;
    if (platformPeekMessage(&message, 0, 0, true)) {
      bool open = inputDialogProc(d, message);
      if (!open) break;
      if (d.changed) nextBlink = platformTicks() + kCaretBlinkMs;  // the caret shows while the player types
      if (inWindow && d.changed) present(d);
      continue;
    }
    if (inWindow && (int32_t)(platformTicks() - nextBlink) >= 0) {
      d.caretShown = !d.caretShown;
      nextBlink = platformTicks() + kCaretBlinkMs;
      present(d);
      continue;
    }
    platformWaitMessage(inWindow ? nextBlink : noDeadline());
  }
  platformStopTextInput();
  if (inWindow) platformSetPopup(nullptr, 0, 0, 0, 0);
  dropEnterCharacter();
  theEngine->inputText = d.answer;
}
