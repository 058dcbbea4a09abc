/*
 * Recognises a picture file's format from its first bytes and reads the width and height its
 * header declares, without decoding any pixels. readPictureHeader tries each signature in turn,
 * sets the format as soon as one matches, then reads the size at fixed offsets or through a
 * per-format helper. Every read is preceded by a length check, so a short or damaged header leaves
 * width and height at 0 while the format stays set. The byte-order helpers build unsigned values;
 * fields stored signed are cast back where they are read.
 */
#include "picture_header.h"

#include <cstring>

namespace {

// The value is built byte by byte, so neither host byte order nor alignment matters; the caller
// must ensure every byte read exists.
uint32_t be16(const uint8_t* p) { return (uint32_t)p[0] << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
uint32_t le16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t le24(const uint8_t* p) { return le16(p) | (uint32_t)p[2] << 16; }
uint32_t le32(const uint8_t* p) { return le24(p) | (uint32_t)p[3] << 24; }

// The size is compared first, so a file shorter than the magic never reaches memcmp.
bool startsWith(const uint8_t* data, size_t size, const char* magic, size_t length) {
  return size >= length && memcmp(data, magic, length) == 0;
}

// The first frame header (SOF0..SOF15 but not DHT, JPG or DAC) gives the size.
void readJpeg(const uint8_t* data, size_t size, PictureHeader& h) {
  // Position 2 is just past the two start bytes that the signature check already matched; at + 4
  // <= size keeps the marker and its two-byte length readable.
  size_t at = 2;
  while (at + 4 <= size) {
    // Anything other than 0xFF where a marker belongs means the segments are lost, so the size
    // stays 0.
    if (data[at] != 0xFF) return;
    uint8_t marker = data[at + 1];
    // Fill bytes can repeat; stepping one byte lets the next 0xFF or marker be read in turn.
    if (marker == 0xFF) {  // fill byte
      at++;
      continue;
    }
    // These markers stand alone with no length field, so only their two bytes are skipped.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return;  // scan or end before any frame header
    size_t length = be16(data + at + 2);
    // C4, C8 and CC are the DHT, JPG and DAC markers excluded above.
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Length (2), precision (1), height (2) and width (2) follow the marker, so bytes up to at +
      // 8 must exist; at 2 this needs size of at least 11.
      if (at + 9 > size) return;
      h.height = be16(data + at + 5);
      h.width = be16(data + at + 7);
      return;
    }
    // The length counts its own two bytes, so a smaller value cannot be a valid segment.
    if (length < 2) return;
    // Skips the two marker bytes plus the segment; for example a segment at 2 with length 16 puts
    // the next marker at 20.
    at += 2 + length;
  }
}

void readWebp(const uint8_t* data, size_t size, PictureHeader& h) {
  // The lossy branch reads up to byte 29, so 30 bytes are required before any of the three layouts
  // is tried.
  if (size < 30) return;
  const uint8_t* chunk = data + 12;
  if (memcmp(chunk, "VP8 ", 4) == 0) {
    if (data[23] != 0x9D || data[24] != 0x01 || data[25] != 0x2A) return;
    // Only the low 14 bits hold the size.
    h.width = le16(data + 26) & 0x3FFF;
    h.height = le16(data + 28) & 0x3FFF;
  } else if (memcmp(chunk, "VP8L", 4) == 0) {
    if (data[20] != 0x2F) return;
    // Width - 1 sits in bits 0..13 and height - 1 in bits 14..27; for example low bits 639 give
    // width 640.
    uint32_t bits = le32(data + 21);
    h.width = (bits & 0x3FFF) + 1;
    h.height = ((bits >> 14) & 0x3FFF) + 1;
  } else if (memcmp(chunk, "VP8X", 4) == 0) {
    // The 24-bit fields hold the size minus one, so the largest is 16777216; the int64 cast keeps
    // the sum exact.
    h.width = (int64_t)le24(data + 24) + 1;
    h.height = (int64_t)le24(data + 27) + 1;
  }
}

// "P1".."P6": width and height are the next two decimal numbers, with
// whitespace and # comments between.
void readPnm(const uint8_t* data, size_t size, PictureHeader& h) {
  size_t at = 2;
  int64_t numbers[2] = {0, 0};
  for (int n = 0; n < 2; n++) {
    for (;;) {
      // Running out of bytes before both numbers are read leaves width and height at 0.
      if (at >= size) return;
      if (data[at] == '#') {
        while (at < size && data[at] != '\n' && data[at] != '\r') at++;
      } else if (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r' || data[at] == '\v' ||
                 data[at] == '\f') {
        at++;
      } else {
        break;
      }
    }
    // The first byte after blanks and comments must be a digit, otherwise nothing is set.
    if (data[at] < '0' || data[at] > '9') return;
    while (at < size && data[at] >= '0' && data[at] <= '9') {
      numbers[n] = numbers[n] * 10 + (data[at] - '0');
      // Reading stops once a value passes 2^31, so the int64 never overflows and the header is
      // left at 0.
      if (numbers[n] > (1LL << 31)) return;
      at++;
    }
  }
  // Both fields are set only after both numbers were read completely.
  h.width = numbers[0];
  h.height = numbers[1];
}

}  // namespace

