// Reads the scenario script into scriptText: the numbered text files
// "0.txt" .. "99.txt" joined in order, or one of the two scrambled single
// files. A first line ";mode800" selects the 800 x 600 screen.
#include <cstdio>
#include <cstring>
#include <string>

#include "ascii_case.h"
#include "script/script.h"
#include "script/script_key.h"
#include "script/script_files.h"

namespace {

constexpr int32_t kLastByte = kScriptCapacity - 1;  // room for the text before the final LF

[[noreturn]] void reportTooLong() { scriptErrorf("エラー", "シナリオが長すぎます。"); }

// Reads one file the way a text-mode read delivers it (TextModeFilter).
// Returns the count of bytes stored at `out`.
int32_t readTextFile(FILE* f, char* out, int32_t room) {
  int32_t count = 0;
  auto put = [&](char c) {
    if (count >= room) return false;
    out[count++] = c;
    return true;
  };
  TextModeFilter filter;
  char buffer[65536];
  size_t got;
  bool more = true;
  while (more && (got = fread(buffer, 1, sizeof buffer, f)) > 0) more = filter.feed(buffer, got, put);
  if (more) filter.finish(put);
  return count;
}

// The script files of the game folder as it spells them, found in one read
// of the folder (a restart reads the script again at every pass, and a folder
// of thousands of pictures must not be read a hundred times). Names match as
// every file name does: the exact spelling first, else without regard to
// ASCII case. Empty: no such file.
struct ScriptFiles {
  std::string numbered[kScriptFileCount];  // "0.txt" .. "99.txt"
  std::string keyed, masked;               // "qrun_sec.dat", "qrunipt.dat"
};

void consider(std::string& slot, const std::string& entry, const std::string& wanted) {
  if (entry == wanted || slot.empty()) slot = entry;
}

ScriptFiles findScriptFiles() {
  ScriptFiles found;
  for (const std::string& entry : platformListFolder(".")) {
    std::string lower = asciiLowercase(entry);
    if (lower == "qrun_sec.dat") consider(found.keyed, entry, lower);
    if (lower == "qrunipt.dat") consider(found.masked, entry, lower);
    int number = scriptFileNumber(entry);
    if (number < 0) continue;
    char wanted[16];
    snprintf(wanted, sizeof wanted, "%d.txt", number);
    consider(found.numbered[number], entry, wanted);
  }
  return found;
}

void readNumberedFiles(const ScriptFiles& files, int32_t& n) {
  Engine& e = *theEngine;
  for (int i = 0; i < kScriptFileCount; i++) {
    FILE* f = files.numbered[i].empty() ? nullptr : platformOpenFile(files.numbered[i].c_str(), "rb");
    if (!f) {
      e.fileEndOffsets[i] = kAbsentFile;
      continue;
    }
    n += readTextFile(f, e.scriptText + n, kLastByte - n);
    e.fileEndOffsets[i] = n;
    e.scriptText[n++] = '\n';
    fclose(f);
    if (n >= kScriptCapacity) reportTooLong();
  }
}

// Both single-file forms: byte k of the file XOR key[k % keyLength].
void readSingleFile(const char* name, const uint8_t* key, int keyLength, int32_t& n) {
  Engine& e = *theEngine;
  FILE* f = platformOpenFile(name, "rb");
  if (!f) return;
  uint8_t buffer[65536];
  size_t got;
  int64_t k = 0;
  while (n < kLastByte && (got = fread(buffer, 1, sizeof buffer, f)) > 0) {
    for (size_t i = 0; i < got && n < kLastByte; i++, k++) e.scriptText[n++] = (char)(buffer[i] ^ key[k % keyLength]);
  }
  fclose(f);
  e.scriptText[n++] = '\n';
  if (n >= kScriptCapacity) reportTooLong();
}

}  // namespace

void allocateScriptText() {
  Engine& e = *theEngine;
  e.scriptBuffer.reset(new char[kScriptCapacity + 1]);
  e.scriptText = e.scriptBuffer.get();
}

void releaseScriptText() {
  Engine& e = *theEngine;
  e.scriptBuffer.reset();
  e.scriptText = nullptr;
}

void loadScript() {
  Engine& e = *theEngine;
  e.scriptText[0] = 0;
  int32_t n = 0;
  e.scriptForm = SCRIPT_NUMBERED;
  ScriptFiles files = findScriptFiles();
  if (!files.numbered[0].empty()) {
    readNumberedFiles(files, n);
  } else if (!files.keyed.empty()) {
    e.scriptForm = SCRIPT_KEYED;
    readSingleFile(files.keyed.c_str(), kScriptKey, 5, n);
  } else if (!files.masked.empty()) {
    e.scriptForm = SCRIPT_MASKED;
    readSingleFile(files.masked.c_str(), &kScriptMask, 1, n);
  } else {
    readNumberedFiles(files, n);
  }
  e.scriptText[n] = 0;
  e.scriptFound = n > 0;

  if (n >= 8 && memcmp(e.scriptText, ";mode800", 8) == 0) {
    e.screenWidth = 800;
    e.screenHeight = 600;
    platformResizeWindow(800, 600);
  }
}
