// The SDL backend: the real window, its picture shown through a texture,
// SDL events turned into engine messages, the monotonic clock.
#include <SDL.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/common/end_signals.h"
#include "platform/common/player_settings.h"
#include "platform/common/scaling.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 640, height = 480;
  // The player's settings as read at start-up, and as they are now.
  PlayerSettings loaded, settings;
  // Window mode: the size last asked of SDL, and whether the player chose
  // the size (then it stays when the picture or the menu strip changes).
  int requestedWidth = 0, requestedHeight = 0;
  bool playerSized = false;
  int windowedWidth = 0, windowedHeight = 0;
  // Sharp-smooth: the canvas enlarged by a whole factor, filtered from there.
  SDL_Texture* stage = nullptr;
  int stageWidth = 0, stageHeight = 0;
  // Full screen's size: its late size events are not the player's doing.
  int fullWidth = 0, fullHeight = 0;
  std::vector<uint8_t> picture;     // bottom-up BGR rows, padded to 4 bytes
  std::vector<uint8_t> upload;      // top-down packed rows for the texture
  int changedTop = -1, changedBottom = -1;
  std::deque<PlatformMessage> queue;
  uint32_t timerPeriod = 0, nextTimer = 0;
  std::string caption;
  bool fullScreen = false;
  // The menu strip and the pop-up, drawn by the engine.
  SDL_Texture* strip = nullptr;
  int stripHeight = 0;
  SDL_Texture* popup = nullptr;
  SDL_Rect popupRect{0, 0, 0, 0};
  // The pointer as the last mouse event placed it, in client coordinates.
  int pointerX = 0, pointerY = 0;
  // Text input for an edit field, and the input method's composition (Shift_JIS).
  bool textInput = false;
  std::string composition;
  // The window is presented when its picture changed, at most once a
  // display refresh; SDL's events are pumped at most once a millisecond
  // unless the engine is about to block.
  bool needsPresent = false;
  uint32_t lastPresent = 0;
  uint32_t refreshMs = 16;
  uint32_t lastPump = 0;
  uint32_t presentCost = 1;  // how long the last present took, in ms
  // Counted for the real-time benchmark (QR_STATS_FILE names where the
  // figures go at exit): presents, the shortest gap between two, and when
  // the shown window was first presented.
  uint64_t presents = 0;
  uint32_t shortestGap = UINT32_MAX;
  uint32_t startTicks = platformTicks(), firstShownPresent = 0;
  bool shown = false;
  // ... and when the first text line was handed over and the first waits
  // for the player began, to time typing.
  uint32_t firstTextLine = 0;
  uint32_t waitStarts[8] = {};
  int waitCount = 0;
  PlayerWait waitKind = WAIT_CLICK;
};

SdlState sdl;

int rowBytes(int width) { return (width * 3 + 3) & ~3; }

// Rows above the client area: the menu strip in window mode; in full screen
// the strip lies over the top of the picture instead.
int clientTop() { return sdl.fullScreen ? 0 : sdl.stripHeight; }

// The canvas: the picture with the menu strip above it in window mode.
int canvasHeight() { return sdl.height + clientTop(); }

void setWindowSize(int width, int height) {
  if (width == sdl.requestedWidth && height == sdl.requestedHeight) return;
  sdl.requestedWidth = width;
  sdl.requestedHeight = height;
  SDL_SetWindowSize(sdl.window, width, height);
}

// In window mode the window has the canvas's own size unless the player
// chose another.
void layOut() {
  if (!sdl.window || sdl.fullScreen) return;
  if (sdl.playerSized)
    setWindowSize(sdl.windowedWidth, sdl.windowedHeight);
  else
    setWindowSize(sdl.width, canvasHeight());
  sdl.needsPresent = true;
}

struct WindowGeometry {
  ScaledLayout layout;
  int windowWidth, windowHeight, drawableWidth, drawableHeight;
};

