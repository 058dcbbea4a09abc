// Shift_JIS (code page 932) byte classes, shared by the engine and the
// platform layer.
#pragma once

// A byte that starts a two-byte character.
inline bool isSjisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
