// The pixel work of one step of the fading effects, apart from their pacing
// (also measured by the benchmarks).
#pragma once
#include <cstdint>

// Cross-fade: every second byte (from `parity`) of effectWorkImage in the
// rectangle becomes the old screen and the composed picture mixed at `level`.
void crossFadeStep(int32_t left, int32_t top, int32_t width, int32_t height, int32_t level, int parity);
// Soft mask wipe: each pixel of screenImage becomes `old` (a copy of the old
// screen) and the composed picture mixed at level - mask (the blue byte of
// effectWorkImage), kept within 0..255.
void softMaskWipeStep(int32_t left, int32_t top, int32_t width, int32_t height, int32_t level, const uint8_t* old);
