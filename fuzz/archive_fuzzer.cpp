// Archives through the bundled plug-in: each input is an archive file
// (zip, 7z, tar and its compressed forms, lzh). The engine asks for a
// member by name, as it does for every file a script names, then takes the
// first few members out into a folder of their own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/archive_abi.h"
#include "fuzz_common.h"

extern "C" int GetFileInfo(const char* archive, long offset, const char* name, unsigned flags,
                           ArchiveFileInfo* info);
extern "C" int GetFile(const char* archive, long position, const char* destination, unsigned flags,
                       void* progress, long userData);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string archive = fuzzScratchFile("in.arc"), out = fuzzScratchFile("out/");
  fuzzWriteFile(archive, data, size);
  std::filesystem::create_directories(out);
  ArchiveFileInfo info;
  for (const char* name : {"a.bmp", "DIR\\A.BMP", "\x83\x41.txt"}) {  // the last is "ア.txt" in Shift_JIS
    memset(&info, 0xA5, sizeof info);
    if (GetFileInfo(archive.c_str(), 0, name, kArchiveIgnoreCase, &info) == 0) {
      if (!memchr(info.fileName, 0, sizeof info.fileName) || !memchr(info.path, 0, sizeof info.path)) abort();
      GetFile(archive.c_str(), (long)info.position, out.c_str(), 0, nullptr, 0);
    }
  }
  for (long position = 1; position <= 3; position++) GetFile(archive.c_str(), position, out.c_str(), 0, nullptr, 0);
  std::error_code ignored;
  std::filesystem::remove_all(out, ignored);
  return 0;
}
