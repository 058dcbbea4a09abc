// Numeric and string variables, aliases, bounds, random numbers and the
// commands that compute with them.
#include <cstring>

#include "script/engine_text.h"
#include "script/script.h"

namespace {

// The first argument: '%' (or '$' where allowed) and a variable number.
// Gives the number; `isString` tells which kind was written.
int32_t readTarget(bool allowNumeric, bool allowString, const char* messageUtf8, bool* isString = nullptr) {
  Engine& e = *theEngine;
  skipBlanks();
  char c = e.scriptText[e.scriptPos];
  // Only the sign byte is checked here. The variable number after it goes through readNumber, so
  // $%3 names the string variable whose number is held in %3, and checkVariableNumber keeps that
  // number within range.
  bool ok = (c == '%' && allowNumeric) || (c == '$' && allowString);
  if (!ok) scriptError(engineText("構文エラー"), engineText(messageUtf8));
  e.scriptPos++;
  // isString is optional. It reports which sign was accepted, which matters only when both kinds
  // are allowed, as in mov and add.
  if (isString) *isString = c == '$';
  return checkVariableNumber(readNumber());
}

int32_t readNextNumber() {
  // Each later argument is a comma and then a value. A missing comma fails the script before the
  // value is read.
  expectComma();
  return readNumber();
}

std::string readNextString() {
  expectComma();
  return readString();
}

// The arithmetic goes through uint32_t so that overflow wraps modulo 2^32 instead of being
// undefined for int32_t: wrapAdd(2147483647, 1) gives -2147483648.
inline int32_t wrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t wrapSub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
inline int32_t wrapMul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }

void cmdMov(int) {
  Engine& e = *theEngine;
  bool isString;
  int32_t v = readTarget(true, true, "movの第一引数は数字／文字変数です。", &isString);
  if (isString) {
    e.strVars[v] = readNextString();
  } else {
    // A numeric store is followed by applyIntLimits, so an intlimit bound on the target clamps the
    // new value. String stores have no bounds.
    e.numVars[v] = readNextNumber();
    applyIntLimits();
  }
}

// mov3 .. mov10: the count of values is in the command word.
void cmdMovN(int count, const char* messageUtf8) {
  Engine& e = *theEngine;
  int32_t v = readNumericVariable(messageUtf8);
  // Targets run upward from v, one per value, and each number is wrapped and range-checked on its
  // own. With mov3 %4094,1,2,3 the first two values are stored before the third target, 4096,
  // fails the check.
  for (int i = 0; i < count; i++) {
    int32_t value = readNextNumber();
    e.numVars[checkVariableNumber(wrapAdd(v, i))] = value;
  }
  applyIntLimits();
}

void cmdMov3(int) { cmdMovN(3, "mov3の第一引数は数字変数です。"); }
void cmdMov4(int) { cmdMovN(4, "mov4の第一引数は数字変数です。"); }
void cmdMov5(int) { cmdMovN(5, "mov5の第一引数は数字変数です。"); }
void cmdMov6(int) { cmdMovN(6, "mov6の第一引数は数字変数です。"); }
void cmdMov7(int) { cmdMovN(7, "mov7の第一引数は数字変数です。"); }
void cmdMov8(int) { cmdMovN(8, "mov8の第一引数は数字変数です。"); }
void cmdMov9(int) { cmdMovN(9, "mov9の第一引数は数字変数です。"); }
void cmdMov10(int) { cmdMovN(10, "mov10の第一引数は数字変数です。"); }

void cmdAdd(int) {
  Engine& e = *theEngine;
  bool isString;
  int32_t v = readTarget(true, true, "addの第一引数は数字／文字変数です。", &isString);
  if (isString) {
    std::string tail = readNextString();
    // The sum is taken in 64 bits so the length test cannot overflow itself. The append happens
    // only after the test passes.
    if ((uint64_t)e.strVars[v].size() + tail.size() > kLongestStringVariable)
      scriptErrorf("エラー", "文字列変数$%dが長すぎます（%zuバイトまで）。", (int)v, kLongestStringVariable);
    e.strVars[v] += tail;
  } else {
    e.numVars[v] = wrapAdd(e.numVars[v], readNextNumber());
    applyIntLimits();
  }
}

