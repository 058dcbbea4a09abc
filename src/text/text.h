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
// The right-click system menu; `mode` -1 is the call from a click wait.
void openRightClickMenu(int mode);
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
