// The engine's own picture decoder plug-in: PNG, JPEG, BMP, TGA, WebP, PCX,
// PNM and QOI through SDL2_image, GIF through a reader of its own. Each file
// is recognised by its first bytes and its declared size is checked before
// a decoder allocates for it; formats whose size can't be read first are
// refused. Pictures with a palette of at most 256 colours come back as 8-bit
// pictures with their palette, everything else as 24-bit; transparency is
// dropped as the engine draws with its own transparency modes.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "gif_reader.h"
#include "graphics/picture_plugin_abi.h"
#include "picture_header.h"

#define QR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int64_t kLargestSide = 32768;
// 8192 x 4096: far beyond any screen of a game, small enough that the
// decoder's working copies fit in memory.
constexpr int64_t kMostPixels = 32LL * 1024 * 1024;
constexpr long kLargestFile = 256L * 1024 * 1024;

bool readWholeFile(const char* name, std::vector<uint8_t>& bytes) {
  FILE* file = fopen(name, "rb");
  if (!file) return false;
  bool ok = fseek(file, 0, SEEK_END) == 0;
  long size = ok ? ftell(file) : -1;
  ok = size >= 0 && size <= kLargestFile && fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize((size_t)size);
    ok = fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  fclose(file);
  return ok;
}

bool namedTga(const char* name) {
  const char* dot = strrchr(name, '.');
  return dot && strcasecmp(dot, ".tga") == 0;
}

SDL_Surface* decodeWithSdl(PictureFormat format, const std::vector<uint8_t>& bytes) {
  SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), (int)bytes.size());
  if (!in) return nullptr;
  SDL_Surface* picture = nullptr;
  switch (format) {
    case PICTURE_PNG: picture = IMG_LoadPNG_RW(in); break;
    case PICTURE_JPEG: picture = IMG_LoadJPG_RW(in); break;
    case PICTURE_BMP: picture = IMG_LoadBMP_RW(in); break;
    case PICTURE_WEBP: picture = IMG_LoadWEBP_RW(in); break;
    case PICTURE_PCX: picture = IMG_LoadPCX_RW(in); break;
    case PICTURE_PNM: picture = IMG_LoadPNM_RW(in); break;
    case PICTURE_QOI: picture = IMG_LoadQOI_RW(in); break;
    case PICTURE_TGA: picture = IMG_LoadTGA_RW(in); break;
    default: break;
  }
  SDL_RWclose(in);
  return picture;
}

// The information block and the bottom-up rows the engine receives. Rows
// come top-down from the decoder, each rowBytes long.
int hand(int width, int height, int bitCount, int colors, const uint8_t (*rgb)[3], const uint8_t* rows, size_t pitch,
         void** info, void** bits) {
  PictureInfoHeader header{};
  header.size = 40;
  header.width = width;
  header.height = height;
  header.planes = 1;
  header.bitCount = (uint16_t)bitCount;
  header.colorsUsed = (uint32_t)colors;
  size_t stride = (((size_t)width * bitCount + 31) / 32) * 4;
  header.imageSize = (uint32_t)(stride * (size_t)height);
  auto* infoBlock = static_cast<uint8_t*>(calloc(1, 40 + 4 * (size_t)colors));
  auto* bottomUp = static_cast<uint8_t*>(calloc(1, stride * (size_t)height));
  if (!infoBlock || !bottomUp) {
    free(infoBlock);
    free(bottomUp);
    return 3;
  }
  memcpy(infoBlock, &header, 40);
  for (int i = 0; i < colors; i++) {
    infoBlock[40 + 4 * i] = rgb[i][2];
    infoBlock[40 + 4 * i + 1] = rgb[i][1];
    infoBlock[40 + 4 * i + 2] = rgb[i][0];
  }
  size_t rowBytes = (size_t)width * (bitCount / 8);
  for (int y = 0; y < height; y++)
    memcpy(bottomUp + (size_t)(height - 1 - y) * stride, rows + (size_t)y * pitch, rowBytes);
  *info = infoBlock;
  *bits = bottomUp;
  return 0;
}

int handSdlPicture(SDL_Surface* picture, void** info, void** bits) {
  SDL_Palette* palette = picture->format->palette;
  bool indexed = palette && picture->format->BitsPerPixel == 8 && palette->ncolors <= 256;
  SDL_Surface* source = indexed ? picture : SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_BGR24, 0);
  int result = 3;
  if (source && SDL_LockSurface(source) == 0) {
    uint8_t rgb[256][3] = {};
    int colors = indexed ? palette->ncolors : 0;
    for (int i = 0; i < colors; i++) {
      rgb[i][0] = palette->colors[i].r;
      rgb[i][1] = palette->colors[i].g;
      rgb[i][2] = palette->colors[i].b;
    }
    result = hand(picture->w, picture->h, indexed ? 8 : 24, colors, rgb, static_cast<const uint8_t*>(source->pixels),
                  (size_t)source->pitch, info, bits);
    SDL_UnlockSurface(source);
  }
  if (source && source != picture) SDL_FreeSurface(source);
  return result;
}

}  // namespace

QR_EXPORT int GetPicture(const char* name, long, unsigned flags, void** info, void** bits, void*, long) {
  if (!name || !info || !bits || flags != 0) return 1;
  std::vector<uint8_t> bytes;
  if (!readWholeFile(name, bytes)) return 2;
  PictureHeader header = readPictureHeader(bytes.data(), bytes.size(), namedTga(name));
  if (header.format == PICTURE_UNKNOWN) return 2;
  if (header.format == PICTURE_GIF) {  // the reader checks the picture's own size
    IndexedPicture picture;
    if (!readGif(bytes.data(), bytes.size(), kMostPixels, picture)) return 2;
    if (picture.width > kLargestSide || picture.height > kLargestSide) return 2;
    return hand(picture.width, picture.height, 8, picture.colors, picture.rgb, picture.indices.data(),
                (size_t)picture.width, info, bits);
  }
  if (header.width <= 0 || header.height <= 0 || header.width > kLargestSide || header.height > kLargestSide ||
      header.width * header.height > kMostPixels)
    return 2;
  SDL_Surface* picture = decodeWithSdl(header.format, bytes);
  if (!picture) return 2;
  int result = 3;
  // A decoder that made something else than the header declared is not trusted.
  if (picture->w == header.width && picture->h == header.height) result = handSdlPicture(picture, info, bits);
  SDL_FreeSurface(picture);
  return result;
}