// sub, mul, div, mod, rnd: %v, number.
template <typename Op>
void arithmetic(const char* messageUtf8, Op op) {
  Engine& e = *theEngine;
  int32_t v = readNumericVariable(messageUtf8);
  // The operand is read before the old value is used. op gets (old value, operand), the result
  // replaces the variable, and then the bounds apply.
  int32_t operand = readNextNumber();
  e.numVars[v] = op(e.numVars[v], operand);
  applyIntLimits();
}

void cmdSub(int) { arithmetic("subの第一引数は数字変数です。", wrapSub); }
void cmdMul(int) { arithmetic("mulの第一引数は数字変数です。", wrapMul); }

void cmdDiv(int) {
  arithmetic("divの第一引数は数字変数です。", [](int32_t a, int32_t b) {
    if (b == 0) scriptErrorf("０除算エラー", "０で除算しました。");
    if (b == -1) return (int32_t)(0u - (uint32_t)a);  // the smallest integer stays itself
    return a / b;
  });
}

void cmdMod(int) {
  arithmetic("modの第一引数は数字変数です。", [](int32_t a, int32_t b) {
    if (b == 0) scriptErrorf("０除算エラー", "０で剰余演算しました。");
    // Any value modulo -1 is 0. Answering early keeps the smallest integer out of a % -1, whose
    // quotient would not fit in int32_t.
    if (b == -1) return 0;
    return a % b;
  });
}

void cmdInc(int) {
  Engine& e = *theEngine;
  int32_t v = readNumericVariable("incの引数は数字変数です。");
  e.numVars[v] = wrapAdd(e.numVars[v], 1);
  applyIntLimits();
}

void cmdDec(int) {
  Engine& e = *theEngine;
  int32_t v = readNumericVariable("decの引数は数字変数です。");
  e.numVars[v] = wrapSub(e.numVars[v], 1);
  applyIntLimits();
}

void cmdRnd(int) {
  // A range of 0 has no values to draw from; it gives 0.
  arithmetic("rndの第一引数は数字変数です。", [](int32_t, int32_t n) {
    // A number is drawn even when n is 0, so the random sequence still advances. The draw is
    // 0..32767, and % takes the dividend's sign, so rnd %0,6 gives 0..5 and a negative n still
    // gives a result that is not negative.
    int32_t draw = (int32_t)drawRandom();
    return n == 0 ? 0 : draw % n;
  });
}

void cmdRnd2(int) {
  Engine& e = *theEngine;
  int32_t v = readNumericVariable("rnd2の第一引数は数字変数です。");
  int32_t low = readNextNumber();
  int32_t high = readNextNumber();
  // Worked in 64 bits so that wide ranges neither overflow nor divide by 0;
  // the empty range high = low - 1 gives low.
  int64_t range = (int64_t)high - low + 1;
  // When high is below low - 1, range is negative and draw % range is 0..|range|-1. So low 10 and
  // high 5 (range -4) give 10..13, while low 1 and high 6 give 1..6.
  int64_t draw = drawRandom();
  int64_t offset = range == 0 ? 0 : draw % range;
  // The sum may pass the int32_t limits; casting through uint32_t wraps it like the other
  // arithmetic.
  e.numVars[v] = (int32_t)(uint32_t)((int64_t)low + offset);
  applyIntLimits();
}

void cmdLen(int) {
  Engine& e = *theEngine;
  int32_t v = readNumericVariable("lenの第一引数は数字変数です。");
  // The length counts bytes, so a two-byte Shift_JIS character counts 2.
  e.numVars[v] = (int32_t)readNextString().size();
}

