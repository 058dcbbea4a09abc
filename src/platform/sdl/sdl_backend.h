// What the files of the SDL backend share among themselves.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

// Completion notices of the media (sdl_audio.cpp) become window messages.
void sdlTakeMediaNotices();

// The reading-aloud switch of the player's settings (sdl_platform.cpp).
bool sdlReadAloudSetting();
void sdlKeepReadAloudSetting(bool on);

// Engine messages from the SDL backend's own sources (sdl_platform.cpp).
// A mouse message at kAtPointer gets the pointer's position when taken.
constexpr int kAtPointer = INT32_MIN;
void sdlPush(uint32_t id, uint32_t wParam, int x, int y);
// What the engine last said it waits for.
int sdlWaitKind();
// For the backend's tests: called each time the engine starts waiting for
// the player, before it takes any message.
extern void (*sdlWaitHook)(int kind);
// For the benchmark: presents the window now.
void sdlPresentNow();
// For the backend's tests: draws the frame the next present would show and
// reads it back, at the drawable's size in pixels (0x00RRGGBB, rows top-down).
bool sdlReadFrame(std::vector<uint32_t>& pixels, int* width, int* height);

// Game controllers (sdl_controller.cpp): plugged in at any time; their
// events become mouse and key messages. True when the event was theirs.
bool sdlControllerEvent(const SDL_Event& event);
