// Jumps, subroutines and the line conditions if / notif.
#include "script/script.h"

namespace {

inline char at(int32_t pos) { return theEngine->scriptText[pos]; }

[[noreturn]] void reportSkipOutOfRange() { scriptErrorf("構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"); }

// Steps past the end of the current line (or stops at the end of the text).
void skipRestOfLine() {
  Engine& e = *theEngine;
  while (at(e.scriptPos) != '\n' && at(e.scriptPos) != 0) e.scriptPos++;
  if (at(e.scriptPos) == '\n') e.scriptPos++;
}

void cmdGoto(int) { jumpToLabel(readLabel()); }

void cmdSkip(int) {
  Engine& e = *theEngine;
  int32_t count = readNumber();
  if (count == 0) return;
  if (count > 0) {
    for (int32_t i = 0; i < count; i++) {
      while (at(e.scriptPos) != '\n') {
        if (at(e.scriptPos) == 0) reportSkipOutOfRange();
        e.scriptPos++;
      }
      e.scriptPos++;
    }
    return;
  }
  // Backwards: walk back over 1 - count line ends; the last one found is the
  // end of the line before the target line.
  int32_t pos = e.scriptPos;
  if (at(pos) == '\n' && pos > 0) pos--;
  int64_t toPass = 1 - (int64_t)count;
  for (int64_t pass = 1; pass <= toPass; pass++) {
    while (pos > 0 && at(pos) != '\n') pos--;
    bool last = pass == toPass;
    if (pos < 0 || at(pos) != '\n') {
      // The first byte of the script: fine only when the target is the first line.
      if (!last) reportSkipOutOfRange();
      e.scriptPos = 0;
      return;
    }
    if (last) {
      e.scriptPos = pos + 1;
      return;
    }
    if (pos == 0) {
      // That line end was the first byte: the script's first line is empty,
      // and the target when only one more line is to be passed.
      if (pass + 1 != toPass) reportSkipOutOfRange();
      e.scriptPos = 0;
      return;
    }
    pos--;
  }
}

void cmdGosub(int) {
  Engine& e = *theEngine;
  if (e.callDepth >= kCallStackCapacity) scriptErrorf("スタックエラー", "gosub文のせいでスタックが溢れました。");
  std::string label = readLabel();
  e.callStack[e.callDepth++] = e.scriptPos;
  jumpToLabel(label);
}

void cmdReturn(int) {
  Engine& e = *theEngine;
  if (e.callDepth <= 0) scriptErrorf("スタックエラー", "returnとgosub文が正しく対応していません。");
  e.scriptPos = e.callStack[--e.callDepth];
}

[[noreturn]] void reportBadCondition() { scriptErrorf("エラー", "if条件式が間違っています。"); }

}  // namespace

int readComparison(int32_t left) {
  Engine& e = *theEngine;
  enum { EQUAL, DIFFERENT, AT_LEAST, ABOVE, AT_MOST, BELOW } op;
  skipBlanks();
  char a = at(e.scriptPos), b = at(e.scriptPos + 1);
  int length = 2;
  if (a == '=') {
    op = EQUAL;
    length = b == '=' ? 2 : 1;
  } else if ((a == '!' && b == '=') || (a == '<' && b == '>')) {
    op = DIFFERENT;
  } else if (a == '>') {
    op = b == '=' ? AT_LEAST : ABOVE;
    length = b == '=' ? 2 : 1;
  } else if (a == '<') {
    op = b == '=' ? AT_MOST : BELOW;
    length = b == '=' ? 2 : 1;
  } else {
    reportBadCondition();
  }
  e.scriptPos += length;
  int32_t right = readNumber();
  switch (op) {
    case EQUAL: return left == right;
    case DIFFERENT: return left != right;
    case AT_LEAST: return left >= right;
    case ABOVE: return left > right;
    case AT_MOST: return left <= right;
    case BELOW: return left < right;
  }
  return 0;
}

namespace {

void condition(int negate, int defineMode) {
  Engine& e = *theEngine;
  for (;;) {
    skipBlanks();
    int result;
    if (at(e.scriptPos) == 'f') {
      if (readToken() != "fchk") reportBadCondition();
      if (defineMode) scriptErrorf("エラー", "fchk条件式は、定義ブロックでは使えません。");
      result = fileLogContains(readString()) ? 1 : 0;
    } else {
      int32_t left = readNumber();
      result = readComparison(left);
    }
    skipBlanks();
    if (at(e.scriptPos) == '&') {
      e.scriptPos += at(e.scriptPos + 1) == '&' ? 2 : 1;
      if (result != negate) continue;
      skipRestOfLine();
      return;
    }
    if (result == negate) skipRestOfLine();
    return;
  }
}

void cmdIf(int defineMode) { condition(0, defineMode); }
void cmdNotif(int defineMode) { condition(1, defineMode); }

}  // namespace

// None of these moves the text pen or waits: the interpreter counts on it
// to leave the save point to the pass after them (runInterpreter).
static const CommandEntry controlCommands[] = {
    {"goto", MODE_BOTH, "l", cmdGoto},
    {"skip", MODE_BOTH, "n", cmdSkip},
    {"gosub", MODE_BOTH, "l", cmdGosub},
    {"return", MODE_BOTH, "", cmdReturn},
    {"if", MODE_BOTH, "?", cmdIf},
    {"notif", MODE_BOTH, "?", cmdNotif},
};
const CommandTable controlCommandTable = commandTable(controlCommands);
