// Files the player cares about are written beside their old copy and
// renamed into place, so a failed write never leaves half a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"

bool platformWriteFileReplacing(const char* name, const void* data, size_t size) {
  std::string path;
  if (!platformResolvePath(name, path)) {
    // A new file: spelt as given, backslashes read as '/', Japanese names in UTF-8.
    path = platformSjisToUtf8(name);
    for (char& c : path)
      if (c == '\\') c = '/';
  }
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  fchmod(fd, 0644);
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  bool ok = done == size && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}
