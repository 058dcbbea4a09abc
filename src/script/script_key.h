// The scrambling of the two single-file script forms, shared by the loader
// and the tool that makes them.
#pragma once
#include <cstdint>

// "qrun_sec.dat": byte k of the file is XORed with kScriptKey[k % 5].
constexpr uint8_t kScriptKey[5] = {0x9E, 0x3B, 0x71, 0xC4, 0x2D};
// "qrunipt.dat": every byte is XORed with this mask.
constexpr uint8_t kScriptMask = 0xB7;
