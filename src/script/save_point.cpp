// The save point: where a saved game restarts. Taken whenever the text pen
// stands at the top-left of the page.
#include "script/script.h"

void captureSavePoint() {
  // Nothing is kept yet: saved games arrive with the save slots.
}