WindowGeometry geometry() {
  WindowGeometry g{};
  SDL_GetWindowSize(sdl.window, &g.windowWidth, &g.windowHeight);
  if (!sdl.renderer || SDL_GetRendererOutputSize(sdl.renderer, &g.drawableWidth, &g.drawableHeight) != 0) {
    g.drawableWidth = g.windowWidth;
    g.drawableHeight = g.windowHeight;
  }
  g.layout = layOutScaled(sdl.width, canvasHeight(), g.drawableWidth, g.drawableHeight, sdl.settings.scale);
  return g;
}

// A window point to client coordinates; the border lies outside the picture.
void windowToClient(int wx, int wy, int* x, int* y) {
  WindowGeometry g = geometry();
  windowToCanvas(g.layout, sdl.width, canvasHeight(), g.windowWidth, g.windowHeight, g.drawableWidth,
                 g.drawableHeight, wx, wy, x, y);
  *y -= clientTop();
}

void createTexture() {
  if (sdl.texture) SDL_DestroyTexture(sdl.texture);
  sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, sdl.width,
                                  sdl.height);
  layOut();
}

SDL_Texture* makeTexture(SDL_Texture* old, const uint32_t* pixels, int width, int height) {
  if (old) SDL_DestroyTexture(old);
  if (!pixels || width <= 0 || height <= 0) return nullptr;
  SDL_Texture* texture =
      SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture) SDL_UpdateTexture(texture, nullptr, pixels, width * 4);
  return texture;
}

// Draws the canvas (picture, menu strip, pop-up) into `to`, which stands for
// the whole canvas, every piece filtered by `mode`.
void drawCanvas(const SDL_Rect& to, SDL_ScaleMode mode) {
  int cw = sdl.width, ch = canvasHeight();
  auto place = [&](int x, int y, int w, int h) {
    SDL_Rect r;
    r.x = to.x + (int)((int64_t)x * to.w / cw);
    r.y = to.y + (int)((int64_t)y * to.h / ch);
    r.w = to.x + (int)((int64_t)(x + w) * to.w / cw) - r.x;
    r.h = to.y + (int)((int64_t)(y + h) * to.h / ch) - r.y;
    return r;
  };
  SDL_Rect client = place(0, clientTop(), sdl.width, sdl.height);
  SDL_SetTextureScaleMode(sdl.texture, mode);
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &client);
  if (sdl.strip) {
    SDL_Rect strip = place(0, 0, sdl.width, sdl.stripHeight);
    SDL_SetTextureScaleMode(sdl.strip, mode);
    SDL_RenderCopy(sdl.renderer, sdl.strip, nullptr, &strip);
  }
  if (sdl.popup) {
    SDL_Rect at = place(sdl.popupRect.x, sdl.popupRect.y + clientTop(), sdl.popupRect.w, sdl.popupRect.h);
    SDL_SetTextureScaleMode(sdl.popup, mode);
    SDL_RenderCopy(sdl.renderer, sdl.popup, nullptr, &at);
  }
}

