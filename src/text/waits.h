// Waiting for the player and for the clock.
#pragma once
#include <cstdint>

// Waits for a click (or Space or Enter), showing the cursor `cursorKind`
// names at (cursorPosX, cursorPosY) and animating the scene meanwhile.
void waitForClick();
// Waits `ms` milliseconds; when `clickEnds`, a left-button release ends it.
void timedWait(uint32_t ms, bool clickEnds);
// Removes pending left-button releases and characters from the queue, so
// that clicks and keys made before a wait began do not end it.
void dropPendingClicks();
// Loads the two click-wait cursors for a new game.
void resetWaitsForGame();
