// Saved games: the field list of a slot file, read and written by one
// routine, and the reading of a slot that refuses a damaged file before it
// changes anything.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"

constexpr size_t kSavePointCapacity = 130000;  // the usual room; a larger state grows the buffer

// Writing appends every field to `out`. Reading takes them from in[0..size):
// an integer cut short by the end reads as 0 and a missing text as empty.
// With `store` false the fields are only checked: nothing in the engine
// changes. A field that cannot be taken (a text longer than its field, a
// script position outside the script, a call depth beyond the stack, a
// value outside its range) marks the stream damaged.
struct FieldStream {
  bool writing = false;
  std::vector<uint8_t>* out = nullptr;
  const uint8_t* in = nullptr;
  size_t size = 0, pos = 0;
  bool store = false;
  bool damaged = false;
  int32_t scriptLength = 0;  // reading: the script's length in bytes
};

// One field in either direction; gives the value written or read.
int32_t fieldInt(FieldStream& s, int32_t& value);
// A text held in a char array of `capacity` bytes (its NUL included); gives
// the text written or read (valid until the stream's bytes change).
std::string_view fieldText(FieldStream& s, char* text, size_t capacity);
std::string_view fieldText(FieldStream& s, std::string& text);

// Every field of a saved game, in file order.
void serializeState(FieldStream& s);

// Reads a slot file's bytes into the engine and rebuilds the scene and the
// sound from them. False, with nothing changed, when the bytes are damaged.
bool loadGameFromBytes(const std::string& bytes);
