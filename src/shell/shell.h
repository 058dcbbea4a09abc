// The application shell: start-up, the engine pass, the window procedure
// and shut-down.
#pragma once
#include "engine.h"

// Process entry: makes the engine and runs passes until the program ends.
[[noreturn]] void startEngine();
[[noreturn]] void runEngine();
// Both end the process with `exitStatus` (an ExitStatus of platform.h).
[[noreturn]] void shutdown(int exitStatus = EXIT_GAME_ENDED);
[[noreturn]] void destroyMainWindow(int exitStatus = EXIT_GAME_ENDED);
// Called by `game` when the define block has run.
void defineBlockEnded();

// A modal message box in the window (or the platform's, where there is
// no window to draw in). Texts are Shift_JIS.
MessageBoxAnswer showMessageBox(const char* sjisTitle, const char* sjisText, MessageBoxKind kind);
// A key that closed a box or a menu is taken whole: the character message
// that came with it (Enter and Space are clicks to the waits) is removed.
void dropCharacterOfKey(uint32_t key);

// The cursor of `mousecursor` where the pointer is strictly inside the
// client area, the arrow elsewhere.
void showMouseCursor();
// Every engine pass starts with the arrow: the cursor of `mousecursor` goes.
void forgetMouseCursor();

// Handles one window message.
void windowProc(const PlatformMessage& message);
// Removes one waiting message, if any, and handles it; true when there was one.
bool pumpOneMessage();
// Every wait for the player or the clock is a loop of this shape:
//   for (;;) { if (done) break; if (!pumpOneMessage()) idleUntil(deadline); animateScene(); }
// idleUntil sleeps until a message waits, `deadline` passes or the scene's
// next animation step is due, whichever comes first; it never spins.
void idleUntil(uint32_t deadline);
// A deadline so far off that only input or the scene wakes the wait.
uint32_t noDeadline();

// The shell's command rows (see CommandEntry in script/script.h).
struct CommandTable;
extern const CommandTable windowCommandTable;
extern const CommandTable archiveCommandTable;
