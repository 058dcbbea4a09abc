// The text display. For now a text line is only recorded: the lines reach
// the runner's transcript, and the pen stays at the top of the page.
#include "script/script.h"
#include "text/text.h"
#include "text/text_window.h"

void displayText(const char* text) { platformNoteTextLine(text); }

void resetTextForGame() {
  Engine& e = *theEngine;
  resetTextWindow();
  e.penColumn = 0;
  e.penRow = 0;
  e.skipMode = 0;
  e.autoMode = 0;
  e.autoClick = 0;
  e.abortText = 0;
}

static const CommandEntry textCommands[] = {
    {"setwindow", MODE_GAME, cmdSetwindow},
    {"defaultfont", MODE_DEFINE, cmdDefaultfont},
    {"underline", MODE_DEFINE, cmdUnderline},
    {"windoweffect", MODE_BOTH, cmdWindoweffect},
    {"erasetextwindow", MODE_GAME, cmdErasetextwindow},
    {"textoff", MODE_GAME, cmdTextoff},
    {"texton", MODE_GAME, cmdTexton},
    {"textclear", MODE_GAME, cmdTextclear},
    {"textmode", MODE_GAME, cmdTextmode},
    {"menusetwindow", MODE_DEFINE, cmdMenusetwindow},
    {"linkcolor", MODE_DEFINE, cmdLinkcolor},
};
const CommandTable textCommandTable = {textCommands, sizeof textCommands / sizeof textCommands[0]};
