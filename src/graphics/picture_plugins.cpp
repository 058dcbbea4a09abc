// Picture decoder plug-ins: `spi` registers a library for a file extension;
// loadImage hands such files to decodeWithPlugin, which calls the library's
// GetPicture and turns the header, palette and rows it returns into the
// slot's picture. What comes back is checked like a BMP file is, so a
// decoder that returns nonsense leaves the picture empty.
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "files/files.h"
#include "graphics/graphics.h"
#include "graphics/picture_plugin_abi.h"
#include "script/script.h"
#include "shift_jis.h"

namespace {

constexpr int64_t kLargestPicture = 512LL * 1024 * 1024;

void putLe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out[at + i] = (uint8_t)(value >> (8 * i));
}

// Builds the picture from the decoder's blocks as a BMP file in memory.
// The blocks' sizes are what malloc made them, so nothing is read beyond.
bool pictureFromBlocks(DibImage& image, const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize) {
  if (infoSize < 40) return false;
  PictureInfoHeader h;
  memcpy(&h, info, 40);
  int64_t paletteCount = h.bitCount == 1 ? 2 : h.bitCount == 4 ? 16 : h.bitCount == 8 ? 256
                         : (h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32) ? 0 : 2;
  if (h.width <= 0 || h.height <= 0) return false;
  int64_t imageBytes = ((int64_t)h.bitCount * h.width + 31) / 32 * 4 * h.height;
  if (imageBytes <= 0 || imageBytes > kLargestPicture || (size_t)imageBytes > bitsSize) return false;
  int64_t used = h.colorsUsed ? std::min<int64_t>(h.colorsUsed, paletteCount) : paletteCount;
  size_t headerSize = h.size >= 40 && h.size <= infoSize ? h.size : 40;
  if (headerSize + (size_t)used * 4 > infoSize) return false;
  size_t offset = 14 + 40 + (size_t)paletteCount * 4;
  std::vector<uint8_t> file(offset + (size_t)imageBytes, 0);
  file[0] = 'B';
  file[1] = 'M';
  putLe(file, 2, (uint32_t)file.size(), 4);
  putLe(file, 10, (uint32_t)offset, 4);
  memcpy(file.data() + 14, info, 40);
  putLe(file, 14, 40, 4);
  putLe(file, 14 + 32, (uint32_t)paletteCount, 4);
  memcpy(file.data() + 54, info + headerSize, (size_t)used * 4);
  memcpy(file.data() + offset, bits, (size_t)imageBytes);
  return decodeBmpBytes(file, image);
}

}  // namespace

std::string pictureDecoderFor(const std::string& extension) {
  Engine& e = *theEngine;
  for (int i = 0; i < e.spiCount; i++) {
    const std::string& entry = e.spiEntries[i];
    size_t bar = entry.find('|');
    if (bar != std::string::npos && entry.substr(bar + 1) == extension) return entry.substr(0, bar);
  }
  return "";
}

int decodeWithPlugin(DibImage& image, const char* file, const char* plugin) {
  void* module = findOrLoadPlugin(plugin, PLUGIN_IMAGE);
  auto getPicture = module ? reinterpret_cast<GetPictureFunction>(platformFindSymbol(module, "GetPicture")) : nullptr;
  if (!getPicture) return 0;
  // The decoder gets the file's real path, found like every game file.
  std::string path;
  if (!platformResolvePath(file, path)) path = file;
  void* info = nullptr;
  void* bits = nullptr;
  int result = getPicture(path.c_str(), 0, 0, &info, &bits, nullptr, 0);
  if (result == 0 && info && bits)
    pictureFromBlocks(image, static_cast<const uint8_t*>(info), malloc_usable_size(info),
                      static_cast<const uint8_t*>(bits), malloc_usable_size(bits));
  if (result == 0) {
    free(info);
    free(bits);
  }
  return 1;
}

static void cmdSpi(int) {
  Engine& e = *theEngine;
  if (e.spiCount >= kSpiCapacity) scriptErrorf("エラー", "SPI設定が多すぎます。");
  e.spiEntries[e.spiCount++] = asciiLowercaseSjis(readString());
}

void clearSpiEntries() {
  Engine& e = *theEngine;
  for (int i = 0; i < e.spiCount; i++) e.spiEntries[i].clear();
  e.spiCount = 0;
}

const CommandEntry pictureDecoderCommands[] = {
    {"spi", MODE_DEFINE, "p", cmdSpi},
};
const CommandTable pictureDecoderCommandTable = commandTable(pictureDecoderCommands);
