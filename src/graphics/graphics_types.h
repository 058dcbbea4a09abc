// Picture and scene record types, shared by the Engine fields and the
// graphics code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Every blend is blendTable[src][w] + blendTable[dst][255 - w];
// blendTable[a][b] = floor(a * b / 255).
extern uint8_t blendTable[256][256];

// The same product without the table: exact for every a, b in 0..255.
inline uint32_t divideBy255(uint32_t t) { return (t + 1 + (t >> 8)) >> 8; }

// Bytes in one row of a picture: rows are padded to 4 bytes.
inline int32_t dibStride(int32_t width, int32_t bitCount) {
  return (int32_t)((((int64_t)width * bitCount + 31) / 32) * 4);
}

// The largest picture the engine makes, in bytes of pixels (stride x
// height). A file or a script that asks for more is refused before anything
// is allocated: a 32768 x 32768 picture would need 3 GiB.
constexpr int64_t kLargestPictureBytes = 256 << 20;

// The bytes of pixels of a width x height picture, computed without overflow;
// -1 when it passes kLargestPictureBytes or a side is negative.
inline int64_t pictureBytes(int64_t width, int64_t height, int32_t bitCount) {
  if (width < 0 || height < 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || bitCount < 0 || bitCount > 32)
    return -1;
  int64_t stride = ((width * bitCount + 31) / 32) * 4;
  if (height > 0 && stride > kLargestPictureBytes / height) return -1;
  return stride * height;
}

// A picture in the engine's layout: bottom-up rows, 24-bit blue-green-red,
// or 8-bit with a 256-entry palette (blue, green, red, unused).
struct DibImage {
  int32_t width = 0, height = 0;
  int32_t bitCount = 0;
  uint32_t imageBytes = 0;    // stride x height
  uint32_t paletteCount = 0;  // 256 for 8-bit pictures, else 0
  std::vector<uint8_t> palette;  // 4 x paletteCount bytes
  std::vector<uint8_t> bits;
};

enum TransMode { TRANS_LEFTUP = 0, TRANS_ALPHA = 1, TRANS_KEY = 2, TRANS_COPY = 3 };

struct ImageSlot {
  uint32_t lastStepTime = 0;
  int32_t cellStep = 1;
  int32_t keyRed = 0, keyGreen = 0, keyBlue = 0;
  int32_t keyIndex = 0;
  bool present = false;  // holds a picture
  DibImage image;
  int32_t transMode = TRANS_COPY;
  int32_t alpha = -1;  // -1: full strength; 0..255: blend level
  int32_t cell = 0;
  int32_t cellCount = 1;
  int32_t cellTime = 0;  // ms a cell, or -1 when cellTimes holds one time per cell
  std::vector<int32_t> cellTimes;
  int32_t loopMode = 0;  // 0 wrap, 1 stop on the last cell, 2 back and forth
};

// Inclusive rectangle; all four zero means empty.
struct DirtyRect {
  int32_t left, top, right, bottom;
};

struct EffectDefinition {
  int32_t kind;
  int32_t duration;
  std::string mask;
};

struct GaugeEntry {
  int32_t value, x, y, width, height, maximum, color;
};

struct NumberDisplay {
  int32_t value, x, y, width, height, color;
};

constexpr int kSpriteCount = 256;
constexpr int kGaugeCount = 100;
constexpr int kEffectCount = 256;

