/*
 * Reads the first picture of a GIF file into an IndexedPicture. It checks the signature, keeps any
 * global colour table and skips extension blocks. At the first image descriptor it takes the local
 * table, else the global one, else none, and then decodes the image. The helpers share one Reader
 * cursor, and each of them checks the bytes left with has before it moves the cursor on. The
 * image's sub-blocks are gathered into one buffer and LZW-decoded into indices that start out
 * zero-filled, so a stream that is cut short or broken leaves the rest of the picture at index 0.
 */
#include "gif_reader.h"

#include <cstring>

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at;
  // The test is written as a difference, so no sum can overflow. This only holds because at never
  // passes size, and every caller advances the cursor only after has agrees.
  bool has(size_t count) const { return count <= size - at; }
};

uint32_t le16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }

bool readColourTable(Reader& in, int entries, IndexedPicture& picture) {
  // entries comes from 2 << (flags & 7), so it is 2 to 256. Flags 7 asks for 256 entries, which is
  // 768 bytes.
  if (!in.has((size_t)entries * 3)) return false;
  for (int i = 0; i < entries; i++)
    for (int c = 0; c < 3; c++) picture.rgb[i][c] = in.data[in.at + 3 * i + c];
  picture.colors = entries;
  in.at += (size_t)entries * 3;
  return true;
}

// Skips data sub-blocks up to and with the empty one.
bool skipSubBlocks(Reader& in) {
  for (;;) {
    if (!in.has(1)) return false;
    uint8_t length = in.data[in.at++];
    if (length == 0) return true;
    if (!in.has(length)) return false;
    in.at += length;
  }
}

// Gathers the image's data sub-blocks into one run of bytes; a file cut
// short gives what is there.
std::vector<uint8_t> gatherSubBlocks(Reader& in) {
  std::vector<uint8_t> bytes;
  while (in.has(1)) {
    uint8_t length = in.data[in.at++];
    if (length == 0) break;
    // In a file cut short, this takes the remaining bytes and leaves at equal to size, which ends
    // the loop.
    size_t take = in.has(length) ? length : in.size - in.at;
    bytes.insert(bytes.end(), in.data + in.at, in.data + in.at + take);
    in.at += take;
  }
  return bytes;
}

// Row of the n-th decoded row of an interlaced picture.
int interlacedRow(int n, int height) {
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; pass++) {
    // Worked example for height 10: pass 0 gives 2 rows (0, 8), pass 1 gives 1 row (4), pass 2
    // gives 2 rows (2, 6) and pass 3 gives 5 rows (1, 3, 5, 7, 9). So n=3 maps to row 2.
    int rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (n < rows) return kStart[pass] + n * kStep[pass];
    n -= rows;
  }
  return height;  // past the picture
}

