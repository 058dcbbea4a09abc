// The 64-byte alpha-mask and colour-key kernels, for processors with
// AVX-512 byte instructions and byte permutes (chosen at run time). The arithmetic is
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

// Keeps a value in a register: left alone, the compiler rebuilds broadcast
// constants inside the loops, on the same port the shuffles need.
WIDEST __m512i held(__m512i v) {
  __asm__("" : "+v"(v));
  return v;
}

// The constants of the blends, made once a call.
struct Constants {
  __m512i odd;         // lane shuffle: the odd bytes of eight 16-bit lanes
  __m512i inverse;     // 0xFF02: minus w * 256 + 1 gives (255 - w) * 256 + 1
  __m512i full;        // 0xFF01: minus m << 8 gives (255 - m) * 256 + 1
  __m512i weightByte;  // 0xFF00
  __m512i one;
};

WIDEST Constants makeConstants() {
  return Constants{held(_mm512_set4_epi32(0x0F0D0B09, 0x07050301, 0x0F0D0B09, 0x07050301)),
                   held(_mm512_set1_epi16((short)0xFF02)), held(_mm512_set1_epi16((short)0xFF01)),
                   held(_mm512_set1_epi16((short)0xFF00)), held(_mm512_set1_epi16(1))};
}

// The high bytes of the 16-bit lanes of low (bytes 0..7 of each 16-byte
// lane) and high (bytes 8..15), back in byte order.
WIDEST __m512i highBytes(__m512i low, __m512i high, const Constants& k) {
  return _mm512_mask_shuffle_epi8(_mm512_shuffle_epi8(low, k.odd), 0xFF00FF00FF00FF00ull, high, k.odd);
}

// T[a][w] + T[b][255 - w] in the high bytes, a and b doubled, the weights as
// w * 256 + 1 and (255 - w) * 256 + 1. The two high bytes add without a
// carry (their sum is at most 255), so a byte add serves.
WIDEST __m512i blendLanes(__m512i a, __m512i b, __m512i weight, __m512i inverse) {
  return _mm512_add_epi8(_mm512_mulhi_epu16(a, weight), _mm512_mulhi_epu16(b, inverse));
}

// Sixty-four bytes of over on under, weights of bytes 0..7 and 8..15 of each
// lane given as w * 256 + 1.
WIDEST __m512i blendWeighted(__m512i over, __m512i under, __m512i weightLow, __m512i weightHigh, const Constants& k) {
  return highBytes(blendLanes(_mm512_unpacklo_epi8(over, over), _mm512_unpacklo_epi8(under, under), weightLow,
                              _mm512_sub_epi16(k.inverse, weightLow)),
                   blendLanes(_mm512_unpackhi_epi8(over, over), _mm512_unpackhi_epi8(under, under), weightHigh,
                              _mm512_sub_epi16(k.inverse, weightHigh)),
                   k);
}

// Which registers of a block need no arithmetic, decided on the mask bytes
// before any is spread (see maskKeptFrom).
struct MaskShortcuts {
  __m512i keepFrom;
  bool copiesAtZero;
};

// Bit k set: byte k of a load that starts at a pixel is that pixel's blue.
constexpr uint64_t kBlueBytes = 0x9249249249249249ull;

template <bool kLevel>
WIDEST void maskedBlock(uint8_t* d, const uint8_t* s, const uint8_t* m, __m512i levelDoubled, const MaskShortcuts& cut,
                        const __m512i (&spread)[6], const Constants& k) {
  const __mmask64 highBytes = 0xAAAAAAAAAAAAAAAAull;
#pragma GCC unroll 3
  for (int r = 0; r < 3; r++) {
    __m512i mask = _mm512_loadu_si512(m + firstPixelByte(r));
    if ((_mm512_cmpge_epu8_mask(mask, cut.keepFrom) & kBlueBytes) == kBlueBytes) continue;
    __m512i over = _mm512_loadu_si512(s + 64 * r);
    if (cut.copiesAtZero && (_mm512_testn_epi8_mask(mask, mask) & kBlueBytes) == kBlueBytes) {
      _mm512_storeu_si512(d + 64 * r, over);
      continue;
    }
    __m512i blueLow = _mm512_maskz_permutexvar_epi8(highBytes, spread[2 * r], mask);
    __m512i blueHigh = _mm512_maskz_permutexvar_epi8(highBytes, spread[2 * r + 1], mask);
    __m512i weightLow = _mm512_sub_epi16(k.full, blueLow), weightHigh = _mm512_sub_epi16(k.full, blueHigh);
    if (kLevel) {
      // (T[255 - m][level] << 8) | 1
      weightLow = _mm512_ternarylogic_epi32(_mm512_mulhi_epu16(levelDoubled, weightLow), k.weightByte, k.one, 0xEA);
      weightHigh = _mm512_ternarylogic_epi32(_mm512_mulhi_epu16(levelDoubled, weightHigh), k.weightByte, k.one, 0xEA);
    }
    _mm512_storeu_si512(d + 64 * r, blendWeighted(over, _mm512_loadu_si512(d + 64 * r), weightLow, weightHigh, k));
  }
}

