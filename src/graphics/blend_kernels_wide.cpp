// The 32-byte row kernels, for processors with AVX2 (chosen at run time).
//
// Arithmetic: for bytes a and w, floor(a * w / 255) is the high byte of the
// 16-bit high half of (a * 257) * (w * 256 + 1); the error terms of that
// product stay below one unit of the result for every pair (the tests
// compare all 65,536 pairs with the table). a * 257 is the byte unpacked
// with itself, w * 256 + 1 the byte unpacked after a 1, so a blend of two
// bytes needs one multiplication each and no widening multiply.
//
// Pixels are three bytes, so a 32-byte register does not hold whole
// pixels. The pixel kernels work on blocks of 32 pixels (three registers)
// and take each 16-byte lane's per-pixel weights from a load that starts at
// the first pixel the lane touches; three lanes in a row repeat the same
// three positions within a pixel, so six fixed shuffles serve every block.
#include "graphics/blend_kernels_wide.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstring>

#include "graphics/blend_kernels.h"

namespace {

constexpr size_t kBlockPixels = 32;
constexpr size_t kBlockBytes = 3 * kBlockPixels;

// Byte offsets within a block of the lanes (16 bytes each) and how far
// into its pixel each lane starts.
constexpr int kLanePhase[6] = {0, 1, 2, 0, 1, 2};

// For lane L: shuffles giving, in 16-bit lanes, (blue << 8) of the pixel of
// bytes 0..7 (low half) and 8..15 (high half), from a load at the lane's
// first pixel. Lane L of register r is L = 2r (low) or 2r + 1 (high).
struct SpreadTables {
  alignas(32) int8_t low[3][32];   // per register: both lanes
  alignas(32) int8_t high[3][32];
};

constexpr SpreadTables makeSpreadTables() {
  SpreadTables t{};
  for (int r = 0; r < 3; r++)
    for (int half = 0; half < 2; half++) {
      int phase = kLanePhase[2 * r + half];
      for (int j = 0; j < 8; j++) {
        t.low[r][16 * half + 2 * j] = -128;  // zero
        t.low[r][16 * half + 2 * j + 1] = (int8_t)(3 * ((phase + j) / 3));
        t.high[r][16 * half + 2 * j] = -128;
        t.high[r][16 * half + 2 * j + 1] = (int8_t)(3 * ((phase + 8 + j) / 3));
      }
    }
  return t;
}

constexpr SpreadTables kSpread = makeSpreadTables();

#define WIDE __attribute__((target("avx2"))) inline

// Keeps a value in a register (or a stack slot): left alone, the compiler
// rebuilds broadcast constants inside the loops, on the port the shuffles need.
WIDE __m256i held(__m256i v) {
  __asm__("" : "+x"(v));
  return v;
}

// T[a][w] + T[b][255 - w] for 16-bit lanes: a and b doubled, the weights as
// w * 256 + 1 and (255 - w) * 256 + 1. The two high bytes add without a
// carry (their sum is at most 255), so a byte add serves.
WIDE __m256i blendLanes(__m256i a, __m256i b, __m256i weight, __m256i inverse) {
  return _mm256_srli_epi16(_mm256_add_epi8(_mm256_mulhi_epu16(a, weight), _mm256_mulhi_epu16(b, inverse)), 8);
}

// Thirty-two bytes of over on under; the weights of bytes 0..7 and 8..15 of
// each lane are given as w * 256 + 1. inverse is 0xFF02 in every lane:
// minus w * 256 + 1 it gives (255 - w) * 256 + 1.
WIDE __m256i blendWeighted(__m256i over, __m256i under, __m256i weightLow, __m256i weightHigh, __m256i inverse) {
  return _mm256_packus_epi16(blendLanes(_mm256_unpacklo_epi8(over, over), _mm256_unpacklo_epi8(under, under),
                                        weightLow, _mm256_sub_epi16(inverse, weightLow)),
                             blendLanes(_mm256_unpackhi_epi8(over, over), _mm256_unpackhi_epi8(under, under),
                                        weightHigh, _mm256_sub_epi16(inverse, weightHigh)));
}

// Thirty-two bytes of over on under with one weight byte each.
WIDE __m256i blend32(__m256i over, __m256i under, __m256i w) {
  const __m256i one = _mm256_set1_epi8(1);
  return blendWeighted(over, under, _mm256_unpacklo_epi8(one, w), _mm256_unpackhi_epi8(one, w),
                       _mm256_set1_epi16((short)0xFF02));
}

// The two lanes of register r of a block, each loaded from its first pixel.
WIDE __m256i pixelLanes(const uint8_t* block, int r) {
  const uint8_t* low = block + 32 * r - kLanePhase[2 * r];
  const uint8_t* high = block + 32 * r + 16 - kLanePhase[2 * r + 1];
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)low)),
                                 _mm_loadu_si128((const __m128i*)high), 1);
}

