// Moving from item to item with a game controller's d-pad or stick: the
// waits that show items (selection lines, menu entries, buttons, a dialog's
// buttons) step to the nearest item in the pressed direction and put the
// pointer on its centre, so that the controller's A button clicks it.
#pragma once
#include <cstdint>

#include "platform/platform.h"

struct FocusRect {
  int64_t left, top, right, bottom;  // right and bottom lie just outside
};

// An arrow key sent by a game controller (not the keyboard's).
bool isControllerArrow(const PlatformMessage& message);
// The item to go to from `current` (-1 when none is chosen yet: then the
// first item, or the last going up or left) for an arrow key; `current`
// when no item lies that way.
int focusStep(const FocusRect* items, int count, int current, uint32_t key);
// Puts the pointer on the centre of an item (kept on the screen).
void movePointerTo(const FocusRect& item);
