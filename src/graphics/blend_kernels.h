// The row kernels of drawing and effects. Each gives exactly the table
// arithmetic (blendTable[src][w] + blendTable[dst][255 - w]); the vector
// forms compute floor(a * b / 255) as (t * 0x8081) >> 23, t = a * b.
#pragma once
#include <cstddef>
#include <cstdint>

// out[i] = T[over[i]][level] + T[under[i]][255 - level] for n bytes.
// With parity 0 or 1 only the bytes i with i % 2 == parity are written.
void blendBytes(uint8_t* out, const uint8_t* under, const uint8_t* over, size_t n, uint32_t level, int parity = -1);

// Alpha-mask pixels: m = mask[3i] (the mask pixel's blue byte),
// u = 255 - m (level < 0) or T[255 - m][level]; each channel of dst becomes
// T[src][u] + T[dst][255 - u].
void blendMaskedPixels(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t pixels, int32_t level);

// Colour-keyed 24-bit pixels: a pixel whose blue, green, red equal the key
// (0xRRGGBB) is left; others are copied (level < 0) or blended at level.
void keyedPixels(uint8_t* dst, const uint8_t* src, size_t pixels, uint32_t keyRgb, int32_t level);

// Soft mask wipe pixels: w = level - mask[3i] (the mask pixel's blue byte)
// kept within 0..255; each channel of out becomes T[over][w] + T[under][255 - w].
void blendWipePixels(uint8_t* out, const uint8_t* under, const uint8_t* over, const uint8_t* mask, size_t pixels,
                     int32_t level);

// Uses no vector forms wider than: 0 none, 1 16-byte, 2 32-byte, 3 64-byte
// (the default: the widest the processor has). For the tests.
void limitVectorKernels(int widest);
// The widest form this processor has, on the same scale.
int widestVectorKernels();

// Reference forms, straight from the table; used by the tests.
void blendBytesByTable(uint8_t* out, const uint8_t* under, const uint8_t* over, size_t n, uint32_t level,
                       int parity = -1);
void blendMaskedPixelsByTable(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t pixels, int32_t level);
void keyedPixelsByTable(uint8_t* dst, const uint8_t* src, size_t pixels, uint32_t keyRgb, int32_t level);
void blendWipePixelsByTable(uint8_t* out, const uint8_t* under, const uint8_t* over, const uint8_t* mask,
                            size_t pixels, int32_t level);
