// The full command table: every area's rows, put together here, above the
// areas, so that the interpreter sees one table and knows no area but its own.
// Linked into every program that runs or checks scripts.
#include "graphics/graphics.h"
#include "media/media.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/text.h"

const CommandTable* const commandTables[] = {
    &variableCommandTable,    &controlCommandTable,        &interpreterCommandTable, &saveCommandTable,
    &imageTagCommandTable,    &pictureDecoderCommandTable, &effectCommandTable,      &sceneCommandTable,
    &pictureToolCommandTable, &buttonCommandTable,         &textWindowCommandTable,  &textDisplayCommandTable,
    &waitCommandTable,        &selectionCommandTable,      &lookbackCommandTable,    &systemMenuCommandTable,
    &inputCommandTable,       &windowCommandTable,         &archiveCommandTable,     &soundCommandTable,
    &mp3CommandTable,         &videoCommandTable,
};
const int commandTableCount = sizeof commandTables / sizeof commandTables[0];
