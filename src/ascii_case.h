// ASCII letter case, the only case that file names, registry and profile
// names and the file log ignore. Bytes outside A-Z and a-z never change, so
// UTF-8 and Shift_JIS characters pass through; a Shift_JIS trail byte that
// falls on a letter does change, and callers that must keep those skip the
// trail bytes themselves. Header only, so the bundled plug-ins share it.
#pragma once
#include <string>
#include <string_view>

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }
inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

inline std::string asciiLowercase(std::string text) {
  for (char& c : text) c = asciiLower(c);
  return text;
}

inline std::string asciiUppercase(std::string text) {
  for (char& c : text) c = asciiUpper(c);
  return text;
}
