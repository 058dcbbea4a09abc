// The single engine state. One plain object with public members, reached
// through `theEngine`; every area of the engine adds its own members from
// its fields file, so the areas can grow without touching each other.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/graphics_types.h"
#include "platform/platform.h"
#include "shell/menu.h"

// Sums and products of script values are worked out in 64 bits; a result
// kept in a 32-bit field stops at the field's limits.
inline int32_t clampToInt32(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int32_t)v; }

constexpr int kVariableCount = 4096;
constexpr int kLocalVariableCount = 200;
// `add` lets a string variable grow; past this many bytes a script that
// appends without end is stopped before it takes all the memory (every
// save point copies the local ones).
constexpr size_t kLongestStringVariable = 16384;
constexpr int kAliasCapacity = 4096;
constexpr int kLabelCapacity = 5000;
constexpr int kCallStackCapacity = 1000;
constexpr int kScriptFileCount = 100;
constexpr int32_t kScriptCapacity = 5242880;
constexpr int32_t kAbsentFile = 9999999;
constexpr int kMessageTextSize = 65536;
constexpr int kPluginCapacity = 256;
constexpr int kArchiveCapacity = 50;
constexpr int kSoundPressCapacity = 50;
constexpr int kSpiCapacity = 50;

struct LabelEntry {
  int32_t offset;
  std::string name;  // lower case, without the asterisk
};

enum ScriptForm { SCRIPT_NUMBERED, SCRIPT_KEYED, SCRIPT_MASKED };

struct Engine {
#include "files/files_fields.inc"
#include "script/script_fields.inc"
#include "graphics/graphics_fields.inc"
#include "graphics/button_fields.inc"
#include "text/text_fields.inc"
#include "text/wait_fields.inc"
#include "text/display_fields.inc"
#include "text/menu_fields.inc"
#include "text/input_fields.inc"
#include "shell/shell_fields.inc"
#include "media/media_fields.inc"
};

extern Engine* theEngine;