// The canvas enlarged by a whole factor with nearest pixels, then filtered
// to its place; straight to its place where no such step is needed or the
// renderer cannot draw into a texture.
void drawScaled(const ScaledLayout& l) {
  SDL_Rect to{l.x, l.y, l.width, l.height};
  if (l.wholeFactor > 0 && SDL_RenderTargetSupported(sdl.renderer)) {
    int w = sdl.width * l.wholeFactor, h = canvasHeight() * l.wholeFactor;
    if (!sdl.stage || sdl.stageWidth != w || sdl.stageHeight != h) {
      if (sdl.stage) SDL_DestroyTexture(sdl.stage);
      sdl.stage = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
      sdl.stageWidth = w;
      sdl.stageHeight = h;
    }
    if (sdl.stage && SDL_SetRenderTarget(sdl.renderer, sdl.stage) == 0) {
      drawCanvas(SDL_Rect{0, 0, w, h}, SDL_ScaleModeNearest);
      SDL_SetRenderTarget(sdl.renderer, nullptr);
      SDL_SetTextureScaleMode(sdl.stage, SDL_ScaleModeLinear);
      SDL_RenderCopy(sdl.renderer, sdl.stage, nullptr, &to);
      return;
    }
  }
  drawCanvas(to, l.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

// The frame as it stands: the picture's changed rows uploaded, the canvas
// scaled into the drawable with black round it.
void drawFrame() {
  if (sdl.changedTop >= 0) {
    int stride = rowBytes(sdl.width);
    int packed = sdl.width * 3;
    sdl.upload.resize((size_t)packed * sdl.height);
    for (int y = sdl.changedTop; y <= sdl.changedBottom; y++) {
      const uint8_t* source = sdl.picture.data() + (size_t)(sdl.height - 1 - y) * stride;
      memcpy(sdl.upload.data() + (size_t)y * packed, source, packed);
    }
    SDL_Rect rows{0, sdl.changedTop, sdl.width, sdl.changedBottom - sdl.changedTop + 1};
    SDL_UpdateTexture(sdl.texture, &rows, sdl.upload.data() + (size_t)sdl.changedTop * packed, packed);
    sdl.changedTop = sdl.changedBottom = -1;
  }
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  drawScaled(geometry().layout);
}

void present() {
  if (!sdl.renderer) return;
  uint32_t began = platformTicks();
  drawFrame();
  SDL_RenderPresent(sdl.renderer);
  uint32_t now = platformTicks();
  if (sdl.presents && now - sdl.lastPresent < sdl.shortestGap) sdl.shortestGap = now - sdl.lastPresent;
  if (sdl.shown && !sdl.firstShownPresent) sdl.firstShownPresent = now;
  sdl.presents++;
  sdl.needsPresent = false;
  sdl.lastPresent = now;
  sdl.presentCost = std::max<uint32_t>(1, now - began);
}

bool presentDue() { return sdl.needsPresent && platformTicks() - sdl.lastPresent >= sdl.refreshMs; }

void presentIfDue() {
  if (presentDue()) present();
}

void push(uint32_t id, uint32_t wParam, int x, int y) { sdl.queue.push_back(PlatformMessage{id, wParam, x, y}); }

void pushMouse(uint32_t id, int x, int y) {
  windowToClient(x, y, &sdl.pointerX, &sdl.pointerY);
  push(id, 0, sdl.pointerX, sdl.pointerY);
}

void saveSettingsIfChanged() {
  sdl.settings.fullScreen = sdl.fullScreen;
  sdl.settings.windowWidth = sdl.playerSized ? sdl.windowedWidth : 0;
  sdl.settings.windowHeight = sdl.playerSized ? sdl.windowedHeight : 0;
  if (formatPlayerSettings(sdl.settings) == formatPlayerSettings(sdl.loaded)) return;
  if (savePlayerSettings(sdl.settings))
    sdl.loaded = sdl.settings;
  else
    fprintf(stderr, "quillrune: cannot write %s\n", userConfigPath("player.ini").c_str());
}

// The size the player gave the window (not one the program asked for).
void windowSizeChanged(int width, int height) {
  sdl.needsPresent = true;
  if (sdl.fullScreen || (width == sdl.requestedWidth && height == sdl.requestedHeight)) return;
  if (width == sdl.fullWidth && height == sdl.fullHeight) return;
  sdl.playerSized = width != sdl.width || height != canvasHeight();
  sdl.windowedWidth = sdl.requestedWidth = width;
  sdl.windowedHeight = sdl.requestedHeight = height;
}

// Keys that move and delete in an edit field.
uint32_t editingKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE: return KEY_BACK;
    case SDLK_DELETE: return KEY_DELETE;
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_HOME: return KEY_HOME;
    case SDLK_END: return KEY_END;
    default: return 0;
  }
}

// Finished text becomes Shift_JIS characters; a composition is kept for the
// edit field to show.
void typedText(const SDL_Event& event) {
  if (event.type == SDL_TEXTINPUT) {
    for (unsigned char c : platformUtf8ToSjis(event.text.text)) push(MSG_CHAR, c, 0, 0);
    sdl.composition.clear();
  } else {
    sdl.composition = platformUtf8ToSjis(event.edit.text);
  }
  push(MSG_IMECOMPOSITION, 0, 0, 0);
}

