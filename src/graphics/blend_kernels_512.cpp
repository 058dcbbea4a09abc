// The 64-byte alpha-mask kernel, for processors with AVX-512 byte
// instructions and byte permutes (chosen at run time). The arithmetic is
// that of blend_kernels_wide.cpp: floor(a * w / 255) is the high byte of
// the 16-bit high half of (a * 257) * (w * 256 + 1).
//
// A block is 64 pixels (three registers). The mask bytes a register needs
// lie in 64 bytes starting at its first pixel, so one load and a byte
// permute give each byte its pixel's mask value.
#include "graphics/blend_kernels_wide.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

constexpr size_t kBlockPixels = 64;

struct PermuteTables {
  alignas(64) uint8_t low[3][64];   // bytes 0..7 of each 16-byte lane, as 16-bit lanes
  alignas(64) uint8_t high[3][64];  // bytes 8..15
};

constexpr int firstPixelByte(int r) { return 3 * (64 * r / 3); }

constexpr PermuteTables makePermuteTables() {
  PermuteTables t{};
  for (int r = 0; r < 3; r++)
    for (int lane = 0; lane < 4; lane++)
      for (int j = 0; j < 8; j++) {
        int low = 64 * r + 16 * lane + j, high = low + 8;
        t.low[r][16 * lane + 2 * j + 1] = (uint8_t)(3 * (low / 3) - firstPixelByte(r));
        t.high[r][16 * lane + 2 * j + 1] = (uint8_t)(3 * (high / 3) - firstPixelByte(r));
      }
  return t;
}

constexpr PermuteTables kPermute = makePermuteTables();

#define WIDEST __attribute__((target("avx512bw,avx512vbmi"))) inline

WIDEST __m512i scaled(__m512i doubled, __m512i weight) {
  return _mm512_srli_epi16(_mm512_mulhi_epu16(doubled, weight), 8);
}

// Sixty-four bytes of over on under, weights of bytes 0..7 and 8..15 of each
// lane given as w * 256 + 1.
WIDEST __m512i blendWeighted(__m512i over, __m512i under, __m512i weightLow, __m512i weightHigh) {
  const __m512i inverse = _mm512_set1_epi16((short)0xFF02);  // minus w * 256 + 1: (255 - w) * 256 + 1
  __m512i low = _mm512_add_epi16(scaled(_mm512_unpacklo_epi8(over, over), weightLow),
                                 scaled(_mm512_unpacklo_epi8(under, under), _mm512_sub_epi16(inverse, weightLow)));
  __m512i high = _mm512_add_epi16(scaled(_mm512_unpackhi_epi8(over, over), weightHigh),
                                  scaled(_mm512_unpackhi_epi8(under, under), _mm512_sub_epi16(inverse, weightHigh)));
  return _mm512_packus_epi16(low, high);
}

template <bool kLevel>
WIDEST void maskedBlock(uint8_t* d, const uint8_t* s, const uint8_t* m, __m512i levelDoubled) {
  const __m512i full = _mm512_set1_epi16((short)0xFF01);
  const __m512i weightByte = _mm512_set1_epi16((short)0xFF00);
  const __m512i one = _mm512_set1_epi16(1);
  const __mmask64 highBytes = 0xAAAAAAAAAAAAAAAAull;
  for (int r = 0; r < 3; r++) {
    __m512i mask = _mm512_loadu_si512(m + firstPixelByte(r));
    __m512i blueLow = _mm512_maskz_permutexvar_epi8(highBytes, _mm512_load_si512(kPermute.low[r]), mask);
    __m512i blueHigh = _mm512_maskz_permutexvar_epi8(highBytes, _mm512_load_si512(kPermute.high[r]), mask);
    __m512i weightLow = _mm512_sub_epi16(full, blueLow), weightHigh = _mm512_sub_epi16(full, blueHigh);
    if (kLevel) {
      // (T[255 - m][level] << 8) | 1
      weightLow = _mm512_ternarylogic_epi32(_mm512_mulhi_epu16(levelDoubled, weightLow), weightByte, one, 0xEA);
      weightHigh = _mm512_ternarylogic_epi32(_mm512_mulhi_epu16(levelDoubled, weightHigh), weightByte, one, 0xEA);
    }
    // Pictures are mostly fully clear or fully opaque: those registers need no arithmetic.
    if (!_mm512_test_epi16_mask(_mm512_or_si512(weightLow, weightHigh), weightByte)) continue;
    __m512i over = _mm512_loadu_si512(s + 64 * r);
    if (_mm512_cmpge_epu16_mask(_mm512_and_si512(weightLow, weightHigh), weightByte) == 0xFFFFFFFFu) {
      _mm512_storeu_si512(d + 64 * r, over);
      continue;
    }
    _mm512_storeu_si512(d + 64 * r, blendWeighted(over, _mm512_loadu_si512(d + 64 * r), weightLow, weightHigh));
  }
}

}  // namespace

__attribute__((target("avx512bw,avx512vbmi"))) void blendMaskedPixelsWidest(uint8_t* dst, const uint8_t* src,
                                                                             const uint8_t* mask, size_t pixels,
                                                                             int32_t level) {
  const __m512i levelDoubled = _mm512_set1_epi16((short)(level < 0 ? 0 : level * 257));
  size_t i = 0;
  for (; i + kBlockPixels <= pixels; i += kBlockPixels) {
    if (level < 0)
      maskedBlock<false>(dst + 3 * i, src + 3 * i, mask + 3 * i, levelDoubled);
    else
      maskedBlock<true>(dst + 3 * i, src + 3 * i, mask + 3 * i, levelDoubled);
  }
  if (i < pixels) blendMaskedPixelsWide(dst + 3 * i, src + 3 * i, mask + 3 * i, pixels - i, level);
}

#endif
