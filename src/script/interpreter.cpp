// The interpreter loop: one statement per pass, straight from scriptText.
// Commands go to their handlers; text lines, with their variables
// substituted, go to the text display.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "ascii_case.h"
#include "graphics/graphics.h"
#include "media/media.h"
#include "script/engine_text.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/text.h"
#include "text/waits.h"

void (*statementHook)(int32_t pos);
void (*choiceHook)(PlayerChoice& choice);

namespace {

inline char at(int32_t pos) { return theEngine->scriptText[pos]; }

// Two handlers for one word: a fault of the engine itself, not of a game.
[[noreturn]] void commandRegisteredTwice(const char* name) {
  fprintf(stderr, "quillrune: the command \"%s\" is registered twice\n", name);
  abort();
}

}  // namespace

// Every command of the full table, looked up by word.
const CommandEntry* findCommand(const std::string& word) {
  static const std::unordered_map<std::string, const CommandEntry*> index = [] {
    std::unordered_map<std::string, const CommandEntry*> built;
    for (int t = 0; t < commandTableCount; t++)
      for (int i = 0; i < commandTables[t]->count; i++) {
        const CommandEntry& row = commandTables[t]->entries[i];
        if (!built.emplace(row.name, &row).second) commandRegisteredTwice(row.name);
      }
    return built;
  }();
  auto found = index.find(word);
  return found == index.end() ? nullptr : found->second;
}

namespace {

// Appends a number in full-width digits: "－" before a negative value, no
// leading zeros, "０" for zero.
void appendFullWidthNumber(std::string& out, int32_t value) {
  static const char* digits[10];
  static const char* minus;
  if (!minus) {
    const char* utf8[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    for (int i = 0; i < 10; i++) digits[i] = engineText(utf8[i]);
    minus = engineText("－");
  }
  uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
  if (value < 0) out += minus;
  char decimal[12];
  int count = 0;
  do {
    decimal[count++] = (char)(magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  while (count > 0) out += digits[(int)decimal[--count]];
}

void cmdGame(int) {
  Engine& e = *theEngine;
  e.defineBlockDone = 1;
  memcpy(e.menuFontFace, e.defaultFontFace, sizeof e.menuFontFace);
  memcpy(e.fontFace, e.defaultFontFace, sizeof e.fontFace);
  defineBlockEnded();
}

void cmdDefinereset(int) { theEngine->restartRequested = 1; }

void cmdEnd(int) { destroyMainWindow(); }

// The game loop resets the game, as at its start: a reset costs the game
// loop's pause, so a script that does nothing but reset still lets time pass.
void cmdReset(int) { theEngine->resetPending = 1; }

const CommandEntry interpreterCommands[] = {
    {"game", MODE_DEFINE, "", cmdGame},
    {"definereset", MODE_BOTH, "", cmdDefinereset},
    {"end", MODE_BOTH, "", cmdEnd},
    {"reset", MODE_GAME, "", cmdReset},
};

bool rowOf(const CommandEntry* row, const CommandTable& table) {
  return row >= table.entries && row < table.entries + table.count;
}

// The save point is the state at the last pass that begins with the pen at
// the top-left of the page. A statement that only reads and writes
// variables or jumps neither moves the pen nor waits, so no save can be
// made while it runs and the next pass takes the save point again: taking
// it before such a statement would be overwritten unseen. Blanks, colons,
// labels and comments are the same. Everything else (text, the other
// commands, words that are no command) takes it.
bool nextPassTakesSavePoint(int32_t pos) {
  char c = at(pos);
  if (c == '\t' || c == '\n' || c == ' ' || c == ':' || c == '*' || c == ';') return true;
  if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) return false;
  // The word as readToken reads it, without moving.
  char word[32];
  size_t length = 0;
  for (;; pos++) {
    char l = asciiLower(at(pos));
    if (!((l >= 'a' && l <= 'z') || l == '_' || (length > 0 && l >= '0' && l <= '9'))) break;
    if (length + 1 >= sizeof word) return false;
    word[length++] = l;
  }
  const CommandEntry* row = findCommand(std::string(word, length));
  if (!row || row->mode == MODE_DEFINE) return false;
  return rowOf(row, variableCommandTable) || rowOf(row, controlCommandTable);
}

}  // namespace

const CommandTable interpreterCommandTable = commandTable(interpreterCommands);

std::string buildTextLine() {
  Engine& e = *theEngine;
  std::string line;
  for (;;) {
    char c = at(e.scriptPos);
    if (c == '\n' || c == 0) break;
    if (c == '$') {
      line += readString();
    } else if (c == '%' && !(e.scriptPos >= 2 && at(e.scriptPos - 2) == '!')) {
      appendFullWidthNumber(line, readNumber());
    } else {
      line.push_back(c);
      e.scriptPos++;
    }
  }
  return line;
}

void dispatchCommand(const std::string& word, int defineMode) {
  Engine& e = *theEngine;
  if (e.resetPending) {
    gameReset();
    return;
  }
  if (const CommandEntry* command = findCommand(word)) {
    CommandMode wanted = defineMode ? MODE_DEFINE : MODE_GAME;
    if (command->mode == MODE_BOTH || command->mode == wanted) {
      command->handler(defineMode);
      return;
    }
  }
  scriptErrorf("構文エラー", "不正な命令\"%s\"です。", word.c_str());
}

void runInterpreter(int defineMode) {
  Engine& e = *theEngine;
  if (defineMode) {
    jumpToLabel("define");
    e.trapLabel.clear();
    e.defineBlockDone = 0;
  }
  skipBlanks();
  for (;;) {
    if (e.restartRequested || (!defineMode && e.resetPending)) return;
    platformSleep(0);
    // A script that runs without waiting still ends when asked to.
    if (platformEndRequested()) destroyMainWindow();
    if (!e.trapLabel.empty()) {
      PlatformMessage message;
      bool released = platformPeekMessage(&message, MSG_LBUTTONUP, MSG_LBUTTONUP, true);
      if (released || e.leftClicked) {
        std::string label = e.trapLabel;
        jumpToLabel(label);
        e.trapLabel.clear();
        if (!released) e.leftClicked = 0;
      }
    }
    if (!defineMode && e.penColumn == 0 && e.penRow == 0 && !nextPassTakesSavePoint(e.scriptPos)) captureSavePoint();
    char c = at(e.scriptPos);
    if (c == 0) scriptErrorf("スクリプトエラー", "ファイルの終端に達しました。");
    if (c == '\t' || c == '\n' || c == ' ' || c == ':') {
      e.scriptPos++;
      continue;
    }
    if (c == '*' || c == ';') {
      while (at(e.scriptPos) != '\n' && at(e.scriptPos) != 0) e.scriptPos++;
      continue;
    }
    if (statementHook) statementHook(e.scriptPos);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
      std::string word = readToken();
      dispatchCommand(word, defineMode);
      if (defineMode && e.defineBlockDone) return;
      continue;
    }
    if (defineMode) scriptErrorf("定義ブロックエラー", "*defineブロックには、表示文はおけません。");
    std::string line = buildTextLine();
    displayText(line.c_str());
  }
}

void gameReset() {
  Engine& e = *theEngine;
  stopAllMedia();
  resetTextForGame();
  resetWaitsForGame();
  e.trapLabel.clear();
  e.resetPending = 0;
  resetSceneForGame();
  for (int i = 0; i < kLocalVariableCount; i++) {
    e.numVars[i] = 0;
    e.strVars[i].clear();
  }
  jumpToLabel("start");
  e.callDepth = 0;
}