// The constants of the alpha-mask blocks, made once a call.
struct MaskConstants {
  __m256i spread[6];  // per register: blue << 8 of the pixels of bytes 0..7, 8..15 of each lane
  __m256i full;       // 0xFF01: minus m << 8 gives (255 - m) * 256 + 1
  __m256i inverse;    // 0xFF02
  __m256i weightByte; // 0xFF00
  __m256i one;
  __m256i levelDoubled;
  __m256i keepFrom;   // maskKeptFrom(level) in every byte
  bool copiesAtZero;  // mask 0 gives u = 255
};

// Bit k set: byte k of the lanes of pixelLanes is a pixel's blue.
constexpr uint32_t kBlueBytes = 0x92499249u;

// Thirty-two alpha-mask pixels: u = 255 - m, or T[255 - m][level]. Registers
// whose u is 0 everywhere are left alone and those whose u is 255 copied,
// decided on the mask bytes before any arithmetic.
template <bool kLevel>
WIDE void maskedBlock(uint8_t* d, const uint8_t* s, const uint8_t* m, const MaskConstants& k) {
#pragma GCC unroll 3
  for (int r = 0; r < 3; r++) {
    __m256i lanes = pixelLanes(m, r);
    uint32_t kept = (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(lanes, k.keepFrom), lanes));
    if ((kept & kBlueBytes) == kBlueBytes) continue;
    __m256i over = _mm256_loadu_si256((const __m256i*)(s + 32 * r));
    if (k.copiesAtZero) {
      uint32_t clear = (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(lanes, _mm256_setzero_si256()));
      if ((clear & kBlueBytes) == kBlueBytes) {
        _mm256_storeu_si256((__m256i*)(d + 32 * r), over);
        continue;
      }
    }
    __m256i weightLow = _mm256_sub_epi16(k.full, _mm256_shuffle_epi8(lanes, k.spread[2 * r]));
    __m256i weightHigh = _mm256_sub_epi16(k.full, _mm256_shuffle_epi8(lanes, k.spread[2 * r + 1]));
    if (kLevel) {
      // (T[255 - m][level] << 8) | 1
      weightLow = _mm256_or_si256(_mm256_and_si256(_mm256_mulhi_epu16(k.levelDoubled, weightLow), k.weightByte), k.one);
      weightHigh =
          _mm256_or_si256(_mm256_and_si256(_mm256_mulhi_epu16(k.levelDoubled, weightHigh), k.weightByte), k.one);
    }
    __m256i under = _mm256_loadu_si256((const __m256i*)(d + 32 * r));
    _mm256_storeu_si256((__m256i*)(d + 32 * r), blendWeighted(over, under, weightLow, weightHigh, k.inverse));
  }
}

WIDE MaskConstants makeMaskConstants(int32_t level) {
  MaskConstants k;
  for (int r = 0; r < 3; r++) {
    k.spread[2 * r] = held(_mm256_load_si256((const __m256i*)kSpread.low[r]));
    k.spread[2 * r + 1] = held(_mm256_load_si256((const __m256i*)kSpread.high[r]));
  }
  k.full = held(_mm256_set1_epi16((short)0xFF01));
  k.inverse = held(_mm256_set1_epi16((short)0xFF02));
  k.weightByte = held(_mm256_set1_epi16((short)0xFF00));
  k.one = held(_mm256_set1_epi16(1));
  k.levelDoubled = held(_mm256_set1_epi16((short)(level < 0 ? 0 : level * 257)));
  k.keepFrom = held(_mm256_set1_epi8((char)maskKeptFrom(level)));
  k.copiesAtZero = maskCopiesAtZero(level);
  return k;
}

// Blue << 8 of each byte's pixel, for bytes 0..7 and 8..15 of each lane of register r.
WIDE void spreadBlues(__m256i lanes, int r, __m256i& low, __m256i& high) {
  low = _mm256_shuffle_epi8(lanes, _mm256_load_si256((const __m256i*)kSpread.low[r]));
  high = _mm256_shuffle_epi8(lanes, _mm256_load_si256((const __m256i*)kSpread.high[r]));
}