void handleEvent(const SDL_Event& event) {
    if (sdlControllerEvent(event)) return;
    switch (event.type) {
      case SDL_QUIT:
        push(MSG_CLOSE, 0, 0, 0);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          sdl.needsPresent = true;
          push(MSG_PAINT, 0, 0, 0);
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          windowSizeChanged(event.window.data1, event.window.data2);
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        sdl.changedTop = 0;
        sdl.changedBottom = sdl.height - 1;
        sdl.needsPresent = true;
        break;
      case SDL_MOUSEMOTION:
        pushMouse(MSG_MOUSEMOVE, event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        uint32_t id = 0;
        if (event.button.button == SDL_BUTTON_LEFT) id = down ? MSG_LBUTTONDOWN : MSG_LBUTTONUP;
        if (event.button.button == SDL_BUTTON_RIGHT) id = down ? MSG_RBUTTONDOWN : MSG_RBUTTONUP;
        if (id) pushMouse(id, event.button.x, event.button.y);
        break;
      }
      case SDL_MOUSEWHEEL: {
        // Up (away from the player) is positive, whatever the system's scrolling direction.
        int32_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches) push(MSG_MOUSEWHEEL, (uint32_t)notches, 0, 0);
        break;
      }
      case SDL_KEYDOWN: {
        SDL_Keycode key = event.key.keysym.sym;
        uint32_t code = 0, character = 0;
        if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT)) {
          if (!event.key.repeat) push(MSG_TOGGLE_FULL_SCREEN, 0, 0, 0);
          break;
        }
        if (key == SDLK_F9) {
          // The next way of scaling the picture.
          sdl.settings.scale = (ScaleMode)((sdl.settings.scale + 1) % SCALE_MODE_COUNT);
          sdl.needsPresent = true;
          saveSettingsIfChanged();
          break;
        }
        if (key == SDLK_SPACE) code = KEY_SPACE, character = ' ';
        else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) code = KEY_RETURN, character = '\r';
        else if (key == SDLK_ESCAPE) code = KEY_ESCAPE, character = 0x1B;
        else if (key == SDLK_UP) code = KEY_UP;
        else if (key == SDLK_DOWN) code = KEY_DOWN;
        else if (key >= SDLK_a && key <= SDLK_z) code = (uint32_t)(key - SDLK_a + 'A');
        else if (key >= SDLK_0 && key <= SDLK_9) code = (uint32_t)key;
        else code = editingKey(key);
        if (code) push(MSG_KEYDOWN, code, 0, 0);
        // While text input is on, typed characters come as text input.
        if (character && !(sdl.textInput && character == ' ')) push(MSG_CHAR, character, 0, 0);
        break;
      }
      case SDL_TEXTINPUT:
      case SDL_TEXTEDITING:
        if (sdl.textInput) typedText(event);
        break;
      default:
        break;
    }
}

// Moves what happened into the queue: window events (at most once a
// millisecond unless `always`), the timer tick and an ending signal.
void pumpEvents(bool always) {
  sdlTakeMediaNotices();
  uint32_t now = platformTicks();
  if (always || now != sdl.lastPump) {
    sdl.lastPump = now;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
  }
  if (sdl.timerPeriod && (int32_t)(now - sdl.nextTimer) >= 0) {
    sdl.nextTimer = now + sdl.timerPeriod;
    bool queued = false;
    for (const PlatformMessage& m : sdl.queue) queued = queued || m.id == MSG_TIMER;
    if (!queued) push(MSG_TIMER, 1, 0, 0);
  }
  if (takeEndSignal()) push(MSG_ENDSESSION, 0, 0, 0);
}

}  // namespace

uint32_t platformTicks() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint32_t)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u);
}

