// The engine's own picture decoder plug-in on SDL2_image: PNG, JPEG, GIF,
// TGA, WebP and the other formats SDL2_image reads. Pictures with a palette
// of at most 256 colours come back as 8-bit pictures with their palette,
// everything else as 24-bit; transparency is dropped as the engine draws
// with its own transparency modes.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>

#include "graphics/picture_plugin_abi.h"

#define QR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kLargestSide = 32768;

PictureInfoHeader headerFor(int width, int height, int bitCount, int colors) {
  PictureInfoHeader h{};
  h.size = 40;
  h.width = width;
  h.height = height;
  h.planes = 1;
  h.bitCount = (uint16_t)bitCount;
  h.colorsUsed = (uint32_t)colors;
  h.imageSize = (uint32_t)((((uint64_t)width * bitCount + 31) / 32) * 4 * (uint64_t)height);
  return h;
}

}  // namespace

QR_EXPORT int GetPicture(const char* name, long, unsigned flags, void** info, void** bits, void*, long) {
  if (!name || !info || !bits || flags != 0) return 1;
  SDL_Surface* picture = IMG_Load(name);
  if (!picture) return 2;
  int width = picture->w, height = picture->h;
  int result = 3;
  SDL_Palette* palette = picture->format->palette;
  bool indexed = palette && picture->format->BitsPerPixel == 8 && palette->ncolors <= 256;
  SDL_Surface* source = indexed ? picture : SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_BGR24, 0);
  if (source && width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide) {
    int bitCount = indexed ? 8 : 24;
    int colors = indexed ? palette->ncolors : 0;
    PictureInfoHeader header = headerFor(width, height, bitCount, colors);
    size_t stride = (((size_t)width * bitCount + 31) / 32) * 4;
    auto* infoBlock = static_cast<uint8_t*>(calloc(1, 40 + 4 * (size_t)colors));
    auto* rows = static_cast<uint8_t*>(calloc(1, stride * (size_t)height));
    if (infoBlock && rows && SDL_LockSurface(source) == 0) {
      memcpy(infoBlock, &header, 40);
      for (int i = 0; i < colors; i++) {
        infoBlock[40 + 4 * i] = palette->colors[i].b;
        infoBlock[40 + 4 * i + 1] = palette->colors[i].g;
        infoBlock[40 + 4 * i + 2] = palette->colors[i].r;
      }
      size_t rowBytes = (size_t)width * (bitCount / 8);
      for (int y = 0; y < height; y++)
        memcpy(rows + (size_t)(height - 1 - y) * stride, (const uint8_t*)source->pixels + (size_t)y * source->pitch,
               rowBytes);
      SDL_UnlockSurface(source);
      *info = infoBlock;
      *bits = rows;
      infoBlock = nullptr;
      rows = nullptr;
      result = 0;
    }
    free(infoBlock);
    free(rows);
  }
  if (source && source != picture) SDL_FreeSurface(source);
  SDL_FreeSurface(picture);
  return result;
}
