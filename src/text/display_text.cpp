// The text area's game reset.
#include "script/script.h"
#include "text/text.h"
#include "text/text_window.h"

// Clears the text window and its display, puts the pen at column 0, row 0, and clears both menu
// flags.
void resetTextForGame() {
  Engine& e = *theEngine;
  resetTextWindow();
  resetTextDisplayForGame();
  e.penColumn = 0;
  e.penRow = 0;
  e.systemMenuActive = 0;
  e.menuBackdropDrawn = 0;
}
