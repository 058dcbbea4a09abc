// The variables as text, for the runner's --dump-vars and the tests.
#include "script/script.h"

std::string dumpVariables() {
  std::string out;
  if (!theEngine) return out;
  // Appended piece by piece: g++ 12 at -O3 warns (-Wrestrict) about "%" + std::string.
  auto line = [&](char sigil, int i, const std::string& value) {
    out += sigil;
    out += std::to_string(i);
    out += '=';
    out += value;
    out += '\n';
  };
  for (int i = 0; i < kVariableCount; i++)
    if (theEngine->numVars[i] != 0) line('%', i, std::to_string(theEngine->numVars[i]));
  for (int i = 0; i < kVariableCount; i++)
    if (!theEngine->strVars[i].empty()) line('$', i, platformSjisToUtf8(theEngine->strVars[i]));
  return out;
}
