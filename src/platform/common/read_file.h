// Reading a whole file at a path spelt exactly (no game-folder lookup), for
// the platform layer and the tools. The engine reads by game name with
// platformReadWholeFile; both share one reading loop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// False, with `bytes` empty, when the file cannot be opened or read or holds
// more than `limit` bytes.
bool readWholeFileAt(const std::string& path, std::string& bytes, size_t limit = SIZE_MAX);