// Colour keys of a 64-pixel block: bit k of keyed[r] is set when byte k of
// register r belongs to a pixel equal to the key. `pattern` holds the key's
// bytes repeated from its blue, so pattern + p is the key as seen from a
// byte p bytes into a pixel.
WIDEST void keyedBytes(const uint8_t* s, const uint8_t* pattern, uint64_t keyed[3]) {
  // Bit k of starts[r]: byte k of register r begins a pixel.
  const uint64_t starts[3] = {0x9249249249249249ull, 0x4924924924924924ull, 0x2492492492492492ull};
  uint64_t previous = 0;
#pragma GCC unroll 3
  for (int r = 0; r < 3; r++) {
    int phase = 64 * r % 3;
    __m512i key0 = _mm512_loadu_si512(pattern + phase);
    __m512i key1 = _mm512_loadu_si512(pattern + (phase + 1) % 3);
    __m512i key2 = _mm512_loadu_si512(pattern + (phase + 2) % 3);
    // The loads one and two bytes on stop at the block's end; the bytes
    // they leave out would only begin pixels of the next block.
    const uint64_t inBlock1 = r < 2 ? ~0ull : ~0ull >> 1, inBlock2 = r < 2 ? ~0ull : ~0ull >> 2;
    uint64_t equal = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(s + 64 * r), key0) &
                     _mm512_cmpeq_epi8_mask(_mm512_maskz_loadu_epi8(inBlock1, s + 64 * r + 1), key1) &
                     _mm512_cmpeq_epi8_mask(_mm512_maskz_loadu_epi8(inBlock2, s + 64 * r + 2), key2);
    uint64_t pixels = equal & starts[r];  // pixels equal to the key, by their first byte
    // Each keyed pixel marks its three bytes; a pixel begun in the last two
    // bytes of the register before ends in this one.
    keyed[r] = pixels | pixels << 1 | pixels << 2 | previous >> 63 | previous >> 62;
    previous = pixels;
  }
}

// Sixty-four bytes of over on under at a uniform weight (as w * 256 + 1).
WIDEST __m512i blendUniform(__m512i over, __m512i under, __m512i weight, __m512i inverse, const Constants& k) {
  return highBytes(blendLanes(_mm512_unpacklo_epi8(over, over), _mm512_unpacklo_epi8(under, under), weight, inverse),
                   blendLanes(_mm512_unpackhi_epi8(over, over), _mm512_unpackhi_epi8(under, under), weight, inverse),
                   k);
}

}  // namespace

__attribute__((target("avx512bw,avx512vbmi"))) void keyedPixelsWidest(uint8_t* dst, const uint8_t* src, size_t pixels,
                                                                       uint32_t keyRgb, int32_t level, size_t& done) {
  alignas(64) uint8_t pattern[72];
  for (int i = 0; i < 72; i++) pattern[i] = (uint8_t)(keyRgb >> (8 * (i % 3)));
  int32_t w = level < 0 ? 0 : level;  // the weights are used only at a level of 0 .. 255
  const __m512i weight = held(_mm512_set1_epi16((short)((w << 8) | 1)));
  const __m512i inverse = held(_mm512_set1_epi16((short)(((255 - w) << 8) | 1)));
  const Constants k = makeConstants();
  size_t i = 0;
  for (; i + kBlockPixels <= pixels; i += kBlockPixels) {
    uint8_t* d = dst + 3 * i;
    const uint8_t* s = src + 3 * i;
    uint64_t keyed[3];
    keyedBytes(s, pattern, keyed);
  #pragma GCC unroll 3
    for (int r = 0; r < 3; r++) {
      if (keyed[r] == ~0ull) continue;
      __m512i over = _mm512_loadu_si512(s + 64 * r);
      if (level >= 0) over = blendUniform(over, _mm512_loadu_si512(d + 64 * r), weight, inverse, k);
      if (keyed[r] == 0)
        _mm512_storeu_si512(d + 64 * r, over);
      else
        _mm512_mask_storeu_epi8(d + 64 * r, ~keyed[r], over);
    }
  }
  done = i;
}

__attribute__((target("avx512bw,avx512vbmi"))) void blendMaskedPixelsWidest(uint8_t* dst, const uint8_t* src,
                                                                             const uint8_t* mask, size_t pixels,
                                                                             int32_t level) {
  const __m512i levelDoubled = held(_mm512_set1_epi16((short)(level < 0 ? 0 : level * 257)));
  const Constants k = makeConstants();
  __m512i spread[6];
  for (int r = 0; r < 3; r++) {
    spread[2 * r] = held(_mm512_load_si512(kPermute.low[r]));
    spread[2 * r + 1] = held(_mm512_load_si512(kPermute.high[r]));
  }
  MaskShortcuts cut{held(_mm512_set1_epi8((char)maskKeptFrom(level))), maskCopiesAtZero(level)};
  size_t i = 0;
  for (; i + kBlockPixels <= pixels; i += kBlockPixels) {
    if (level < 0)
      maskedBlock<false>(dst + 3 * i, src + 3 * i, mask + 3 * i, levelDoubled, cut, spread, k);
    else
      maskedBlock<true>(dst + 3 * i, src + 3 * i, mask + 3 * i, levelDoubled, cut, spread, k);
  }
  if (i < pixels) blendMaskedPixelsWide(dst + 3 * i, src + 3 * i, mask + 3 * i, pixels - i, level);
}

#endif
