#include "known_faults.h"

#include <string>
#include <vector>

#include "ascii_case.h"

namespace {

bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Command names, matched as whole words without regard to case anywhere in
// the script (fuzz/KNOWN_FAULTS.md says what each one does wrong). None
// today.
const std::vector<std::string> kKnownFaultCommands = {};

}  // namespace

bool hitsKnownFault(const uint8_t* data, size_t size) {
  std::string text = asciiLowercase(std::string(reinterpret_cast<const char*>(data), size));
  for (const std::string& word : kKnownFaultCommands) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      bool startsWord = at == 0 || !isWordByte(text[at - 1]);
      bool endsWord = at + word.size() == text.size() || !isWordByte(text[at + word.size()]);
      if (startsWord && endsWord) return true;
    }
  }
  return false;
}