void platformSleep(uint32_t ms) {
  presentIfDue();
  if (ms == 0) {
    sched_yield();
    return;
  }
  timespec wait{(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
}

bool platformPeekMessage(PlatformMessage* out, uint32_t first, uint32_t last, bool remove) {
  pumpEvents(false);
  for (auto it = sdl.queue.begin(); it != sdl.queue.end(); ++it) {
    if ((first == 0 && last == 0) || (it->id >= first && it->id <= last)) {
      if (it->x == kAtPointer) {
        it->x = sdl.pointerX;
        it->y = sdl.pointerY;
      }
      if (out) *out = *it;
      if (remove) sdl.queue.erase(it);
      return true;
    }
  }
  return false;
}

void platformPostMessage(const PlatformMessage& message) { sdl.queue.push_back(message); }

void platformWaitMessage(uint32_t deadline) {
  for (;;) {
    pumpEvents(true);
    // A present that would run past the deadline waits for the next wait,
    // so that typing and animation keep their times.
    uint32_t now = platformTicks();
    int32_t ahead = (int32_t)(deadline - now);
    if (presentDue() && ahead >= (int32_t)sdl.presentCost) {
      present();
      now = platformTicks();
      ahead = (int32_t)(deadline - now);
    }
    if (!sdl.queue.empty()) return;
    if (ahead <= 0) return;
    if (sdl.timerPeriod) ahead = std::min(ahead, (int32_t)(sdl.nextTimer - now));
    if (sdl.needsPresent) {
      int32_t due = (int32_t)(sdl.lastPresent + sdl.refreshMs - now);
      if (due > 0 && due + (int32_t)sdl.presentCost <= ahead) ahead = due;
    }
    // A signal does not wake SDL's wait: look again at least four times a second.
    ahead = std::clamp(ahead, 1, 250);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ahead)) handleEvent(event);
  }
}

bool platformInputWaiting() {
  pumpEvents(false);
  for (const PlatformMessage& m : sdl.queue)
    if (m.id != MSG_TIMER) return true;
  return false;
}

void platformStartTimer(uint32_t periodMs) {
  sdl.timerPeriod = periodMs;
  sdl.nextTimer = platformTicks() + periodMs;
}

void platformStopTimer() { sdl.timerPeriod = 0; }

void (*sdlWaitHook)(int kind) = nullptr;

void platformNoteWaitingForPlayer(PlayerWait kind) {
  sdl.waitKind = kind;
  if (sdlWaitHook) sdlWaitHook(kind);
  if (sdl.waitCount < 8) sdl.waitStarts[sdl.waitCount++] = platformTicks() - sdl.startTicks;
}

void platformCreateWindow(int width, int height) {
  // The engine's own handlers end the program; SDL's would ask the player.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    fprintf(stderr, "quillrune: cannot open a window (no display?): %s\n", SDL_GetError());
    exit(1);
  }
  // Without a display SDL falls back to drawing off screen, where nobody
  // could ever play: that is a start-up failure unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = getenv("SDL_VIDEODRIVER");
  if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy")) && !(asked && !strcmp(asked, driver))) {
    fprintf(stderr, "quillrune: no display to open the window on (set DISPLAY, or run under xvfb-run)\n");
    SDL_Quit();
    exit(1);
  }
  // Game controllers are welcome but not needed.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  installEndSignalHandlers();
  SDL_StopTextInput();  // on only while an edit field is open
  sdl.loaded = sdl.settings = loadPlayerSettings();
  if (sdl.settings.windowWidth > 0) {
    sdl.playerSized = true;
    sdl.windowedWidth = sdl.settings.windowWidth;
    sdl.windowedHeight = sdl.settings.windowHeight;
  }
  sdl.window = SDL_CreateWindow("", 20, 40, width, height,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!sdl.window) {
    fprintf(stderr, "quillrune: cannot open the window: %s\n", SDL_GetError());
    exit(1);
  }
  sdl.requestedWidth = width;
  sdl.requestedHeight = height;
  SDL_SetWindowMinimumSize(sdl.window, kSmallestWindowSide, kSmallestWindowSide);
  sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(sdl.window), &mode) == 0 && mode.refresh_rate > 0)
    sdl.refreshMs = (uint32_t)std::max(1, 1000 / mode.refresh_rate);
  platformResizeWindow(width, height);
}