// A format is chosen by the first signature that matches, in this order; TGA comes last, and the
// name is consulted only when nothing else matched.
PictureHeader readPictureHeader(const uint8_t* data, size_t size, bool namedTga) {
  PictureHeader h;
  if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) {
    h.format = PICTURE_PNG;
    // The size is read only when IHDR is the first chunk, with width at 16 and height at 20.
    if (size >= 24 && memcmp(data + 12, "IHDR", 4) == 0) {
      h.width = be32(data + 16);
      h.height = be32(data + 20);
    }
  } else if (startsWith(data, size, "\xFF\xD8\xFF", 3)) {
    h.format = PICTURE_JPEG;
    readJpeg(data, size, h);
  } else if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6)) {
    h.format = PICTURE_GIF;  // the GIF reader checks the size of the picture it reads
  } else if (startsWith(data, size, "BM", 2)) {
    h.format = PICTURE_BMP;
    if (size >= 26) {
      // A 12-byte information header holds 16-bit sizes; any other length is read as 32-bit signed
      // fields at 18 and 22.
      if (le32(data + 14) == 12) {
        h.width = le16(data + 18);
        h.height = le16(data + 20);
      } else {
        h.width = (int32_t)le32(data + 18);
        // A negative height marks top-down rows; its magnitude is the size, and the int64 keeps
        // negating INT32_MIN exact.
        int64_t height = (int32_t)le32(data + 22);
        h.height = height < 0 ? -height : height;
      }
    }
  } else if (size >= 12 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WEBP", 4) == 0) {
    h.format = PICTURE_WEBP;
    readWebp(data, size, h);
  } else if (startsWith(data, size, "qoif", 4)) {
    h.format = PICTURE_QOI;
    // QOI stores big-endian 32-bit width at 4 and height at 8.
    if (size >= 12) {
      h.width = be32(data + 4);
      h.height = be32(data + 8);
    }
  } else if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6') {
    h.format = PICTURE_PNM;
    readPnm(data, size, h);
  } else if (size >= 128 && data[0] == 0x0A && data[1] <= 5 && data[2] == 1) {
    h.format = PICTURE_PCX;
    // The corners are signed; the size is their difference plus one.
    h.width = (int64_t)(int16_t)le16(data + 8) - (int16_t)le16(data + 4) + 1;
    // For example corners 0 and 479 give height 480; reversed corners give zero or a negative
    // size, kept as read.
    h.height = (int64_t)(int16_t)le16(data + 10) - (int16_t)le16(data + 6) + 1;
  } else if (namedTga) {
    h.format = PICTURE_TGA;
    if (size >= 18) {
      // Little-endian 16-bit width at 12 and height at 14, inside the 18-byte header.
      h.width = le16(data + 12);
      h.height = le16(data + 14);
    }
  }
  return h;
}
