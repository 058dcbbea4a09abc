/*
 * Prepares what is said aloud. textWithoutDisplayControls strips display controls from a script
 * line. speakTextLine applies it only while reading aloud is switched on; speakShownText hands
 * text straight to platformSpeak without checking the switch.
 */
#include "text/read_aloud.h"

#include "engine.h"
#include "script/engine_text.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void skipDigits(const char* s, size_t& i) {
  while (isDigit(s[i])) i++;
}

}  // namespace

// Walks the text the way the text display does: the listed bytes are
// controls, every other byte starts a cell of two bytes.
std::string textWithoutDisplayControls(const char* s) {
  std::string out;
  size_t i = 0;
  while (s[i]) {
    switch (s[i]) {
      case ' ':
      case '\t':
        // A run of blanks becomes one space, none at the start; trailing ones are removed after
        // the loop.
        if (!out.empty() && out.back() != ' ') out.push_back(' ');
        i++;
        break;
      case '#':
        // Drops the '#' and up to six more bytes, stopping early at the text's end.
        for (int n = 0; n < 7 && s[i]; n++) i++;
        break;
      case '<':
        i++;
        skipDigits(s, i);
        break;
      case '>':
      case '@':
      case '\\':
      case '_':
      case '/':
        i++;
        break;
      // Drops "!w" or "!d" with digits, "!sd", or "!s" with digits; after any other byte only the
      // '!' goes.
      case '!':
        i++;
        if (s[i] == 'w' || s[i] == 'd') {
          i++;
          skipDigits(s, i);
        } else if (s[i] == 's') {
          i++;
          if (s[i] == 'd')
            i++;
          else
            skipDigits(s, i);
        }
        break;
      default:
        // Every other byte is taken with the next one as a two-byte cell.
        if (!s[i + 1]) return out;  // a single trailing byte is not shown
        out.append(s + i, 2);
        i += 2;
        break;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void speakTextLine(const char* sjis) {
  if (!platformReadAloud()) return;
  platformSpeak(textWithoutDisplayControls(sjis).c_str());
}

void speakShownText(const char* sjis) { platformSpeak(sjis); }

void toggleReadAloud() {
  if (platformReadAloud()) {
    platformSpeak(engineText("読み上げを終わります"));
    platformSetReadAloud(false);
  } else {
    platformSetReadAloud(true);
    platformSpeak(engineText("読み上げを始めます"));
  }
}
