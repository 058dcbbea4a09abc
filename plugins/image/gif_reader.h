// The bundled decoder's own GIF reader: the first picture of the file, as
// 8-bit colour indices with its colour table. Every field is checked against
// the bytes that are there, so a damaged file gives a partial picture or
// none, never a read or write outside the file or the picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct IndexedPicture {
  int width = 0, height = 0;
  int colors = 0;            // entries of the colour table, 2..256
  uint8_t rgb[256][3] = {};  // red, green, blue
  std::vector<uint8_t> indices;  // width * height, rows from the top
};

// False when the file holds no picture or its picture has more than
// mostPixels pixels.
bool readGif(const uint8_t* data, size_t size, int64_t mostPixels, IndexedPicture& picture);
