// The text area's game reset and its command table.
#include "script/script.h"
#include "text/text.h"
#include "text/text_window.h"

void resetTextForGame() {
  Engine& e = *theEngine;
  resetTextWindow();
  resetTextDisplayForGame();
  e.penColumn = 0;
  e.penRow = 0;
  e.systemMenuActive = 0;
  e.menuBackdropDrawn = 0;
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
