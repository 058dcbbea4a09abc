// The text window is not drawn yet, so there is never a window to hide.
#include "text/text.h"

void hideTextWindow() {}
