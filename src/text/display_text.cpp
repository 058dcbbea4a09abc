// The text display. For now a text line is only recorded: the lines reach
// the runner's transcript, and the pen stays at the top of the page.
#include "script/script.h"
#include "text/text.h"

void displayText(const char* text) { platformNoteTextLine(text); }

void resetTextForGame() {
  Engine& e = *theEngine;
  e.penColumn = 0;
  e.penRow = 0;
  e.skipMode = 0;
  e.autoMode = 0;
  e.autoClick = 0;
  e.abortText = 0;
}

static const CommandEntry textCommands[] = {{nullptr, MODE_BOTH, nullptr}};
const CommandTable textCommandTable = {textCommands, 0};
