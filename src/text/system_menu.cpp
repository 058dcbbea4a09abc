// The right-click system menu.
#include "text/text.h"

void openRightClickMenu(int) {
  // The system menu (save, load, lookback, reset) is not offered yet: a
  // right click in a wait does nothing.
}
