// Row kernels: the table forms and the 16-byte vector forms. The x86-64
// forms work on 16 bytes at a time in 16-bit lanes; the alpha-mask form
// needs a byte shuffle and is chosen at run time when the processor has
// one, as are the 32-byte forms of blend_kernels_wide.cpp. Every form gives
// the table's bytes exactly.
#include "graphics/blend_kernels.h"
#include "graphics/blend_kernels_wide.h"

#include <cstring>

#include "graphics/graphics_types.h"

// Blends rows of three-byte pixels, or plain byte rows, through blendTable, where row w scales a
// byte by weight w out of 255, so an over byte at weight w plus an under byte at weight 255 - w
// gives the result. Each public entry point picks at run time the widest form that both the
// processor and widestKernels allow. Builds for other processors call the table forms directly.
// Vector forms work on whole blocks and pass the leftover pixels to the table form, so any length
// works.
extern uint8_t blendTable[256][256];

#if defined(__x86_64__)
#include <immintrin.h>
#define QR_VECTOR_KERNELS 1
#endif

// A parity of -1 blends every byte. A parity of 0 or 1 blends only the even or odd indices, and
// the other bytes of out stay as they were. For example, parity 1 with n = 5 writes out[1] and
// out[3] only. The level must be 0 to 255 because it indexes the table.
void blendBytesByTable(uint8_t* out, const uint8_t* under, const uint8_t* over, size_t n, uint32_t level,
                       int parity) {
  const uint8_t* overRow = blendTable[level];
  const uint8_t* underRow = blendTable[255 - level];
  size_t start = parity < 0 ? 0 : (size_t)parity;
  size_t step = parity < 0 ? 1 : 2;
  for (size_t i = start; i < n; i += step) out[i] = (uint8_t)(overRow[over[i]] + underRow[under[i]]);
}

void blendMaskedPixelsByTable(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t pixels,
                              int32_t level) {
  for (size_t i = 0; i < pixels; i++, dst += 3, src += 3, mask += 3) {
    uint32_t m = mask[0];
    // Only the mask's first byte of each pixel counts. A negative level gives src the weight 255 -
    // m. Otherwise that weight is scaled by level through the table, so m = 0 with level 128 gives
    // src the weight 128.
    uint32_t u = level < 0 ? 255 - m : blendTable[255 - m][level];
    const uint8_t* srcRow = blendTable[u];
    const uint8_t* dstRow = blendTable[255 - u];
    dst[0] = (uint8_t)(srcRow[src[0]] + dstRow[dst[0]]);
    dst[1] = (uint8_t)(srcRow[src[1]] + dstRow[dst[1]]);
    dst[2] = (uint8_t)(srcRow[src[2]] + dstRow[dst[2]]);
  }
}

void blendWipePixelsByTable(uint8_t* out, const uint8_t* under, const uint8_t* over, const uint8_t* mask,
                            size_t pixels, int32_t level) {
  for (size_t i = 0; i < pixels; i++, out += 3, under += 3, over += 3, mask += 3) {
    // The mask value sets where the wipe edge falls. For example, level 100 over mask 40 gives
    // weight 60, and over mask 150 the weight clamps to 0, so only under shows.
    int32_t w = level - mask[0];
    w = w < 0 ? 0 : w > 255 ? 255 : w;
    const uint8_t* overRow = blendTable[w];
    const uint8_t* underRow = blendTable[255 - w];
    out[0] = (uint8_t)(overRow[over[0]] + underRow[under[0]]);
    out[1] = (uint8_t)(overRow[over[1]] + underRow[under[1]]);
    out[2] = (uint8_t)(overRow[over[2]] + underRow[under[2]]);
  }
}

#ifdef QR_VECTOR_KERNELS

