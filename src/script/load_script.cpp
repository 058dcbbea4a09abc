// Reads the scenario script into scriptText: the numbered text files
// "0.txt" .. "99.txt" joined in order, or one of the two scrambled single
// files. A first line ";mode800" selects the 800 x 600 screen.
#include <cstdio>
#include <cstring>

#include "script/script.h"
#include "script/script_key.h"

namespace {

constexpr int32_t kLastByte = kScriptCapacity - 1;  // room for the text before the final LF

[[noreturn]] void reportTooLong() { scriptErrorf("エラー", "シナリオが長すぎます。"); }

// Reads one file the way a text-mode read delivers it: CR LF becomes LF and
// Ctrl-Z ends the text. Returns the count of bytes stored at `out`.
int32_t readTextFile(FILE* f, char* out, int32_t room) {
  int32_t count = 0;
  bool pendingCr = false;
  char buffer[65536];
  size_t got;
  while (count < room && (got = fread(buffer, 1, sizeof buffer, f)) > 0) {
    for (size_t i = 0; i < got && count < room; i++) {
      char c = buffer[i];
      if (pendingCr) {
        pendingCr = false;
        if (c != '\n') {
          out[count++] = '\r';
          if (count >= room) break;
        }
      }
      if (c == 26) return count;
      if (c == '\r') {
        pendingCr = true;
        continue;
      }
      out[count++] = c;
    }
  }
  if (pendingCr && count < room) out[count++] = '\r';
  return count;
}

void readNumberedFiles(int32_t& n) {
  Engine& e = *theEngine;
  for (int i = 0; i < kScriptFileCount; i++) {
    char name[16];
    snprintf(name, sizeof name, "%d.txt", i);
    FILE* f = platformOpenFile(name, "rb");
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

void loadScript() {
  Engine& e = *theEngine;
  e.scriptText[0] = 0;
  int32_t n = 0;
  e.scriptForm = SCRIPT_NUMBERED;
  if (platformFileExists("0.txt")) {
    readNumberedFiles(n);
  } else if (platformFileExists("qrun_sec.dat")) {
    e.scriptForm = SCRIPT_KEYED;
    readSingleFile("qrun_sec.dat", kScriptKey, 5, n);
  } else if (platformFileExists("qrunipt.dat")) {
    e.scriptForm = SCRIPT_MASKED;
    readSingleFile("qrunipt.dat", &kScriptMask, 1, n);
  } else {
    readNumberedFiles(n);
  }
  e.scriptText[n] = 0;
  e.scriptFound = n > 0;

  if (n >= 8 && memcmp(e.scriptText, ";mode800", 8) == 0) {
    e.screenWidth = 800;
    e.screenHeight = 600;
    platformResizeWindow(800, 600);
  }
}
