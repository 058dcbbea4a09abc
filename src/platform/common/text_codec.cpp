// Shift_JIS (code page 932) <-> UTF-8 with iconv. Bytes that do not convert
// become '?', so a damaged name or text never stops the engine.
#include "shift_jis.h"
#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"

namespace {

std::string convert(const std::string& input, const char* to, const char* from, size_t badInputStep) {
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return input;
  std::string out;
  out.reserve(input.size() * 2 + 8);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    if (result != (size_t)-1) break;
    if (errno == E2BIG) continue;
    // An invalid or incomplete sequence: replace it and go on after it.
    size_t step = badInputStep;
    if (errno == EILSEQ && badInputStep == 1 && (unsigned char)*in >= 0x80) {
      // In Shift_JIS a bad lead byte usually comes with its trail byte.
      unsigned char lead = (unsigned char)*in;
      if (isSjisLeadByte(lead) && inLeft >= 2) step = 2;
    }
    if (badInputStep > 1) {
      // UTF-8: skip one whole encoded character.
      unsigned char lead = (unsigned char)*in;
      step = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    }
    if (step > inLeft) step = inLeft;
    in += step;
    inLeft -= step;
    out.push_back('?');
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string platformSjisToUtf8(const std::string& sjis) { return convert(sjis, "UTF-8", "CP932", 1); }

std::string platformUtf8ToSjis(const std::string& utf8) { return convert(utf8, "CP932", "UTF-8", 2); }