namespace {

// floor(t / 255) for the products t of two bytes, in 16-bit lanes:
// (t * 0x8081) >> 23, exact for every t up to 255 * 255.
inline __m128i divide255(__m128i t) { return _mm_srli_epi16(_mm_mulhi_epu16(t, _mm_set1_epi16((short)0x8081)), 7); }

// T[a][w] + T[b][255 - w] for 16-bit lanes of bytes.
inline __m128i blendLanes(__m128i a, __m128i b, __m128i w, __m128i inverse) {
  // Each product is at most 255 * 255, so it fits an unsigned 16-bit lane before the division.
  return _mm_add_epi16(divide255(_mm_mullo_epi16(a, w)), divide255(_mm_mullo_epi16(b, inverse)));
}

// Sixteen bytes of over (weight w) on under (weight 255 - w); w per byte in 16-bit lanes.
inline __m128i blend16(__m128i over, __m128i under, __m128i wLo, __m128i wHi) {
  __m128i zero = _mm_setzero_si128();
  __m128i full = _mm_set1_epi16(255);
  __m128i lo = blendLanes(_mm_unpacklo_epi8(over, zero), _mm_unpacklo_epi8(under, zero), wLo, _mm_sub_epi16(full, wLo));
  __m128i hi = blendLanes(_mm_unpackhi_epi8(over, zero), _mm_unpackhi_epi8(under, zero), wHi, _mm_sub_epi16(full, wHi));
  // The two weighted parts add to at most 255, so the saturating pack never clips a blended value.
  return _mm_packus_epi16(lo, hi);
}

__attribute__((target("ssse3"))) void blendMaskedPixelsShuffled(uint8_t* dst, const uint8_t* src,
                                                                const uint8_t* mask, size_t pixels,
                                                                int32_t level) {
  // Five pixels a pass: sixteen bytes are read and written, and the weight
  // of the sixteenth byte (the next pixel's blue) is 0, so it is rewritten
  // unchanged before the next pass reads it again.
  const __m128i spread = _mm_setr_epi8(0, 0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, -128);
  const __m128i keep = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0);
  const __m128i full8 = _mm_set1_epi8((char)0xFF);
  const __m128i zero = _mm_setzero_si128();
  const __m128i levelLanes = _mm_set1_epi16((short)(level < 0 ? 0 : level));
  size_t i = 0;
  // A pass reads bytes 3i to 3i + 15, which reach the first byte of pixel i + 5, so six pixels
  // must remain. For example, with 11 pixels the passes run at i = 0 and 5, and the table form
  // does the last pixel.
  for (; i + 6 <= pixels; i += 5) {
    __m128i m = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(mask + 3 * i)), spread);
    __m128i u = _mm_sub_epi8(full8, m);  // 255 - m
    __m128i uLo = _mm_unpacklo_epi8(u, zero), uHi = _mm_unpackhi_epi8(u, zero);
    if (level >= 0) {
      // This scales 255 - m by level exactly as blendTable[255 - m][level] does in the table form.
      uLo = divide255(_mm_mullo_epi16(uLo, levelLanes));
      uHi = divide255(_mm_mullo_epi16(uHi, levelLanes));
    }
    __m128i k = _mm_and_si128(_mm_packus_epi16(uLo, uHi), keep);
    __m128i s = _mm_loadu_si128((const __m128i*)(src + 3 * i));
    __m128i d = _mm_loadu_si128((const __m128i*)(dst + 3 * i));
    __m128i out = blend16(s, d, _mm_unpacklo_epi8(k, zero), _mm_unpackhi_epi8(k, zero));
    _mm_storeu_si128((__m128i*)(dst + 3 * i), out);
  }
  blendMaskedPixelsByTable(dst + 3 * i, src + 3 * i, mask + 3 * i, pixels - i, level);
}

// A value of 3 allows every form, 2 stops at the 32-byte forms, 1 stops at the shuffle form, and 0
// keeps to the tables.
int widestKernels = 3;  // lowered by the tests to reach every form

bool hasShuffle() {
  // The processor check runs once. The cap is read on every call, so limitVectorKernels takes
  // effect at once.
  static const bool has = __builtin_cpu_supports("ssse3");
  return has && widestKernels >= 1;
}

bool hasWidestVectors() {
  static const bool has = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return has && widestKernels >= 3;
}

bool hasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && widestKernels >= 2;
}

}  // namespace

void blendBytes(uint8_t* out, const uint8_t* under, const uint8_t* over, size_t n, uint32_t level, int parity) {
  if (hasWideVectors()) {
    blendBytesWide(out, under, over, n, level, parity);
    return;
  }
  if (widestKernels < 1) {
    blendBytesByTable(out, under, over, n, level, parity);
    return;
  }
  // The 16-byte path needs only the vector instructions every x86-64 processor has, so it has no
  // processor check. It uses the same weight for both halves of each block.
  const __m128i w = _mm_set1_epi16((short)level);
  __m128i select = _mm_set1_epi8((char)0xFF);
  // In little-endian 16-bit lanes, 0x00FF selects the even bytes and 0xFF00 the odd ones. Bytes
  // that are not selected are written back from out unchanged.
  if (parity == 0) select = _mm_set1_epi16(0x00FF);
  if (parity == 1) select = _mm_set1_epi16((short)0xFF00);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i a = _mm_loadu_si128((const __m128i*)(over + i));
    __m128i b = _mm_loadu_si128((const __m128i*)(under + i));
    __m128i blended = blend16(a, b, w, w);
    __m128i old = _mm_loadu_si128((const __m128i*)(out + i));
    _mm_storeu_si128((__m128i*)(out + i), _mm_or_si128(_mm_and_si128(select, blended), _mm_andnot_si128(select, old)));
  }
  // The index i is a multiple of 16 here.
  if (i < n) {
    // i is even, so the parity of the rest is unchanged.
    blendBytesByTable(out + i, under + i, over + i, n - i, level, parity);
  }
}

