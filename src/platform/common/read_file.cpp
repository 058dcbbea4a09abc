// The one loop that reads a whole file, by game name or by exact path, and
// the one that writes a whole buffer to an open file.
#include "platform/common/read_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

bool writeAllToFd(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}
