// The define-block commands of saved games, global variables and the file
// log.
#include "script/engine_text.h"
#include "script/script.h"

namespace {

void cmdGlobalon(int) { theEngine->globalsEnabled = 1; }

void cmdFilelog(int) { theEngine->fileLogEnabled = 1; }

void cmdSavenumber(int) { theEngine->saveSlotCount = readNumber(); }

// All three strings are read before any field is set. Since scriptErrorf never returns, a bad
// argument leaves every title as it was.
void cmdSavename(int) {
  Engine& e = *theEngine;
  std::string save = readString();
  expectComma();
  std::string load = readString();
  expectComma();
  std::string word = readString();
  e.saveMenuTitle = save;
  e.loadMenuTitle = load;
  e.slotWord = word;
}

// Every row is MODE_DEFINE, so dispatchCommand reports these words as errors when they appear in
// the game block.
const CommandEntry saveCommands[] = {
    {"globalon", MODE_DEFINE, "", cmdGlobalon},
    {"filelog", MODE_DEFINE, "", cmdFilelog},
    {"savenumber", MODE_DEFINE, "n", cmdSavenumber},
    {"savename", MODE_DEFINE, "s,s,s", cmdSavename},
};

}  // namespace

const CommandTable saveCommandTable = commandTable(saveCommands);

// Restores the defaults of nine slots and the engine's own words, so a define block from an
// earlier pass leaves none of its settings behind.
void resetSaveMenuForPass() {
  Engine& e = *theEngine;
  e.saveSlotCount = 9;
  e.saveMenuTitle = engineText("＜セーブ＞");
  e.loadMenuTitle = engineText("＜ロード＞");
  e.slotWord = engineText("しおり");
}
