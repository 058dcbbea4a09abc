// Text and interaction: the text window, the text display, waits and menus.
#pragma once
#include "engine.h"

// Shows one text line (Shift_JIS) as the script gave it, after variable
// substitution.
void displayText(const char* text);
// Puts the text settings and the click state back to their game-start values.
void resetTextForGame();
// Takes the text window off the screen before a picture change when the
// window hides itself automatically.
void hideTextWindow();
// The right-click system menu. `request` -1 is a right click (what the
// script chose with rmenu, rlookback or roff, unless rmode switched right
// clicks off); 0 to 5 run one function directly: 0 the text history, 1 the
// window erase, 2 load, 3 save, 4 reset, 5 skip. A load sets abortText, a
// reset resetPending; the caller abandons its work when either is set. The
// menu never runs twice at once.
void openRightClickMenu(int request);
// The text history, opened by turning the mouse wheel up while the game
// waits for the player (not where right clicks are switched off).
void openLookbackByWheel();
// The text history display: 0 when there was nothing to show, 1 after the
// player left it.
int showLookback();
// The save and load entries of the right-click menu. The menu has saved the
// text layers and gives them back afterwards; these run the slot menu and
// its question (empty the layers with clearTextLayers before each, ask with
// askYesNo) until the player saves or loads or cancels. openLoadMenu gives
// true when a game was loaded.
void openSaveMenu();
bool openLoadMenu();
// The menus' and the history display's settings at the start of each engine
// pass, and the history display's own arrow pictures where the define block
// gave none.
void resetMenusForPass();
void loadDefaultLookbackButtons();
// Moves the pen to the start of the next line, recording the break.
void newLine();
// Text display values: start-up ones at each engine pass, game-start ones.
void resetTextDisplayForPass();
void resetTextDisplayForGame();

// The text history.
void clearHistory();
void appendHistoryCell(const char* cell);
void appendHistoryLineBreak();
void appendHistoryPageMark();
// Page k (0 = the oldest) of the history: the text between the k-th page
// mark and the next; the text after the last mark is no page yet.
std::string copyHistoryPage(int32_t k);

// The text commands' rows (see CommandEntry in script/script.h).
struct CommandTable;
extern const CommandTable textWindowCommandTable;
extern const CommandTable textDisplayCommandTable;
extern const CommandTable waitCommandTable;
extern const CommandTable selectionCommandTable;
extern const CommandTable lookbackCommandTable;
extern const CommandTable systemMenuCommandTable;
extern const CommandTable inputCommandTable;
