// The one loop that reads a whole file, by game name or by exact path.
#include "platform/common/read_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/platform.h"

namespace {

bool readAndClose(FILE* f, std::string& bytes, size_t limit) {
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && (uint64_t)st.st_size <= limit)
    bytes.reserve((size_t)st.st_size);
  char buffer[65536];
  size_t n;
  bool ok = true;
  while (ok && (n = fread(buffer, 1, sizeof buffer, f)) > 0) {
    ok = n <= limit - bytes.size();
    if (ok) bytes.append(buffer, n);
  }
  ok = ok && !ferror(f);  // a folder opens, but cannot be read
  fclose(f);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace

bool readWholeFileAt(const std::string& path, std::string& bytes, size_t limit) {
  bytes.clear();
  FILE* f = fopen(path.c_str(), "rb");
  return f && readAndClose(f, bytes, limit);
}

bool platformReadWholeFile(const char* name, std::string& bytes, size_t limit) {
  bytes.clear();
  FILE* f = platformOpenFile(name, "rb");
  return f && readAndClose(f, bytes, limit);
}
