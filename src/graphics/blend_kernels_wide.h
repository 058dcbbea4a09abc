// The AVX2 and AVX-512 forms of the row kernels; call them only when the
// processor has those instructions. Each gives the same bytes as its table form in blend_kernels.h.
#pragma once
#include <cstddef>
#include <cstdint>

// Shortcuts of the alpha-mask forms, decided on a block's mask bytes: the
// weight u is 0 for every mask value from maskKeptFrom(level) on, since
// (255 - m) * level < 255 there (the picture is left out), and 255 only for
// mask 0 when maskCopiesAtZero(level) (the picture is copied).
inline int32_t maskKeptFrom(int32_t level) {
  return level < 0 ? 255 : level == 0 ? 0 : 256 - (255 + level - 1) / level;
}
inline bool maskCopiesAtZero(int32_t level) { return level < 0 || level == 255; }

#if defined(__x86_64__)
void blendBytesWide(uint8_t* out, const uint8_t* under, const uint8_t* over, size_t n, uint32_t level, int parity);
void blendMaskedPixelsWide(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t pixels, int32_t level);
void blendWipePixelsWide(uint8_t* out, const uint8_t* under, const uint8_t* over, const uint8_t* mask, size_t pixels,
                         int32_t level);
// The 64-byte form; only when the processor has AVX-512 BW and VBMI.
void blendMaskedPixelsWidest(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t pixels, int32_t level);
// The keyed forms do the first `done` pixels; the caller does the rest.
void keyedPixelsWidest(uint8_t* dst, const uint8_t* src, size_t pixels, uint32_t keyRgb, int32_t level, size_t& done);
void keyedPixelsWide(uint8_t* dst, const uint8_t* src, size_t pixels, uint32_t keyRgb, int32_t level, size_t& done);
#endif