// Thirty-two wipe pixels: w = level - m within 0..255.
WIDE void wipeBlock(uint8_t* out, const uint8_t* under, const uint8_t* over, const uint8_t* m, int32_t level) {
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i full = _mm256_set1_epi16((short)0xFF01);
  int32_t below = level < 0 ? 0 : level > 255 ? 255 : level;           // w = level - m when level <= 255
  int32_t beyond = level <= 255 ? 0 : level - 255 > 255 ? 255 : level - 255;  // w = 255 - (m - beyond) above
  const __m256i belowLanes = _mm256_set1_epi16((short)(below << 8));
  const __m256i beyondLanes = _mm256_set1_epi16((short)(beyond << 8));
#pragma GCC unroll 3
  for (int r = 0; r < 3; r++) {
    __m256i blueLow, blueHigh;
    spreadBlues(pixelLanes(m, r), r, blueLow, blueHigh);
    __m256i weightLow, weightHigh;
    if (level <= 255) {
      weightLow = _mm256_or_si256(_mm256_subs_epu8(belowLanes, blueLow), one);
      weightHigh = _mm256_or_si256(_mm256_subs_epu8(belowLanes, blueHigh), one);
    } else {
      weightLow = _mm256_sub_epi16(full, _mm256_subs_epu8(blueLow, beyondLanes));
      weightHigh = _mm256_sub_epi16(full, _mm256_subs_epu8(blueHigh, beyondLanes));
    }
    __m256i o = _mm256_loadu_si256((const __m256i*)(over + 32 * r));
    __m256i u = _mm256_loadu_si256((const __m256i*)(under + 32 * r));
    _mm256_storeu_si256((__m256i*)(out + 32 * r),
                        blendWeighted(o, u, weightLow, weightHigh, _mm256_set1_epi16((short)0xFF02)));
  }
}

// The last pixels of a row (fewer than a block) go through the same block
// step in padded copies; the padding's mask keeps the copy of dst.
template <typename Step>
void paddedBlock(size_t pixels, uint8_t* dst, const uint8_t* src, const uint8_t* mask, const uint8_t* under,
                 uint8_t padMask, Step step) {
  size_t bytes = 3 * pixels;
  alignas(32) uint8_t d[kBlockBytes] = {}, s[kBlockBytes] = {}, m[kBlockBytes], u[kBlockBytes] = {};
  memset(m, padMask, sizeof m);
  memcpy(d, dst, bytes);
  memcpy(s, src, bytes);
  memcpy(m, mask, bytes);
  if (under) memcpy(u, under, bytes);
  step(d, s, m, u);
  memcpy(dst, d, bytes);
}

// Room for the last pixels of a keyed row, copied out to go through one more step.
constexpr size_t kTailBytes = 48;

// Ten pixels (30 bytes) at p as the two halves of one register: bytes
// 0 .. 15 and bytes 14 .. 29. The two bytes both halves hold get the same
// result, and nothing past the ten pixels is written, so the next ten
// pixels are read without waiting for these stores.
WIDE __m256i loadTenPixels(const uint8_t* p) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)p)),
                                 _mm_loadu_si128((const __m128i*)(p + 14)), 1);
}

WIDE void storeTenPixels(uint8_t* p, __m256i v) {
  _mm_storeu_si128((__m128i*)(p + 14), _mm256_extracti128_si256(v, 1));
  _mm_storeu_si128((__m128i*)p, _mm256_castsi256_si128(v));
}

// Byte 3j of v spread over bytes 3j .. 3j + 2 (five pixels); byte 15 becomes 0.
WIDE __m128i spreadFivePixels(__m128i v) {
  const __m128i spread = _mm_setr_epi8(0, 0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, -128);
  return _mm_shuffle_epi8(v, spread);
}

// Per-byte values of pixels 0 .. 4 (a) and 5 .. 9 (b), each spread over its
// pixel's bytes, in the layout of loadTenPixels.
WIDE __m256i tenPixelLayout(__m128i a, __m128i b) {
  __m128i shifted = _mm_slli_si128(a, 1);
  __m128i low = _mm_alignr_epi8(b, shifted, 1);    // a0 .. a14, b0
  __m128i high = _mm_alignr_epi8(b, shifted, 15);  // a14, b0 .. b14
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Key pixels of five pixels at p: 0xFF over each pixel equal to the key.
WIDE __m128i fiveKeyPixels(const uint8_t* p, __m128i key) {
  __m128i equal = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)p), key);
  return spreadFivePixels(_mm_and_si128(equal, _mm_and_si128(_mm_srli_si128(equal, 1), _mm_srli_si128(equal, 2))));
}

