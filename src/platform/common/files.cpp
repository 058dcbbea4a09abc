// File names as scripts, saves and settings spell them: looked up exactly,
// then without regard to ASCII case, with '\' read as '/', and as Shift_JIS
// converted to UTF-8, one path component at a time.
#include "shift_jis.h"
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ascii_case.h"
#include "platform/common/read_file.h"
#include "platform/platform.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool hasHighBytes(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

// Backslashes read as '/'. In a Shift_JIS name the second byte of a character may
// be 0x5C (ソ, 表, ...) and stays; a name that is valid UTF-8 has none.
std::string withForwardSlashes(const char* name) {
  std::string out(name);
  bool shiftJis = !isUtf8(out);
  for (size_t i = 0; i < out.size(); i++) {
    if (shiftJis && isSjisLeadByte((unsigned char)out[i]) && i + 1 < out.size())
      i++;
    else if (out[i] == '\\')
      out[i] = '/';
  }
  return out;
}

// Finds the entry of `folder` that matches `component` under the lookup rules.
bool findComponent(const std::string& folder, const std::string& component, std::string& found) {
  if (exists(folder + component)) {
    found = component;
    return true;
  }
  std::string utf8;
  if (hasHighBytes(component)) {
    utf8 = platformSjisToUtf8(component);
    if (exists(folder + utf8)) {
      found = utf8;
      return true;
    }
  }
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool ok = false;
  while (dirent* entry = readdir(dir)) {
    if (equalsIgnoringAsciiCase(entry->d_name, component) ||
        (!utf8.empty() && equalsIgnoringAsciiCase(entry->d_name, utf8))) {
      found = entry->d_name;
      ok = true;
      break;
    }
  }
  closedir(dir);
  return ok;
}

// Builds the path for a name. With `mustExist` false the last component may
// be new; it is then spelt as given (in UTF-8 when it has Japanese bytes).
bool resolve(const char* name, std::string& path, bool mustExist) {
  if (!name || !*name) return false;
  if (exists(name)) {
    path = name;
    return true;
  }
  std::string slashed = withForwardSlashes(name);
  std::string result;
  size_t start = 0;
  if (slashed[0] == '/') {
    result = "/";
    start = 1;
  }
  while (start <= slashed.size()) {
    size_t end = slashed.find('/', start);
    if (end == std::string::npos) end = slashed.size();
    std::string component = slashed.substr(start, end - start);
    bool last = end == slashed.size();
    if (!component.empty()) {
      std::string found;
      if (component == "." || component == "..") {
        found = component;
      } else if (!findComponent(result, component, found)) {
        if (mustExist || !last) return false;
        found = hasHighBytes(component) ? platformSjisToUtf8(component) : component;
      }
      result += found;
      if (!last) result += '/';
    }
    start = end + 1;
  }
  path = result;
  return mustExist ? exists(path) : true;
}

}  // namespace

bool platformResolvePath(const char* name, std::string& path) { return resolve(name, path, true); }

bool platformFileExists(const char* name) {
  std::string path;
  return resolve(name, path, true);
}

FILE* platformOpenFile(const char* name, const char* mode) {
  std::string path;
  bool writing = strchr(mode, 'w') || strchr(mode, 'a');
  if (!resolve(name, path, !writing)) return nullptr;
  return fopen(path.c_str(), mode);
}

bool platformDeleteFile(const char* name) {
  std::string path;
  if (!resolve(name, path, true)) return false;
  return unlink(path.c_str()) == 0;
}

// The player's files (saved games, global variables, the file log, the
// settings) and the engine's own output are written beside the old copy
// under a name no other writer uses, flushed to the disk and renamed over
// it; the folder is flushed too, so that the rename itself survives a power
// cut. A kill or a full disk at any moment leaves the old file or the new
// one, whole; a failed write removes its temporary file.
bool platformWriteFileReplacing(const char* name, const void* data, size_t size) {
  std::string path;
  if (!resolve(name, path, false)) return false;
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  struct stat old;
  fchmod(fd, stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644);
  bool ok = writeAllToFd(fd, data, size) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return true;
}

bool platformMakeFolder(const char* name) {
  std::string path;
  if (!resolve(name, path, false)) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return mkdir(path.c_str(), 0777) == 0;
}

std::vector<std::string> platformListFolder(const char* folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder && *folder ? folder : ".");
  if (!dir) return names;
  while (dirent* entry = readdir(dir))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  closedir(dir);
  return names;
}