void platformResizeWindow(int width, int height) {
  sdl.width = width;
  sdl.height = height;
  sdl.picture.assign((size_t)rowBytes(width) * height, 0);
  if (sdl.window) {
    createTexture();
    if (width == 800) SDL_SetWindowPosition(sdl.window, 20, 50);
  }
  sdl.changedTop = 0;
  sdl.changedBottom = height - 1;
  sdl.needsPresent = true;
}

void platformShowWindow() {
  SDL_ShowWindow(sdl.window);
  sdl.shown = true;
  sdl.needsPresent = true;
  presentIfDue();
}

void platformSetCaption(const char* sjisText) {
  sdl.caption = platformSjisToUtf8(sjisText);
  SDL_SetWindowTitle(sdl.window, sdl.caption.c_str());
}

uint8_t* platformWindowPicture() { return sdl.picture.data(); }

void platformSetMenuStrip(const uint32_t* pixels, int width, int height) {
  sdl.strip = makeTexture(sdl.strip, pixels, width, height);
  sdl.needsPresent = true;
  int rows = sdl.strip ? height : 0;
  if (rows != sdl.stripHeight) {
    sdl.stripHeight = rows;
    layOut();
  }
}

void platformSetPopup(const uint32_t* pixels, int x, int y, int width, int height) {
  sdl.popup = makeTexture(sdl.popup, pixels, width, height);
  sdl.popupRect = SDL_Rect{x, y, width, height};
  sdl.needsPresent = true;
}

// Full screen the way the engine was designed to make it: the window loses
// its frame and covers the desktop, over everything else; the picture is
// scaled up into it. This needs no window manager to carry it out.
bool platformSetFullScreen(bool on) {
  if (!sdl.window) return false;
  if (on) {
    SDL_Rect desktop;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(sdl.window), &desktop) != 0) return false;
    SDL_SetWindowBordered(sdl.window, SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(sdl.window, SDL_TRUE);
    SDL_SetWindowPosition(sdl.window, desktop.x, desktop.y);
    sdl.fullWidth = desktop.w;
    sdl.fullHeight = desktop.h;
    SDL_SetWindowSize(sdl.window, desktop.w, desktop.h);
    SDL_RaiseWindow(sdl.window);
  } else {
    SDL_SetWindowAlwaysOnTop(sdl.window, SDL_FALSE);
    SDL_SetWindowBordered(sdl.window, SDL_TRUE);
  }
  sdl.fullScreen = on;
  sdl.requestedWidth = sdl.requestedHeight = 0;  // the window mode's size is asked for again
  layOut();
  if (!on) SDL_SetWindowPosition(sdl.window, 20, 50);
  sdl.changedTop = 0;
  sdl.changedBottom = sdl.height - 1;
  sdl.needsPresent = true;
  return true;
}

void platformWindowPictureChanged(int top, int bottom) {
  if (top < 0) top = 0;
  if (bottom >= sdl.height) bottom = sdl.height - 1;
  if (top > bottom) return;
  if (sdl.changedTop < 0 || top < sdl.changedTop) sdl.changedTop = top;
  if (bottom > sdl.changedBottom) sdl.changedBottom = bottom;
  sdl.needsPresent = true;
}

bool platformDialogsInWindow() { return sdl.window && (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_SHOWN); }

void platformReportError(const char* sjisTitle, const char* sjisText) {
  std::string text = platformSjisToUtf8(sjisText);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  fprintf(stderr, "quillrune: %s: %s\n", platformSjisToUtf8(sjisTitle).c_str(), text.c_str());
}

MessageBoxAnswer platformMessageBox(const char* sjisTitle, const char* sjisText, MessageBoxKind kind) {
  std::string title = platformSjisToUtf8(sjisTitle), text = platformSjisToUtf8(sjisText);
  SDL_MessageBoxButtonData okButton[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_OK, "OK"}};
  SDL_MessageBoxButtonData yesNo[] = {{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_NO, "いいえ"},
                                      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_YES, "はい"}};
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.window = sdl.window;
  data.title = title.c_str();
  data.message = text.c_str();
  data.numbuttons = kind == BOX_OK ? 1 : 2;
  data.buttons = kind == BOX_OK ? okButton : yesNo;
  int pressed = kind == BOX_OK ? ANSWER_OK : ANSWER_NO;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
  if (pressed < 0) pressed = kind == BOX_OK ? ANSWER_OK : ANSWER_NO;
  return (MessageBoxAnswer)pressed;
}

