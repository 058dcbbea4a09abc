// Script errors: the message, the file and line that hold scriptPos, and the
// lines before the error point, shown in a message box; then the engine
// shuts down.
#include "shift_jis.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "media/media.h"
#include "script/engine_text.h"
#include "script/script.h"
#include "shell/shell.h"

namespace {

constexpr size_t kContextLimit = 1999;  // the context never grows past this

const char* singleFileName() {
  return theEngine->scriptForm == SCRIPT_KEYED ? "qrun_sec.dat" : "qrunipt.dat";
}

// Length of the Shift_JIS character that starts with this byte.
int characterLength(unsigned char lead) {
  return isSjisLeadByte(lead) ? 2 : 1;
}

// Cuts the context to the limit, dropping whole lines from the front and,
// if the current line alone is too long, its oldest characters.
std::string cutContext(const std::string& context, int32_t lineStart, int32_t end) {
  if (context.size() <= kContextLimit) return context;
  size_t cut = 0;
  while (context.size() - cut > kContextLimit) {
    size_t nextLine = context.find('\n', cut);
    if (nextLine == std::string::npos || nextLine + 2 > context.size()) break;
    cut = nextLine + 2;  // the LF and its marker
  }
  if (context.size() - cut <= kContextLimit) return context.substr(cut);
  // Only the current line is left and it is too long: keep its tail, cut
  // between two characters.
  const char* text = theEngine->scriptText;
  int32_t p = lineStart;
  while (end - p > (int32_t)kContextLimit) p += characterLength((unsigned char)text[p]);
  return std::string(text + p, text + end);
}

}  // namespace

namespace {

// Where an offset stands: its file and line, the lines before it and the
// last three line ends before it (oldest first).
struct ScriptSpot {
  int file = 0;
  int32_t lines = 0, fileStartLines = 0;
  int32_t lastLf[3] = {0, 0, 0};
};

ScriptSpot findSpot(int32_t pos) {
  Engine& e = *theEngine;
  ScriptSpot spot;
  const char* text = e.scriptText;
  if (!text) pos = 0;
  int& file = spot.file;
  int32_t& lines = spot.lines;
  int32_t& fileStartLines = spot.fileStartLines;
  int32_t* lastLf = spot.lastLf;
  bool numbered = e.scriptForm == SCRIPT_NUMBERED;
  // Absent numbers are passed over, the leading ones too (1.txt may be the
  // first file read): the file named is the one whose text holds the offset.
  // With no file at all the header names 0.txt.
  if (numbered) {
    int first = 0;
    while (first < kScriptFileCount && e.fileEndOffsets[first] == kAbsentFile) first++;
    if (first < kScriptFileCount) file = first;
  }
  for (int32_t i = 0; i < pos; i++) {
    if (numbered && file < kScriptFileCount - 1 && i > e.fileEndOffsets[file]) {
      file++;
      while (file < kScriptFileCount - 1 && e.fileEndOffsets[file] == kAbsentFile) file++;
      fileStartLines = lines;
    }
    if (text[i] == '\n') {
      lines++;
      lastLf[0] = lastLf[1];
      lastLf[1] = lastLf[2];
      lastLf[2] = i;
    }
  }
  // The offset itself may be the first byte of the next file (an error found
  // at the very start of its text): it belongs to that file, not to the LF
  // that ends the file before. The final NUL belongs to the last file.
  if (numbered && file < kScriptFileCount - 1 && pos > e.fileEndOffsets[file]) {
    int next = file + 1;
    while (next < kScriptFileCount && e.fileEndOffsets[next] == kAbsentFile) next++;
    if (next < kScriptFileCount) {
      file = next;
      fileStartLines = lines;
    }
  }
  return spot;
}

std::string spotFileName(const ScriptSpot& spot) {
  if (theEngine->scriptForm == SCRIPT_NUMBERED) return std::to_string(spot.file) + ".txt";
  return singleFileName();
}

}  // namespace

void (*scriptErrorCatcher)(const char* title, const char* message) = nullptr;

void locateScriptOffset(int32_t offset, std::string& fileName, int32_t& line) {
  ScriptSpot spot = findSpot(offset);
  fileName = spotFileName(spot);
  line = spot.lines - spot.fileStartLines + 1;
}

std::string scriptErrorText(const char* message) {
  Engine& e = *theEngine;
  std::string out = message;
  out += "\n\n";

  int32_t pos = e.scriptPos;
  const char* text = e.scriptText;
  if (!text) pos = 0;
  ScriptSpot spot = findSpot(pos);
  int32_t lines = spot.lines;
  const int32_t* lastLf = spot.lastLf;
  out += spotFileName(spot) + " line:" + std::to_string((int)(lines - spot.fileStartLines + 1)) + "\n";

  int32_t from = lines >= 3 ? lastLf[0] : 0;
  std::string context;
  int32_t lineStart = from;
  for (int32_t i = from; i < pos; i++) {
    context.push_back(text[i]);
    if (text[i] == '\n') {
      context.push_back(i == lastLf[2] ? '>' : '|');
      lineStart = i + 1;
    }
  }
  out += cutContext(context, lineStart, pos);
  if (out.size() >= kMessageTextSize) out.resize(kMessageTextSize - 1);
  return out;
}

void scriptError(const char* title, const char* message) {
  if (scriptErrorCatcher) scriptErrorCatcher(title, message);
  Engine& e = *theEngine;
  std::string shown = scriptErrorText(message);
  memcpy(e.messageText, shown.c_str(), shown.size() + 1);
  platformReportError(title, e.messageText);
  showMessageBox(title, e.messageText, BOX_OK);
  stopAllMedia();
  destroyMainWindow(EXIT_SCRIPT_ERROR);
}

void scriptErrorf(const char* titleUtf8, const char* formatUtf8, ...) {
  Engine& e = *theEngine;
  va_list args;
  va_start(args, formatUtf8);
  vsnprintf(e.messageText, sizeof e.messageText, engineText(formatUtf8), args);
  va_end(args);
  std::string message = e.messageText;  // scriptError rebuilds messageText
  scriptError(engineText(titleUtf8), message.c_str());
}
