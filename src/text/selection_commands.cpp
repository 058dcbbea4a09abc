// The selection commands (select, selgosub, selnum), the menus' colours and
// voices, and the menus' settings at the start of each engine pass.
#include "script/script.h"
#include "text/menus.h"
#include "text/text.h"
#include "text/text_window.h"

namespace {

inline char at(int32_t pos) { return theEngine->scriptText[pos]; }

// After an item: true, past the comma, when another item follows; the items
// may go on over several lines as long as each line ends with a comma.
bool anotherItem() {
  Engine& e = *theEngine;
  int32_t before = e.scriptPos;
  skipBlanksAndLineEnds();
  if (at(e.scriptPos) == ',') {
    e.scriptPos++;
    return true;
  }
  e.scriptPos = before;
  return false;
}

struct Items {
  std::string captions[Engine::kSelectionCapacity];
  std::string labels[Engine::kSelectionCapacity];
  int count = 0;
};

// Caption, label pairs. An empty caption is left out with its label; items
// past the table's end are read but not kept.
void readCaptionsWithLabels(Items& items) {
  do {
    skipBlanksAndLineEnds();
    std::string caption = readString();
    expectComma();
    std::string label = readLabel();
    if (caption.empty() || items.count >= Engine::kSelectionCapacity) continue;
    items.captions[items.count] = caption;
    items.labels[items.count++] = label;
  } while (anotherItem());
}

// A selection in the text window, below the text already there. False when
// a load or reset chosen meanwhile ends the command.
bool choose(const Items& items, int& chosen, bool markPageFirst) {
  Engine& e = *theEngine;
  if (choiceHook) {
    PlayerChoice choice{CHOICE_SELECTION, items.count, items.captions, nullptr, -1, {}};
    choiceHook(choice);
    chosen = choice.chosen < items.count ? choice.chosen : -1;
  } else {
    chosen = runSelection(items.count, e.penColumn, e.penRow, items.captions);
  }
  if (markPageFirst) {
    clearTextPage();
    appendHistoryPageMark();
  }
  if (e.resetPending) {
    gameReset();
    return false;
  }
  if (e.abortText) {
    e.abortText = 0;
    return false;
  }
  if (!markPageFirst) {
    clearTextPage();
    appendHistoryPageMark();
  }
  return chosen >= 0;
}

void cmdSelect(int) {
  static Items items;
  items.count = 0;
  readCaptionsWithLabels(items);
  int chosen = -1;
  if (choose(items, chosen, false)) jumpToLabel(items.labels[chosen]);
}

void cmdSelgosub(int) {
  Engine& e = *theEngine;
  static Items items;
  items.count = 0;
  readCaptionsWithLabels(items);
  int chosen = -1;
  if (!choose(items, chosen, false)) return;
  if (e.callDepth >= kCallStackCapacity) scriptErrorf("スタックエラー", "gosub文のせいでスタックが溢れました。");
  e.callStack[e.callDepth++] = e.scriptPos;
  jumpToLabel(items.labels[chosen]);
}

void cmdSelnum(int) {
  Engine& e = *theEngine;
  static Items items;
  items.count = 0;
  int32_t variable = readNumericVariable("selnumの第一引数は数値変数です。");
  while (anotherItem()) {
    skipBlanksAndLineEnds();
    std::string caption = readString();
    // An empty caption is left out and takes no index.
    if (!caption.empty() && items.count < Engine::kSelectionCapacity) items.captions[items.count++] = caption;
  }
  int chosen = -1;
  if (!choose(items, chosen, true)) return;
  e.numVars[variable] = chosen;
  applyIntLimits();
}

// A colour argument, which must begin with '#'.
uint32_t readMenuColor(bool centredMenus) {
  Engine& e = *theEngine;
  skipBlanks();
  if (at(e.scriptPos) != '#') {
    if (centredMenus) scriptErrorf("エラー", "menuselectcolorのパラメータが違います。");
    scriptErrorf("エラー", "selectcolorのパラメータが違います。");
  }
  uint32_t rgb = readColor(e.scriptPos + 1);
  e.scriptPos += 7;
  skipBlanks();
  return rgb;
}

void cmdSelectcolor(int) {
  Engine& e = *theEngine;
  e.selectColorOn = readMenuColor(false);
  expectComma();
  e.selectColorOff = readMenuColor(false);
}

void cmdMenuselectcolor(int) {
  Engine& e = *theEngine;
  e.menuColorOn = readMenuColor(true);
  expectComma();
  e.menuColorOff = readMenuColor(true);
  expectComma();
  e.menuColorDisabled = readMenuColor(true);
}

void readVoices(std::string* voices, int count) {
  for (int i = 0; i < count; i++) {
    if (i > 0) expectComma();
    voices[i] = readString();
  }
}

void cmdSelectvoice(int) { readVoices(theEngine->selectVoice, 3); }
void cmdMenuselectvoice(int) { readVoices(theEngine->menuSelectVoice, 7); }

}  // namespace

void resetMenusForPass() {
  Engine& e = *theEngine;
  e.selectColorOn = 0xFFFFFF;
  e.selectColorOff = 0xAAAAAA;
  e.menuColorOn = 0xFFFFFF;
  e.menuColorOff = 0xAAAAAA;
  e.menuColorDisabled = 0x555599;
  for (std::string& voice : e.selectVoice) voice.clear();
  for (std::string& voice : e.menuSelectVoice) voice.clear();
  e.systemMenuActive = 0;
  e.menuBackdropDrawn = 0;
  e.rightMenuMode = 0;
  e.rmenuCount = 0;
  e.lookbackColorR = 255;
  e.lookbackColorG = 255;
  e.lookbackColorB = 64;
  e.lookbackImagesSet = 0;
  e.lookbackVoice.clear();
  e.wheelSteps = 0;
}

const CommandEntry selectionCommands[] = {
    {"select", MODE_GAME, "_s,l{+_s,l}", cmdSelect},
    {"selgosub", MODE_GAME, "_s,l{+_s,l}", cmdSelgosub},
    {"selnum", MODE_GAME, "%{+_s}", cmdSelnum},
    {"selectcolor", MODE_DEFINE, "c,c", cmdSelectcolor},
    {"menuselectcolor", MODE_DEFINE, "c,c,c", cmdMenuselectcolor},
    {"selectvoice", MODE_DEFINE, "f,f,f", cmdSelectvoice},
    {"menuselectvoice", MODE_DEFINE, "f,f,f,f,f,f,f", cmdMenuselectvoice},
};
const CommandTable selectionCommandTable = commandTable(selectionCommands);
