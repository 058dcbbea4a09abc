// Image tags: ":" [blanks] [mode] ["/" cells "," time "," loop] ";" file,
// or a bare file name. loadImage parses a tag and fills a slot from the file.
#include <cstring>
#include <string>

#include "ascii_case.h"
#include "files/files.h"
#include "graphics/graphics.h"
#include "script/script.h"

namespace {

[[noreturn]] void tagError() { scriptErrorf("タグエラー", "タグの指定がおかしいです。"); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as the C library reads one: blanks, a sign, digits.
// Moves `p` past the digits; very long numbers saturate.
int32_t readDecimal(const std::string& tag, size_t& p) {
  while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) p++;
  // The sign is read before the digits, so "-12" gives -12 and a lone "-" gives 0.
  bool negative = false;
  if (p < tag.size() && (tag[p] == '+' || tag[p] == '-')) negative = tag[p++] == '-';
  int64_t value = 0;
  while (p < tag.size() && isDigit(tag[p])) {
    // Accumulation stops once the value reaches 0x7FFFFFFF, so "99999999999" stops at 9999999999
    // and is clamped to 2147483647 below; a negative number bottoms out at -2147483647.
    if (value < 0x7FFFFFFF) value = value * 10 + (tag[p] - '0');
    p++;
  }
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  return (int32_t)(negative ? -value : value);
}

void skipToComma(const std::string& tag, size_t& p) {
  while (p < tag.size() && tag[p] != ',') p++;
  // A missing comma is a tag error; otherwise p is left just past the comma.
  if (p >= tag.size()) tagError();
  p++;
}

int hexValue(char c) {
  c = asciiLower(c);
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads exactly six hex digits starting at p, with p taken by value; the caller steps over the '#'
// and the six digits itself. Example: "75fe1b" gives red 117, green 254, blue 27.
void readKeyColor(ImageSlot& slot, const std::string& tag, size_t p) {
  uint32_t v = 0;
  for (int i = 0; i < 6; i++) {
    int digit = p + i < tag.size() ? hexValue(tag[p + i]) : -1;
    if (digit < 0)
      scriptErrorf("構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
    v = v << 4 | (uint32_t)digit;
  }
  slot.keyRed = (int32_t)(v >> 16);
  slot.keyGreen = (int32_t)((v >> 8) & 255);
  slot.keyBlue = (int32_t)(v & 255);
}

void readAnimation(ImageSlot& slot, const std::string& tag, size_t& p) {
  int32_t count = readDecimal(tag, p);
  if (count < 1) tagError();
  skipToComma(tag, p);
  // "<t1,t2,...>" gives one time per cell. Any single character separates the times, and the list
  // must close with '>' after the last one, which the next skipToComma then passes over.
  if (p < tag.size() && tag[p] == '<') {
    p++;
    slot.cellTime = -1;
    slot.cellTimes.clear();
    for (int32_t i = 0; i < count; i++) {
      slot.cellTimes.push_back(readDecimal(tag, p));
      if (i < count - 1) {
        if (p >= tag.size()) tagError();
        p++;  // the separator
      } else if (p >= tag.size() || tag[p] != '>') {
        tagError();
      }
    }
  } else {
    slot.cellTime = readDecimal(tag, p);
  }
  skipToComma(tag, p);
  int32_t loop = readDecimal(tag, p);
  if (loop < 0 || loop > 2) scriptErrorf("エラー", "アニメーションのループモード%dは使えません（0～2）。", (int)loop);
  // cellCount and loopMode are stored only after every check has passed, but cellTime and
  // cellTimes may already have changed when an error is raised.
  slot.cellCount = count;
  slot.loopMode = loop;
}

// Parses the options of a tag that begins with ":" and gives the file name.
std::string parseTagOptions(ImageSlot& slot, const std::string& tag) {
  // Position 0 holds the ':'.
  size_t p = 1;
  while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) p++;
  char mode = p < tag.size() ? tag[p] : 0;
  if (mode == 'l') {
    slot.transMode = TRANS_LEFTUP;
    p++;
  } else if (mode == 'a') {
    slot.transMode = TRANS_ALPHA;
    p++;
  } else if (mode == 'c') {
    slot.transMode = TRANS_COPY;
    p++;
  } else if (mode == '#') {
    readKeyColor(slot, tag, p + 1);
    slot.transMode = TRANS_KEY;
    // Skips the '#' and its six digits, which readKeyColor has already checked.
    p += 7;
  } else if (mode == '!') {
    p++;
    int32_t index = 0;
    while (p < tag.size() && isDigit(tag[p])) {
      if (index < 100000) index = index * 10 + (tag[p] - '0');
      p++;
    }
    slot.keyIndex = index;
    slot.transMode = TRANS_KEY;
  }
  // Any character other than '/' or ';' is skipped. Each '/' group reads one animation, and a tag
  // with no ';' is an error.
  for (;;) {
    if (p >= tag.size()) tagError();
    if (tag[p] == ';') break;
    slot.lastStepTime = platformTicks();
    if (tag[p] != '/') {
      p++;
      continue;
    }
    p++;
    readAnimation(slot, tag, p);
  }
  // The file name is everything after the first ';' that the loop reaches.
  return tag.substr(p + 1);
}

std::string lowerExtension(const std::string& name) {
  // The extension is taken from the last dot: "a.b.BMP" gives "bmp", and a name without a dot
  // gives "".
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = asciiLower(c);
  return ext;
}


}  // namespace

std::string imageTagFileName(const std::string& tag) {
  if (tag.empty() || tag[0] != ':') return tag;
  // A throwaway slot lets the options be parsed, with the same errors, without touching any real
  // picture.
  ImageSlot scratch;
  return parseTagOptions(scratch, tag);
}

void loadImage(ImageSlot& slot, const char* tagText) {
  Engine& e = *theEngine;
  // The animation state is reset first so nothing from the slot's previous tag carries over; a ':'
  // tag may then override the engine's default mode.
  releaseSlot(slot);
  slot.cellStep = 1;
  slot.lastStepTime = 0;
  slot.alpha = -1;
  slot.cell = 0;
  slot.cellCount = 1;
  slot.cellTime = 0;
  slot.loopMode = 0;
  slot.cellTimes.clear();
  slot.transMode = e.defaultTransMode;

  std::string tag(tagText);  // kept whole: a name cut short could name another file
  std::string name = (!tag.empty() && tag[0] == ':') ? parseTagOptions(slot, tag) : tag;
  recordFile(name);

  std::string fileName;
  bool extracted;
  if (!findDataFile(name.c_str(), fileName, extracted)) {
    if (e.placeholderPictures) recreateSlot(slot, 1, 1, 24);
    return;
  }
  std::string extension = lowerExtension(name);
  if (extension == "bmp") {
    // Both readers leave bits empty on failure, and the presence test below relies on that.
    readBmpFile(slot.image, fileName.c_str());
  } else {
    std::string plugin = pictureDecoderFor(extension);
    if (plugin.empty()) return;  // the copy goes with the temporary folder
    decodeWithPlugin(slot.image, fileName.c_str(), plugin.c_str());
  }
  slot.present = !slot.image.bits.empty();
  // The extracted copy is deleted before the error is raised, since scriptErrorf does not return.
  if (extracted) platformDeleteFile(fileName.c_str());
  if (!slot.present) scriptErrorf("エラー", "ロード失敗!");
}

static void cmdTransmode(int) {
  std::string word = readToken();
  Engine& e = *theEngine;
  // An unknown word leaves the default mode as it was.
  if (word == "leftup") e.defaultTransMode = TRANS_LEFTUP;
  if (word == "copy") e.defaultTransMode = TRANS_COPY;
  if (word == "alpha") e.defaultTransMode = TRANS_ALPHA;
}

const CommandEntry imageTagCommands[] = {
    {"transmode", MODE_DEFINE, "t", cmdTransmode},
};
const CommandTable imageTagCommandTable = commandTable(imageTagCommands);
