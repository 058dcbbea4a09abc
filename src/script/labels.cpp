// The label table: every "*name" that starts a line, with the offset where
// execution continues after it. Built once per engine pass.
#include "ascii_case.h"
#include "script/script.h"

// Walks the script from offset 0, one line at a time. Leading blanks and empty lines are skipped,
// a line whose first other byte is "*" is a label, and any other line is skipped to its end. This
// leaves scriptPos at the closing NUL.
void scanLabels(void (*found)(void* context, const std::string& name, int32_t at, int32_t offset), void* context) {
  Engine& e = *theEngine;
  e.scriptPos = 0;
  for (;;) {
    char c = e.scriptText[e.scriptPos];
    if (c == 0) break;
    if (c == ' ' || c == '\t' || c == '\n') {
      e.scriptPos++;
      continue;
    }
    if (c == '*') {
      int32_t at = e.scriptPos;
      std::string name = readLabel();
      int32_t afterName = e.scriptPos;
      skipBlanks();
      // At most one LF after the name is taken, so the offset is the first byte of the next line.
      // When other text follows the name on the same line, the offset points at that text instead.
      if (e.scriptText[e.scriptPos] == '\n') e.scriptPos++;
      int32_t offset = e.scriptPos;
      e.scriptPos = afterName;  // where a fault of the label is reported
      found(context, name, at, offset);
      // Scanning goes on from the offset, so the label line is never read twice.
      e.scriptPos = offset;
      continue;
    }
    while (e.scriptText[e.scriptPos] != '\n' && e.scriptText[e.scriptPos] != 0) e.scriptPos++;
  }
}

void buildLabelTable() {
  Engine& e = *theEngine;
  e.labelCount = 0;
  e.labelIndex.clear();
  scanLabels(
      [](void*, const std::string& name, int32_t, int32_t offset) {
        Engine& e = *theEngine;
        // A name already in the index is a script error. The capacity check comes before the row
        // is written, so labels[] is never indexed past kLabelCapacity.
        if (e.labelIndex.count(name)) scriptErrorf("エラー", "ラベル*%sの多重定義です。", name.c_str());
        if (e.labelCount >= kLabelCapacity) scriptErrorf("エラー", "ラベルが5000を超えました。");
        LabelEntry& row = e.labels[e.labelCount];
        row.offset = offset;
        row.name = name;
        e.labelIndex.emplace(name, e.labelCount);
        e.labelCount++;
      },
      nullptr);
}

void jumpToLabel(const std::string& name) {
  Engine& e = *theEngine;
  // scanLabels gives lower-case names, so lowering the wanted name makes a jump match any ASCII
  // case of the label.
  auto found = e.labelIndex.find(asciiLowercase(name));
  if (found == e.labelIndex.end()) scriptErrorf("ラベルエラー", "ラベル*%sは存在しません", name.c_str());
  e.scriptPos = e.labels[found->second].offset;
}
