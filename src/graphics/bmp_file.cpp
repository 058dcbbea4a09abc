// Reading and writing BMP files. Reading checks everything it reads: a file
// it cannot draw leaves the image empty, never a half-read picture.
// 8-bit pictures keep their palette; 1-, 4-, 16- and 32-bit and top-down
// files become 24-bit bottom-up pictures.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphics.h"

namespace {

// Width and height are both kept within this bound, on either side of zero for a top-down height.
constexpr int32_t kLargestSide = 32768;
// Read limit handed to platformReadWholeFile (512 MiB); a larger file is treated as unreadable.
constexpr size_t kLargestFile = (size_t)512 << 20;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitfields = 3;

uint32_t le16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// One channel of a bit-field pixel, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t maximum = 0;
};

// Shift is the position of the mask's lowest set bit and maximum the mask shifted down by it:
// 0x7C00 gives shift 10 and maximum 31. A zero mask keeps maximum 0, which channelValue reads as a
// channel that is always 0.
Channel channelFor(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) c.shift++;
  c.maximum = mask >> c.shift;
  return c;
}

// Scales v from 0..maximum to 0..255 with rounding: for maximum 31, v = 16 gives (4080 + 15) / 31
// = 132 and v = 31 gives 255.
uint8_t channelValue(const Channel& c, uint32_t pixel) {
  if (!c.maximum) return 0;
  uint64_t v = (pixel & c.mask) >> c.shift;
  return (uint8_t)((v * 255 + c.maximum / 2) / c.maximum);
}

// Decodes a file already in memory into `image`; false leaves it empty.
bool decodeBmp(const uint8_t* file, size_t size, DibImage& image) {
  // 54 bytes is the 14-byte file header plus the smallest (40-byte) info header, so every fixed
  // field read below lies inside the file.
  if (size < 54 || file[0] != 'B' || file[1] != 'M') return false;
  const uint8_t* info = file + 14;
  uint32_t headerSize = le32(info);
  // Since size is at least 54, size - 14 cannot wrap; the whole info header must fit in the file.
  if (headerSize < 40 || headerSize > size - 14) return false;
  int32_t width = (int32_t)le32(info + 4);
  int32_t signedHeight = (int32_t)le32(info + 8);
  uint32_t bitCount = le16(info + 14);
  uint32_t compression = le32(info + 16);
  uint32_t colorsUsed = le32(info + 32);
  if (width < 1 || width > kLargestSide) return false;
  if (signedHeight == 0 || signedHeight < -kLargestSide || signedHeight > kLargestSide) return false;
  bool topDown = signedHeight < 0;
  int32_t height = topDown ? -signedHeight : signedHeight;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return false;
  bool bitfields = compression == kCompressionBitfields;
  // Only uncompressed data is accepted, or bit-field masks for 16- and 32-bit pixels.
  if (compression != kCompressionNone && !(bitfields && (bitCount == 16 || bitCount == 32))) return false;

  size_t pos = 14 + (size_t)headerSize;
  uint32_t masks[3] = {0, 0, 0};
  if (bitfields) {
    const uint8_t* m = info + 40;
    // An info header shorter than 52 bytes has no room for the three masks, so they follow it as
    // 12 extra bytes before the palette.
    if (headerSize < 52) {
      if (pos + 12 > size) return false;
      m = file + pos;
      pos += 12;
    }
    for (int i = 0; i < 3; i++) masks[i] = le32(m + 4 * i);
  }
  // A palette for 1, 4 or 8 bits holds at most 2, 16 or 256 entries; a larger colour count is
  // refused.
  uint32_t depthEntries = bitCount <= 8 ? 1u << bitCount : 0;
  if (bitCount <= 8 && colorsUsed > depthEntries) return false;
  uint32_t entries = colorsUsed ? colorsUsed : depthEntries;
  // For 16-, 24- and 32-bit files a stated palette is skipped over, so the pixel offset still
  // lands after it.
  if (entries > 65536 || pos + (size_t)entries * 4 > size) return false;
  const uint8_t* palette = file + pos;
  pos += (size_t)entries * 4;  // the pixel rows follow the palette

  size_t fileStride = (size_t)dibStride(width, (int32_t)bitCount);
  // The whole pixel area, every row at the file's padded stride, must lie inside the file.
  if (pos + fileStride * (size_t)height > size) return false;
  const uint8_t* pixels = file + pos;
  // Maps a picture row to a stored row: in a top-down file of height 4, picture row 0 (the bottom)
  // is stored row 3.
  auto fileRow = [&](int32_t memoryRow) {  // memoryRow 0 = bottom row
    int32_t stored = topDown ? height - 1 - memoryRow : memoryRow;
    return pixels + (size_t)stored * fileStride;
  };

  if (bitCount == 8) {
    if (!createDib(image, width, height, 8)) return false;  // larger than the engine makes pictures
    if (colorsUsed || entries) memcpy(image.palette.data(), palette, (size_t)entries * 4);
    for (int32_t y = 0; y < height; y++)
      memcpy(image.bits.data() + (size_t)y * fileStride, fileRow(y), fileStride);
    return true;
  }

  // A file of fewer bits a pixel grows as it becomes 24-bit: a 1-bit file of
  // 128 MiB would make a picture of 3 GiB, which the engine refuses.
  if (!createDib(image, width, height, 24)) return false;
  size_t stride = (size_t)dibStride(width, 24);
  Channel red, green, blue;
  if (bitCount == 16) {
    // Without masks a 16-bit pixel is 5-5-5: red in bits 10..14, green in 5..9, blue in 0..4.
    red = channelFor(bitfields ? masks[0] : 0x7C00);
    green = channelFor(bitfields ? masks[1] : 0x03E0);
    blue = channelFor(bitfields ? masks[2] : 0x001F);
  } else if (bitCount == 32 && bitfields) {
    red = channelFor(masks[0]);
    green = channelFor(masks[1]);
    blue = channelFor(masks[2]);
  }
  for (int32_t y = 0; y < height; y++) {
    const uint8_t* from = fileRow(y);
    uint8_t* to = image.bits.data() + (size_t)y * stride;
    if (bitCount == 24) {
      // The file and the picture share the 24-bit stride from dibStride, so a row is copied whole.
      memcpy(to, from, stride);
      continue;
    }
    for (int32_t x = 0; x < width; x++, to += 3) {
      if (bitCount <= 4) {
        // Pixels are packed from the high bits down: in a 4-bit row, x = 0 takes shift 4 and x = 1
        // shift 0; a 1-bit row starts at shift 7.
        int perByte = 8 / (int)bitCount;
        int shift = 8 - (int)bitCount * (x % perByte + 1);
        uint32_t index = (from[x / perByte] >> shift) & ((1u << bitCount) - 1);
        // An index beyond the palette becomes a black pixel.
        if (index >= entries) {
          to[0] = to[1] = to[2] = 0;
        } else {
          memcpy(to, palette + 4 * index, 3);
        }
      } else if (bitCount == 32 && !bitfields) {
        // Plain 32-bit pixels keep their blue, green and red bytes and drop the fourth.
        memcpy(to, from + 4 * x, 3);
      } else {
        uint32_t pixel = bitCount == 16 ? le16(from + 2 * x) : le32(from + 4 * x);
        to[0] = channelValue(blue, pixel);
        to[1] = channelValue(green, pixel);
        to[2] = channelValue(red, pixel);
      }
    }
  }
  return true;
}