int platformChooseFromList(const char* sjisTitle, const std::string* sjisLines, int count, int selected) {
  // Only reached before the window is shown, where no dialog can be drawn.
  fprintf(stderr, "%s\n", platformSjisToUtf8(sjisTitle).c_str());
  for (int i = 0; i < count; i++)
    fprintf(stderr, "%s %d %s\n", i == selected ? "*" : " ", i, platformSjisToUtf8(sjisLines[i]).c_str());
  return -1;
}

void platformStartTextInput(int x, int y, int width, int height) {
  SDL_Rect line{x, y + clientTop(), width, height};
  SDL_SetTextInputRect(&line);
  sdl.textInput = true;
  sdl.composition.clear();
  SDL_StartTextInput();
}

void platformStopTextInput() {
  SDL_StopTextInput();
  sdl.textInput = false;
  sdl.composition.clear();
}

std::string platformCompositionText() { return sdl.composition; }

void platformPointerPosition(int* x, int* y) {
  *x = sdl.pointerX;
  *y = sdl.pointerY;
}

void platformMovePointer(int x, int y) {
  if (sdl.window) {
    WindowGeometry g = geometry();
    int wx = 0, wy = 0;
    canvasToWindow(g.layout, sdl.width, canvasHeight(), g.windowWidth, g.windowHeight, g.drawableWidth,
                   g.drawableHeight, x, y + clientTop(), &wx, &wy);
    SDL_WarpMouseInWindow(sdl.window, wx, wy);
  }
  sdl.pointerX = x;
  sdl.pointerY = y;
  // Taken next: it follows from the message being handled, before any other.
  sdl.queue.push_front(PlatformMessage{MSG_MOUSEMOVE, 0, x, y});
}

void sdlPush(uint32_t id, uint32_t wParam, int x, int y) { push(id, wParam, x, y); }

int sdlWaitKind() { return sdl.waitKind; }

void sdlPresentNow() { present(); }

bool sdlReadFrame(std::vector<uint32_t>& pixels, int* width, int* height) {
  if (!sdl.renderer || SDL_GetRendererOutputSize(sdl.renderer, width, height) != 0) return false;
  drawFrame();
  pixels.assign((size_t)*width * *height, 0);
  return SDL_RenderReadPixels(sdl.renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), *width * 4) == 0;
}

bool platformRemembersFullScreen() { return sdl.loaded.fullScreen; }

bool sdlReadAloudSetting() { return sdl.settings.readAloud; }

void sdlKeepReadAloudSetting(bool on) {
  sdl.settings.readAloud = on;
  saveSettingsIfChanged();
}

void platformNoteTextLine(const char*) {
  if (!sdl.firstTextLine) sdl.firstTextLine = platformTicks() - sdl.startTicks;
}

static void writeStats() {
  const char* path = getenv("QR_STATS_FILE");
  if (!path || !*path) return;
  FILE* f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "presents %llu\nshortest_gap_ms %u\nrefresh_ms %u\nfirst_picture_ms %u\nrun_ms %u\n",
          (unsigned long long)sdl.presents, sdl.presents > 1 ? sdl.shortestGap : 0, sdl.refreshMs,
          sdl.firstShownPresent ? sdl.firstShownPresent - sdl.startTicks : 0, platformTicks() - sdl.startTicks);
  fprintf(f, "first_text_line_ms %u\nwaits_ms", sdl.firstTextLine);
  for (int i = 0; i < sdl.waitCount; i++) fprintf(f, " %u", sdl.waitStarts[i]);
  fprintf(f, "\n");
  fclose(f);
}

void platformExitProcess(int code) {
  writeStats();
  if (sdl.window) saveSettingsIfChanged();
  if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
  if (sdl.window) SDL_DestroyWindow(sdl.window);
  SDL_Quit();
  exit(code);
}
