// The value readers. Command handlers read their arguments straight from
// scriptText at scriptPos with these, in order; each reader moves scriptPos
// past what it read and, except readColor and expectComma, past the blanks
// after it.
#include <cstdlib>
#include <cstring>

#include "ascii_case.h"
#include "script/script.h"

namespace {

constexpr int kTokenLimit = 255;    // a token of this length is an error
constexpr int kLiteralLimit = 255;  // a string literal of this length is an error
constexpr int kDigitLimit = 18;

inline char at(int32_t pos) { return theEngine->scriptText[pos]; }

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void skipBlanks() {
  Engine& e = *theEngine;
  while (isBlank(e.scriptText[e.scriptPos])) e.scriptPos++;
}

void skipBlanksAndLineEnds() {
  Engine& e = *theEngine;
  for (char c = at(e.scriptPos); isBlank(c) || c == '\n'; c = at(e.scriptPos)) e.scriptPos++;
}

std::string readToken() {
  Engine& e = *theEngine;
  skipBlanks();
  std::string token;
  for (;;) {
    char c = asciiLower(at(e.scriptPos));
    bool accepted = (c >= 'a' && c <= 'z') || c == '_' || (!token.empty() && c >= '0' && c <= '9');
    if (!accepted) break;
    token.push_back(c);
    e.scriptPos++;
    if ((int)token.size() >= kTokenLimit) scriptErrorf("命令エラー", "長すぎるトークンです:%s", token.c_str());
  }
  skipBlanks();
  return token;
}

int32_t checkVariableNumber(int32_t number) {
  if (number < 0 || number >= kVariableCount)
    scriptErrorf("エラー", "変数番号%dは範囲外です（0～4095）。", (int)number);
  return number;
}

// A plain value: a literal or a numeric alias.
static int32_t readPlainNumber() {
  Engine& e = *theEngine;
  char c = at(e.scriptPos);
  if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      e.scriptPos++;
    }
    uint32_t value = 0;  // wraps modulo 2^32 like the engine's arithmetic
    char digits[kDigitLimit + 2];
    int count = 0;
    while (at(e.scriptPos) >= '0' && at(e.scriptPos) <= '9') {
      digits[count++] = at(e.scriptPos);
      e.scriptPos++;
      if (count > kDigitLimit) {
        digits[count] = 0;
        scriptErrorf("構文エラー", "数字が長すぎます。:%s", digits);
      }
      value = value * 10u + (uint32_t)(digits[count - 1] - '0');
    }
    if (negative) value = 0u - value;
    return (int32_t)value;
  }
  std::string name = readToken();
  if (!name.empty()) {
    for (int i = 0; i < e.numAliasCount; i++)
      if (e.numAliasNames[i] == name) return e.numAliasValues[i];
  }
  scriptErrorf("構文エラー", "数字がくるべきところに数字がありません。");
}

int32_t readNumber() {
  Engine& e = *theEngine;
  // Each leading % reads the variable whose number follows, so %%3 is the
  // variable numbered by %3. Counted rather than recursed, so that a long
  // run of % cannot exhaust the stack.
  int64_t indirections = 0;
  for (;;) {
    skipBlanks();
    if (at(e.scriptPos) != '%') break;
    e.scriptPos++;
    indirections++;
  }
  int32_t value = readPlainNumber();
  skipBlanks();
  for (int64_t i = 0; i < indirections; i++) value = e.numVars[checkVariableNumber(value)];
  return value;
}

std::string readString() {
  Engine& e = *theEngine;
  skipBlanks();
  std::string text;
  char c = at(e.scriptPos);
  if (c == '"') {
    e.scriptPos++;
    for (;;) {
      char b = at(e.scriptPos);
      if (b == '"') break;
      if (b == '\n' || b == 0) scriptErrorf("構文エラー", "文字列中に改行が有ります。");
      text.push_back(b);
      e.scriptPos++;
      if ((int)text.size() >= kLiteralLimit) scriptErrorf("構文エラー", "文字列が長すぎます。:%s", text.c_str());
    }
    e.scriptPos++;
  } else if (c == '$') {
    e.scriptPos++;
    int32_t number = checkVariableNumber(readNumber());
    skipBlanks();
    text = e.strVars[number];
  } else {
    std::string name = readToken();
    int found = -1;
    if (!name.empty()) {
      for (int i = 0; i < e.strAliasCount && found < 0; i++)
        if (e.strAliasNames[i] == name) found = i;
    }
    if (found < 0) scriptErrorf("構文エラー", "文字列が来るべきところに文字列がありません。");
    text = e.strAliasValues[found];
  }
  skipBlanks();
  return text;
}

std::string readLabel() {
  Engine& e = *theEngine;
  skipBlanks();
  char c = at(e.scriptPos);
  if (c == '*') {
    e.scriptPos++;
    return readToken();
  }
  if (c == '"' || c == '$') {
    std::string text = readString();
    if (text.empty() || text[0] != '*')
      scriptErrorf("実行時エラー",
                   "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。");
    return text.substr(1);
  }
  scriptErrorf("構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。");
}

uint32_t parseColor(const char* digits) {
  char hex[9] = "0x000000";
  for (int i = 0; i < 6; i++) {
    char c = asciiLower(digits[i]);
    bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!digit)
      scriptErrorf("構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
    hex[2 + i] = c;
  }
  return (uint32_t)strtoul(hex, nullptr, 16);
}

uint32_t readColor(int32_t position) { return parseColor(theEngine->scriptText + position); }

void expectComma() {
  Engine& e = *theEngine;
  skipBlanks();
  if (at(e.scriptPos) != ',') scriptErrorf("構文エラー", "コンマが必要なところにコンマが有りません。");
  e.scriptPos++;
}

bool nextIsComma() {
  skipBlanks();
  return at(theEngine->scriptPos) == ',';
}
