// The calling convention of picture decoder plug-ins, shared by the engine
// and the bundled decoder. A plain C function.
#pragma once
#include <cstdint>

// The 40-byte bitmap information header the decoder returns first.
struct PictureInfoHeader {
  uint32_t size;          // 40
  int32_t width, height;  // rows bottom-up
  uint16_t planes, bitCount;
  uint32_t compression;   // 0
  uint32_t imageSize;
  int32_t xPixelsPerMeter, yPixelsPerMeter;
  uint32_t colorsUsed;    // palette entries that follow; 0 = all the bit count allows
  uint32_t colorsImportant;
};
static_assert(sizeof(PictureInfoHeader) == 40, "the header is 40 bytes");

// GetPicture(file name, length 0, flags 0 (the first argument is a file
// name), receives the information block, receives the pixel rows, progress
// callback (none), user data 0). 0 on success; then both blocks are
// malloc'ed and the caller frees them: the first holds the header and its
// palette (4 bytes an entry: blue, green, red, 0), the second the
// bottom-up rows, each padded to 4 bytes.
typedef int (*GetPictureFunction)(const char* name, long length, unsigned flags, void** info, void** bits,
                                  void* progress, long userData);
