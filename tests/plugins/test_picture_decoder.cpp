// A picture decoder for the tests: reads "QPX" files (the letters QPX, the
// width and the height as 16-bit little-endian numbers, then one palette
// index 0..15 a pixel, rows top-down) and returns 8-bit pictures whose
// header says 16 colours are in use. Colour i is red 16i, green 255 - 16i,
// blue 8i.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/picture_plugin_abi.h"

extern "C" __attribute__((visibility("default"))) int GetPicture(const char* name, long, unsigned flags, void** info,
                                                                 void** bits, void*, long) {
  if (flags != 0 || !info || !bits) return 1;
  FILE* f = fopen(name, "rb");
  if (!f) return 2;
  std::vector<unsigned char> data;
  int c;
  while ((c = fgetc(f)) != EOF) data.push_back((unsigned char)c);
  fclose(f);
  if (data.size() < 7 || memcmp(data.data(), "QPX", 3) != 0) return 3;
  int width = data[3] | data[4] << 8, height = data[5] | data[6] << 8;
  if (width < 1 || height < 1 || data.size() < 7 + (size_t)width * height) return 4;
  size_t stride = ((size_t)width + 3) & ~(size_t)3;
  auto* header = static_cast<unsigned char*>(calloc(1, 40 + 16 * 4));
  auto* rows = static_cast<unsigned char*>(calloc(1, stride * height));
  PictureInfoHeader h{};
  h.size = 40;
  h.width = width;
  h.height = height;
  h.planes = 1;
  h.bitCount = 8;
  h.colorsUsed = 16;
  memcpy(header, &h, 40);
  for (int i = 0; i < 16; i++) {
    header[40 + 4 * i] = (unsigned char)(8 * i);
    header[40 + 4 * i + 1] = (unsigned char)(255 - 16 * i);
    header[40 + 4 * i + 2] = (unsigned char)(16 * i);
  }
  for (int y = 0; y < height; y++)
    memcpy(rows + (size_t)(height - 1 - y) * stride, data.data() + 7 + (size_t)y * width, width);
  *info = header;
  *bits = rows;
  return 0;
}
