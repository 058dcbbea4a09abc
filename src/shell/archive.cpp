// `arc "archive|plug-in"` (define block): registers an archive, read
// through the named plug-in whenever a file is not in the game folder.
#include "files/files.h"
#include "script/script.h"
#include "shell/shell.h"
#include "shift_jis.h"

namespace {

void cmdArc(int) {
  if (!registerArchive(asciiLowercaseSjis(readString()))) scriptErrorf("エラー", "SPI設定が多すぎます。");
}

}  // namespace

const CommandEntry archiveCommands[] = {
    {"arc", MODE_DEFINE, "r", cmdArc},
};
const CommandTable archiveCommandTable = commandTable(archiveCommands);