void cmdCmp(int) {
  Engine& e = *theEngine;
  int32_t v = readNumericVariable("cmpの第一引数は数字変数です。");
  std::string a = readNextString();
  std::string b = readNextString();
  // strcmp compares bytes and stops at the first NUL. Its sign is folded to -1, 0 or 1, so
  // comparing "a" with "b" stores -1.
  int order = strcmp(a.c_str(), b.c_str());
  e.numVars[v] = order < 0 ? -1 : order > 0 ? 1 : 0;
}

void cmdGetreg(int) {
  Engine& e = *theEngine;
  int32_t v = readTarget(false, true, "getregの第一引数は文字変数です。");
  std::string key = readNextString();
  std::string name = readNextString();
  std::string value;
  // When the platform read fails, the variable becomes empty instead of keeping its old text.
  if (!platformReadRegistry(key.c_str(), name.c_str(), value)) value.clear();
  e.strVars[v] = value;  // kept whole, however long
}

void cmdGetini(int) {
  Engine& e = *theEngine;
  int32_t v = readTarget(false, true, "getiniの第一引数は文字変数です。");
  std::string file = readNextString();
  std::string section = readNextString();
  std::string key = readNextString();
  std::string value;
  if (!platformReadProfile(file.c_str(), section.c_str(), key.c_str(), value)) value.clear();
  e.strVars[v] = value;  // kept whole, however long
}

void cmdIntlimit(int) {
  Engine& e = *theEngine;
  // The first argument is a plain number, not a %-variable: intlimit 5,0,100 bounds %5. The bounds
  // are stored here but not applied to the current value; they take effect at the next
  // applyIntLimits call.
  int32_t v = checkVariableNumber(readNumber());
  int32_t low = readNextNumber();
  int32_t high = readNextNumber();
  e.numVarMin[v] = low;
  e.numVarMax[v] = high;
  // A variable already in the list only gets its new bounds, so each number appears in the list
  // once.
  for (int i = 0; i < e.boundedVarCount; i++)
    if (e.boundedVars[i] == v) return;
  e.boundedVars[e.boundedVarCount++] = v;
  // Keep the list in number order: bounds apply from the lowest number up.
  for (int i = e.boundedVarCount - 1; i > 0 && e.boundedVars[i - 1] > e.boundedVars[i]; i--)
    std::swap(e.boundedVars[i - 1], e.boundedVars[i]);
}

void cmdNumalias(int) {
  Engine& e = *theEngine;
  // The capacity is checked before the name is read, and the count grows only after the value is
  // read. A failing value read therefore leaves no half-made alias.
  if (e.numAliasCount >= kAliasCapacity) scriptErrorf("エラー", "数字エイリアスが多すぎます。");
  // readToken lowercases, so alias names match without regard to case when readPlainNumber looks
  // them up through readToken too.
  std::string name = readToken();
  for (int i = 0; i < e.numAliasCount; i++)
    if (e.numAliasNames[i] == name) scriptErrorf("エラー", "数字エイリアス%sが二重定義されています。", name.c_str());
  e.numAliasNames[e.numAliasCount] = name;
  e.numAliasValues[e.numAliasCount] = readNextNumber();
  e.numAliasCount++;
}

void cmdStralias(int) {
  Engine& e = *theEngine;
  if (e.strAliasCount >= kAliasCapacity) scriptErrorf("エラー", "文字列エイリアスが多すぎます。");
  std::string name = readToken();
  for (int i = 0; i < e.strAliasCount; i++)
    if (e.strAliasNames[i] == name) scriptErrorf("エラー", "文字列エイリアス%sが二重定義されています。", name.c_str());
  e.strAliasNames[e.strAliasCount] = name;
  e.strAliasValues[e.strAliasCount] = readNextString();
  e.strAliasCount++;
}

}  // namespace

