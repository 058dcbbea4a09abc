// The script engine: loading, errors, value readers, labels, variables,
// the interpreter loop and control flow.
#pragma once
#include <cstdint>
#include <string>

#include "engine.h"

// Loading
// A fresh script buffer at scriptText (owned by the engine, so a run that
// ends anywhere lets go of it with the engine), and letting it go.
void allocateScriptText();
void releaseScriptText();
void loadScript();

// Errors. Both titles and messages are Shift_JIS; scriptErrorf takes UTF-8
// literals for the title and the format and Shift_JIS for any %s argument.
[[noreturn]] void scriptError(const char* title, const char* message);
[[noreturn]] void scriptErrorf(const char* titleUtf8, const char* formatUtf8, ...);
// The text scriptError shows before its message box, without showing it.
std::string scriptErrorText(const char* message);
// The script file ("0.txt", "qrun_sec.dat", ...) and line (from 1) that hold
// an offset of scriptText, as a script error names them.
void locateScriptOffset(int32_t offset, std::string& fileName, int32_t& line);
// A tool that reads a script without running it (the checker) sets this: a
// script error then goes to it, with its title and message (Shift_JIS), in
// place of the message box and the end of the engine. It must not return.
extern void (*scriptErrorCatcher)(const char* title, const char* message);

// Value readers: all read at scriptPos and move it past what they read.
void skipBlanks();
void skipBlanksAndLineEnds();
std::string readToken();
int32_t readNumber();
std::string readString();
std::string readLabel();
uint32_t readColor(int32_t position);
// The same for six characters of any text (the # colours of text lines).
uint32_t parseColor(const char* digits);
void expectComma();
// True when the next byte (after blanks) is a comma, i.e. another argument follows.
bool nextIsComma();
// After the left value of an if / notif condition: reads the comparison
// operator and the right value; gives 1 when the comparison holds.
int readComparison(int32_t left);
// Checks a variable number and reports it when it is outside 0..4095.
int32_t checkVariableNumber(int32_t number);

// Tools that play a game by themselves (the branch explorer). The
// interpreter tells statementHook where each statement starts before running
// it; selections, button and link waits and input dialogs ask choiceHook in
// place of the player. Both are null in play, and the engine then behaves as
// if they did not exist.
enum ChoiceKind { CHOICE_SELECTION, CHOICE_BUTTON, CHOICE_LINK, CHOICE_TEXT, CHOICE_NUMBER };
struct PlayerChoice {
  ChoiceKind kind;
  int count;                    // the captions (selections) or values (buttons, links) offered
  const std::string* captions;  // selections: Shift_JIS
  const int32_t* values;        // buttons and links: what each one gives
  int chosen;                   // the hook's answer: an index, or -1 for a click beside them all
  std::string answer;           // the hook's answer to an input dialog (Shift_JIS), acceptable to it
};
extern void (*statementHook)(int32_t pos);
extern void (*choiceHook)(PlayerChoice& choice);

// Labels
void buildLabelTable();
// Walks the label lines in script order as buildLabelTable reads them:
// `found` gets each name (lower case), where its * stands and the offset
// where execution continues after it.
void scanLabels(void (*found)(void* context, const std::string& name, int32_t at, int32_t offset), void* context);
void jumpToLabel(const std::string& name);

// Variables
// Reads a first argument that must be a numeric variable (%n); anything else
// is a 構文エラー with the message given (UTF-8). Gives the variable number.
int32_t readNumericVariable(const char* messageUtf8);
// The same for a string variable ($n).
int32_t readStringVariable(const char* messageUtf8);
void applyIntLimits();
uint32_t drawRandom();
void clearVariableBounds();
// Every numeric variable that is not 0 as "%N=VALUE", then every string
// variable that is not empty as "$N=TEXT" (UTF-8), in number order, one a
// line: the runner's --dump-vars file and the tests' view of a run.
std::string dumpVariables();

// File log
bool fileLogContains(const std::string& name);
// Adds a picture file to the log when the log is on.
void recordFile(const std::string& name);
void loadFileLog();
void saveFileLog();

// Global variables
void loadGlobalVariables();
void saveGlobalVariables();

// Saved games
std::string slotFileName(int32_t slot);
// Writes the save point into the slot's file; false when nothing was
// written (the player has been told why, unless no page has begun yet).
bool saveGame(int32_t slot);
// Reads the slot's file and rebuilds the game from it; false, with the game
// as it was and the player told, when the file cannot be read or is damaged.
bool loadGame(int32_t slot);
// The slot menus' words and slot count, back to their defaults each pass.
void resetSaveMenuForPass();
// A save or a load asked for by the runner, acted on where a click wait
// would open the right-click menu, as that menu's entries act once the
// player has confirmed.
enum SlotRequest { SLOT_REQUEST_NONE, SLOT_REQUEST_SAVE, SLOT_REQUEST_LOAD };
void runSlotRequest();

// The player's files: replaced whole through a temporary file; a failed
// write keeps the old file and tells the player.
bool writePlayerFile(const char* name, const std::string& bytes);
// The whole file; false when it cannot be opened or read.
bool readPlayerFile(const char* name, std::string& bytes);

// Interpreter. The game run returns to the game loop when a restart
// (definereset) or a game reset (reset, or the one chosen in a menu) is asked for.
void runInterpreter(int defineMode);
void dispatchCommand(const std::string& word, int defineMode);
void gameReset();
std::string buildTextLine();
void captureSavePoint();

// Commands. Each area keeps a table of its own rows beside its handlers;
// the program puts the areas' tables together (src/command_tables.cpp), and
// the interpreter and the script checker look commands up in that one table.
enum CommandMode { MODE_BOTH, MODE_DEFINE, MODE_GAME };
// `arguments` spells the shapes of a command's arguments, in the order its
// handler reads them:
//   n number       s string         l label          t any word
//   i picture (a string holding an image tag)       f data file (a string;
//     "" and a CD track "*N" name no file)          p plug-in ("library|ext")
//   r archive ("archive|library")                    c colour #rrggbb
//   x colour whose first character is not looked at (a # by custom)
//   % numeric variable   $ string variable   ? the conditions of if / notif
//   w standing picture l, c or r    W the same or a (all three)
//   <a b> one of the words          , a comma        _ blanks and line ends
//   + a comma that may stand after blanks and line ends
//   [..] a part that is there when its first element comes next
//   {..} a part repeated as long as its first element comes next
//   |  another spelling of the whole argument list, tried in order
struct CommandEntry {
  const char* name;
  CommandMode mode;
  const char* arguments;
  void (*handler)(int defineMode);
};
struct CommandTable {
  const CommandEntry* entries;
  int count;
};
template <int N>
constexpr CommandTable commandTable(const CommandEntry (&entries)[N]) {
  return {entries, N};
}
// The script area's own rows.
extern const CommandTable variableCommandTable;
extern const CommandTable controlCommandTable;
extern const CommandTable interpreterCommandTable;
extern const CommandTable saveCommandTable;
// Every area's tables, put together by the program (command_tables.cpp).
extern const CommandTable* const commandTables[];
extern const int commandTableCount;
// The row of a command word (lower case), or null for a word that is no command.
const CommandEntry* findCommand(const std::string& word);
