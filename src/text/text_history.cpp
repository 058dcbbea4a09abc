// The text history: every cell typed, line breaks and page marks, trimmed
// to the last ten pages and emptied when it fills.
#include "shift_jis.h"
#include <cstring>

#include "text/text.h"

namespace {


// Makes room for n more bytes; a full history starts again from empty.
void reserve(int32_t n) {
  Engine& e = *theEngine;
  if (e.historyLength + n > (int32_t)sizeof e.historyText) clearHistory();
}

}  // namespace

void clearHistory() {
  Engine& e = *theEngine;
  e.historyLength = 0;
  e.historyText[0] = 0;
  e.historyPages = 0;
}

void appendHistoryCell(const char* cell) {
  Engine& e = *theEngine;
  reserve(2);
  e.historyText[e.historyLength] = cell[0];
  e.historyText[e.historyLength + 1] = cell[1];
  e.historyLength += 2;
  if (e.historyLength > Engine::kHistoryCapacity - 1) clearHistory();
}

void appendHistoryLineBreak() {
  Engine& e = *theEngine;
  reserve(1);
  e.historyText[e.historyLength++] = 0x0A;
}

void appendHistoryPageMark() {
  Engine& e = *theEngine;
  reserve(1);
  e.historyText[e.historyLength++] = 0x5C;
  if (++e.historyPages <= 10) return;
  // Keep the last ten pages: drop everything up to the first page mark.
  int32_t j = 0;
  while (j < e.historyLength && e.historyText[j] != 0x5C)
    j += isSjisLeadByte((unsigned char)e.historyText[j]) ? 2 : 1;
  if (j >= e.historyLength) j = e.historyLength - 1;
  int32_t removed = j + 1;
  memmove(e.historyText, e.historyText + removed, (size_t)(e.historyLength - removed));
  e.historyLength -= removed;
  e.historyPages = 10;
}