void blendMaskedPixels(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t pixels, int32_t level) {
  if (hasWidestVectors())
    blendMaskedPixelsWidest(dst, src, mask, pixels, level);
  else if (hasWideVectors())
    blendMaskedPixelsWide(dst, src, mask, pixels, level);
  else if (hasShuffle())
    blendMaskedPixelsShuffled(dst, src, mask, pixels, level);
  else
    blendMaskedPixelsByTable(dst, src, mask, pixels, level);
}

// Tests lower this cap to reach the narrower forms on a processor that has wider ones.
void limitVectorKernels(int widest) { widestKernels = widest; }

// Reports what the processor supports, whatever the cap is.
int widestVectorKernels() {
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")) return 3;
  if (__builtin_cpu_supports("avx2")) return 2;
  return __builtin_cpu_supports("ssse3") ? 1 : 0;
}

void blendWipePixels(uint8_t* out, const uint8_t* under, const uint8_t* over, const uint8_t* mask, size_t pixels,
                     int32_t level) {
  if (hasWideVectors())
    blendWipePixelsWide(out, under, over, mask, pixels, level);
  else
    blendWipePixelsByTable(out, under, over, mask, pixels, level);
}

// Each vector form reports in `done` or `rest` how many whole pixels it handled. The next form
// starts after those pixels, and the table form finishes the rest, which may be none.
void keyedPixels(uint8_t* dst, const uint8_t* src, size_t pixels, uint32_t keyRgb, int32_t level) {
  size_t done = 0;
  if (hasWidestVectors()) keyedPixelsWidest(dst, src, pixels, keyRgb, level, done);
  if (hasWideVectors() && done < pixels) {
    size_t rest = 0;
    keyedPixelsWide(dst + 3 * done, src + 3 * done, pixels - done, keyRgb, level, rest);
    done += rest;
  }
  keyedPixelsByTable(dst + 3 * done, src + 3 * done, pixels - done, keyRgb, level);
}

#else

void blendBytes(uint8_t* out, const uint8_t* under, const uint8_t* over, size_t n, uint32_t level, int parity) {
  blendBytesByTable(out, under, over, n, level, parity);
}

void blendMaskedPixels(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t pixels, int32_t level) {
  blendMaskedPixelsByTable(dst, src, mask, pixels, level);
}

void keyedPixels(uint8_t* dst, const uint8_t* src, size_t pixels, uint32_t keyRgb, int32_t level) {
  keyedPixelsByTable(dst, src, pixels, keyRgb, level);
}

void limitVectorKernels(int) {}

int widestVectorKernels() { return 0; }

void blendWipePixels(uint8_t* out, const uint8_t* under, const uint8_t* over, const uint8_t* mask, size_t pixels,
                     int32_t level) {
  blendWipePixelsByTable(out, under, over, mask, pixels, level);
}

#endif

void keyedPixelsByTable(uint8_t* dst, const uint8_t* src, size_t pixels, uint32_t keyRgb, int32_t level) {
  // The key is unpacked with its low byte compared against each pixel's first byte. For example,
  // 0xFF00FF gives kb = 0xFF, kg = 0 and kr = 0xFF.
  uint8_t kb = keyRgb & 0xFF, kg = (keyRgb >> 8) & 0xFF, kr = (keyRgb >> 16) & 0xFF;
  // A negative level copies every pixel that differs from the key without blending. Pixels that
  // match the key are never written in either case.
  if (level < 0) {
    // Runs of drawn pixels are copied in one go.
    size_t i = 0;
    while (i < pixels) {
      while (i < pixels && src[3 * i] == kb && src[3 * i + 1] == kg && src[3 * i + 2] == kr) i++;
      size_t start = i;
      while (i < pixels && !(src[3 * i] == kb && src[3 * i + 1] == kg && src[3 * i + 2] == kr)) i++;
      if (i > start) memcpy(dst + 3 * start, src + 3 * start, 3 * (i - start));
    }
    return;
  }
  const uint8_t* srcRow = blendTable[level];
  const uint8_t* dstRow = blendTable[255 - level];
  for (size_t i = 0; i < pixels; i++, dst += 3, src += 3) {
    if (src[0] == kb && src[1] == kg && src[2] == kr) continue;
    dst[0] = (uint8_t)(srcRow[src[0]] + dstRow[dst[0]]);
    dst[1] = (uint8_t)(srcRow[src[1]] + dstRow[dst[1]]);
    dst[2] = (uint8_t)(srcRow[src[2]] + dstRow[dst[2]]);
  }
}
