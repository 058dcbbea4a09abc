// The log of picture files already shown, tested by the fchk condition.
#include "script/script.h"

bool fileLogContains(const std::string& name) {
  Engine& e = *theEngine;
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = (char)(c - 32);
  for (int i = 0; i < e.fileLogCount; i++)
    if (e.fileLog[i] == upper) return true;
  return false;
}

void recordFile(const std::string& name) {
  Engine& e = *theEngine;
  if (!e.fileLogEnabled || fileLogContains(name)) return;
  if (e.fileLogCount >= (int)(sizeof e.fileLog / sizeof e.fileLog[0])) return;
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = (char)(c - 32);
  e.fileLog[e.fileLogCount++] = upper;
}
