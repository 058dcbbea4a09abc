// The application shell: start-up, the engine pass, the window procedure
// and shut-down.
#pragma once
#include "engine.h"

// Process entry: makes the engine and runs passes until the program ends.
[[noreturn]] void startEngine();
[[noreturn]] void runEngine();
[[noreturn]] void shutdown();
[[noreturn]] void destroyMainWindow();
// Called by `game` when the define block has run.
void defineBlockEnded();

// Window commands (window_commands.cpp).
void cmdCaption(int);
void cmdMesbox(int);
void cmdMousecursor(int);
void cmdMenuFull(int);
void cmdMenuWindow(int);
void cmdMenuClickPage(int);
void cmdMenuClickDef(int);
void cmdKillmenu(int);
void cmdVersionstr(int);

// A modal message box in the window (or the platform's, where there is
// no window to draw in). Texts are Shift_JIS.
MessageBoxAnswer showMessageBox(const char* sjisTitle, const char* sjisText, MessageBoxKind kind);

// The cursor of `mousecursor` where the pointer is strictly inside the
// client area, the arrow elsewhere.
void showMouseCursor();

// Handles one window message.
void windowProc(const PlatformMessage& message);
// Removes one waiting message, if any, and handles it; true when there was one.
bool pumpOneMessage();
