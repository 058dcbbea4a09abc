// What showing the window's picture costs on a 1920x1080 window: the
// 640x480 picture uploaded whole and drawn scaled to fit, in each way of
// scaling, against the plain upload and unscaled draw of a 1920x1080
// picture (what scaling on the processor would cost at the least). On SDL's
// off-screen driver, so the renderer is SDL's own software one.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
int currentMode = 0;  // the backend starts with sharp-smooth; F9 steps on

SDL_Window* window() {
  static SDL_Window* w = [] {
    static char config[] = "/tmp/qr-scaling-bench-XXXXXX";
    if (!mkdtemp(config)) abort();
    setenv("XDG_CONFIG_HOME", config, 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platformCreateWindow(640, 480);
    platformShowWindow();
    SDL_Window* made = SDL_GetWindowFromID(1);
    SDL_SetWindowSize(made, kWidth, kHeight);
    platformWaitMessage(platformTicks() + 5);  // the size change reaches the backend
    uint8_t* picture = platformWindowPicture();
    for (size_t i = 0; i < (size_t)640 * 3 * 480; i++) picture[i] = (uint8_t)(i * 7);
    return made;
  }();
  return w;
}

void useMode(int mode) {
  window();
  while (currentMode != mode) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F9;
    SDL_PushEvent(&key);
    platformWaitMessage(platformTicks() + 1);
    PlatformMessage m;
    while (platformPeekMessage(&m, 0, 0, true)) {
    }
    currentMode = (currentMode + 1) % 3;
  }
}

// Arg: 0 sharp-smooth, 1 sharp, 2 smooth.
void BM_PresentScaled1080(benchmark::State& state) {
  useMode((int)state.range(0));
  for (auto _ : state) {
    platformWindowPictureChanged(0, 479);
    sdlPresentNow();
  }
  static const char* const names[] = {"sharp-smooth", "sharp", "smooth"};
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_PresentScaled1080)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PlainUpload1080(benchmark::State& state) {
  SDL_Renderer* renderer = SDL_GetRenderer(window());
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  std::vector<uint8_t> pixels((size_t)kWidth * kHeight * 3);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (uint8_t)(i * 7);
  SDL_Rect all{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kWidth * 3);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &all);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyTexture(texture);
}
BENCHMARK(BM_PlainUpload1080)->Unit(benchmark::kMillisecond);

}  // namespace
