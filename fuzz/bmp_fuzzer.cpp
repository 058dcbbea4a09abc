// The BMP reader: each input is a picture file, read the way the engine
// reads every picture. A picture it accepts is also written back out, and
// its rows and palette are read to the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_common.h"
#include "graphics/graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string in = fuzzScratchFile("in.bmp"), out = fuzzScratchFile("out.bmp");
  fuzzWriteFile(in, data, size);
  DibImage image;
  if (!readBmpFile(image, in.c_str())) abort();  // the file is there
  if (image.bits.empty()) return 0;
  // What the rest of the engine relies on.
  int64_t stride = dibStride(image.width, image.bitCount);
  if (image.width < 1 || image.height < 1 || (image.bitCount != 8 && image.bitCount != 24) ||
      image.imageBytes != (uint64_t)stride * (uint64_t)image.height || image.bits.size() < image.imageBytes ||
      image.palette.size() < (size_t)image.paletteCount * 4)
    abort();
  uint32_t sum = 0;
  for (uint8_t b : image.bits) sum += b;
  for (uint8_t b : image.palette) sum += b;
  if (!writeBmpFile(image, out.c_str())) abort();
  DibImage again;
  if (!readBmpFile(again, out.c_str()) || again.bits != image.bits || again.width != image.width ||
      again.height != image.height)
    abort();
  return (int)(sum & 0);
}
