// The save point: where a saved game restarts. Taken when a pass of the
// interpreter begins with the text pen at the top-left of the page (unless
// the next pass is sure to take it again), as the bytes a slot file holds;
// one field list describes those bytes for writing and for reading.
#include "script/save_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "script/script.h"

namespace {

constexpr int32_t kFormatVersion = 1;

// Appending by hand: a save point is taken on nearly every pass of the
// interpreter, so each field costs one bounded copy and nothing more.
void putInt(std::vector<uint8_t>& out, int32_t value) {
  uint32_t v = (uint32_t)value;
  out.push_back((uint8_t)v);
  out.push_back((uint8_t)(v >> 8));
  out.push_back((uint8_t)(v >> 16));
  out.push_back((uint8_t)(v >> 24));
}

void putText(std::vector<uint8_t>& out, const char* text, size_t length) {
  size_t at = out.size();
  out.resize(at + length + 1);
  if (length) memcpy(out.data() + at, text, length);
  out[at + length] = 0;
}

// Reading: the next text as a pointer into the file and its length; the
// position moves past its NUL (or to the end of a file that has none).
void takeText(FieldStream& s, const char** text, size_t* length) {
  const uint8_t* start = s.in + s.pos;
  size_t left = s.size - s.pos;
  const void* nul = memchr(start, 0, left);
  *length = nul ? (size_t)((const uint8_t*)nul - start) : left;
  *text = (const char*)start;
  s.pos += nul ? *length + 1 : left;
}

}  // namespace