WIDE void tenKeyedPixels(uint8_t* to, const uint8_t* p, __m128i key, int32_t level) {
  __m256i keep = tenPixelLayout(fiveKeyPixels(p, key), fiveKeyPixels(p + 15, key));
  __m256i s = loadTenPixels(p), d = loadTenPixels(to);
  __m256i out = level < 0 ? _mm256_blendv_epi8(s, d, keep)
                          : blend32(s, d, _mm256_andnot_si256(keep, _mm256_set1_epi8((char)level)));
  storeTenPixels(to, out);
}

}  // namespace

__attribute__((target("avx2"))) void blendBytesWide(uint8_t* out, const uint8_t* under, const uint8_t* over, size_t n,
                                                    uint32_t level, int parity) {
  const __m256i w = _mm256_set1_epi8((char)level);
  __m256i select = _mm256_set1_epi8((char)0xFF);
  if (parity == 0) select = _mm256_set1_epi16(0x00FF);
  if (parity == 1) select = _mm256_set1_epi16((short)0xFF00);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i blended =
        blend32(_mm256_loadu_si256((const __m256i*)(over + i)), _mm256_loadu_si256((const __m256i*)(under + i)), w);
    if (parity >= 0) blended = _mm256_blendv_epi8(_mm256_loadu_si256((const __m256i*)(out + i)), blended, select);
    _mm256_storeu_si256((__m256i*)(out + i), blended);
  }
  if (i < n) blendBytesByTable(out + i, under + i, over + i, n - i, level, parity);  // i is even
}

__attribute__((target("avx2"))) void blendMaskedPixelsWide(uint8_t* dst, const uint8_t* src, const uint8_t* mask,
                                                           size_t pixels, int32_t level) {
  const MaskConstants k = makeMaskConstants(level);
  auto step = [level, &k](uint8_t* d, const uint8_t* s, const uint8_t* m) {
    if (level < 0)
      maskedBlock<false>(d, s, m, k);
    else
      maskedBlock<true>(d, s, m, k);
  };
  size_t i = 0;
  for (; i + kBlockPixels <= pixels; i += kBlockPixels) step(dst + 3 * i, src + 3 * i, mask + 3 * i);
  if (i < pixels)
    paddedBlock(pixels - i, dst + 3 * i, src + 3 * i, mask + 3 * i, nullptr, 255,
                [&](uint8_t* d, const uint8_t* s, const uint8_t* m, const uint8_t*) { step(d, s, m); });
}

__attribute__((target("avx2"))) void blendWipePixelsWide(uint8_t* out, const uint8_t* under, const uint8_t* over,
                                                         const uint8_t* mask, size_t pixels, int32_t level) {
  size_t i = 0;
  for (; i + kBlockPixels <= pixels; i += kBlockPixels)
    wipeBlock(out + 3 * i, under + 3 * i, over + 3 * i, mask + 3 * i, level);
  if (i < pixels)
    paddedBlock(pixels - i, out + 3 * i, over + 3 * i, mask + 3 * i, under + 3 * i, 0,
                [&](uint8_t* d, const uint8_t* s, const uint8_t* m, const uint8_t* u) { wipeBlock(d, u, s, m, level); });
}

__attribute__((target("avx2"))) void keyedPixelsWide(uint8_t* dst, const uint8_t* src, size_t pixels, uint32_t keyRgb,
                                                     int32_t level, size_t& done) {
  uint8_t b = keyRgb & 0xFF, g = (keyRgb >> 8) & 0xFF, r = (keyRgb >> 16) & 0xFF;
  const __m128i key = _mm_setr_epi8((char)b, (char)g, (char)r, (char)b, (char)g, (char)r, (char)b, (char)g, (char)r,
                                    (char)b, (char)g, (char)r, (char)b, (char)g, (char)r, 0);
  size_t i = 0;
  for (; i + 11 <= pixels; i += 10) tenKeyedPixels(dst + 3 * i, src + 3 * i, key, level);
  if (i < pixels && level < 0 && pixels >= 11) {
    // A plain keyed copy may do pixels twice: the last full step ends one
    // pixel short of the end, and that pixel is done on its own.
    tenKeyedPixels(dst + 3 * (pixels - 11), src + 3 * (pixels - 11), key, level);
    done = pixels - 1;
    return;
  }
  if (i < pixels) {
    size_t bytes = 3 * (pixels - i);
    alignas(32) uint8_t d[kTailBytes] = {}, s[kTailBytes] = {};
    memcpy(d, dst + 3 * i, bytes);
    memcpy(s, src + 3 * i, bytes);
    tenKeyedPixels(d, s, key, level);
    memcpy(dst + 3 * i, d, bytes);
  }
  done = pixels;
}

#endif
