// Waiting for the player and for the clock.
#pragma once
#include <cstdint>

// Waits for a click (or Space or Enter), showing the cursor `cursorKind`
// names at (cursorPosX, cursorPosY) and animating the scene meanwhile.
void waitForClick();
// Waits `ms` milliseconds; when `clickEnds`, a left-button release ends it.
void timedWait(uint32_t ms, bool clickEnds);
// Loads the two click-wait cursors for a new game.
void resetWaitsForGame();
