// Reading a whole file at a path spelt exactly (no game-folder lookup), for
// the platform layer and the tools. The engine reads by game name with
// platformReadWholeFile; both share one reading loop. Writing all of a
// buffer to an open file has its one loop here too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// False, with `bytes` empty, when the file cannot be opened or read or holds
// more than `limit` bytes.
bool readWholeFileAt(const std::string& path, std::string& bytes, size_t limit = SIZE_MAX);

// Writes all `size` bytes to the open descriptor, going on after an
// interrupted or short write; false when a write fails first.
bool writeAllToFd(int fd, const void* data, size_t size);
