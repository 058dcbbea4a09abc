// Shift_JIS (code page 932) byte classes and the UTF-8 test that tells the
// two apart in names, shared by the engine, the platform layer and the
// bundled plug-ins (header only, so a plug-in needs nothing linked in).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "ascii_case.h"

// A byte that starts a two-byte character.
inline bool isSjisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// ASCII letters in lower case; the second byte of a two-byte character may
// look like a letter and keeps its value.
inline std::string asciiLowercaseSjis(std::string text) {
  for (size_t i = 0; i < text.size(); i++) {
    if (isSjisLeadByte((unsigned char)text[i]) && i + 1 < text.size())
      i++;
    else
      text[i] = asciiLower(text[i]);
  }
  return text;
}

// True when the bytes are well-formed UTF-8 (ASCII text is). A Shift_JIS
// name with Japanese characters almost never is.
inline bool isUtf8(std::string_view text) {
  size_t i = 0, size = text.size();
  while (i < size) {
    unsigned char c = (unsigned char)text[i];
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || (size_t)more > size - i - 1) return false;
    for (int k = 1; k <= more; k++)
      if (((unsigned char)text[i + k] >> 6) != 2) return false;
    i += more + 1;
  }
  return true;
}
