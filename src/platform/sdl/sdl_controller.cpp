// Game controllers: A is the left click (Enter in dialogs), B the right
// click, Start the right click too (the right-click menu), the d-pad and the
// left stick are arrow keys the engine moves from item to item with, the
// shoulder buttons turn the mouse wheel (pages of the text history).
// Controllers plugged in while the game runs are taken.
#include <SDL.h>

#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

struct Pad {
  SDL_JoystickID id;
  SDL_GameController* controller;
  int stickX = 0, stickY = 0;  // -1, 0, 1: where the left stick was last pushed
};

std::vector<Pad> pads;

// The stick counts as pushed beyond half way, and as back once within a quarter.
constexpr int kPushed = 16384, kBack = 8192;

void arrow(uint32_t key) {
  sdlPush(MSG_KEYDOWN, key, kKeyFromController, 0);
  sdlPush(MSG_KEYUP, key, kKeyFromController, 0);
}

// At the pointer as it is when the engine takes the message: arrows
// before it may still move the pointer.
void mouseButton(uint32_t id) { sdlPush(id, 0, kAtPointer, kAtPointer); }

void button(Uint8 which, bool down) {
  switch (which) {
    case SDL_CONTROLLER_BUTTON_A:
      // Dialogs take Enter as a key; its character would reach the wait
      // under the dialog as a click once the dialog closed.
      if (sdlWaitKind() == WAIT_DIALOG) {
        sdlPush(down ? MSG_KEYDOWN : MSG_KEYUP, KEY_RETURN, 0, 0);
      } else {
        mouseButton(down ? MSG_LBUTTONDOWN : MSG_LBUTTONUP);
      }
      break;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_START:
      mouseButton(down ? MSG_RBUTTONDOWN : MSG_RBUTTONUP);
      break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      // Left goes back into the history, as the wheel turned up does.
      if (down) sdlPush(MSG_MOUSEWHEEL, which == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ? 1u : (uint32_t)-1, 0, 0);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      if (down) arrow(KEY_UP);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      if (down) arrow(KEY_DOWN);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      if (down) arrow(KEY_LEFT);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      if (down) arrow(KEY_RIGHT);
      break;
    default:
      break;
  }
}

// One arrow each time the stick is pushed out along an axis.
void stick(Pad& pad, Uint8 axis, int value) {
  int& was = axis == SDL_CONTROLLER_AXIS_LEFTX ? pad.stickX : pad.stickY;
  int now = value >= kPushed ? 1 : value <= -kPushed ? -1 : (value > -kBack && value < kBack) ? 0 : was;
  if (now == was) return;
  was = now;
  if (now == 0) return;
  if (axis == SDL_CONTROLLER_AXIS_LEFTX)
    arrow(now > 0 ? KEY_RIGHT : KEY_LEFT);
  else
    arrow(now > 0 ? KEY_DOWN : KEY_UP);
}

Pad* padOf(SDL_JoystickID id) {
  for (Pad& p : pads)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace

bool sdlControllerEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (!controller) return true;
      SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (padOf(id))
        SDL_GameControllerClose(controller);  // announced twice
      else
        pads.push_back(Pad{id, controller});
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      for (size_t i = 0; i < pads.size(); i++) {
        if (pads[i].id != event.cdevice.which) continue;
        SDL_GameControllerClose(pads[i].controller);
        pads.erase(pads.begin() + (long)i);
        break;
      }
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (padOf(event.cbutton.which)) button(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* pad = padOf(event.caxis.which);
          pad && (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY))
        stick(*pad, event.caxis.axis, event.caxis.value);
      return true;
    default:
      return false;
  }
}
