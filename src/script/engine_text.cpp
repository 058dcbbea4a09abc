#include "script/engine_text.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// Open addressing on the literal's address; literals are few and fixed.
constexpr int kSlots = 2048;
const char* literalKeys[kSlots];
std::string* converted[kSlots];

}  // namespace

const char* engineText(const char* utf8Literal) {
  uintptr_t hash = ((uintptr_t)utf8Literal >> 3) * 2654435761u;
  for (int probe = 0; probe < kSlots; probe++) {
    int slot = (int)((hash + probe) % kSlots);
    if (literalKeys[slot] == utf8Literal) return converted[slot]->c_str();
    if (!literalKeys[slot]) {
      literalKeys[slot] = utf8Literal;
      converted[slot] = new std::string(platformUtf8ToSjis(utf8Literal));
      return converted[slot]->c_str();
    }
  }
  // The table is full: convert into a ring of buffers. Never reached with
  // the engine's own texts, which are far fewer than the slots.
  static std::string ring[16];
  static int next = 0;
  std::string& out = ring[next++ % 16];
  out = platformUtf8ToSjis(utf8Literal);
  return out.c_str();
}