int32_t fieldInt(FieldStream& s, int32_t& value) {
  if (s.writing) {
    putInt(*s.out, value);
    return value;
  }
  int32_t read = 0;
  if (s.size - s.pos >= 4) {
    const uint8_t* p = s.in + s.pos;
    read = (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
    s.pos += 4;
  } else {
    s.pos = s.size;  // a field cut short by the end of the file reads as 0
  }
  if (s.store) value = read;
  return read;
}

std::string_view fieldText(FieldStream& s, char* text, size_t capacity) {
  if (s.writing) {
    size_t length = strnlen(text, capacity);
    putText(*s.out, text, length);
    return std::string_view(text, length);
  }
  const char* read;
  size_t length;
  takeText(s, &read, &length);
  if (length >= capacity) {
    s.damaged = true;
    return std::string_view();
  }
  if (s.store) {
    memcpy(text, read, length);
    text[length] = 0;
  }
  return std::string_view(read, length);
}

std::string_view fieldText(FieldStream& s, std::string& text) {
  if (s.writing) {
    size_t length = strlen(text.c_str());
    putText(*s.out, text.c_str(), length);
    return std::string_view(text.c_str(), length);
  }
  const char* read;
  size_t length;
  takeText(s, &read, &length);
  if (s.store) text.assign(read, length);
  return std::string_view(read, length);
}

// Reading: a script position must lie inside the script (its end included,
// where the interpreter reports the end of the file).
static void checkPosition(FieldStream& s, int32_t position) {
  if (!s.writing && (position < 0 || position > s.scriptLength)) s.damaged = true;
}

static void checkRange(FieldStream& s, int32_t value, int32_t low, int32_t high) {
  if (!s.writing && (value < low || value > high)) s.damaged = true;
}

// Reading: a background of one colour is "#" and six hexadecimal digits.
static void checkBackgroundTag(FieldStream& s, std::string_view tag) {
  if (s.writing || tag.empty() || tag[0] != '#') return;
  bool ok = tag.size() >= 7;
  for (size_t i = 1; ok && i < 7; i++) ok = isxdigit((unsigned char)tag[i]) != 0;
  if (!ok) s.damaged = true;
}

void serializeState(FieldStream& s) {
  Engine& e = *theEngine;
  int32_t version = kFormatVersion;
  version = fieldInt(s, version);
  fieldInt(s, e.textBold);
  fieldInt(s, e.textShadow);

  // The text history: its text, then a length and a page count. The length
  // a file gives is not used: it is the length of the text read.
  if (s.writing) {
    size_t length = (size_t)std::max(0, std::min<int32_t>(e.historyLength, (int32_t)sizeof e.historyText));
    putText(*s.out, e.historyText, strnlen(e.historyText, length));
  } else {
    const char* read;
    size_t length;
    takeText(s, &read, &length);
    if (length > sizeof e.historyText) {
      s.damaged = true;
    } else if (s.store) {
      memset(e.historyText, 0, sizeof e.historyText);
      memcpy(e.historyText, read, length);
    }
  }
  fieldInt(s, e.historyLength);
  checkRange(s, fieldInt(s, e.historyPages), 0, 10);

  fieldInt(s, e.rightClickEnabled);
  fieldInt(s, e.textColorR);
  fieldInt(s, e.textColorB);
  fieldInt(s, e.textColorG);
  fieldText(s, e.cursorTag[0]);
  fieldText(s, e.cursorTag[1]);
  fieldInt(s, e.windowEffectNo);
  fieldInt(s, e.windowEffectTime);
  fieldText(s, e.windowEffectMask);
  fieldInt(s, e.textLeft);
  fieldInt(s, e.textTop);
  checkRange(s, fieldInt(s, e.charsPerLine), 0, INT32_MAX);
  checkRange(s, fieldInt(s, e.linesPerWindow), 0, INT32_MAX);
  fieldInt(s, e.fontWidth);
  fieldInt(s, e.fontHeight);
  fieldInt(s, e.pitchX);
  fieldInt(s, e.pitchY);
  fieldInt(s, e.windowColor);
  fieldInt(s, e.textSpeed);
  fieldInt(s, e.windowRect.left);
  fieldInt(s, e.windowRect.top);
  fieldInt(s, e.windowRect.right);
  fieldInt(s, e.windowRect.bottom);
  fieldText(s, e.windowImageTag);
  for (int i = 0; i < 2; i++) fieldInt(s, e.cursorRelative[i]);
  for (int i = 0; i < 2; i++) fieldInt(s, e.cursorX[i]);
  for (int i = 0; i < 2; i++) fieldInt(s, e.cursorY[i]);

  checkBackgroundTag(s, fieldText(s, e.backgroundTag));
  for (int i = 0; i < 3; i++) fieldText(s, e.standTag[i]);
  for (int i = 0; i < 3; i++) fieldInt(s, e.standX[i]);
  for (int i = 0; i < 3; i++) fieldInt(s, e.standY[i]);
  for (int n = 0; n < kSpriteCount; n++) {
    fieldText(s, e.spriteTag[n]);
    fieldInt(s, e.spriteX[n]);
    fieldInt(s, e.spriteY[n]);
    fieldInt(s, e.spriteVisible[n]);
  }

  for (int i = 0; i < kLocalVariableCount; i++) {
    fieldInt(s, e.numVars[i]);
    fieldText(s, e.strVars[i]);
  }
  checkPosition(s, fieldInt(s, e.scriptPos));
  int32_t depth = fieldInt(s, e.callDepth);
  checkRange(s, depth, 0, kCallStackCapacity);
  if (s.damaged) return;  // no entry may be read past the stack
  for (int32_t i = 0; i < depth; i++) checkPosition(s, fieldInt(s, e.callStack[i]));

  fieldInt(s, e.tintOn);
  fieldInt(s, e.tintBlue);
  fieldInt(s, e.tintGreen);
  fieldInt(s, e.tintRed);
  fieldInt(s, e.negaMode);

  fieldText(s, e.midiName, sizeof e.midiName);
  fieldText(s, e.waveName, sizeof e.waveName);
  fieldInt(s, e.cdTrack);
  fieldInt(s, e.midiLoop);
  fieldInt(s, e.waveLoop);
  fieldInt(s, e.cdLoop);
  int32_t mp3Loop = fieldInt(s, e.mp3Loop);
  // The MP3's name only matters when it loops: a piece that played once is
  // not played again by a load.
  if (s.writing) {
    putText(*s.out, mp3Loop ? e.mp3Name : "", mp3Loop ? strnlen(e.mp3Name, sizeof e.mp3Name) : 0);
  } else if (mp3Loop) {
    fieldText(s, e.mp3Name, sizeof e.mp3Name);
  } else {
    const char* discarded;
    size_t length;
    takeText(s, &discarded, &length);
    if (s.store) e.mp3Name[0] = 0;
  }

  fieldInt(s, e.eraseTextWindow);
  fieldInt(s, e.textMode);
  if (version == 1) {
    for (GaugeEntry& g : e.gauges) {
      fieldInt(s, g.value);
      fieldInt(s, g.x);
      fieldInt(s, g.y);
      fieldInt(s, g.width);
      fieldInt(s, g.height);
      fieldInt(s, g.maximum);
      fieldInt(s, g.color);
    }
    for (NumberDisplay& d : e.numberDisplays) {
      fieldInt(s, d.value);
      fieldInt(s, d.x);
      fieldInt(s, d.y);
      fieldInt(s, d.width);
      fieldInt(s, d.height);
      fieldInt(s, d.color);
    }
  }
  checkRange(s, fieldInt(s, e.speedIndex), 0, 2);
}

void captureSavePoint() {
  Engine& e = *theEngine;
  if (e.savePoint.capacity() < kSavePointCapacity) e.savePoint.reserve(kSavePointCapacity);
  e.savePoint.clear();
  FieldStream s;
  s.writing = true;
  s.out = &e.savePoint;
  serializeState(s);
}
