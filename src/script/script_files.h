// The numbered script files: which names they have and how their text is
// read. Shared by the script loader and the tool that makes the single-file
// forms, so that both find the same files and give the same script text.
#pragma once
#include <cstddef>
#include <string>

// The number of a numbered script file, "0.txt" .. "99.txt" (no leading
// zeros; letters in any case, as every file name is matched), or -1.
inline int scriptFileNumber(const std::string& name) {
  size_t size = name.size();
  if (size < 5 || size > 6) return -1;
  const char* suffix = name.c_str() + size - 4;
  if (suffix[0] != '.' || (suffix[1] | 32) != 't' || (suffix[2] | 32) != 'x' || (suffix[3] | 32) != 't') return -1;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(name[0]) || (size == 6 && (name[0] == '0' || !digit(name[1])))) return -1;
  return size == 5 ? name[0] - '0' : (name[0] - '0') * 10 + (name[1] - '0');
}

// A numbered script file is read the way a text-mode read delivers a file:
// each CR LF pair becomes one LF, and a Ctrl-Z (byte 26) ends the text; any
// other CR stays.
class TextModeFilter {
 public:
  // Feeds the next `n` bytes of the file. `put` takes each byte of the text
  // and gives false when it has no room for it. Gives false once the text
  // has ended (a Ctrl-Z, or no room): nothing more is to be fed.
  template <typename Put>
  bool feed(const char* bytes, size_t n, Put&& put) {
    for (size_t i = 0; i < n; i++) {
      char c = bytes[i];
      if (pendingCr_) {
        pendingCr_ = false;
        if (c != '\n' && !put('\r')) return false;
      }
      if (c == 26) return false;
      if (c == '\r') {
        pendingCr_ = true;
        continue;
      }
      if (!put(c)) return false;
    }
    return true;
  }

  // The end of the file: a CR held back in case an LF followed.
  template <typename Put>
  void finish(Put&& put) {
    if (pendingCr_) put('\r');
    pendingCr_ = false;
  }

 private:
  bool pendingCr_ = false;
};
