// What a picture file says about itself before any decoder sees it: its
// format, from the first bytes, and the size it declares. The bundled
// decoder refuses a picture too large to hold before a library allocates
// for it.
#pragma once
#include <cstddef>
#include <cstdint>

enum PictureFormat { PICTURE_UNKNOWN, PICTURE_PNG, PICTURE_JPEG, PICTURE_GIF, PICTURE_BMP, PICTURE_WEBP,
                     PICTURE_PCX, PICTURE_PNM, PICTURE_QOI, PICTURE_TGA };

struct PictureHeader {
  PictureFormat format = PICTURE_UNKNOWN;
  int64_t width = 0, height = 0;  // as declared; 0 when the header is cut short, and for GIF
};

// TGA has no signature: a file is read as TGA only when its name says so and
// no other format's signature matches.
PictureHeader readPictureHeader(const uint8_t* data, size_t size, bool namedTga);