void putLe(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = (uint8_t)(value >> (8 * i));
}

}  // namespace

// The image is freed again on failure, since decodeBmp may have created the picture before
// refusing the data.
bool decodeBmpBytes(const std::vector<uint8_t>& file, DibImage& image) {
  freeImage(image);
  if (decodeBmp(file.data(), file.size(), image)) return true;
  freeImage(image);
  return false;
}

// False only when the file is not there; a file that is too large or does not decode still gives
// true, with the image left empty.
bool readBmpFile(DibImage& image, const char* name) {
  freeImage(image);
  if (!platformFileExists(name)) return false;
  // A file too large or unreadable is there, but gives no picture.
  std::string file;
  if (!platformReadWholeFile(name, file, kLargestFile) || !decodeBmp((const uint8_t*)file.data(), file.size(), image))
    freeImage(image);
  return true;
}

bool writeBmpFile(const DibImage& image, const char* name) {
  uint32_t paletteBytes = image.paletteCount * 4;
  // Refused when there are no pixels or when the bits or palette buffers are shorter than the
  // counts the header will state.
  if (image.bits.empty() || image.bits.size() < image.imageBytes || image.palette.size() < paletteBytes) return false;
  uint32_t offset = 54 + paletteBytes;
  // Header fields left at zero include compression (none) and the colour counts.
  uint8_t header[54] = {'B', 'M'};
  putLe(header + 2, offset + image.imageBytes, 4);
  putLe(header + 10, offset, 4);
  putLe(header + 14, 40, 4);
  putLe(header + 18, (uint32_t)image.width, 4);
  putLe(header + 22, (uint32_t)image.height, 4);
  putLe(header + 26, 1, 2);
  putLe(header + 28, (uint32_t)image.bitCount, 2);
  std::vector<uint8_t> file(header, header + sizeof header);
  file.insert(file.end(), image.palette.begin(), image.palette.begin() + paletteBytes);
  file.insert(file.end(), image.bits.begin(), image.bits.begin() + image.imageBytes);
  return platformWriteFileReplacing(name, file.data(), file.size());
}
