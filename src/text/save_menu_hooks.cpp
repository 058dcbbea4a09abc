// The save and load entries of the right-click menu, until saved games are
// built: choosing them changes nothing. Weak, so that the real ones win.
#include "text/text.h"

__attribute__((weak)) void openSaveMenu() {}

__attribute__((weak)) bool openLoadMenu() { return false; }