int32_t readNumericVariable(const char* messageUtf8) { return readTarget(true, false, messageUtf8); }

int32_t readStringVariable(const char* messageUtf8) { return readTarget(false, true, messageUtf8); }

void applyIntLimits() {
  Engine& e = *theEngine;
  for (int i = 0; i < e.boundedVarCount; i++) {
    int32_t v = e.boundedVars[i];
    // A max of -1 is the unbounded marker set by clearVariableBounds, so intlimit with high -1
    // also leaves the variable unclamped. The max is applied before the min, so when min exceeds
    // max the min wins: bounds 10..5 turn 7 into 10.
    if (e.numVarMax[v] == -1) continue;
    if (e.numVars[v] > e.numVarMax[v]) e.numVars[v] = e.numVarMax[v];
    if (e.numVars[v] < e.numVarMin[v]) e.numVars[v] = e.numVarMin[v];
  }
}

void clearVariableBounds() {
  Engine& e = *theEngine;
  // Every variable gets -1 for both bounds, the marker applyIntLimits skips, and the ordered list
  // is emptied.
  for (int i = 0; i < kVariableCount; i++) e.numVarMin[i] = e.numVarMax[i] = -1;
  e.boundedVarCount = 0;
}

uint32_t drawRandom() {
  Engine& e = *theEngine;
  // One linear congruential step on the shared randomState. The result is bits 16 to 30 of the new
  // state, so it is always 0..32767, and rnd and rnd2 reduce it.
  e.randomState = e.randomState * 214013u + 2531011u;
  return (e.randomState >> 16) & 0x7FFF;
}

// None of these moves the text pen or waits: the interpreter counts on it
// to leave the save point to the pass after them (runInterpreter).
static const CommandEntry variableCommands[] = {
    {"mov", MODE_BOTH, "%,n|$,s", cmdMov},
    {"mov3", MODE_BOTH, "%,n,n,n", cmdMov3},
    {"mov4", MODE_BOTH, "%,n,n,n,n", cmdMov4},
    {"mov5", MODE_BOTH, "%,n,n,n,n,n", cmdMov5},
    {"mov6", MODE_BOTH, "%,n,n,n,n,n,n", cmdMov6},
    {"mov7", MODE_BOTH, "%,n,n,n,n,n,n,n", cmdMov7},
    {"mov8", MODE_BOTH, "%,n,n,n,n,n,n,n,n", cmdMov8},
    {"mov9", MODE_BOTH, "%,n,n,n,n,n,n,n,n,n", cmdMov9},
    {"mov10", MODE_BOTH, "%,n,n,n,n,n,n,n,n,n,n", cmdMov10},
    {"rnd", MODE_BOTH, "%,n", cmdRnd},
    {"rnd2", MODE_BOTH, "%,n,n", cmdRnd2},
    {"getreg", MODE_BOTH, "$,s,s", cmdGetreg},
    {"getini", MODE_BOTH, "$,s,s,s", cmdGetini},
    {"add", MODE_BOTH, "%,n|$,s", cmdAdd},
    {"sub", MODE_BOTH, "%,n", cmdSub},
    {"inc", MODE_BOTH, "%", cmdInc},
    {"dec", MODE_BOTH, "%", cmdDec},
    {"mul", MODE_BOTH, "%,n", cmdMul},
    {"div", MODE_BOTH, "%,n", cmdDiv},
    {"mod", MODE_BOTH, "%,n", cmdMod},
    {"len", MODE_BOTH, "%,s", cmdLen},
    {"cmp", MODE_BOTH, "%,s,s", cmdCmp},
    {"intlimit", MODE_DEFINE, "n,n,n", cmdIntlimit},
    {"numalias", MODE_DEFINE, "t,n", cmdNumalias},
    {"stralias", MODE_DEFINE, "t,s", cmdStralias},
};
const CommandTable variableCommandTable = commandTable(variableCommands);
