// The log of picture files already shown, tested by the fchk condition and
// kept in "Qrunflog.dat": the count as decimal text and a line feed, then
// each name between double quotes, every byte XORed with 0xB7.
#include <cstdio>
#include <cstring>

#include "ascii_case.h"
#include "script/script.h"

namespace {

constexpr const char* kFileName = "Qrunflog.dat";
constexpr uint8_t kMask = 0xB7;

}  // namespace

bool fileLogContains(const std::string& name) {
  Engine& e = *theEngine;
  std::string upper = asciiUppercase(name);
  for (int i = 0; i < e.fileLogCount; i++)
    if (e.fileLog[i] == upper) return true;
  return false;
}

void recordFile(const std::string& name) {
  Engine& e = *theEngine;
  if (!e.fileLogEnabled || fileLogContains(name)) return;
  if (e.fileLogCount >= Engine::kFileLogCapacity) return;
  e.fileLog[e.fileLogCount++] = asciiUppercase(name);
}

void loadFileLog() {
  Engine& e = *theEngine;
  e.fileLogCount = 0;
  std::string bytes;
  if (!readPlayerFile(kFileName, bytes)) return;
  // The count, then blanks and line ends.
  size_t pos = 0;
  bool negative = pos < bytes.size() && (bytes[pos] == '-' || bytes[pos] == '+');
  if (negative) negative = bytes[pos++] == '-';
  int64_t count = 0;
  while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
    if (count <= Engine::kFileLogCapacity) count = count * 10 + (bytes[pos] - '0');
    pos++;
  }
  if (negative) count = 0;
  while (pos < bytes.size() && (bytes[pos] == ' ' || bytes[pos] == '\t' || bytes[pos] == '\n' || bytes[pos] == '\r'))
    pos++;
  // A missing opening quote or the end of the file ends the log; an entry
  // without its closing quote ends at the end of the file.
  for (int64_t i = 0; i < count && e.fileLogCount < Engine::kFileLogCapacity; i++) {
    if (pos >= bytes.size() || bytes[pos] != '"') break;
    size_t close = bytes.find('"', pos + 1);
    size_t end = close == std::string::npos ? bytes.size() : close;
    std::string entry(bytes, pos + 1, end - pos - 1);
    pos = close == std::string::npos ? bytes.size() : close + 1;
    // Every byte is unmasked, a NUL too: it stands for a name's byte 0xB7.
    for (char& c : entry) c = (char)((uint8_t)c ^ kMask);
    e.fileLog[e.fileLogCount++] = entry;
  }
}

void saveFileLog() {
  Engine& e = *theEngine;
  std::string entries;
  int written = 0;
  for (int i = 0; i < e.fileLogCount; i++) {
    const std::string& name = e.fileLog[i];
    // A name holding the byte the mask turns into a quote could not be
    // read back, and would spoil every entry after it: it is left out.
    if (name.find((char)('"' ^ kMask)) != std::string::npos) continue;
    entries += '"';
    for (char c : name) entries += (char)((uint8_t)c ^ kMask);
    entries += '"';
    written++;
  }
  writePlayerFile(kFileName, std::to_string(written) + "\n" + entries);
}
