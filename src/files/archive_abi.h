// The calling convention of archive plug-ins, shared by the engine and the
// bundled archive plug-in. Plain C functions; both return 0 for success.
#pragma once
#include <cstddef>
#include <cstdint>

// The file information record filled by GetFileInfo.
struct ArchiveFileInfo {
  unsigned char method[8];
  uint32_t position;        // where the file is in the archive; 0 = not there
  uint32_t compressedSize;
  uint32_t fileSize;
  uint32_t timestamp;
  char path[200];
  char fileName[200];
  uint32_t crc;
  unsigned char reserved[68];
};
static_assert(sizeof(ArchiveFileInfo) == 496, "the record is 496 bytes");
static_assert(offsetof(ArchiveFileInfo, position) == 8, "the position is at byte 8");

// Flag bit of GetFileInfo: compare names without regard to case.
constexpr unsigned kArchiveIgnoreCase = 128;

// GetFileInfo(archive path, offset of the archive in that file, requested
// name, flags, record)
typedef int (*GetFileInfoFunction)(const char* archive, long offset, const char* name, unsigned flags,
                                   ArchiveFileInfo* info);
// GetFile(archive path, position from GetFileInfo, destination folder with a
// trailing '/', flags (0: write a file there under its base name), progress
// callback, callback data)
typedef int (*GetFileFunction)(const char* archive, long position, const char* destination, unsigned flags,
                               void* progress, long userData);
