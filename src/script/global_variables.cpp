// The global variables, numbers 200 to 4095, kept from one run of the game
// to the next in "gloval.sav": for each number, its value as 4 bytes
// little-endian, then its text and a NUL. No header, no count.
#include <cstring>

#include "script/script.h"

namespace {

constexpr const char* kFileName = "gloval.sav";

}  // namespace

void loadGlobalVariables() {
  Engine& e = *theEngine;
  std::string bytes;
  if (!readPlayerFile(kFileName, bytes)) bytes.clear();  // none yet: every global is 0 and empty
  size_t pos = 0;
  for (int i = kLocalVariableCount; i < kVariableCount; i++) {
    int32_t value = 0;
    if (bytes.size() - pos >= 4) {
      const uint8_t* p = (const uint8_t*)bytes.data() + pos;
      value = (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
      pos += 4;
    } else {
      pos = bytes.size();
    }
    e.numVars[i] = value;
    size_t nul = bytes.find('\0', pos);
    size_t end = nul == std::string::npos ? bytes.size() : nul;
    e.strVars[i].assign(bytes, pos, end - pos);
    pos = nul == std::string::npos ? bytes.size() : nul + 1;
  }
}

void saveGlobalVariables() {
  Engine& e = *theEngine;
  std::string bytes;
  bytes.reserve((size_t)(kVariableCount - kLocalVariableCount) * 5);
  for (int i = kLocalVariableCount; i < kVariableCount; i++) {
    uint32_t v = (uint32_t)e.numVars[i];
    char le[4] = {(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)};
    bytes.append(le, 4);
    bytes.append(e.strVars[i].c_str(), strlen(e.strVars[i].c_str()));
    bytes.push_back(0);
  }
  writePlayerFile(kFileName, bytes);
}
