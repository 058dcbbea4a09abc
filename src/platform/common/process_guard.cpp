// What the process holds for its lifetime: the single-instance lock and the
// private temporary folder.
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// The lock file: in the user's runtime folder, or in /tmp with the user id
// added, so that one user's engine never refuses another user's.
std::string lockPath(const char* name) {
  const char* dir = getenv("XDG_RUNTIME_DIR");
  if (dir && *dir == '/') return std::string(dir) + "/" + name;
  return "/tmp/" + std::string(name) + "-" + std::to_string(getuid());
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

}  // namespace

bool platformLockInstance(const char* name, int* handle) {
  *handle = -1;
  int fd = open(lockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held = errno == EWOULDBLOCK;
    close(fd);
    return !held;
  }
  *handle = fd;
  return true;
}

void platformUnlockInstance(int handle) {
  if (handle >= 0) close(handle);
}

bool platformMakeTempFolder(char* out, size_t size) {
  const char* base = getenv("TMPDIR");
  if (!base || *base != '/') base = "/tmp";
  std::string pattern = std::string(base);
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  pattern += "/quillrune-XXXXXX";
  if (pattern.size() + 2 > size) return false;
  if (!mkdtemp(pattern.data())) return false;
  snprintf(out, size, "%s/", pattern.c_str());
  return true;
}

void platformRemoveFolder(const char* path) {
  if (!path || !*path) return;
  nftw(path, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