// LZW with variable code sizes up to 12 bits. Codes that name no entry end
// the picture where it stands.
void decodeLzw(const std::vector<uint8_t>& bytes, int minimumCodeSize, bool interlaced, IndexedPicture& picture) {
  constexpr int kMostCodes = 4096;
  uint16_t prefix[kMostCodes];
  uint8_t suffix[kMostCodes];
  uint8_t firstByte[kMostCodes];
  uint8_t stack[kMostCodes + 1];
  // With a minimum code size of 8, the clear code is 256, the end code is 257 and the first new
  // entry is 258. Codes start at 9 bits.
  const int clearCode = 1 << minimumCodeSize, endCode = clearCode + 1;
  for (int i = 0; i < clearCode; i++) {
    prefix[i] = 0xFFFF;
    suffix[i] = (uint8_t)i;
    firstByte[i] = (uint8_t)i;
  }
  int codeSize = minimumCodeSize + 1, nextCode = clearCode + 2, previous = -1;
  uint32_t bitBuffer = 0;
  int bitCount = 0;
  size_t at = 0;
  const int64_t total = (int64_t)picture.width * picture.height;
  int64_t written = 0;
  int row = interlaced ? interlacedRow(0, picture.height) : 0, rowsDone = 0, column = 0;
  auto put = [&](uint8_t index) {
    // Rows at height or below it, given by interlacedRow, are not written, but each one still
    // counts toward total, so the decode loop still ends.
    if (row < picture.height) picture.indices[(size_t)row * picture.width + column] = index;
    written++;
    if (++column == picture.width) {
      column = 0;
      rowsDone++;
      row = interlaced ? interlacedRow(rowsDone, picture.height) : rowsDone;
    }
  };
  while (written < total) {
    while (bitCount < codeSize) {
      if (at >= bytes.size()) return;
      bitBuffer |= (uint32_t)bytes[at++] << bitCount;
      bitCount += 8;
    }
    // Codes are packed least significant bit first.
    int code = (int)(bitBuffer & ((1u << codeSize) - 1));
    bitBuffer >>= codeSize;
    bitCount -= codeSize;
    if (code == clearCode) {
      codeSize = minimumCodeSize + 1;
      nextCode = clearCode + 2;
      previous = -1;
      continue;
    }
    if (code == endCode) return;
    int emit;
    if (previous < 0) {
      if (code >= clearCode) return;
      emit = code;
    } else if (code < nextCode) {
      emit = code;
    } else if (code == nextCode) {
      emit = -1;  // the entry being made: previous string and its own first byte
    } else {
      return;
    }
    // A new entry is the previous string plus the first byte of the string emitted now. In the
    // code == nextCode case, that byte is the previous string's own first byte.
    if (previous >= 0 && nextCode < kMostCodes) {
      prefix[nextCode] = (uint16_t)previous;
      uint8_t first = emit >= 0 ? firstByte[emit] : firstByte[previous];
      suffix[nextCode] = first;
      firstByte[nextCode] = firstByte[previous];
      if (emit < 0) emit = nextCode;
      nextCode++;
      // Example: 9-bit codes become 10-bit once nextCode reaches 512. At 12 bits the table stops
      // growing until a clear code arrives.
      if (nextCode == (1 << codeSize) && codeSize < 12) codeSize++;
    } else if (emit < 0) {
      return;  // a full table has no entry to make
    }
    int depth = 0;
    // Root codes have prefix 0xFFFF, which ends the walk. The depth limit keeps the writes within
    // the stack's kMostCodes + 1 entries.
    for (int c = emit; c != 0xFFFF && depth <= kMostCodes; c = prefix[c]) stack[depth++] = suffix[c];
    while (depth > 0 && written < total) put(stack[--depth]);
    previous = emit;
  }
}

}  // namespace

bool readGif(const uint8_t* data, size_t size, int64_t mostPixels, IndexedPicture& picture) {
  Reader in{data, size, 0};
  // The 13 bytes are the 6-byte signature and the 7-byte screen descriptor, whose flags sit at
  // byte 10.
  if (!in.has(13) || (memcmp(data, "GIF87a", 6) != 0 && memcmp(data, "GIF89a", 6) != 0)) return false;
  uint8_t screenFlags = data[10];
  in.at = 13;
  IndexedPicture global;
  if ((screenFlags & 0x80) && !readColourTable(in, 2 << (screenFlags & 7), global)) return false;
  for (;;) {
    if (!in.has(1)) return false;
    uint8_t block = in.data[in.at++];
    if (block == 0x3B) return false;  // the end, and no picture
    if (block == 0x21) {
      if (!in.has(1)) return false;
      in.at++;  // label; no extension changes the first picture's indices
      if (!skipSubBlocks(in)) return false;
      continue;
    }
    if (block != 0x2C || !in.has(9)) return false;
    const uint8_t* descriptor = in.data + in.at;
    in.at += 9;
    int width = (int)le16(descriptor + 4), height = (int)le16(descriptor + 6);
    uint8_t flags = descriptor[8];
    // Both sides are 16-bit. The product is checked against mostPixels before the indices are
    // allocated.
    if (width <= 0 || height <= 0 || (int64_t)width * height > mostPixels) return false;
    if (flags & 0x80) {
      if (!readColourTable(in, 2 << (flags & 7), picture)) return false;
    } else if (global.colors > 0) {
      memcpy(picture.rgb, global.rgb, sizeof picture.rgb);
      picture.colors = global.colors;
    } else {
      picture.colors = 256;  // no colour table: every index black
    }
    if (!in.has(1)) return false;
    int minimumCodeSize = in.data[in.at++];
    // The range 1 to 11 keeps the clear code, end code and first new entry below 4096, and the
    // starting code size at 12 bits or less.
    if (minimumCodeSize < 1 || minimumCodeSize > 11) return false;
    picture.width = width;
    picture.height = height;
    picture.indices.assign((size_t)width * height, 0);
    decodeLzw(gatherSubBlocks(in), minimumCodeSize, (flags & 0x40) != 0, picture);
    return true;
  }
}
